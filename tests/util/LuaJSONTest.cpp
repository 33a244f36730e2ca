#include <lua/JSONExporter.h>
#include <lua/JSONImporter.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <util/diffcJSON.h>
#include <util/traverseJSON.h>

#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using Doc = std::unique_ptr<cJSON, void (*)(cJSON*)>;

std::string print(const cJSON* item)
{
	char* text = cJSON_PrintUnformatted(item);
	std::string out = text ? text : "<null>";
	cJSON_free(text);
	return out;
}

// The text with members in name order, so tables whose walk order Lua does not fix compare.
std::string canonical(const std::string& json)
{
	Doc doc(cJSON_Parse(json.c_str()), cJSON_Delete);
	if (!doc)
		return "<invalid JSON: " + json + ">";
	util::sortcJSON(doc.get());
	return print(doc.get());
}

class LuaJSON : public testing::Test
{
protected:
	lua::LuaState state;

	void run(const std::string& code)
	{
		io::ByteArrayInputStream stream(code.data(), static_cast<int>(code.size()));
		state.compile(stream, "test", nullptr);
	}

	lua::LuaTable global(const char* name) { return state.globals().getTable(name); }

	std::string exportTable(const lua::LuaTable& table)
	{
		lua::JSONExporter exporter;
		table.traverse(exporter);
		return exporter.getJSON();
	}

	// Exports the value of a Lua expression that yields a table.
	std::string exportExpr(const std::string& expr)
	{
		run("t = " + expr);
		return exportTable(global("t"));
	}

	void import(lua::LuaTable& table, const char* json)
	{
		lua::JSONImporter importer(table);
		util::traverseJSON(json, importer);
	}

	std::string eval(const std::string& expr)
	{
		run("result = tostring(" + expr + ")");
		return state.globals().getString("result");
	}
};

} // namespace

TEST_F(LuaJSON, ExportWritesArraysAndObjects)
{
	struct Case
	{
		const char* lua;
		const char* json;
	};
	const Case cases[] = {
		{"{}", "{}"},
		{"{1, 2, 3}", "[1,2,3]"},
		{"{a = 1}", "{\"a\":1}"},
		{"{a = 0.1}", "{\"a\":0.1000000014901161}"},
		{"{a = -2.5}", "{\"a\":-2.5}"},
		{"{a = {}}", "{\"a\":{}}"},
		{"{a = {1, 2}}", "{\"a\":[1,2]}"},
		{"{[1] = 1, [3] = 3}", "[1,3]"},
		{"{[0] = 'zero'}", "[\"zero\"]"},
		{"{{1}, {2, {}}}", "[[1],[2,{}]]"},
		{"{{a = true}, {b = false}}", "[{\"a\":true},{\"b\":false}]"},
		{"{s = 'a/b'}", "{\"s\":\"a\\/b\"}"},
		{"{s = 'q\"\\\\\\n\\t\\r\\b\\f\\1\\31'}", "{\"s\":\"q\\\"\\\\\\n\\t\\r\\b\\f\\u0001\\u001f\"}"},
		{"{['k\"/'] = 1}", "{\"k\\\"\\/\":1}"},
		{"{s = '\\195\\169'}", "{\"s\":\"\xC3\xA9\"}"}, // bytes of 128 and more unchanged
		{"{a = 1, _G = _G}", "{\"a\":1}"},
		{"{a = 1, f = print, co = coroutine.create(function() end), u = io.stdout}", "{\"a\":1}"},
		{"{a = 1, [-1] = 5}", "{\"a\":1}"},
		{"{a = 1/0, b = -1/0}", "{\"a\":null,\"b\":null}"},
		{"{[1.9] = 'x'}", "[\"x\"]"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.json, exportExpr(c.lua)) << c.lua;
}

// Tables with both string and index keys have no array form: they become objects
// with the indices as names, so the text still parses.
TEST_F(LuaJSON, ExportOfMixedTableIsAnObject)
{
	EXPECT_EQ("{\"1\":10,\"2\":20,\"x\":5}", canonical(exportExpr("{10, 20, x = 5}")));
	EXPECT_EQ("{\"1\":[5],\"2\":{\"k\":1},\"x\":{}}", canonical(exportExpr("{{5}, {k = 1}, x = {}}")));
	EXPECT_EQ("{\"a\":{\"0\":\"z\",\"n\":1}}", canonical(exportExpr("{a = {[0] = 'z', n = 1}}")));
}

TEST_F(LuaJSON, ExportWithBooleanKeyThrowsTypeError)
{
	try
	{
		exportExpr("{[true] = 1}");
		FAIL() << "no exception";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_EQ(0, std::string(e.what()).find("Excepted type NUMBER at stack position -2 but found BOOLEAN"))
			<< e.what();
	}
	EXPECT_EQ(0, state.top());
}

// An engine object's table holds itself under "this", the globals under "_G" and a light
// userdata at index 0: none of them may be followed.
TEST_F(LuaJSON, ExportOfEngineObjectSkipsItsOwnLinks)
{
	lua::LuaObject object(&state);
	object.setNumber("x", 1);
	object.setString("name", "obj");
	EXPECT_EQ("{\"name\":\"obj\",\"x\":1}", canonical(exportTable(object)));
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaJSON, ExportStopsAtRepeatedTables)
{
	EXPECT_EQ("{\"a\":1}", canonical(exportExpr("(function() local t = {a = 1}; t.self = t; return t end)()")));
	EXPECT_EQ("{\"c\":{\"n\":2}}",
		canonical(exportExpr("(function() local t = {c = {n = 2}}; t.c.parent = t; return t end)()")));

	// A table reached twice is written once, under one of its keys.
	run("shared = {1}");
	const std::string json = canonical(exportExpr("{a = shared, b = shared}"));
	EXPECT_TRUE(json == "{\"a\":[1]}" || json == "{\"b\":[1]}") << json;
}

TEST_F(LuaJSON, ImportSetsRemovesAndReplaces)
{
	run("t = {c = 5, keep = 'k'}");
	lua::LuaTable t = global("t");
	import(t, "{\"a\":1,\"b\":[true,null,\"x\"],\"c\":null,\"f\":0.1,\"s\":\"\\u00e9\"}");
	EXPECT_EQ("1", eval("t.a"));
	EXPECT_EQ("table", eval("type(t.b)"));
	EXPECT_EQ("true", eval("t.b[1]"));
	EXPECT_EQ("nil", eval("t.b[2]"));
	EXPECT_EQ("x", eval("t.b[3]"));
	EXPECT_EQ("nil", eval("t.c"));
	EXPECT_EQ("k", eval("t.keep"));
	EXPECT_EQ(0.1f, t.getNumber("f"));
	EXPECT_EQ("\xC3\xA9", t.getString("s"));

	// Nested objects are new tables: fields of the old one do not survive.
	run("old = {x = 0, y = 2}; u = {t = old}");
	lua::LuaTable u = global("u");
	import(u, "{\"t\":{\"x\":1}}");
	EXPECT_EQ("1", eval("u.t.x"));
	EXPECT_EQ("nil", eval("u.t.y"));
	EXPECT_EQ("0 2", eval("old.x .. ' ' .. old.y"));

	import(u, "{\"m\":[[1,2],[3]],\"l\":[{\"n\":1},{\"n\":2}],\"e\":{}}");
	EXPECT_EQ("2 3", eval("u.m[1][2] .. ' ' .. u.m[2][1]"));
	EXPECT_EQ("1 2", eval("u.l[1].n .. ' ' .. u.l[2].n"));
	EXPECT_EQ("nil", eval("next(u.e)"));
	EXPECT_EQ(0, state.top());
}

// Array elements have no names to go under in the caller's table: they are skipped
// instead of raising a Lua error for a nil index, and named values after them still land.
TEST_F(LuaJSON, ImportOfRootArrayLeavesTableAlone)
{
	run("t = {a = 1}");
	lua::LuaTable t = global("t");
	EXPECT_NO_THROW(import(t, "[1,\"x\",null,true,{\"b\":2},[3]]"));
	EXPECT_EQ(1, t.size());
	EXPECT_EQ(1.f, t.getNumber("a"));

	import(t, "{\"z\":[{\"q\":1}],\"w\":2}");
	EXPECT_EQ("1 2", eval("t.z[1].q .. ' ' .. t.w"));
	EXPECT_EQ(0, state.top());
}

TEST_F(LuaJSON, ImportOfBadTextThrowsAndChangesNothing)
{
	run("t = {a = 1}");
	lua::LuaTable t = global("t");
	EXPECT_THROW(import(t, "{\"b\":2,"), lang::Exception);
	EXPECT_EQ(1, t.size());
}

TEST_F(LuaJSON, ExportedTextImportsBackEqual)
{
	const char* lua = "{name = 'level 1', stars = {1, 2, 3}, pos = {x = 0.5, y = -3}, done = false, "
					  "blocks = {{kind = 'wood', hp = 10}, {kind = 'stone', hp = 25}}}";
	const std::string json = exportExpr(lua);
	lua::LuaTable copy(&state);
	import(copy, json.c_str());
	EXPECT_EQ(canonical(json), canonical(exportTable(copy)));
	EXPECT_EQ(canonical("{\"name\":\"level 1\",\"stars\":[1,2,3],\"pos\":{\"x\":0.5,\"y\":-3},\"done\":false,"
						"\"blocks\":[{\"kind\":\"wood\",\"hp\":10},{\"kind\":\"stone\",\"hp\":25}]}"),
		canonical(json));
}

// Export two tables, parse, sort, diff, print: the difference the scripts get.
TEST_F(LuaJSON, DifferenceOfTwoTables)
{
	const std::string before = exportExpr("{a = 1, b = 'x', c = {1, 2}, gone = {k = 1}, o = {p = 1, q = 2}}");
	const std::string after = exportExpr("{a = 1, b = 'y', c = {1, 2}, d = true, o = {p = 1, q = 3}}");
	Doc oldDoc(cJSON_Parse(before.c_str()), cJSON_Delete);
	Doc newDoc(cJSON_Parse(after.c_str()), cJSON_Delete);
	ASSERT_TRUE(oldDoc && newDoc);
	util::sortcJSON(oldDoc.get());
	util::sortcJSON(newDoc.get());
	Doc diff(util::diffcJSON(oldDoc.get(), newDoc.get()), cJSON_Delete);
	EXPECT_EQ("{\"b\":\"y\",\"d\":true,\"gone\":null,\"o\":{\"q\":3}}", print(diff.get()));
}
