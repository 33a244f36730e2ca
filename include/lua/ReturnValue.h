#ifndef LUA_RETURNVALUE_H
#define LUA_RETURNVALUE_H

#include <lang/Math.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lua
{

namespace detail
{

// Reads argument i of a bound method with the strict getters.
template <class A>
struct LuaArgument;

template <>
struct LuaArgument<float>
{
	static float get(LuaState* state, int i) { return state->toNumber(i); }
};

template <>
struct LuaArgument<int>
{
	// Script numbers beyond the int range saturate and NaN reads as 0.
	static int get(LuaState* state, int i) { return lang::Math::toInt32(state->toNumber(i)); }
};

template <>
struct LuaArgument<bool>
{
	static bool get(LuaState* state, int i) { return state->toBoolean(i); }
};

template <>
struct LuaArgument<std::string>
{
	// Up to the first NUL byte, as a C string.
	static std::string get(LuaState* state, int i) { return std::string(state->toString(i)); }
};

template <>
struct LuaArgument<LuaTable>
{
	static LuaTable get(LuaState* state, int i) { return state->toTable(i); }
};

inline void pushResult(LuaState* state, float v) { state->pushNumber(v); }
inline void pushResult(LuaState* state, int v) { state->pushNumber(static_cast<float>(v)); }
inline void pushResult(LuaState* state, bool v) { state->pushBoolean(v); }
inline void pushResult(LuaState* state, const std::string& v) { state->pushString(v); }
inline void pushResult(LuaState* state, const LuaTable& v)
{
	LuaState::pushTable(state->getLuaState(), &v);
}

template <class... A>
using LuaArguments = std::tuple<std::decay_t<A>...>;

// Braced initialisation evaluates the reads in order: argument 1 first.
template <class... A, std::size_t... I>
LuaArguments<A...> readArguments(LuaState* state, std::index_sequence<I...>)
{
	(void)state;
	return LuaArguments<A...>{LuaArgument<std::decay_t<A>>::get(state, static_cast<int>(I) + 1)...};
}

template <class R, class T, class F, class Tuple, std::size_t... I>
R invoke(T* obj, F func, Tuple& args, std::index_sequence<I...>)
{
	return (obj->*func)(std::get<I>(args)...);
}

} // detail

/**
 * Reads a bound method's arguments from stack positions 1 and up, calls the
 * method and pushes its result; returns the number of results.
 */
template <class R>
struct ReturnValue
{
	template <class T, class F, class... A>
	static int call(LuaState* state, T* obj, F func)
	{
		auto seq = std::index_sequence_for<A...>();
		auto args = detail::readArguments<A...>(state, seq);
		detail::pushResult(state, detail::invoke<R>(obj, func, args, seq));
		return 1;
	}

	template <class T, class... A>
	static int callMethod(LuaState* state, T* obj, R (T::*func)(A...))
	{
		return call<T, R (T::*)(A...), A...>(state, obj, func);
	}

	template <class T, class... A>
	static int callMethod(LuaState* state, T* obj, R (T::*func)(A...) const)
	{
		return call<T, R (T::*)(A...) const, A...>(state, obj, func);
	}
};

template <>
struct ReturnValue<void>
{
	template <class T, class F, class... A>
	static int call(LuaState* state, T* obj, F func)
	{
		auto seq = std::index_sequence_for<A...>();
		auto args = detail::readArguments<A...>(state, seq);
		detail::invoke<void>(obj, func, args, seq);
		return 0;
	}

	template <class T, class... A>
	static int callMethod(LuaState* state, T* obj, void (T::*func)(A...))
	{
		return call<T, void (T::*)(A...), A...>(state, obj, func);
	}

	template <class T, class... A>
	static int callMethod(LuaState* state, T* obj, void (T::*func)(A...) const)
	{
		return call<T, void (T::*)(A...) const, A...>(state, obj, func);
	}
};

} // lua

#endif
