/*
 * Tests writing a LuaTable as Lua assignment text and reading such text back into a table.
 * keyOrder lists the keys in the order next returns them, so expected text for hash entries can be
 * built in the writer's order. Layout cases pin the exact format: indenting, array runs, bracketed
 * keys, special numbers and string escapes. Other tests cover round trips, cycles skipped with
 * warnings, depth and size limits that refuse to write, and reading that assigns into the table
 * but refuses precompiled chunks.
 */
#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <lang/log.h>
#include <lua/LuaException.h>
#include <lua/LuaKeywordChecker.h>
#include <lua/LuaObject.h>

#include <map>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaKeywordChecker;
using lua::LuaState;
using lua::LuaTable;
using luatest::readText;
using luatest::run;
using luatest::written;

namespace
{

class LuaTableTextTest : public ::testing::Test
{
protected:
	LuaState state;

	LuaTable global(const std::string& code)
	{
		run(state, "t = " + code);
		return state.globals().getTable("t");
	}

	// Keys of the table in traversal order, as text.
	std::vector<std::string> keyOrder(const LuaTable& t)
	{
		std::vector<std::string> keys;
		lua::LuaStackRestore restore(&state);
		LuaState::pushTable(state.getLuaState(), &t);
		state.pushNil();
		// The value is popped and a copy of the key is converted. Calling lua_tostring on the key
		// itself would change its type and confuse next.
		while (state.next(-2))
		{
			state.pop(1);
			state.push(-1);
			keys.push_back(lua_tostring(state.getLuaState(), -1));
			state.pop(1);
		}
		return keys;
	}
};

struct LogCapture : lang::log::Listener
{
	std::vector<lang::log::Event> events;
	// The listener is registered for the capture's lifetime and removed in the destructor, so
	// events are collected only within one test scope.
	LogCapture() { lang::log::addListener(this); }
	~LogCapture() { lang::log::removeListener(this); }
	void onLogEvent(const lang::log::Event& e) override { events.push_back(e); }
};

TEST_F(LuaTableTextTest, WorkedExampleByteForByte)
{
	LuaTable t = global("{a = 1, c = {10, 20, y = true}, e = {}}");
	// Top-level entries are "key = value". Nested tables are indented four spaces, their array run
	// goes on one comma-separated line and their named entries follow, and an empty table writes
	// as "{\n\n}".
	const std::map<std::string, std::string> blocks = {
		{"a", "a = 1\n"},
		{"c", "c = {\n    10,20,\n    y = true,\n}\n"},
		{"e", "e = {\n\n}\n"},
	};
	std::string expected;
	for (const std::string& key : keyOrder(t))
		expected += blocks.at(key);
	EXPECT_EQ(expected, written(t, 0, false));
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTextTest, Layout)
{
	const struct
	{
		const char* table;
		int indent;
		bool nested;
		const char* text;
	} cases[] = {
		{"{}", 0, false, "\n"},
		{"{f = print}", 0, false, "\n"},
		{"{_G = _G, this = {}}", 0, false, ""},
		{"{}", 4, true, "\n"},
		{"{10, 20, 30}", 4, true, "    10,20,30,\n"},
		{"{[2] = 'x'}", 4, true, "    [2] = \"x\",\n"},
		{"{1, 2, [4] = 4}", 4, true, "    1,2,\n    [4] = 4,\n"},
		{"{['my key'] = 1}", 4, true, "    [\"my key\"] = 1,\n"},
		{"{['my key'] = 1, ['end'] = 2, [''] = 3, [1] = 4}", 0, false, "\n"},
		{"{[true] = false}", 4, true, "    [true] = false,\n"},
		{"{x = {}}", 0, false, "x = {\n\n}\n"},
		{"{x = {{1}}}", 0, false, "x = {\n    {\n        1,\n    },\n}\n"},
		{"{i = 1/0}", 0, false, "i = 1/0\n"},
		{"{i = -1/0}", 0, false, "i = -1/0\n"},
		{"{i = 0/0}", 0, false, "i = 0/0\n"},
		{"{[1/0] = 1}", 4, true, "    [1/0] = 1,\n"},
		{"{s = 'say \"hi\"\\\\\\n\\rend'}", 0, false, "s = \"say \\\"hi\\\"\\\\\\\n\\rend\"\n"},
		{"{s = 'cut\\0here'}", 0, false, "s = \"cut\"\n"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.text, written(global(c.table), c.indent, c.nested)) << c.table;
	// 1234567 and 100000 are written exactly, while 0.1 shows its float value, 0.100000001.
	LuaTable numbers = global("{n = 1234567, h = 0.5, p = 0.1, big = 100000}");
	const std::map<std::string, std::string> lines = {
		{"n", "n = 1234567\n"}, {"h", "h = 0.5\n"}, {"p", "p = 0.100000001\n"}, {"big", "big = 100000\n"}};
	std::string expected;
	for (const std::string& key : keyOrder(numbers))
		expected += lines.at(key);
	EXPECT_EQ(expected, written(numbers, 0, false));
}

TEST_F(LuaTableTextTest, ObjectTablesWriteWithoutTheirLinks)
{
	lua::LuaObject object(&state);
	object.setNumber("score", 3);
	// The object's link entry in slot 0 is left out, both at the top and when nested.
	EXPECT_EQ("score = 3\n", written(object, 0, false));
	LuaTable outer(&state);
	outer.setTable("object", object);
	EXPECT_EQ("object = {\n    score = 3,\n}\n", written(outer, 0, false));
}

// What the writer keeps reads back to the same values.
TEST_F(LuaTableTextTest, RoundTrip)
{
	LuaTable t = global("{quote = 'a \"q\" b', slash = 'c:\\\\dir\\\\', lines = 'one\\ntwo\\r\\n', nul = 'keep\\0lost',"
		" high = '\\200\\255', score = 1234567, tenth = 0.1, tiny = 1e-30, neg = -2.5,"
		" inf = 1/0, ninf = -1/0, nan = 0/0, yes = true, no = false,"
		" list = {1, 'two', {3}, [5] = 5, ['odd key'] = 'v', [2.5] = 'f', [false] = 0, ['\\n'] = 'lf'}}");
	// Reading the text back gives equal values, except that nul is cut to "keep" and list[4] was
	// never set.
	std::string text = written(t, 0, false);
	LuaTable back(&state);
	readText(back, text);
	state.globals().setTable("back", back);
	const char* checks[] = {
		"back.quote == 'a \"q\" b'",
		"back.slash == 'c:\\\\dir\\\\'",
		"back.lines == 'one\\ntwo\\r\\n'",
		"back.nul == 'keep'",
		"back.high == '\\200\\255'",
		"back.score == 1234567",
		"back.tenth == t.tenth",
		"back.tiny == t.tiny",
		"back.neg == -2.5",
		"back.inf == 1/0",
		"back.ninf == -1/0",
		"back.nan ~= back.nan",
		"back.yes == true and back.no == false",
		"back.list[1] == 1 and back.list[2] == 'two' and back.list[3][1] == 3 and back.list[4] == nil",
		"back.list[5] == 5 and back.list['odd key'] == 'v' and back.list[2.5] == 'f'",
		"back.list[false] == 0 and back.list['\\n'] == 'lf'",
	};
	for (const char* check : checks)
		EXPECT_EQ("true", luatest::eval(state, check)) << check << "\n" << text;
}

TEST_F(LuaTableTextTest, NegativeZeroDoesNotTurnALaterInfinityNegative)
{
	// Made at run time: in one chunk the literals would already share a slot.
	LuaTable t = global("(function() local z = 0 return {-z, 1/z, z, -1/z} end)()");
	// nested is true, so the text is entries without braces. It is wrapped in "t = {...}" to be
	// read back.
	std::string text = written(t, 0, true);
	LuaTable back(&state);
	readText(back, "t = {" + text + "}");
	state.globals().setTable("back", back);
	EXPECT_EQ("true", luatest::eval(state, "back.t[1] == 0 and back.t[2] == 1/0 and back.t[3] == 0 and back.t[4] == -1/0"))
		<< text;
}

TEST_F(LuaTableTextTest, TablesContainingThemselvesAreSkipped)
{
	LuaTable t = global("{name = 'loop', inner = {deep = {}}}");
	run(state, "t.self = t t.inner.deep.up = t.inner t.list = {1, t, 3}");
	LogCapture log;
	// Three references close a cycle: t.self, deep.up and list[2]. Each is dropped and logs one
	// warning tagged "LuaTable".
	std::string text = written(t, 0, false);

	LuaTable back(&state);
	readText(back, text);
	state.globals().setTable("back", back);
	EXPECT_EQ("true", luatest::eval(state, "back.name == 'loop' and back.self == nil and back.inner.deep.up == nil"
		" and back.list[1] == 1 and back.list[2] == nil and back.list[3] == 3"))
		<< text;
	size_t warnings = 0;
	for (const lang::log::Event& e : log.events)
		warnings += e.priority == lang::log::WARNING && e.tag == "LuaTable";
	EXPECT_EQ(3u, warnings);

	// The same table twice, but not inside itself, is written twice.
	run(state, "local s = {1} t = {a = s, b = s}");
	std::string twice = written(state.globals().getTable("t"), 0, false);
	size_t first = twice.find("{\n    1,\n}");
	ASSERT_NE(std::string::npos, first);
	EXPECT_NE(std::string::npos, twice.find("{\n    1,\n}", first + 1)) << twice;
}

TEST_F(LuaTableTextTest, DeeplyNestedTables)
{
	// The chain is 150 tables deep. The check below walks 150 steps down n to find the leaf.
	run(state, "t = {} local c = t for i = 1, 150 do c.n = {} c = c.n end c.leaf = 'x'");
	std::string text = written(state.globals().getTable("t"), 0, false);
	LuaTable back(&state);
	readText(back, text);
	state.globals().setTable("back", back);
	EXPECT_EQ("x", luatest::eval(state, "(function() local c = back for i = 1, 150 do c = c.n end return c.leaf end)()"));
	EXPECT_EQ(0, state.top());

	// Deeper than Lua can read back: refused rather than written unreadable.
	for (int depth : {188, 250})
	{
		run(state, "t = {} local c = t for i = 1, " + std::to_string(depth) + " do c.n = {} c = c.n end c.leaf = 'x'");
		try
		{
			text = written(state.globals().getTable("t"), 0, false);
			LuaTable again(&state);
			readText(again, text);
			EXPECT_EQ(188, depth) << "written " << depth << " deep";
		}
		catch (const LuaException& e)
		{
			EXPECT_EQ(250, depth) << e.what();
			EXPECT_NE(std::string::npos, std::string(e.what()).find("nested too deeply to write")) << e.what();
		}
		EXPECT_EQ(0, state.top());
	}
}

// A table shared by two keys is written twice, so each level of sharing
// doubles the text. Past the cap the writer stops, the stream gets nothing,
// and the same holds for one long string.
TEST_F(LuaTableTextTest, TextPastTheCapIsNotWritten)
{
	struct Case
	{
		const char* what;
		const char* code;
		bool written;
	};
	const Case cases[] = {
		// About 44 and 90 MiB of text.
		{"shared tables under the cap", "local x = {y = 1} for i = 1, 17 do x = {a = x, b = x} end t = x", true},
		{"shared tables past the cap", "local x = {y = 1} for i = 1, 18 do x = {a = x, b = x} end t = x", false},
		{"a string past the cap", "t = {s = ('x'):rep(64 * 1024 * 1024)}", false},
	};
	for (const Case& c : cases)
	{
		run(state, c.code);
		io::ByteArrayOutputStream out;
		std::string error = "no exception";
		try
		{
			state.globals().getTable("t").write(out, 0, false);
		}
		catch (const LuaException& e)
		{
			error = e.what();
		}
		if (c.written)
		{
			EXPECT_EQ("no exception", error) << c.what;
			// Below the cap, the text is more than half of it and no more than the whole.
			EXPECT_LT(LuaTable::MAX_TEXT_SIZE / 2, out.data().size()) << c.what;
			EXPECT_GE(LuaTable::MAX_TEXT_SIZE, out.data().size()) << c.what;
		}
		else
		{
			EXPECT_EQ("Lua table text would pass 67108864 bytes; nothing is written", error) << c.what;
			// A refused write leaves the stream empty, with no partial text.
			EXPECT_EQ(0u, out.data().size()) << c.what;
		}
		EXPECT_EQ(0, state.top()) << c.what;
		run(state, "t = nil");
	}
}

TEST_F(LuaTableTextTest, ReadAssignsIntoTheTable)
{
	LuaTable t(&state);
	t.setNumber("kept", 1);
	t.setNumber("x", 5);
	// Reading assigns into t: kept stays, x is overwritten, y is added, and the globals are
	// untouched.
	readText(t, "x = 2\ny = {1, 2}\n");
	EXPECT_EQ(1.0f, t.getNumber("kept"));
	EXPECT_EQ(2.0f, t.getNumber("x"));
	EXPECT_EQ(2, t.getTable("y").size());
	EXPECT_TRUE(state.globals().isNil("y"));
}

TEST_F(LuaTableTextTest, ReadFailures)
{
	LuaTable t(&state);
	try
	{
		readText(t, "x = = 1");
		ADD_FAILURE();
	}
	catch (const LuaException& e)
	{
		EXPECT_EQ(0u, std::string(e.what()).find("Error while compiling Lua: [string \"text\"]:1:")) << e.what();
	}
	// Assignments before a runtime error stay.
	EXPECT_THROW(readText(t, "a = 1\nprint('x')\nb = 2\n"), LuaException);
	EXPECT_EQ(1.0f, t.getNumber("a"));
	EXPECT_TRUE(t.isNil("b"));
	EXPECT_EQ(0, state.top());
}

// Bytecode is not verified by Lua's loader: data files must be text, while
// the engine's own scripts may still be precompiled.
TEST_F(LuaTableTextTest, ReadRefusesPrecompiledChunks)
{
	run(state, "code = string.dump(function() x = 1 end)");
	std::string code = state.globals().getString("code");
	// string.dump gives bytecode that starts with the "\x1bLua" signature, which readText refuses.
	ASSERT_EQ(std::string("\x1bLua"), code.substr(0, 4));

	LuaTable t(&state);
	EXPECT_THROW(readText(t, code), LuaException);
	EXPECT_TRUE(t.isNil("x"));
	EXPECT_EQ(0, state.top());

	LuaTable env(&state);
	luatest::NamedStream stream(code, "script");
	// compile, unlike readText, runs the same bytecode into env.
	state.compile(stream, "script", &env);
	EXPECT_EQ(1.0f, env.getNumber("x"));
}

TEST(LuaKeywordCheckerTest, ValidKeyNames)
{
	const struct
	{
		const char* text;
		bool valid;
	} cases[] = {
		{"_x1", true}, {"While", true}, {"a", true}, {"_", true}, {"1x", false}, {"while", false},
		{"end", false}, {"nil", false}, {"", false}, {"my key", false}, {"a-b", false}, {"\xc3\xa9", false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.valid, LuaKeywordChecker::isValidKeyName(c.text)) << c.text;
}

} // namespace
