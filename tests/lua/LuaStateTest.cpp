/*
 * Tests LuaState: its type names, its strict getters and lenient type tests, table handles taken
 * from the stack, and compiling from streams. They also check how Lua errors become LuaException
 * messages that carry a call stack. messageOf runs an action and returns the exception text,
 * recording a failure if nothing was thrown. TrickleStream stands in for an input of unknown size
 * that is read in small pieces, and can fail at its end. Several tests check that the stack stays
 * balanced and the interpreter is still usable after a failure.
 */
#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <io/IOException.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>

#include <functional>
#include <string>

using lua::LuaException;
using lua::LuaStackRestore;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

std::string messageOf(const std::function<void()>& action)
{
	// If no LuaException is thrown, the test fails and an empty string is returned, so comparisons
	// with it fail as well.
	try
	{
		action();
	}
	catch (const LuaException& e)
	{
		return e.what();
	}
	ADD_FAILURE() << "no lua::LuaException";
	return std::string();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
	// If text is shorter than prefix, compare sees a shorter substring and returns nonzero, so the
	// result is false.
	return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(LuaStateTest, TypeNames)
{
	const struct
	{
		int code;
		const char* name;
	} cases[] = {
		{0, "NIL"}, {1, "BOOLEAN"}, {2, "LIGHTUSERDATA"}, {3, "NUMBER"}, {4, "STRING"},
		{5, "TABLE"}, {6, "FUNCTION"}, {7, "USERDATA"}, {8, "THREAD"}, {-1, "INVALID"}, {9, "INVALID"},
	};
	// Codes 0 to 8 have names; -1 and 9 fall outside that range and both map to "INVALID".
	for (const auto& c : cases)
		EXPECT_STREQ(c.name, LuaState::toString(static_cast<LuaState::Type>(c.code))) << c.code;
}

// Getters are strict by type while the tests follow Lua's conversions.
TEST(LuaStateTest, StrictGettersAgainstLenientTests)
{
	LuaState state;
	LuaStackRestore restore(&state);
	state.pushString("5");  // 1
	state.pushNumber(5);    // 2
	state.pushNil();        // 3
	state.pushBoolean(false); // 4

	// The is-tests follow Lua's conversions: the string "5" counts as a number and the number 5 as
	// a string.
	EXPECT_TRUE(state.isNumber(1));
	EXPECT_TRUE(state.isString(2));
	EXPECT_FALSE(state.isBoolean(3));
	EXPECT_TRUE(state.isNil(3));
	EXPECT_FALSE(state.isNil(5));
	// Position 5 is above the top of 4, so type reports -1, which is INVALID.
	EXPECT_EQ(-1, static_cast<int>(state.type(5)));

	const struct
	{
		std::function<void()> get;
		const char* message;
	} cases[] = {
		{[&] { state.toNumber(1); }, "Excepted type NUMBER at stack position 1 but found STRING"},
		{[&] { state.toString(2); }, "Excepted type STRING at stack position 2 but found NUMBER"},
		{[&] { state.toBoolean(3); }, "Excepted type BOOLEAN at stack position 3 but found NIL"},
		{[&] { state.toTable(-1); }, "Excepted type TABLE at stack position -1 but found BOOLEAN"},
		{[&] { state.toNumber(5); }, "Excepted type NUMBER at stack position 5 but found INVALID"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(std::string(c.message) + " (call stack not available)", messageOf(c.get));
	// Failed getters neither pop nor push anything.
	EXPECT_EQ(4, state.top());

	EXPECT_EQ(5.0f, state.toNumber(2));
	EXPECT_STREQ("5", state.toString(1));
	EXPECT_FALSE(state.toBoolean(4));
}

TEST(LuaStateTest, PushTableOfUnboundTableIsNil)
{
	LuaState state;
	LuaStackRestore restore(&state);
	LuaTable unbound;
	// An unbound table and a null pointer both push nil.
	LuaState::pushTable(state.getLuaState(), &unbound);
	LuaState::pushTable(state.getLuaState(), nullptr);
	EXPECT_TRUE(state.isNil(-1));
	EXPECT_TRUE(state.isNil(-2));
}

TEST(LuaStateTest, ToTableLeavesTheStackAndReferencesTheSameTable)
{
	LuaState state;
	run(state, "t = {x = 1}");
	LuaStackRestore restore(&state);
	state.pushString("t");
	state.getTable(LUA_GLOBALSINDEX);
	// toTable takes a reference without popping, so top stays 1. A write through t is then seen by
	// Lua, so t refers to the same table, not a copy.
	LuaTable t = state.toTable(-1);
	EXPECT_EQ(1, state.top());
	t.setNumber("x", 2);
	run(state, "y = t.x");
	EXPECT_EQ(2.0f, state.globals().getNumber("y"));
}

TEST(LuaStateTest, CompileRunsWithTheGivenEnvironment)
{
	LuaState state;
	LuaTable env(&state);
	// With env as the environment, x is written into env and the globals stay unchanged.
	run(state, "x = 1", &env);
	EXPECT_EQ(1.0f, env.getNumber("x"));
	EXPECT_TRUE(state.globals().isNil("x"));

	// An empty chunk compiles and runs without leaving values on the stack.
	run(state, "");
	EXPECT_EQ(0, state.top());
}

// A stream that cannot tell its size and hands out small pieces.
class TrickleStream : public io::InputStream
{
public:
	TrickleStream(const std::string& text, bool failAtEnd) :
		io::InputStream(lang::Ptr<io::InputStream>()), m_text(text), m_pos(0), m_failAtEnd(failAtEnd)
	{
	}
	// At the end, when m_failAtEnd is set, the next read throws instead of returning 0.
	int read(void* data, int size) override
	{
		if (m_pos == m_text.size() && m_failAtEnd)
			throw io::IOException(lang::Format("read failed"));
		// Each read returns the smallest of the requested size, 7, and the remaining bytes. Once
		// everything is read it returns 0.
		int n = static_cast<int>(std::min<size_t>({static_cast<size_t>(size), 7, m_text.size() - m_pos}));
		std::copy(m_text.data() + m_pos, m_text.data() + m_pos + n, static_cast<char*>(data));
		m_pos += n;
		return n;
	}
	// -1 reports an unknown size, so compile must read until the stream runs dry.
	int available() const override { return -1; }
	std::string toString() const override { return "trickle"; }

private:
	std::string m_text;
	size_t m_pos;
	bool m_failAtEnd;
};

TEST(LuaStateTest, CompileReadsStreamsOfUnknownLength)
{
	LuaState state;
	std::string code = "total = 0\nfor i = 1, 10 do total = total + i end\n";
	TrickleStream stream(code, false);
	state.compile(stream, "trickle", nullptr);
	// The loop adds 1 through 10, so total is 55. This proves every piece was read.
	EXPECT_EQ(55.0f, state.globals().getNumber("total"));
}

TEST(LuaStateTest, StreamFailureWhileCompilingComesOutAsItself)
{
	LuaState state;
	TrickleStream stream("x = 1\n", true);
	// The stream's IOException passes through compile unchanged, the stack is left empty, and the
	// next run works.
	EXPECT_THROW(state.compile(stream, "trickle", nullptr), io::IOException);
	EXPECT_EQ(0, state.top());
	run(state, "y = 2");
	EXPECT_EQ(2.0f, state.globals().getNumber("y"));
}

TEST(LuaStateTest, ErrorMessagesCarryTheCallStack)
{
	LuaState state;
	const struct
	{
		const char* code;
		const char* message;
	} cases[] = {
		// error() as the global of scripts; the level does not enter the text.
		{"local function f()\n  error('x', 2)\nend\nf()\n", "x\nCall stack:\nchunk(2)\nchunk(4)\n(end)\n"},
		// A runtime error of Lua itself, outside any pcall.
		{"local t\nlocal y = t.x\n",
			"[string \"chunk\"]:2: attempt to index local 't' (a nil value)\nCall stack:\nchunk(2)\n(end)\n"},
		// Error values that are not strings still give a text.
		{"error({})", "(error object is a table value)\nCall stack:\nchunk(1)\n(end)\n"},
		{"error()", "(error object is a nil value)\nCall stack:\nchunk(1)\n(end)\n"},
		{"error(true)", "(error object is a boolean value)\nCall stack:\nchunk(1)\n(end)\n"},
		{"error(42)", "42\nCall stack:\nchunk(1)\n(end)\n"},
	};
	// Each message is the error text, then "Call stack:", then one "chunk(line)" frame per level
	// from innermost out, then "(end)". Error values that are not strings are described by their
	// type, except that 42 becomes "42".
	for (const auto& c : cases)
	{
		luatest::NamedStream stream(c.code, "chunk");
		EXPECT_EQ(c.message, messageOf([&] { state.compile(stream, "chunk", nullptr); })) << c.code;
		EXPECT_EQ(0, state.top());
	}
}

// Code that calls Lua without protection still gets an exception, through
// the panic function, and the interpreter stays usable.
TEST(LuaStateTest, UnprotectedErrorsBecomeExceptions)
{
	LuaState state;
	run(state, "function bad() local t; return t.x end");
	lua_State* lua = state.getLuaState();
	lua_getglobal(lua, "bad");
	// lua_call runs without protection, so the error goes to the panic function, which turns it
	// into a LuaException without a trace.
	std::string message = messageOf([&] { lua_call(lua, 0, 0); });
	EXPECT_EQ("[string \"test\"]:1: attempt to index local 't' (a nil value) (call stack not available)", message);
	// The panic path can leave values behind, so the stack is cleared by hand before reusing the
	// state.
	lua_settop(lua, 0);
	run(state, "y = 1");
	EXPECT_EQ(1.0f, state.globals().getNumber("y"));
}

TEST(LuaStateTest, CompileErrorNamesTheChunk)
{
	LuaState state;
	std::string message = messageOf([&] { run(state, "x = = 1"); });
	EXPECT_TRUE(startsWith(message, "Error while compiling Lua: [string \"test\"]:1:")) << message;
	EXPECT_EQ(0, state.top());
}

TEST(LuaStateTest, LongChunkNamesKeepTheirEndInTheTrace)
{
	LuaState state;
	std::string name = "@" + std::string(2000, 'd') + "/script.lua";
	luatest::NamedStream stream("error('x')", name);
	std::string message = messageOf([&] { state.compile(stream, name, nullptr); });
	// 12 is the length of "Call stack:\n", so line is the start of the first frame.
	size_t line = message.find("Call stack:\n") + 12;
	std::string first = message.substr(line, message.find('\n', line) - line);
	// The 2000-character name is shortened to under 512 characters. Its start is dropped behind
	// "..." and its end is kept, so "/script.lua(1)" still appears.
	EXPECT_LT(first.size(), 512u);
	EXPECT_TRUE(startsWith(first, "...ddd")) << first;
	EXPECT_NE(std::string::npos, first.find("/script.lua(1)"));
}

TEST(LuaStateTest, PcallCatchesLuaErrorsButNotErrorCalls)
{
	LuaState state;
	run(state, "ok, msg = pcall(function() local t = nil; return t.x end)");
	EXPECT_FALSE(state.globals().getBoolean("ok"));
	EXPECT_NE(std::string::npos, state.globals().getString("msg").find("attempt to index"));

	// Each case runs error() inside a catching construct, yet each comes out as a LuaException
	// beginning "boom".
	const char* uncatchable[] = {
		"pcall(error, 'boom')",
		"xpcall(function() error('boom') end, function(m) return m end)",
		"pcall(pcall, error, 'boom')",
		"pcall(coroutine.resume, coroutine.create(function() error('boom') end))",
		"pcall(coroutine.wrap(function() error('boom') end))",
		"pcall(load, function() error('boom') end)",
	};
	for (const char* code : uncatchable)
	{
		std::string message = messageOf([&] { run(state, code); });
		EXPECT_TRUE(startsWith(message, "boom\nCall stack:\n")) << code << ": " << message;
		EXPECT_EQ(0, state.top());
	}
	run(state, "ok = pcall(function() end)");
	EXPECT_TRUE(state.globals().getBoolean("ok"));
}

TEST(LuaStateTest, CallLeavesResultsAndThrowsOnErrors)
{
	LuaState state;
	run(state, "function two(a) return a, a * 2 end function bad() return nil + 1 end");
	state.pushString("two");
	state.getTable(LUA_GLOBALSINDEX);
	state.pushNumber(4);
	// call leaves both results on the stack: 4 and 4*2=8.
	state.call(1, 2);
	ASSERT_EQ(2, state.top());
	EXPECT_EQ(4.0f, state.toNumber(1));
	EXPECT_EQ(8.0f, state.toNumber(2));
	state.pop(2);

	state.pushNumber(1);
	state.pushString("bad");
	state.getTable(LUA_GLOBALSINDEX);
	// On error, the function is removed and the 1 pushed below it stays, so top returns to 1.
	std::string message = messageOf([&] { state.call(0, 0); });
	EXPECT_NE(std::string::npos, message.find("attempt to perform arithmetic")) << message;
	EXPECT_NE(std::string::npos, message.find("\nCall stack:\ntest(1)\n")) << message;
	// The function is gone, what lay below it is untouched.
	ASSERT_EQ(1, state.top());
	EXPECT_EQ(1.0f, state.toNumber(1));
}

TEST(LuaStateTest, MetamethodErrorsInTableAccessAreThrown)
{
	LuaState state;
	run(state, "t = setmetatable({}, {__index = function() error('no read') end,"
		" __newindex = function() local x = nil; x.y = 1 end})");
	state.pushNumber(7);
	LuaTable t = state.globals().getTable("t");
	LuaState::pushTable(state.getLuaState(), &t);
	state.pushString("k");
	// getTable triggers __index, so access is not raw. The error is thrown and leaves 7, the table
	// and the key in place.
	EXPECT_TRUE(startsWith(messageOf([&] { state.getTable(-2); }), "no read\n"));
	ASSERT_EQ(3, state.top());
	state.pushNumber(1);
	// setTable at -3 stores 1 under "k" through __newindex. Its error is thrown and the stack
	// keeps all four values.
	EXPECT_NE(std::string::npos, messageOf([&] { state.setTable(-3); }).find("attempt to index"));
	// Key and value stay for the caller's guard; what lay below is untouched.
	ASSERT_EQ(4, state.top());
	EXPECT_EQ(7.0f, state.toNumber(1));
}

TEST(LuaStateTest, StackRestoreSurvivesExceptions)
{
	LuaState state;
	state.pushNumber(1);
	try
	{
		LuaStackRestore restore(&state);
		state.pushNumber(2);
		state.pushNumber(3);
		// toString on a number throws. The restore's destructor runs during unwinding and sets top
		// back to 1.
		state.toString(-1);
	}
	catch (const LuaException&)
	{
	}
	EXPECT_EQ(1, state.top());
}

} // namespace
