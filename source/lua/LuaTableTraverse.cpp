// The JSON export walk of lua::LuaTable (traverse, traverseRecursively).
#include <lua/LuaTable.h>

#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTableVisitor.h>

#include <cstring>
#include <unordered_set>

namespace lua
{

namespace
{

using Seen = std::unordered_set<const void*>;

// Walks the pairs of the table at the absolute stack index. Each table is entered
// once: an engine object's table holds itself under "this", and a table reachable
// twice would otherwise be written twice or, in a cycle, without end.
void walk(LuaState* state, lua_State* lua, int table, LuaTableVisitor& visitor, Seen& seen)
{
	if (!lua_checkstack(lua, 4))
		throw LuaException(lang::Format("Table nesting too deep to traverse"));

	LuaStackRestore restore(lua);
	lua_pushnil(lua);
	while (lua_next(lua, table))
	{
		const char* name = nullptr;
		int index = -1;
		if (lua_type(lua, -2) == LUA_TSTRING)
		{
			name = lua_tostring(lua, -2);
			if (std::strcmp(name, "_G") == 0 || std::strcmp(name, "this") == 0)
			{
				lua_pop(lua, 1);
				continue;
			}
		}
		else
		{
			// Strict: a boolean (or any other non-number) key throws the type error.
			const float key = state->toNumber(-2);
			if (key > -1.f && key < 2147483648.f)
				index = static_cast<int>(key);
			if (index < 0)
			{
				lua_pop(lua, 1);
				continue;
			}
		}

		switch (lua_type(lua, -1))
		{
		case LUA_TBOOLEAN:
		{
			const bool value = lua_toboolean(lua, -1) != 0;
			name ? visitor.visit(name, value) : visitor.visit(index, value);
			break;
		}
		case LUA_TNUMBER:
		{
			const double value = lua_tonumber(lua, -1);
			name ? visitor.visit(name, value) : visitor.visit(index, value);
			break;
		}
		case LUA_TSTRING:
		{
			const char* value = lua_tostring(lua, -1);
			name ? visitor.visit(name, value) : visitor.visit(index, value);
			break;
		}
		case LUA_TTABLE:
			if (seen.insert(lua_topointer(lua, -1)).second)
			{
				name ? visitor.openTable(name) : visitor.openTableAt(index);
				walk(state, lua, lua_gettop(lua), visitor, seen);
				visitor.closeTable();
			}
			break;
		default:
			break;
		}
		lua_pop(lua, 1);
	}
}

} // namespace

void LuaTable::traverse(LuaTableVisitor& visitor) const
{
	visitor.start();
	traverseRecursively(visitor);
	visitor.end();
}

void LuaTable::traverseRecursively(LuaTableVisitor& visitor) const
{
	lua_State* lua = m_state->getLuaState();
	LuaStackRestore restore(lua);
	LuaState::pushTable(lua, this);
	m_state->checkType(-1, LuaState::TABLE);
	Seen seen;
	seen.insert(lua_topointer(lua, -1));
	walk(m_state, lua, lua_gettop(lua), visitor, seen);
}

} // lua
