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
