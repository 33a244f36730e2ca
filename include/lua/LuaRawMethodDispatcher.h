#ifndef LUA_LUARAWMETHODDISPATCHER_H
#define LUA_LUARAWMETHODDISPATCHER_H

#include <lua/LuaFunctor.h>
#include <lua/LuaState.h>
#include <lua/ReturnValue.h>

namespace lua
{

/**
 * Native closure body for a member function of fixed signature: argument i
 * comes from stack position i through the strict getters, and the result is
 * pushed (see lua::ReturnValue).
 */
template <class T, class M>
struct LuaRawMethodDispatcher;

namespace detail
{

template <class T, class R, class Method>
struct RawMethodDispatch
{
	static int dispatch(lua_State* lua)
	{
		LuaState* state;
		LuaFunctor functor;
		LuaState::getDispatchData(lua, &state, &functor);
		LuaState::ThreadScope scope(state, lua);
		return ReturnValue<R>::callMethod(state, functor.getObject<T>(), functor.getMethod<Method>());
	}
};

} // detail

template <class T, class R, class... A>
struct LuaRawMethodDispatcher<T, R (T::*)(A...)> : detail::RawMethodDispatch<T, R, R (T::*)(A...)>
{
};

template <class T, class R, class... A>
struct LuaRawMethodDispatcher<T, R (T::*)(A...) const> : detail::RawMethodDispatch<T, R, R (T::*)(A...) const>
{
};

} // lua

#endif
