/*
 * Tests TextGroupSet on texts files that Qb3dWriter builds in a temporary bundle. Each file holds
 * a TEXT chunk with a 16-bit value, the locale list in LDAT, the text ids in LIDS, and one TXGP
 * string group per locale in list order. The fixture writes the file and reads its locale list
 * before each test. Text groups are then loaded, fetched and released by locale code, and refusals
 * come back as lang::Exception messages, which messageOf turns into text for comparison.
 */
#include "TempBundle.h"

#include <game/Qb3dWriter.h>
#include <game/TextGroupSet.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

namespace
{

using game::Qb3dWriter;
typedef Qb3dWriter W;

// Locales en_EN, de_DE and fr_FR; the file holds no texts for fr_FR.
std::string textFile(const std::string& hello = "Hello")
{
	// The hello parameter lets a test rewrite the file with a different first English text.
	return W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", W().list({"en_EN", "de_DE", "fr_FR"}))
		.chunk("LIDS", W().list({"hello", "bye"})).chunk("TXGP", W().strings({hello, "Bye"}))
		.chunk("TXGP", W().strings({"Hallo", "Tschuess"}))));
}

// Returns the message of a thrown lang::Exception, or "no exception" when the call returns.
std::string messageOf(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "no exception";
}

class TextGroupSetTest : public ::testing::Test
{
protected:
	gametest::TempBundle bundle;
	lang::Ptr<game::TextGroupSet> set;

	void SetUp() override
	{
		bundle.write("localization/texts.dat", textFile());
		// The locale list is read once here; tests that rewrite the file read it again themselves.
		set = new game::TextGroupSet("localization/texts.dat");
		set->loadLocaleCodes();
	}
};

TEST_F(TextGroupSetTest, missingTextShowsAsItsId)
{
	game::TextGroup* en = set->loadTextGroup("en_EN");
	ASSERT_NE(nullptr, en);
	EXPECT_EQ("Hello", en->get("hello"));
	// An id with no text comes back as the id itself, and asking again gives the same result.
	EXPECT_EQ("nothing", en->get("nothing"));
	EXPECT_EQ("nothing", en->get("nothing"));
	EXPECT_EQ("Bye", en->get("bye"));
}

TEST_F(TextGroupSetTest, allLoadsEveryLocaleAndGivesTheFirst)
{
	// "ALL" loads every listed locale that has texts and returns the group of the first listed
	// one.
	game::TextGroup* first = set->loadTextGroup("ALL");
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(first, set->getTextGroup("en_EN"));
	EXPECT_EQ("Hello", first->get("hello"));
	EXPECT_EQ("Hallo", set->getTextGroup("de_DE")->get("hello"));

	// Releasing "ALL" unloads every group again, so en_EN is no longer available.
	set->releaseTextGroup("ALL");
	EXPECT_EQ("Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"",
		messageOf([&] { set->getTextGroup("en_EN"); }));
}

TEST(TextGroupSet, aFileListingAllAsALocale)
{
	gametest::TempBundle bundle;
	bundle.write("t.dat", W::file(W().chunk("TEXT", W().i16(1).chunk("LDAT", W().list({"en_EN", "ALL"}))
		.chunk("LIDS", W().list({"a"})).chunk("TXGP", W().strings({"A"})).chunk("TXGP", W().strings({"All"})))));
	game::TextGroupSet set("t.dat");
	set.loadLocaleCodes();
	// Even when "ALL" is a listed locale, loading "ALL" still gives the first locale's group,
	// while getTextGroup("ALL") gives the group listed under that name.
	game::TextGroup* first = set.loadTextGroup("ALL");
	ASSERT_NE(nullptr, first);
	EXPECT_EQ("A", first->get("a"));
	EXPECT_EQ("All", set.getTextGroup("ALL")->get("a"));
}

TEST_F(TextGroupSetTest, localesOutsideTheListAreRefused)
{
	EXPECT_EQ(std::vector<std::string>({"en_EN", "de_DE", "fr_FR"}), set->getLocaleCodes());
	struct
	{
		const char* locale;
		std::function<void()> call;
		const char* message;
	} cases[] = {
		{"EN_EN", [&] { set->loadTextGroup("EN_EN"); },
			"Trying to load TextGroup for language not present in data file. Language: \"EN_EN\""},
		{"en_en", [&] { set->releaseTextGroup("en_en"); },
			"Trying to release TextGroup for language not present in data file. Language: \"en_en\""},
		{"xx", [&] { set->getTextGroup("xx"); },
			"Trying to get TextGroup for language not present in data file. Language: \"xx\""},
		{"ALL", [&] { set->getTextGroup("ALL"); },
			"Trying to get TextGroup for language not present in data file. Language: \"ALL\""},
		{"de_DE", [&] { set->getTextGroup("de_DE"); },
			"Trying to get TextGroup for language which is not loaded. Language: \"de_DE\""},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.message, messageOf(c.call)) << c.locale;

	// Releasing a listed locale that is not loaded is no error.
	set->releaseTextGroup("de_DE");
}

TEST_F(TextGroupSetTest, listedLocaleWithoutTextsGetsNoGroup)
{
	// fr_FR is listed but has no TXGP chunk, so loading yields nullptr and leaves it unloaded.
	EXPECT_EQ(nullptr, set->loadTextGroup("fr_FR"));
	EXPECT_EQ("Trying to get TextGroup for language which is not loaded. Language: \"fr_FR\"",
		messageOf([&] { set->getTextGroup("fr_FR"); }));
}

TEST_F(TextGroupSetTest, reloadingReadsTheFileAgain)
{
	game::TextGroup* before = set->loadTextGroup("en_EN");
	ASSERT_NE(nullptr, before);
	bundle.write("localization/texts.dat", textFile("Hi"));
	// Loading an already loaded locale reads the file again and picks up the new text.
	game::TextGroup* after = set->loadTextGroup("en_EN");
	EXPECT_EQ(after, set->getTextGroup("en_EN"));
	EXPECT_EQ("Hi", after->get("hello"));
}

TEST_F(TextGroupSetTest, failedReadsLeaveTheSetAsItWas)
{
	game::TextGroup* en = set->loadTextGroup("en_EN");
	// A chunk that cannot be parsed makes the whole file malformed.
	bundle.write("localization/texts.dat", W::file(W().chunk("TEXT", W().i16(1)
		.chunk("LDAT", W().list({"xx"})).chunk("LIDS", W().list({"hello"})).chunk("ABCD", "", -1))));

	EXPECT_EQ("Malformed QB3D file: localization/texts.dat", messageOf([&] { set->loadLocaleCodes(); }));
	// The failed read keeps the old locale list and the loaded group.
	EXPECT_EQ(std::vector<std::string>({"en_EN", "de_DE", "fr_FR"}), set->getLocaleCodes());
	EXPECT_EQ("Malformed QB3D file: localization/texts.dat", messageOf([&] { set->loadTextGroup("en_EN"); }));
	EXPECT_EQ(en, set->getTextGroup("en_EN"));
	EXPECT_EQ("Hello", en->get("hello"));

	// A file without a locale list keeps the list too.
	bundle.write("localization/texts.dat", W::file(""));
	// An empty file reads without error and leaves the list unchanged.
	set->loadLocaleCodes();
	EXPECT_EQ(3u, set->getLocaleCodes().size());

	game::TextGroupSet missing("localization/none.dat");
	// A missing file throws io::IOException and leaves the list empty.
	EXPECT_THROW(missing.loadLocaleCodes(), io::IOException);
	EXPECT_TRUE(missing.getLocaleCodes().empty());
}

} // namespace
