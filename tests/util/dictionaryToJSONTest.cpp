/*
 * Checks util::dictionaryToJSON on Dictionary values. Every value kind is written in insertion
 * order, and a repeated key takes its last value but keeps its first position. Keys and texts are
 * escaped into valid JSON.
 */
#include <util/dictionaryToJSON.h>

#include <gtest/gtest.h>

using util::Dictionary;
using util::DictionaryValue;

TEST(dictionaryToJSON, WritesEveryValueKindInEnumerationOrder)
{
	EXPECT_EQ("{}", util::dictionaryToJSON(Dictionary()));

	Dictionary aps;
	aps.set("alert", "Hi");
	aps.set("badge", 3);

	Dictionary d;
	d.set("z", DictionaryValue());
	d.set("aps", aps);
	d.set("flag", true);
	d.set("off", false);
	d.set("pi", 3.5);
	d.set("list", std::vector<DictionaryValue>{1, "two", DictionaryValue(), std::vector<DictionaryValue>()});
	// z was set first as a null value, so it stays at the front of the output with this string.
	d.set("z", "last wins, first place kept");
	EXPECT_EQ("{\"z\":\"last wins, first place kept\",\"aps\":{\"alert\":\"Hi\",\"badge\":3},\"flag\":true,"
			  "\"off\":false,\"pi\":3.5,\"list\":[1,\"two\",null,[]]}",
		util::dictionaryToJSON(d));
	ASSERT_NE(nullptr, d.get("pi"));
	EXPECT_EQ(3.5, d.get("pi")->numberValue());
	EXPECT_EQ(nullptr, d.get("nope"));
}

// Keys and texts from outside (a push payload) must come out as valid JSON.
TEST(dictionaryToJSON, EscapesKeysAndTexts)
{
	Dictionary d;
	d.set("k\"ey", "line\nbreak \\ \"quoted\" \x01");
	d.set("\xC3\xA9", "\xE2\x82\xAC");
	EXPECT_EQ("{\"k\\\"ey\":\"line\\nbreak \\\\ \\\"quoted\\\" \\u0001\",\"\xC3\xA9\":\"\xE2\x82\xAC\"}",
		util::dictionaryToJSON(d));
}
