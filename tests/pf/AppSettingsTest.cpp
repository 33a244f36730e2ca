#include "TempAppData.h"

#include <pf/AppSettings.h>

#include <gtest/gtest.h>

namespace
{

class AppSettingsTest : public ::testing::Test
{
protected:
	pftest::TempAppData appData;
};

TEST_F(AppSettingsTest, ValuesRoundTripThroughTheFile)
{
	lang::Ptr<pf::AppSettings> writer = new pf::AppSettings;
	EXPECT_FALSE(writer->isBoolean("notifications"));
	EXPECT_FALSE(writer->getBoolean("notifications"));

	ASSERT_TRUE(writer->setBoolean("notifications", true));
	ASSERT_TRUE(writer->setBoolean("notificationsSound", false));

	// Another instance sees the change at once; keys are case-sensitive.
	lang::Ptr<pf::AppSettings> reader = new pf::AppSettings;
	EXPECT_TRUE(reader->isBoolean("notifications"));
	EXPECT_TRUE(reader->getBoolean("notifications"));
	EXPECT_TRUE(reader->isBoolean("notificationsSound"));
	EXPECT_FALSE(reader->getBoolean("notificationsSound"));
	EXPECT_FALSE(reader->isBoolean("Notifications"));

	ASSERT_TRUE(writer->setBoolean("notifications", false));
	EXPECT_TRUE(reader->isBoolean("notifications"));
	EXPECT_FALSE(reader->getBoolean("notifications"));
	EXPECT_TRUE(reader->isBoolean("notificationsSound"));

	EXPECT_TRUE(appData.exists(pf::AppSettings::FILE_NAME));
	EXPECT_FALSE(appData.exists(std::string(pf::AppSettings::FILE_NAME) + ".tmp"));
}

// A file written by hand may name a key twice; reads find the first entry.
TEST_F(AppSettingsTest, SettingAKeyNamedTwiceInTheFileSticks)
{
	appData.write(pf::AppSettings::FILE_NAME, R"({"sound": false, "other": 1, "sound": false})");
	lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
	ASSERT_TRUE(settings->setBoolean("sound", true));
	EXPECT_TRUE(settings->getBoolean("sound"));
	EXPECT_TRUE(settings->getBoolean("other"));
}

TEST_F(AppSettingsTest, StoredValuesOfAnyTypeReadAsBooleans)
{
	appData.write(pf::AppSettings::FILE_NAME,
		R"({"t":true,"f":false,"one":1,"zero":0,"half":0.5,"yes":"YES","true":"true",)"
		R"("no":"no","padded":"  +007","zeros":"000","text":"hello","empty":"",)"
		R"("nothing":null,"list":[1],"object":{"a":true}})");
	struct Case
	{
		const char* key;
		bool present;
		bool value;
	} cases[] = {
		{"t", true, true},
		{"f", true, false},
		{"one", true, true},
		{"zero", true, false},
		{"half", true, true},
		{"yes", true, true},
		{"true", true, true},
		{"no", true, false},
		{"padded", true, true},
		{"zeros", true, false},
		{"text", true, false},
		{"empty", true, false},
		{"nothing", false, false},
		{"list", true, false},
		{"object", true, false},
		{"absent", false, false},
	};
	pf::AppSettings settings;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.key);
		EXPECT_EQ(c.present, settings.isBoolean(c.key));
		EXPECT_EQ(c.value, settings.getBoolean(c.key));
	}
}

TEST_F(AppSettingsTest, DamagedFileReadsAsEmptyAndIsReplacedOnWrite)
{
	appData.write(pf::AppSettings::FILE_NAME, "{\"notifications\": tru");
	pf::AppSettings settings;
	EXPECT_FALSE(settings.isBoolean("notifications"));

	ASSERT_TRUE(settings.setBoolean("notificationsSound", true));
	EXPECT_TRUE(settings.getBoolean("notificationsSound"));
	EXPECT_FALSE(settings.isBoolean("notifications"));
}

} // namespace
