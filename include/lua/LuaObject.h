#ifndef LUA_LUAOBJECT_H
#define LUA_LUAOBJECT_H

#include <lua/LuaFunctor.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaStateMethodDispatcher.h>
#include <lua/LuaTable.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lua
{

/**
 * An engine object inside Lua: a table holding the object's registered
 * methods, the object's address at index 0, the real globals under "_G" and
 * the table itself under "this". Scripts compiled with this table as their
 * environment see the methods as plain global functions.
 */
class LuaObject : public LuaTable
{
public:
	explicit LuaObject(LuaState* state);
	~LuaObject() override;

	/**
	 * Stores under name a native closure of dispatch whose three upvalues are
	 * the functor's words: the object, then the member function's two words.
	 */
	void registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch);

	/** Calls the function stored under name with no arguments and no results. */
	void call(const char* name);

	/**
	 * Calls the function stored under name with the arguments in order
	 * (strings, numbers, booleans) and no results; the stack is restored.
	 */
	template <class... A>
	void call(const char* name, const A&... args)
	{
		LuaState* state = getState();
		LuaStackRestore restore(state);
		checkStack(static_cast<int>(sizeof...(A)) + 1);
		pushCallee(name);
		int pushed[] = {0, (pushArgument(state, args), 0)...};
		(void)pushed;
		state->call(static_cast<int>(sizeof...(A)), 0);
	}

	/** Stores under name a closure that calls obj->func(state). */
	template <class T>
	void registerLuaMethod(const char* name, T* obj, int (T::*func)(LuaState*))
	{
		if (!(func != 0 && obj != 0))
			failedAssertion("func != 0 && obj != 0");
		LuaState* state = getState();
		LuaStackRestore restore(state);
		LuaFunctor functor(obj, func);
		pushClosure(name, &functor, &LuaStateMethodDispatcher<T>::dispatch);
		if (!(!state->isNil(-1)))
			failedAssertion("!luastate->isNil(-1)");
		state->setTable(-3);
	}

private:
	static void pushArgument(LuaState* state, const char* v) { state->pushString(v); }
	static void pushArgument(LuaState* state, const std::string& v) { state->pushString(v); }
	static void pushArgument(LuaState* state, float v) { state->pushNumber(v); }
	static void pushArgument(LuaState* state, int v) { state->pushNumber(static_cast<float>(v)); }
	static void pushArgument(LuaState* state, bool v) { state->pushBoolean(v); }

	/** Pushes the function stored under name; nothing stored there throws lua::LuaException naming it. */
	void pushCallee(const char* name);

	// Leaves the table, the name and the closure on the stack.
	void pushClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch);
	void checkStack(int extra);
	[[noreturn]] static void failedAssertion(const char* expression);
};

} // lua

#endif
