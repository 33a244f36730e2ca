// The interpreter-side raw stores the frame uses to write object state:
// they must behave exactly as lua_rawset with the key and value pushed.

#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <lua/LuaStackRestore.h>
#include <quarry_luaext.h>

#include <string>

using lua::LuaState;
using luatest::eval;
using luatest::run;

namespace
{

// Many new keys into one table make it grow several times while keys stored
// earlier must stay found; stores over existing keys replace values of any
// type; a metatable is passed by, as a raw store does.
TEST(RawStoreTest, StoresAsRawsetDoes)
{
	LuaState state;
	run(state, "seen = 0 t = setmetatable({kept = 'text', n = 'old'}, {__newindex = function() seen = seen + 1 end})");
	lua_State* L = state.getLuaState();
	{
		lua::LuaStackRestore restore(L);
		lua_getglobal(L, "t");
		const int table = lua_gettop(L);
		for (int i = 0; i < 40; ++i)
		{
			lua_pushstring(L, ("k" + std::to_string(i)).c_str());
			quarry_lua_rawset_number(L, table, lua_gettop(L), static_cast<lua_Number>(i) + 0.5f);
			lua_pop(L, 1);
		}
		lua_pushstring(L, "n");
		quarry_lua_rawset_number(L, table, lua_gettop(L), 7.0f);
		lua_pushstring(L, "yes");
		quarry_lua_rawset_boolean(L, table, lua_gettop(L), 1);
		lua_pushstring(L, "kept");
		quarry_lua_rawset_boolean(L, table, lua_gettop(L), 0);
	}
	EXPECT_EQ("0", eval(state, "seen"));
	EXPECT_EQ("7 true false", eval(state, "t.n .. ' ' .. tostring(t.yes) .. ' ' .. tostring(t.kept)"));
	run(state, "sum, count = 0, 0 for k, v in pairs(t) do if k:sub(1, 1) == 'k' and k ~= 'kept' then"
			   " sum, count = sum + v, count + 1 end end");
	EXPECT_EQ("40 800", eval(state, "count .. ' ' .. sum"));
	EXPECT_EQ("0.5 39.5", eval(state, "t.k0 .. ' ' .. t.k39"));
	// The table still works as a metatable user after raw stores.
	run(state, "t.other = 1");
	EXPECT_EQ("1 nil", eval(state, "seen .. ' ' .. tostring(rawget(t, 'other'))"));
}

} // namespace
