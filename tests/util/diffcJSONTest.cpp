#include <util/diffcJSON.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using Doc = std::unique_ptr<cJSON, void (*)(cJSON*)>;

Doc parse(const char* text)
{
	Doc doc(cJSON_Parse(text), cJSON_Delete);
	EXPECT_TRUE(doc) << text;
	return doc;
}

std::string print(const cJSON* item)
{
	char* text = cJSON_PrintUnformatted(item);
	std::string out = text ? text : "<null>";
	cJSON_free(text);
	return out;
}

std::string sorted(const char* text)
{
	Doc doc = parse(text);
	util::sortcJSON(doc.get());
	return print(doc.get());
}

// What the game core does: parse both, sort both, diff, print; the diff goes first.
std::string diff(const char* oldText, const char* newText)
{
	Doc oldDoc = parse(oldText);
	Doc newDoc = parse(newText);
	util::sortcJSON(oldDoc.get());
	util::sortcJSON(newDoc.get());
	Doc out(util::diffcJSON(oldDoc.get(), newDoc.get()), cJSON_Delete);
	return print(out.get());
}

} // namespace

TEST(sortcJSON, OrdersMembersByNameAtEveryObjectLevel)
{
	struct Case
	{
		const char* in;
		const char* out;
	};
	const Case cases[] = {
		{"{\"b\":1,\"a\":2,\"c\":3}", "{\"a\":2,\"b\":1,\"c\":3}"},
		{"{\"b\":{\"z\":1,\"y\":2},\"a\":[3,1,2]}", "{\"a\":[3,1,2],\"b\":{\"y\":2,\"z\":1}}"},
		{"{\"B\":1,\"a\":2,\"_\":3}", "{\"B\":1,\"_\":3,\"a\":2}"}, // byte order
		{"[{\"b\":1,\"a\":2},3,1]", "[{\"a\":2,\"b\":1},3,1]"}, // elements stay in place
		{"{\"only\":1}", "{\"only\":1}"},
		{"{}", "{}"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.out, sorted(c.in)) << c.in;
	util::sortcJSON(nullptr);
}

// cJSON appends through the head's prev link; a relinking sort must keep it pointing
// at the new last child, at the top level and below.
TEST(sortcJSON, ItemsCanStillBeAddedAfterSorting)
{
	Doc doc = parse("{\"c\":1,\"b\":{\"y\":1,\"x\":2},\"a\":3}");
	util::sortcJSON(doc.get());
	ASSERT_TRUE(cJSON_AddNumberToObject(doc.get(), "d", 4));
	ASSERT_TRUE(cJSON_AddNumberToObject(cJSON_GetObjectItem(doc.get(), "b"), "z", 5));
	EXPECT_EQ("{\"a\":3,\"b\":{\"x\":2,\"y\":1,\"z\":5},\"c\":1,\"d\":4}", print(doc.get()));

	cJSON_DeleteItemFromObject(doc.get(), "d");
	cJSON_DeleteItemFromObject(doc.get(), "a");
	EXPECT_EQ("{\"b\":{\"x\":2,\"y\":1,\"z\":5},\"c\":1}", print(doc.get()));
}

TEST(diffcJSON, ReportsChangedAddedAndRemovedMembers)
{
	struct Case
	{
		const char* oldText;
		const char* newText;
		const char* diff;
	};
	const Case cases[] = {
		{"{\"a\":1,\"b\":\"x\",\"c\":[1,2]}", "{\"a\":1,\"b\":\"y\",\"c\":[1,2],\"d\":true}", "{\"b\":\"y\",\"d\":true}"},
		{"{\"a\":1}", "{}", "{\"a\":null}"},
		{"{\"c\":[1,2]}", "{\"c\":[1,\"2\"]}", "{\"c\":[1,\"2\"]}"},
		{"{}", "{}", "{}"},
		{"{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":1}", "{}"}, // order does not matter
		{"{}", "{\"x\":{\"y\":1}}", "{\"x\":{\"y\":1}}"},
		// Removed members before, between and after the new ones, in name order.
		{"{\"a\":1,\"c\":1,\"e\":1,\"g\":1}", "{\"b\":1,\"e\":1}", "{\"a\":null,\"b\":1,\"c\":null,\"g\":null}"},
		{"{\"a\":1.5}", "{\"a\":2.5}", "{\"a\":2.5}"},
		// Type changes are reported with the new value; booleans differ by type.
		{"{\"a\":true}", "{\"a\":false}", "{\"a\":false}"},
		{"{\"a\":null,\"b\":true}", "{\"a\":null,\"b\":true}", "{}"},
		{"{\"a\":1}", "{\"a\":\"1\"}", "{\"a\":\"1\"}"},
		{"{\"a\":{\"x\":1}}", "{\"a\":[1]}", "{\"a\":[1]}"},
		// Nested objects give their own difference, left out when empty.
		{"{\"o\":{\"x\":1,\"y\":2}}", "{\"o\":{\"x\":1,\"y\":3,\"z\":0}}", "{\"o\":{\"y\":3,\"z\":0}}"},
		{"{\"o\":{\"x\":1},\"p\":2}", "{\"o\":{\"x\":1},\"p\":3}", "{\"p\":3}"},
		{"{\"o\":{\"x\":1}}", "{\"o\":{}}", "{\"o\":{\"x\":null}}"},
		// Arrays are compared whole.
		{"{\"c\":[1,2]}", "{\"c\":[1,2,3]}", "{\"c\":[1,2,3]}"},
		{"{\"c\":[1,2,3]}", "{\"c\":[1,2]}", "{\"c\":[1,2]}"},
		{"{\"c\":[[1,{\"a\":1,\"b\":2}]]}", "{\"c\":[[1,{\"b\":2,\"a\":1}]]}", "{}"},
		{"{\"c\":[[1,{\"a\":1}]]}", "{\"c\":[[1,{\"a\":2}]]}", "{\"c\":[[1,{\"a\":2}]]}"},
		{"{\"c\":[{\"a\":1}]}", "{\"c\":[{\"a\":1,\"b\":null}]}", "{\"c\":[{\"a\":1,\"b\":null}]}"},
		{"{\"c\":[\"x\",null,true]}", "{\"c\":[\"x\",null,false]}", "{\"c\":[\"x\",null,false]}"},
		// Roots that are not both objects have nothing to match by name.
		{"[1,2]", "[1,3]", "{}"},
		{"{\"a\":1}", "[1]", "{}"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.diff, diff(c.oldText, c.newText)) << c.oldText << " -> " << c.newText;
}

TEST(diffcJSON, MissingRootGivesEmptyObject)
{
	Doc doc = parse("{\"a\":1}");
	Doc out1(util::diffcJSON(nullptr, doc.get()), cJSON_Delete);
	Doc out2(util::diffcJSON(doc.get(), nullptr), cJSON_Delete);
	EXPECT_EQ("{}", print(out1.get()));
	EXPECT_EQ("{}", print(out2.get()));
}
