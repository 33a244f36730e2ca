/*
 * Tests LuaTable, a C++ handle to a Lua table. global runs "t = ..." and returns a handle to the
 * result. The tests cover getters that convert as Lua does, getTable throwing on values that are
 * not tables, raw access that skips metamethods, setters and removal by name and by index, and
 * pair counting. They also check that copies and assignments hold independent references, and that
 * pushMember leaves the value on the stack for the caller to pop.
 */
#include "LuaTestUtil.h"

#include <gtest/gtest.h>

#include <lua/LuaException.h>

#include <memory>
#include <string>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

class LuaTableTest : public ::testing::Test
{
protected:
	LuaState state;

	LuaTable global(const char* code)
	{
		run(state, std::string("t = ") + code);
		return state.globals().getTable("t");
	}
};

// Lenient getters convert the way Lua does and never throw for plain values.
TEST_F(LuaTableTest, LenientGetters)
{
	LuaTable t = global("{s = '12', n = 12, zero = 0, tenth = 0.1, empty = '', no = false, word = 'abc',"
		" [1] = '3.5', [2] = 7}");
	// getNumber and isNumber accept a numeric string such as "12". A missing key or a non-numeric
	// string gives 0.
	EXPECT_EQ(12.0f, t.getNumber("s"));
	EXPECT_TRUE(t.isNumber("s"));
	EXPECT_EQ("12", t.getString("n"));
	EXPECT_TRUE(t.isString("n"));
	EXPECT_EQ(0.0f, t.getNumber("missing"));
	EXPECT_EQ(0.0f, t.getNumber("word"));
	EXPECT_FALSE(t.isNumber("word"));
	EXPECT_EQ("", t.getString("missing"));
	// A boolean gives "" from getString.
	EXPECT_EQ("", t.getString("no"));
	// Numbers are kept as float, so 0.1 prints as "0.100000001".
	EXPECT_EQ("0.100000001", t.getString("tenth"));
	// getBoolean follows Lua's truth rule: 0 and '' are true, only false and nil are false.
	EXPECT_TRUE(t.getBoolean("zero"));
	EXPECT_TRUE(t.getBoolean("empty"));
	EXPECT_FALSE(t.getBoolean("no"));
	EXPECT_FALSE(t.getBoolean("missing"));
	EXPECT_TRUE(t.isBoolean("no"));
	EXPECT_TRUE(t.isNil("missing"));
	EXPECT_FALSE(t.isNil("no"));
	EXPECT_EQ(3.5f, t.getNumber(1));
	EXPECT_EQ("7", t.getString(2));
	EXPECT_TRUE(t.isNil(3));
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, GetTableOfOtherValuesThrows)
{
	LuaTable t = global("{[3] = 'x', inner = {}}");
	const struct
	{
		std::function<void()> get;
		const char* message;
	} cases[] = {
		{[&] { t.getTable("missing"); }, "Tried to get value missing from table, but type was NIL instead of TABLE"},
		{[&] { t.getTable(3); }, "Tried to get value 3 from table, but type was STRING instead of TABLE"},
		{[&] { t.getTable(std::string("missing")); }, "Tried to get value missing from table, but type was NIL instead of TABLE"},
	};
	for (const auto& c : cases)
	{
		try
		{
			c.get();
			ADD_FAILURE() << c.message;
		}
		catch (const LuaException& e)
		{
			EXPECT_STREQ(c.message, e.what());
		}
	}
	EXPECT_TRUE(t.isTable("inner"));
	EXPECT_EQ(0, t.getTable("inner").size());
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, AccessIsRaw)
{
	LuaTable t = global("setmetatable({}, {__index = function() return 5 end,"
		" __newindex = function() error('not raw') end})");
	// The getters ignore __index, which would return 5, and setNumber ignores __newindex, which
	// would raise an error.
	EXPECT_TRUE(t.isNil("x"));
	EXPECT_EQ(0.0f, t.getNumber("x"));
	t.setNumber("x", 2);
	EXPECT_EQ(2.0f, t.getNumber("x"));
}

TEST_F(LuaTableTest, SettersByNameAndIndex)
{
	LuaTable t(&state);
	LuaTable inner(&state);
	inner.setNumber(1, 9);
	// Passing std::string with length 3 keeps the embedded NUL.
	t.setString("a", std::string("x\0y", 3));
	t.setString("b", "plain");
	t.setNumber("c", 1.5f);
	t.setBoolean("d", true);
	t.setBoolean(std::string("e"), false);
	t.setTable("f", inner);
	t.setTable(std::string("g"), &inner);
	t.setString(1, std::string("one"));
	t.setString(2, "two");
	t.setNumber(3, 3);
	t.setBoolean(4, true);
	t.setTable(5, inner);
	state.globals().setTable("t", t);
	run(state, "ok = t.a == 'x\\0y' and t.b == 'plain' and t.c == 1.5 and t.d == true and t.e == false"
		" and t.f[1] == 9 and t.g == t.f and t[1] == 'one' and t[2] == 'two' and t[3] == 3"
		" and t[4] == true and t[5] == t.f");
	EXPECT_TRUE(state.globals().getBoolean("ok"));
	// size counts every pair: keys a to g (7) plus indexes 1 to 5 (5) make 12.
	EXPECT_EQ(12, t.size());

	// A null pointer or an unbound table clears the entry. With the removals that drop six keys,
	// 12-6=6 remain.
	t.setTable("f", nullptr);
	t.setTable(std::string("g"), static_cast<const LuaTable*>(nullptr));
	t.setTable(5, LuaTable());
	t.remove("a");
	t.remove(std::string("b"));
	t.remove(1);
	EXPECT_TRUE(t.isNil("f"));
	EXPECT_TRUE(t.isNil("g"));
	EXPECT_TRUE(t.isNil(5));
	EXPECT_TRUE(t.isNil("a"));
	EXPECT_TRUE(t.isNil("b"));
	EXPECT_TRUE(t.isNil(1));
	EXPECT_EQ(6, t.size());
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, SizeCountsEveryPair)
{
	// Array and hash entries are counted alike: 2+1=3.
	EXPECT_EQ(3, global("{10, 20, x = 1}").size());
	EXPECT_EQ(0, global("{}").size());
}

TEST_F(LuaTableTest, ReferencesAreIndependent)
{
	auto first = std::make_unique<LuaTable>(&state);
	first->setNumber("v", 1);
	LuaTable copy(*first);
	LuaTable assigned;
	assigned = *first;
	// The original handle is destroyed and a collection is forced. Both copies still read v, so
	// each holds its own reference that keeps the table alive.
	first.reset();
	run(state, "collectgarbage()");
	EXPECT_EQ(1.0f, copy.getNumber("v"));
	EXPECT_EQ(1.0f, assigned.getNumber("v"));

	LuaTable& alias = assigned;
	// Self-assignment keeps the reference.
	assigned = alias;
	EXPECT_EQ(1.0f, assigned.getNumber("v"));
	// Assigning an unbound table leaves no state and a negative reference.
	copy = LuaTable();
	EXPECT_EQ(nullptr, copy.getState());
	EXPECT_LT(copy.getReference(), 0);

	LuaTable unbound(nullptr);
	EXPECT_EQ(nullptr, unbound.getState());
	LuaTable copyOfUnbound(unbound);
	EXPECT_LT(copyOfUnbound.getReference(), 0);
}

TEST_F(LuaTableTest, PushMemberLeavesTheValue)
{
	LuaTable t = global("{f = 'v'}");
	// pushMember pushes the value and leaves it. A missing key pushes nil, so both are popped at
	// the end.
	t.pushMember("f");
	ASSERT_EQ(1, state.top());
	EXPECT_STREQ("v", state.toString(-1));
	t.pushMember("missing");
	EXPECT_TRUE(state.isNil(-1));
	state.pop(2);
}

} // namespace
