/*
 * Tests for binding C++ member functions to a LuaObject so Lua scripts can call them, with strict
 * argument and result conversion, and for calling Lua functions by name from C++. The fixture
 * creates a LuaState and a Derived object, then SetUp binds Base methods through LuaFunctor and
 * LuaRawMethodDispatcher. SetUp also gives the object's table a metatable that falls back to the
 * globals, so chunks run with the object as their environment can still reach built-ins. eval runs
 * an expression through tostring and reads the text back from the object's table. Most tests end
 * by checking that the stack is back to empty.
 */
#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaRawMethodDispatcher.h>

#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaFunctor;
using lua::LuaRawMethodDispatcher;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

// Its methods cover each argument and result type the dispatcher converts. log records the calls
// that actually ran their body, so tests can tell a rejected call from a completed one.
class Base : public lua::LuaObject
{
public:
	explicit Base(LuaState* state) : lua::LuaObject(state) {}

	// M is deduced from the member pointer, so each bound method gets a dispatcher instantiation
	// that matches its own signature.
	template <class M>
	void bind(const char* name, M method)
	{
		LuaFunctor functor(this, method);
		registerClosure(name, &functor, &LuaRawMethodDispatcher<Base, M>::dispatch);
	}

	// The binding is made through &Base::who, yet Lua gets "derived" from the Derived object, so
	// the call dispatches virtually.
	virtual std::string who() { return "base"; }

	// std::to_string prints six decimals, so record('a', 2) logs "a:2.000000" and returns "a".
	std::string record(std::string s, float f)
	{
		log.push_back(s + ":" + std::to_string(f));
		return s;
	}
	// The test cases show truncation toward zero: 2.9 gives 2 and -2.9 gives -2.
	int truncate(int i) { return i; }
	bool negate(bool b) { return !b; }
	float half(float f) { return f / 2; }
	LuaTable wrap(LuaTable t)
	{
		// The new table is bound to the object's state and holds a reference to the argument under
		// "inner".
		LuaTable result(getState());
		result.setTable("inner", t);
		return result;
	}
	// A default-constructed table is unbound, and Lua receives nil for it.
	LuaTable nothing() { return LuaTable(); }
	// A void method yields no results, so select('#', touch()) is 0.
	void touch() { log.push_back("touched"); }
	// The string arrives cut at an embedded NUL: 'ab\0cd' gives "ab".
	std::string cut(std::string s) { return s; }
	// Twelve mixed arguments test long signatures. Traced for sum12('ab', 'c', 1..7, true, 8, 9):
	// string sizes 2+1=3, plus 1+...+7=28, plus 100 for true, plus 8+9=17, gives 148.
	float sum12(std::string a, std::string b, float c, float d, float e, float f, float g, float h, float i,
		bool j, float k, float l)
	{
		return static_cast<float>(a.size() + b.size()) + c + d + e + f + g + h + i + (j ? 100 : 0) + k + l;
	}

	// Reads its own arguments: returns them in reverse order.
	int reverse(LuaState* state)
	{
		// top() is the number of arguments the call received. Each index is pushed from last to
		// first, and n tells Lua how many results there are: reverse(1, 2, 3) returns 3, 2, 1.
		int n = state->top();
		for (int i = n; i >= 1; --i)
			state->push(i);
		return n;
	}

	std::vector<std::string> log;
};

class Derived : public Base
{
public:
	explicit Derived(LuaState* state) : Base(state) {}
	std::string who() override { return "derived"; }
};

// state is declared before object, so it is constructed first and destroyed last.
class LuaObjectTest : public ::testing::Test
{
protected:
	LuaState state;
	Derived object{&state};

	void SetUp() override
	{
		object.bind("who", &Base::who);
		object.bind("record", &Base::record);
		object.bind("truncate", &Base::truncate);
		object.bind("negate", &Base::negate);
		object.bind("half", &Base::half);
		object.bind("wrap", &Base::wrap);
		object.bind("nothing", &Base::nothing);
		object.bind("touch", &Base::touch);
		object.bind("cut", &Base::cut);
		object.bind("sum12", &Base::sum12);
		// reverse takes the raw state rather than converted arguments, so it goes through
		// registerLuaMethod instead of bind.
		object.registerLuaMethod<Base>("reverse", &object, &Base::reverse);
		// Until this metatable exists, the environment cannot see setmetatable, so the chunk
		// reaches it through _G.
		run(state, "_G.setmetatable(this, {__index = _G})", &object);
	}

	std::string eval(const std::string& expr)
	{
		// tostring turns every result type into a string. The chunk's environment is the object,
		// so result lands in the object's table.
		run(state, "result = tostring(" + expr + ")", &object);
		return object.getString("result");
	}
};

TEST_F(LuaObjectTest, TableHoldsObjectGlobalsAndItself)
{
	run(state, "isThis = rawequal(this, _G.getfenv(1)) isGlobals = rawequal(_G, _G._G)"
		" kind = _G.type(this[0])", &object);
	EXPECT_TRUE(object.getBoolean("isThis"));
	EXPECT_TRUE(object.getBoolean("isGlobals"));
	EXPECT_EQ("userdata", object.getString("kind"));
	lua::LuaStackRestore restore(&state);
	// Slot 0 of the object's table holds a light userdata whose address is that of the LuaObject
	// base.
	LuaState::pushTable(state.getLuaState(), &object);
	lua_rawgeti(state.getLuaState(), -1, 0);
	EXPECT_EQ(LuaState::LIGHTUSERDATA, state.type(-1));
	EXPECT_EQ(static_cast<void*>(static_cast<lua::LuaObject*>(&object)),
		lua_touserdata(state.getLuaState(), -1));
}

TEST_F(LuaObjectTest, ArgumentsAndResultsConvert)
{
	const struct
	{
		const char* expr;
		const char* expected;
	} cases[] = {
		{"who()", "derived"},
		{"record('a', 2)", "a"},
		{"record('a', 2, true)", "a"},
		{"truncate(2.9)", "2"},
		{"truncate(-2.9)", "-2"},
		{"truncate(1e20)", "2.14748365e+09"},
		{"negate(false)", "true"},
		{"half(3)", "1.5"},
		{"wrap({7}).inner[1]", "7"},
		{"nothing()", "nil"},
		{"select('#', touch())", "0"},
		{"cut('ab\\0cd')", "ab"},
		{"sum12('ab', 'c', 1, 2, 3, 4, 5, 6, 7, true, 8, 9)", "148"},
		{"select('#', reverse(1, 2, 3))", "3"},
		{"(reverse(1, 2, 3))", "3"},
	};
	// record('a', 2, true) passes an extra argument, which is ignored. The call still runs and is
	// logged.
	for (const auto& c : cases)
		EXPECT_EQ(c.expected, eval(c.expr)) << c.expr;
	EXPECT_EQ((std::vector<std::string>{"a:2.000000", "a:2.000000", "touched"}), object.log);
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaObjectTest, ArgumentTypesAreStrict)
{
	const struct
	{
		const char* code;
		const char* message;
	} cases[] = {
		{"record('a', '2')", "Excepted type NUMBER at stack position 2 but found STRING\nCall stack:\n"},
		{"record('a')", "Excepted type NUMBER at stack position 2 but found INVALID\nCall stack:\n"},
		{"record(1, 2)", "Excepted type STRING at stack position 1 but found NUMBER\nCall stack:\n"},
		{"negate(nil)", "Excepted type BOOLEAN at stack position 1 but found NIL\nCall stack:\n"},
		{"wrap('x')", "Excepted type TABLE at stack position 1 but found STRING\nCall stack:\n"},
		{"pcall(half, 'x')", "Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\n"},
	};
	for (const auto& c : cases)
	{
		try
		{
			run(state, c.code, &object);
			ADD_FAILURE() << c.code;
		}
		catch (const LuaException& e)
		{
			// find returning 0 checks only the prefix, because the call stack text after it
			// varies.
			EXPECT_EQ(0u, std::string(e.what()).find(c.message)) << e.what();
		}
		EXPECT_EQ(0, state.top());
	}
	// No method body ran in any case, because conversion fails before the call.
	EXPECT_TRUE(object.log.empty());
}

TEST_F(LuaObjectTest, CallPassesArgumentsInOrder)
{
	run(state, "function collect(...) got = '' for i = 1, select('#', ...) do got = got .. tostring(select(i, ...)) .. ',' end end"
		" function nothing() called = true end", &object);
	object.call("nothing");
	EXPECT_TRUE(object.getBoolean("called"));
	// The arguments arrive in order with their types kept: the whole number 2 prints as "2" and
	// 1.5f as "1.5".
	object.call("collect", std::string("s"), "c", 1.5f, 2, true, false);
	EXPECT_EQ("s,c,1.5,2,true,false,", object.getString("got"));
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaObjectTest, CallOfMissingFunctionThrowsNamingIt)
{
	for (bool withArguments : {true, false})
	{
		try
		{
			if (withArguments)
				object.call("missing", 1);
			else
				object.call("missing");
			ADD_FAILURE();
		}
		catch (const LuaException& e)
		{
			EXPECT_STREQ("The Lua function missing is not defined", e.what());
		}
		EXPECT_EQ(0, state.top());
	}
	// Something else than a function under the name is Lua's own error.
	object.setNumber("notAFunction", 1);
	try
	{
		object.call("notAFunction");
		ADD_FAILURE();
	}
	catch (const LuaException& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("attempt to call a number value")) << e.what();
	}
	EXPECT_EQ(0, state.top());
}

// Registered methods find their state from inside coroutines too.
TEST_F(LuaObjectTest, MethodsWorkInsideCoroutines)
{
	// half(8) yields 4. Resuming with 5 makes record('co', 5) return "co", and reverse(1, 2)
	// returns 2, 1, filling r2 to r4.
	run(state, "co = coroutine.create(function(a)\n"
		"  local x = half(a)\n"
		"  local b = coroutine.yield(x)\n"
		"  return record('co', b), reverse(1, 2)\n"
		"end)\n"
		"ok1, r1 = coroutine.resume(co, 8)\n"
		"ok2, r2, r3, r4 = coroutine.resume(co, 5)\n"
		"w = coroutine.wrap(function() return who() end)()\n",
		&object);
	EXPECT_TRUE(object.getBoolean("ok1"));
	EXPECT_EQ(4.0f, object.getNumber("r1"));
	EXPECT_TRUE(object.getBoolean("ok2"));
	EXPECT_EQ("co", object.getString("r2"));
	EXPECT_EQ(2.0f, object.getNumber("r3"));
	EXPECT_EQ(1.0f, object.getNumber("r4"));
	EXPECT_EQ("derived", object.getString("w"));

	try
	{
		// A conversion error inside a coroutine still surfaces as a LuaException, even though
		// coroutine.resume would normally catch errors.
		run(state, "coroutine.resume(coroutine.create(function() half('x') end))", &object);
		ADD_FAILURE();
	}
	catch (const LuaException& e)
	{
		EXPECT_EQ(0u, std::string(e.what()).find("Excepted type NUMBER at stack position 1 but found STRING\n"))
			<< e.what();
	}
	// Stack operations are back on the main thread afterwards.
	EXPECT_EQ(state.getLuaState(), object.getState()->getLuaState());
	EXPECT_EQ(0, state.top());
}

// A method called from Lua may call back into Lua.
TEST_F(LuaObjectTest, NestedCallsFromMethods)
{
	struct Caller : lua::LuaObject
	{
		explicit Caller(LuaState* s) : lua::LuaObject(s) {}
		// The method reads argument 1, fetches the global callback, calls it with that value, and
		// leaves its one result as the return value: callBack(4) gives 4*10=40.
		int callBack(LuaState* s)
		{
			float v = s->toNumber(1);
			s->pushString("callback");
			s->getTable(LUA_GLOBALSINDEX);
			s->pushNumber(v);
			s->call(1, 1);
			return 1;
		}
	} caller(&state);
	caller.registerLuaMethod<Caller>("callBack", &caller, &Caller::callBack);
	state.globals().setTable("caller", caller);
	run(state, "function callback(x) return x * 10 end\n"
		"r = caller.callBack(4)\n"
		"co = coroutine.wrap(function() return caller.callBack(5) end)\n"
		"r2 = co()\n");
	EXPECT_EQ(40.0f, state.globals().getNumber("r"));
	EXPECT_EQ(50.0f, state.globals().getNumber("r2"));
}

TEST(LuaObjectDeathTest, RegisteringWithoutObjectStops)
{
	LuaState state;
	Base object(&state);
	// Registering with a null object stops the process with the assertion text shown.
	EXPECT_DEATH(object.registerLuaMethod<Base>("x", nullptr, &Base::reverse), "func != 0 && obj != 0");
}

} // namespace
