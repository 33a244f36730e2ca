/*
 * Records the Lua stack height on construction and sets the stack back to it on destruction,
 * however the scope ends.
 */
#include <lua/LuaStackRestore.h>

#include <lua/LuaState.h>

namespace lua
{

LuaStackRestore::LuaStackRestore(LuaState* state) : LuaStackRestore(state->getLuaState()) {}

LuaStackRestore::LuaStackRestore(lua_State* lua) : m_lua(lua), m_top(lua_gettop(lua)) {}

LuaStackRestore::~LuaStackRestore()
{
	lua_settop(m_lua, m_top);
}

} // lua
