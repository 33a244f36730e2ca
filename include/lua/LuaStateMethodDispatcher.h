#ifndef LUA_LUASTATEMETHODDISPATCHER_H
#define LUA_LUASTATEMETHODDISPATCHER_H

#include <lua/LuaFunctor.h>
#include <lua/LuaState.h>

namespace lua
{

/**
 * Native closure body for a member function that reads its own arguments:
 * int (T::*)(LuaState*), returning the number of values it pushed.
 */
template <class T>
struct LuaStateMethodDispatcher
{
	typedef int (T::*Method)(LuaState*);

	static int dispatch(lua_State* lua)
	{
		LuaState* state;
		LuaFunctor functor;
		LuaState::getDispatchData(lua, &state, &functor);
		LuaState::ThreadScope scope(state, lua);
		return (functor.getObject<T>()->*functor.getMethod<Method>())(state);
	}
};

} // lua

#endif
