#ifndef FUZZ_LIMITEDLUASTATE_H
#define FUZZ_LIMITEDLUASTATE_H

// One interpreter per fuzz target, with limits that keep a generated endless
// loop or a huge string from stalling the fuzzer. The files the targets read
// run as Lua; the limits are the fuzzer's, not the game's.
#include <lua/LuaState.h>
#include <lua.h>
#include <lauxlib.h>
#include <cstddef>

namespace fuzzsupport
{

const int INSTRUCTION_LIMIT = 1000000;
const size_t MEMORY_LIMIT = 64 << 20;

inline lua_Alloc& baseAllocator()
{
	static lua_Alloc allocate;
	return allocate;
}

inline size_t& memoryUsed()
{
	static size_t used;
	return used;
}

inline void* limitedAllocate(void* ud, void* ptr, size_t oldSize, size_t newSize)
{
	size_t& used = memoryUsed();
	if (newSize > oldSize && used + (newSize - oldSize) > MEMORY_LIMIT)
		return nullptr;
	void* result = baseAllocator()(ud, ptr, oldSize, newSize);
	if (result || newSize == 0)
		used = used - oldSize + newSize;
	return result;
}

inline void stopLongRun(lua_State* lua, lua_Debug*)
{
	luaL_error(lua, "instruction limit");
}

/**
 * Gives the interpreter its whole instruction budget back. Lua counts on
 * across calls, so without this a load would fail wherever the count left
 * by the loads before it ran out: call it before every load.
 */
inline void resetInstructionBudget(lua::LuaState& lua)
{
	lua_sethook(lua.getLuaState(), stopLongRun, LUA_MASKCOUNT, INSTRUCTION_LIMIT);
}

/**
 * The target's interpreter, made on first use and kept for the whole run;
 * each call starts a fresh instruction budget.
 */
inline lua::LuaState& limitedLuaState()
{
	static lua::LuaState* lua = [] {
		lua::LuaState* created = new lua::LuaState;
		lua_State* L = created->getLuaState();
		void* allocateData;
		baseAllocator() = lua_getallocf(L, &allocateData);
		memoryUsed() = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
		lua_setallocf(L, limitedAllocate, allocateData);
		return created;
	}();
	resetInstructionBudget(*lua);
	return *lua;
}

} // fuzzsupport

#endif
