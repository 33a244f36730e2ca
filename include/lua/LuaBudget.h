#ifndef LUA_LUABUDGET_H
#define LUA_LUABUDGET_H

#include <cstddef>
#include <cstdint>

namespace lua
{

/**
 * The work that Lua text read as data may do (lua::LuaTable::read): the
 * instructions it may run, and the bytes of memory it may take beyond what
 * the interpreter held before. Text that passes either is stopped with
 * lua::LuaException.
 */
struct LuaBudget
{
	uint64_t instructions;
	size_t memory;
};

} // lua

#endif
