#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <io/IOException.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaRawMethodDispatcher.h>

#include <functional>
#include <string>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

class Engine : public lua::LuaObject
{
public:
	explicit Engine(LuaState* state) : lua::LuaObject(state), calls(0)
	{
		lua::LuaFunctor add(this, &Engine::add);
		registerClosure("add", &add, &lua::LuaRawMethodDispatcher<Engine, float (Engine::*)(float, float)>::dispatch);
		lua::LuaFunctor load(this, &Engine::load);
		registerClosure("load", &load, &lua::LuaRawMethodDispatcher<Engine, void (Engine::*)(std::string)>::dispatch);
		// Scripts run with this table as environment also see the globals.
		run(*state, "_G.setmetatable(this, {__index = _G})", this);
	}

	float add(float a, float b)
	{
		++calls;
		return a + b;
	}

	void load(std::string name) { throw io::IOException(lang::Format("Cannot open {0}", name)); }

	int calls;
};

// An engine exception thrown inside a Lua pcall passes it and reaches the
// engine with its own type.
TEST(LuaFailureTest, NativeExceptionPassesPcallWithItsType)
{
	LuaState state;
	Engine engine(&state);
	const char* scripts[] = {
		"pcall(load, 'level1')",
		"pcall(function() pcall(load, 'level1') end)",
		"coroutine.wrap(function() pcall(load, 'level1') end)()",
	};
	for (const char* code : scripts)
	{
		try
		{
			run(state, code, &engine);
			ADD_FAILURE() << "nothing thrown by " << code;
		}
		catch (const io::IOException& e)
		{
			EXPECT_STREQ("Cannot open level1", e.what());
		}
		EXPECT_EQ(0, state.top());
	}
}

// Every kind of failure, many times over: each leaves the stack as it was
// and the interpreter usable (bookkeeping such as the C call depth must
// not leak from one failure to the next).
TEST(LuaFailureTest, ThousandConsecutiveFailuresOfEachKind)
{
	LuaState state;
	Engine engine(&state);
	run(state, "function strict() add(1, 'x') end\n"
		"function raise() pcall(error, 'boom') end\n"
		"function native() pcall(load, 'x') end\n"
		"function runtime() local t = nil; return t.x end\n"
		"function inCoroutine() coroutine.resume(coroutine.create(function() add('x', 1) end)) end\n"
		"function fine() return add(2, 3) end\n",
		&engine);

	const struct
	{
		const char* kind;
		std::function<void()> fail;
	} kinds[] = {
		{"strict type", [&] { engine.call("strict"); }},
		{"pcall(error)", [&] { engine.call("raise"); }},
		{"native throw", [&] { engine.call("native"); }},
		{"runtime error", [&] { engine.call("runtime"); }},
		{"compile error", [&] { run(state, "x = = 1", &engine); }},
		{"coroutine", [&] { engine.call("inCoroutine"); }},
	};
	state.pushNumber(42);
	for (const auto& k : kinds)
	{
		for (int i = 0; i < 1000; ++i)
		{
			try
			{
				k.fail();
				ADD_FAILURE() << k.kind << " did not fail";
				return;
			}
			catch (const lang::Exception&)
			{
			}
			ASSERT_EQ(1, state.top()) << k.kind << " after " << i;
		}
		engine.pushMember("fine");
		state.call(0, 1);
		EXPECT_EQ(5.0f, state.toNumber(-1)) << k.kind;
		state.pop(1);
	}
	EXPECT_EQ(42.0f, state.toNumber(1));
}

// A finaliser fails while the engine allocates outside any protected call
// (a raw table setter, a pushed string, a new table): the collector runs
// inside that allocation. The error comes out of the engine's call with its
// own type once Lua has unwound the finaliser, and the stack, the call depth
// and the C-call depth are as before, round after round.
TEST(LuaFailureTest, FailingFinalisersDuringEngineAllocations)
{
	LuaState state;
	Engine engine(&state);
	lua_State* L = state.getLuaState();
	run(state, "function fine() return add(2, 3) end\n"
		"function hold(body) held = newproxy(true); getmetatable(held).__gc = body end\n"
		"finalisers = {\n"
		"  function() error('finaliser failed') end,\n"
		"  function() local t = nil; return t.x end,\n"
		"  function() load('gone') end,\n"
		"}\n",
		&engine);
	const char* const messages[] = {"finaliser failed", "attempt to index", "Cannot open gone"};
	LuaTable table(&state);
	const std::function<void(int)> allocations[] = {
		[&](int i) { table.setString(i % 8, "value " + std::to_string(i)); },
		[&](int i) {
			state.pushString("pushed " + std::to_string(i));
			state.pop(1);
		},
		[&](int) {
			state.newTable();
			LuaTable copy = state.toTable(-1);
			state.pop(1);
		},
	};
	// Once the collection below has set the threshold, every allocation runs
	// a whole collection, so a dropped proxy is finalised by the next one.
	lua_gc(L, LUA_GCSETPAUSE, 100);
	lua_gc(L, LUA_GCSETSTEPMUL, 0);
	lua_gc(L, LUA_GCCOLLECT, 0);
	state.pushNumber(42);
	for (int round = 0; round < 1000; ++round)
	{
		const int kind = round % 3;
		// Dropped by the engine: the end of a protected call would collect
		// it as well.
		run(state, "hold(finalisers[" + std::to_string(kind + 1) + "])", &engine);
		engine.remove("held");
		std::string error;
		for (int i = 0; i < 100 && error.empty(); ++i)
		{
			try
			{
				allocations[(round / 3) % 3](i);
			}
			catch (const lang::Exception& e)
			{
				error = e.what();
			}
		}
		ASSERT_NE(std::string::npos, error.find(messages[kind])) << "round " << round << ": " << error;
		ASSERT_EQ(1, state.top()) << "round " << round;
		lua_Debug ar;
		ASSERT_EQ(0, lua_getstack(L, 0, &ar)) << "a call frame was left after round " << round;
	}
	EXPECT_EQ(42.0f, state.toNumber(1));
	engine.pushMember("fine");
	state.call(0, 1);
	EXPECT_EQ(5.0f, state.toNumber(-1));
	state.pop(2);
	run(state, "co = coroutine.wrap(function() return fine() end)\n"
		"result = co()",
		&engine);
	EXPECT_EQ(5.0f, engine.getNumber("result"));
}

// After a failing finaliser the collector goes on as before, instead of
// waiting until the memory in use has doubled.
TEST(LuaFailureTest, FailingFinaliserDoesNotPutOffTheCollector)
{
	LuaState state;
	lua_State* L = state.getLuaState();
	run(state, "keep = {} for i = 1, 20000 do keep[i] = 'kept string number ' .. i end\n"
		"finalised = 0\n"
		"function hold(body) held = newproxy(true); getmetatable(held).__gc = body end\n");
	const int inUseKiB = lua_gc(L, LUA_GCCOUNT, 0);
	ASSERT_GT(inUseKiB, 1000);
	lua_gc(L, LUA_GCSETPAUSE, 100);
	lua_gc(L, LUA_GCSETSTEPMUL, 0);
	lua_gc(L, LUA_GCCOLLECT, 0);

	run(state, "hold(function() error('finaliser failed') end)");
	state.globals().remove("held");
	bool failed = false;
	for (int i = 0; i < 100 && !failed; ++i)
	{
		try
		{
			state.pushString("pushed " + std::to_string(i));
			state.pop(1);
		}
		catch (const LuaException&)
		{
			failed = true;
		}
	}
	ASSERT_TRUE(failed);

	// A tenth of the memory in use in new strings reaches the collector.
	run(state, "hold(function() finalised = finalised + 1 end)");
	state.globals().remove("held");
	for (int i = 0; i < inUseKiB * 1024 / 10 / 100 && state.globals().getNumber("finalised") == 0; ++i)
	{
		state.pushString(std::string(90, 'x') + std::to_string(i));
		state.pop(1);
	}
	EXPECT_EQ(1.0f, state.globals().getNumber("finalised"));
}

// Runaway recursion, in Lua and through engine methods calling back into
// Lua, ends in an exception and leaves the interpreter usable.
TEST(LuaFailureTest, RunawayRecursion)
{
	LuaState state;
	struct Reentrant : lua::LuaObject
	{
		explicit Reentrant(LuaState* s) : lua::LuaObject(s) {}
		int again(LuaState*)
		{
			call("recurse");
			return 0;
		}
	} object(&state);
	object.registerLuaMethod<Reentrant>("again", &object, &Reentrant::again);
	run(state, "function deep() return 1 + deep() end\n"
		"function recurse() again() end\n", &object);
	const struct
	{
		const char* function;
		const char* message;
	} cases[] = {
		{"deep", "stack overflow"},
		{"recurse", "C stack overflow"},
	};
	for (const auto& c : cases)
	{
		try
		{
			object.call(c.function);
			ADD_FAILURE() << c.function;
		}
		catch (const LuaException& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << e.what();
		}
		EXPECT_EQ(0, state.top());
	}
	run(state, "function fine() ok = true end", &object);
	object.call("fine");
	EXPECT_TRUE(object.getBoolean("ok"));
}

} // namespace
