/*
 * Tests the embedded Lua interpreter as scripts and engine code see it. Numbers are
 * single-precision floats, and the debug library is absent while coroutine, io, os, string, table,
 * math and require are present. Out-of-range numbers saturate when converted to int keys or
 * counts, and INT_MIN and INT_MAX work as table keys from both sides. Native modules cannot be
 * loaded, and the search paths stay fixed whatever LUA_PATH and LUA_CPATH say.
 */
#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using lua::LuaState;
using luatest::eval;
using luatest::run;

namespace
{

struct Expression
{
	const char* expr;
	const char* expected;
};

// The interpreter's build settings as scripts see them.
TEST(InterpreterTest, BuildSettingsAsScriptsSeeThem)
{
	// With float numbers, 2^24 + 1 cannot be represented and so equals 2^24. Likewise 0.1 and 1/3
	// print as their float values to nine digits.
	const Expression cases[] = {
		{"0.1", "0.100000001"},
		{"16777217 == 16777216", "true"},
		{"16777216 + 1 == 16777216", "true"},
		{"1/3", "0.333333343"},
		{"tonumber('0x10')", "16"},
		{"2^24", "16777216"},
		{"math.huge", "inf"},
		{"string.format('%d', 7.9)", "7"},
		{"type(debug)", "nil"},
		{"type(coroutine.create)", "function"},
		{"type(io.open)", "function"},
		{"type(os.time)", "function"},
		{"type(string.rep)", "function"},
		{"type(table.concat)", "function"},
		{"type(math.floor)", "function"},
		{"type(require)", "function"},
		// Numbers beyond the int range reach the interpreter's integer
		// conversions (table keys, counts); they saturate instead of wrapping.
		{"(function() local t = {} t[3e9] = 1 t[1/0] = 2 t[-1/0] = 3 return t[3e9] + t[1/0] + t[-1/0] end)()", "6"},
		{"#string.rep('x', -1/0)", "0"},
		{"select('#', unpack({1, 2}, 1, 0/0))", "0"},
		// -2^31 converts to INT_MIN exactly, and the table code computes
		// key - 1 from it.
		{"(function() local t = {} t[-2147483648] = 'min' t[-2^31] = t[-2147483648] .. '!' return t[-2147483648] end)()",
			"min!"},
		{"#{[-2147483648] = 1, [2147483647] = 2}", "0"},
	};
	LuaState state;
	for (const Expression& c : cases)
		EXPECT_EQ(c.expected, eval(state, c.expr)) << c.expr;
}

// The engine's int keys reach the same table code directly.
TEST(InterpreterTest, ExtremeIntKeysFromTheEngine)
{
	LuaState state;
	lua::LuaTable& globals = state.globals();
	// The engine's INT_MIN and INT_MAX keys go through the same table code as the script keys
	// above.
	globals.setString(INT_MIN, "min");
	globals.setString(INT_MAX, "max");
	EXPECT_EQ("min", globals.getString(INT_MIN));
	EXPECT_EQ("max", globals.getString(INT_MAX));
	EXPECT_EQ("min max", eval(state, "_G[-2147483648] .. ' ' .. _G[2147483647]"));
	globals.remove(INT_MIN);
	EXPECT_TRUE(globals.isNil(INT_MIN));
}

TEST(InterpreterTest, NativeModulesCannotBeLoaded)
{
	LuaState state;
	// loadlib returns nil and a message instead of a function. Its third result, "absent", is
	// Lua's marker for a build without dynamic-library support.
	run(state, "a, b, c = package.loadlib('libm.so.6', 'floor')");
	EXPECT_TRUE(state.globals().isNil("a"));
	EXPECT_FALSE(state.globals().getString("b").empty());
	EXPECT_EQ("absent", state.globals().getString("c"));
}

TEST(InterpreterTest, SearchPathsIgnoreTheEnvironment)
{
	std::string path, cpath;
	{
		LuaState state;
		path = eval(state, "package.path");
		cpath = eval(state, "package.cpath");
	}
	// A state created after these variables are set must still report the paths read before they
	// were set.
	ASSERT_EQ(0, setenv("LUA_PATH", "/tmp/elsewhere/?.lua", 1));
	ASSERT_EQ(0, setenv("LUA_CPATH", "/tmp/elsewhere/?.so", 1));
	LuaState state;
	std::string changedPath = eval(state, "package.path");
	std::string changedCpath = eval(state, "package.cpath");
	// The variables are unset before the checks, so a failing expectation cannot leave them set
	// for later tests.
	unsetenv("LUA_PATH");
	unsetenv("LUA_CPATH");
	EXPECT_EQ(path, changedPath);
	EXPECT_EQ(cpath, changedCpath);
	EXPECT_EQ(std::string::npos, changedPath.find("elsewhere"));
}

} // namespace
