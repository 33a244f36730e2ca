/*
 * Checks JSONObject lookups. Member names match regardless of case, and the typed getters return
 * the fallback or null when a member is missing or has another type. Unparsable text gives a null
 * object, and getObject returns views into the parsed document. Copies, assignment and moves keep
 * working after their source is destroyed.
 */
#include <util/JSONObject.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using util::JSONObject;

TEST(JSONObject, GettersMatchNamesIgnoringCaseAndCheckTypes)
{
	const JSONObject o("{\"Count\":3,\"Name\":\"x\",\"f\":-3.9,\"big\":1e12,\"t\":true}");
	ASSERT_FALSE(o.isNull());
	EXPECT_EQ(3, o.getInt("count", 7));
	EXPECT_EQ(nullptr, o.getString("count"));
	EXPECT_EQ(7, o.getInt("missing", 7));
	EXPECT_STREQ("x", o.getString("name"));
	EXPECT_EQ(7, o.getInt("name", 7)); // a string is not a number
	EXPECT_EQ(7, o.getInt("t", 7));
	EXPECT_EQ(-3, o.getInt("f", 7)); // truncated toward zero
	// 1e12 is beyond the range of int, so getInt clamps it to INT_MAX instead of wrapping.
	EXPECT_EQ(INT_MAX, o.getInt("big", 7));
	EXPECT_EQ(nullptr, o.getString("missing"));
}

TEST(JSONObject, UnparsableTextGivesNullObjectWithFallbacks)
{
	// The null pointer case shows that construction from no text at all also gives a null object.
	for (const char* text : {"{\"a\":", "", "nonsense", static_cast<const char*>(nullptr)})
	{
		const JSONObject o(text);
		EXPECT_TRUE(o.isNull());
		EXPECT_EQ(5, o.getInt("a", 5));
		EXPECT_EQ(nullptr, o.getString("a"));
		EXPECT_TRUE(o.getObject("a").isNull());
	}
	EXPECT_TRUE(JSONObject::nullObject.isNull());
}

TEST(JSONObject, NestedObjectsAreViewsIntoTheDocument)
{
	const JSONObject o("{\"ad\":{\"url\":\"http://x/\",\"w\":320},\"n\":1}");
	const JSONObject ad = o.getObject("AD");
	ASSERT_FALSE(ad.isNull());
	EXPECT_STREQ("http://x/", ad.getString("url"));
	EXPECT_EQ(320, ad.getInt("w", 0));
	EXPECT_TRUE(o.getObject("missing").isNull());
	// A scalar member is still a root, just without members.
	EXPECT_FALSE(o.getObject("n").isNull());
	EXPECT_EQ(9, o.getObject("n").getInt("x", 9));
}

// Copies must not share ownership of one tree: each copy outlives the other safely.
TEST(JSONObject, CopiesOwnTheirTrees)
{
	auto original = std::make_unique<JSONObject>("{\"a\":{\"b\":2}}");
	JSONObject copy(*original);
	JSONObject assigned("{}");
	assigned = *original;
	JSONObject view = original->getObject("a");
	JSONObject viewCopy = view;
	EXPECT_EQ(2, viewCopy.getInt("b", 0));
	// Destroying the original after the copy and the assignment checks that each kept its own
	// tree; the views taken from the original are read only before this point.
	original.reset();
	EXPECT_EQ(2, copy.getObject("a").getInt("b", 0));
	EXPECT_EQ(2, assigned.getObject("a").getInt("b", 0));

	JSONObject moved(std::move(copy));
	EXPECT_EQ(2, moved.getObject("a").getInt("b", 0));
}
