// The interpreter-side stores the frame uses to write object state: whatever
// they remember of where a field was, they must leave every table exactly as
// lua_rawset with the key and value pushed would.

#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua/LuaStackRestore.h>
#include <quarry_luaext.h>

#include <initializer_list>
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
	int ref = LUA_NOREF;

	void TearDown() override { luaL_unref(L, LUA_REGISTRYINDEX, ref); }

	/** Holds the global's value by a registry reference, as a level object holds its entry. */
	void hold(const char* name)
	{
		luaL_unref(L, LUA_REGISTRYINDEX, ref);
		lua_getglobal(L, name);
		ref = luaL_ref(L, LUA_REGISTRYINDEX);
	}

	/** Stores the fields under the keys "x", "y" and "flag" of the held table. */
	int store(int* slots, std::initializer_list<quarry_lua_field> fields)
	{
		lua::LuaStackRestore restore(L);
		const int keys = lua_gettop(L) + 1;
		for (const char* key : {"x", "y", "flag"})
			lua_pushstring(L, key);
		return quarry_lua_store_fields(L, ref, keys, slots, fields.begin(), static_cast<int>(fields.size()));
	}
};

// New keys, old keys and a metatable's __newindex, which a raw store passes
// by; the fields go in the order given, the last store of a key winning.
TEST_F(RawStoreTest, StoresAsRawsetDoes)
{
	run(state, "seen = 0 t = setmetatable({flag = 'text', x = 'old'}, {__newindex = function() seen = seen + 1 end})");
	hold("t");
	int slots[3] = {-1, -1, -1};
	EXPECT_EQ(1, store(slots, {{0, 0, 7.0f}, {2, 1, 0.0f}, {1, 1, 1.0f}, {0, 0, 8.5f}}));
	EXPECT_EQ("0", eval(state, "seen"));
	EXPECT_EQ("8.5 true false", eval(state, "t.x .. ' ' .. tostring(t.y) .. ' ' .. tostring(t.flag)"));
	run(state, "t.other = 1");
	EXPECT_EQ("1 nil", eval(state, "seen .. ' ' .. tostring(rawget(t, 'other'))"));

	run(state, "u = 5");
	hold("u");
	EXPECT_EQ(0, store(slots, {{0, 0, 1.0f}})) << "a number is no table";
}

// What the stores remember goes stale as the scripts change the table: it
// grows and moves its nodes, a field is removed and collected, or the memory
// is another table's. Each store still lands on its own field.
TEST_F(RawStoreTest, StaleMemoryOfASlotIsNotTrusted)
{
	run(state, "t = {} s = {}");
	hold("t");
	int slots[3] = {-1, -1, -1};
	for (int round = 0; round < 40; ++round)
	{
		SCOPED_TRACE(round);
		// The table grows, and sometimes loses a field that is then collected.
		run(state, "t['k" + std::to_string(round) + "'] = " + std::to_string(round));
		if (round % 10 == 5)
			run(state, "t.x = nil collectgarbage('collect')");
		store(slots, {{0, 0, 10.0f + static_cast<float>(round)}, {1, 0, 20.0f + static_cast<float>(round)}});
		EXPECT_EQ(std::to_string(10 + round) + " " + std::to_string(20 + round), eval(state, "t.x .. ' ' .. t.y"));
	}
	EXPECT_EQ("42", eval(state, "(function() local n = 0 for _ in pairs(t) do n = n + 1 end return n end)()"));

	// Memory of t's slots used for s: s gets its own fields, t keeps its own.
	hold("s");
	store(slots, {{0, 1, 1.0f}, {1, 1, 0.0f}});
	EXPECT_EQ("true false 49 59", eval(state, "tostring(s.x) .. ' ' .. tostring(s.y) .. ' ' .. t.x .. ' ' .. t.y"));
}

} // namespace
