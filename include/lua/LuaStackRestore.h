#ifndef LUA_LUASTACKRESTORE_H
#define LUA_LUASTACKRESTORE_H

#include <lua.h>

namespace lua
{

class LuaState;

/** Puts the Lua stack top back where it was, also when an exception unwinds. */
class LuaStackRestore
{
public:
	explicit LuaStackRestore(LuaState* state);
	explicit LuaStackRestore(lua_State* lua);
	~LuaStackRestore();

	LuaStackRestore(const LuaStackRestore&) = delete;
	LuaStackRestore& operator=(const LuaStackRestore&) = delete;

private:
	lua_State* m_lua;
	int m_top;
};

} // lua

#endif
