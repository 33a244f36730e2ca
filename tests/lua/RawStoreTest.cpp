// The interpreter-side stores the frame uses to write object state: whatever
// they remember of where a field was, they must leave every table exactly as
// lua_rawset with the key and value pushed would.

#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua/LuaStackRestore.h>
#include <quarry_luaext.h>

#include <string>

using lua::LuaState;
using luatest::eval;
using luatest::run;

namespace
{

class RawStoreTest : public ::testing::Test
{
protected:
	LuaState state;
	lua_State* L = state.getLuaState();

	/** The table of the global name, held by a registry reference. */
	void* table(const char* name, int* ref)
	{
		lua_getglobal(L, name);
		*ref = luaL_ref(L, LUA_REGISTRYINDEX);
		return quarry_lua_registry_table(L, *ref);
	}

	void storeNumber(void* t, const std::string& key, void** slot, float value)
	{
		lua::LuaStackRestore restore(L);
		lua_pushstring(L, key.c_str());
		quarry_lua_table_store_number(L, t, lua_gettop(L), slot, value);
	}

	void storeBoolean(void* t, const std::string& key, void** slot, bool value)
	{
		lua::LuaStackRestore restore(L);
		lua_pushstring(L, key.c_str());
		quarry_lua_table_store_boolean(L, t, lua_gettop(L), slot, value ? 1 : 0);
	}
};

// New keys, old keys and a metatable's __newindex, which a raw store passes by.
TEST_F(RawStoreTest, StoresAsRawsetDoes)
{
	run(state, "seen = 0 t = setmetatable({kept = 'text', n = 'old'}, {__newindex = function() seen = seen + 1 end})");
	int ref = 0;
	void* t = table("t", &ref);
	ASSERT_NE(nullptr, t);
	void* slots[3] = {};
	storeNumber(t, "n", &slots[0], 7.0f);
	storeBoolean(t, "yes", &slots[1], true);
	storeBoolean(t, "kept", &slots[2], false);
	EXPECT_EQ("0", eval(state, "seen"));
	EXPECT_EQ("7 true false", eval(state, "t.n .. ' ' .. tostring(t.yes) .. ' ' .. tostring(t.kept)"));
	run(state, "t.other = 1");
	EXPECT_EQ("1 nil", eval(state, "seen .. ' ' .. tostring(rawget(t, 'other'))"));

	run(state, "u = 5");
	int other = 0;
	EXPECT_EQ(nullptr, table("u", &other)) << "a number is no table";
	luaL_unref(L, LUA_REGISTRYINDEX, other);
	luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// What the stores remember goes stale as the scripts change the table: it
// grows and moves its nodes, a field is removed and collected, or the memory
// is another table's. Each store still lands on its own field.
TEST_F(RawStoreTest, StaleMemoryOfASlotIsNotTrusted)
{
	run(state, "t = {} s = {}");
	int ref = 0;
	int otherRef = 0;
	void* t = table("t", &ref);
	void* s = table("s", &otherRef);
	void* slots[2] = {};
	storeNumber(t, "x", &slots[0], 1.0f);
	storeNumber(t, "y", &slots[1], 2.0f);
	for (int round = 0; round < 40; ++round)
	{
		SCOPED_TRACE(round);
		// The table grows, and sometimes loses a field that is then collected.
		run(state, "t['k" + std::to_string(round) + "'] = " + std::to_string(round));
		if (round % 10 == 5)
			run(state, "t.x = nil collectgarbage('collect')");
		storeNumber(t, "x", &slots[0], 10.0f + round);
		storeNumber(t, "y", &slots[1], 20.0f + round);
		EXPECT_EQ(std::to_string(10 + round) + " " + std::to_string(20 + round), eval(state, "t.x .. ' ' .. t.y"));
	}
	EXPECT_EQ("42", eval(state, "(function() local n = 0 for _ in pairs(t) do n = n + 1 end return n end)()"));

	// Memory of t's slots used for s: s gets its own fields, t keeps its own.
	storeBoolean(s, "x", &slots[0], true);
	storeBoolean(s, "y", &slots[1], false);
	EXPECT_EQ("true false 49 59", eval(state, "tostring(s.x) .. ' ' .. tostring(s.y) .. ' ' .. t.x .. ' ' .. t.y"));
	luaL_unref(L, LUA_REGISTRYINDEX, ref);
	luaL_unref(L, LUA_REGISTRYINDEX, otherRef);
}

} // namespace
