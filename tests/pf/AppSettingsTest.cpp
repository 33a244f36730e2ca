#include "DamagedJson.h"
#include "TempAppData.h"

#include <pf/AppSettings.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// Another tool may write the file with other blanks, and control
// characters escaped.
TEST_F(AppSettingsTest, StoredValuesOfAnyTypeReadAsBooleans)
{
	appData.write(pf::AppSettings::FILE_NAME,
		"{\r\n\t" R"("t":true,"f":false,"one":1,"zero":0,"half":0.5,"yes":"YES","true":"true",)"
		R"("no":"no","padded":"  +007","zeros":"000","text":"hello","empty":"","escaped":"\u0000\u001f\t",)"
		R"("nothing":null,"list":[1],"object":{"a":true}})" "\r\n");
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
		{"escaped", true, false},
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

// A settings file that does not load is set aside by the first read that
// finds it, beside an older copy set aside before, and the log says where;
// the switches take their defaults, and the next one set starts a new file.
// An empty one holds nothing to set aside, and is written over.
TEST_F(AppSettingsTest, ADamagedFileIsSetAsideAndTheDefaultsHold)
{
	const std::string name = pf::AppSettings::FILE_NAME;
	const std::string valid = R"({"notifications": false, "notificationsSound": true})";
	for (const pftest::DamagedJson& damaged : pftest::damagedCopies(valid, R"(["notifications", false])"))
	{
		SCOPED_TRACE(damaged.kind);
		pftest::damageBesideAnOlderCopy(appData, name, damaged.bytes);
		RecordingListener log;
		pf::AppSettings settings;
		EXPECT_FALSE(settings.isBoolean("notifications"));
		EXPECT_FALSE(settings.getBoolean("notificationsSound"));
		pftest::expectKeptBesideTheOlderCopy(appData, log, name, damaged.bytes);
		EXPECT_EQ(damaged.bytes.empty(), appData.exists(name));

		ASSERT_TRUE(settings.setBoolean("notificationsSound", true));
		EXPECT_TRUE(settings.getBoolean("notificationsSound"));
		EXPECT_FALSE(settings.isBoolean("notifications"));
		pftest::expectKeptBesideTheOlderCopy(appData, log, name, damaged.bytes);
	}
}

// The file as the program writes it, and as another tool or an editor may
// leave it, loads where it is: nothing of it is set aside or said.
TEST_F(AppSettingsTest, AWellFormedFileLoadsWhereItIs)
{
	const std::string name = pf::AppSettings::FILE_NAME;
	const std::string valid = R"({"notifications": false, "notificationsSound": true, "greeting": "hello"})";
	for (const pftest::WellFormedJson& copy : pftest::wellFormedCopies(valid, "hello"))
	{
		SCOPED_TRACE(copy.kind);
		testsupport::removeSetAside(appData.path(name));
		appData.write(name, copy.bytes);
		RecordingListener log;
		pf::AppSettings settings;
		EXPECT_TRUE(settings.isBoolean("notifications"));
		EXPECT_TRUE(settings.getBoolean("notificationsSound"));
		EXPECT_TRUE(settings.isBoolean("greeting"));
		pftest::expectLoadedInPlace(appData, log, name, copy.bytes);
	}
}

// A damaged file whose set-aside names are all taken cannot be moved aside:
// it stays as it is, read as the defaults, and no setting is written over
// it while the program runs. The log says so once, not on every read.
TEST_F(AppSettingsTest, ADamagedFileThatCannotBeSetAsideIsNeverWrittenOver)
{
	const std::string name = pf::AppSettings::FILE_NAME;
	const std::string damaged = R"({"notifications": false, "notificationsSound": tru)";
	appData.write(name, damaged);
	testsupport::takeSetAsideNames(appData.path(name));
	RecordingListener log;
	lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
	EXPECT_FALSE(settings->isBoolean("notifications"));
	EXPECT_FALSE(settings->setBoolean("notifications", true));
	EXPECT_FALSE(pf::AppSettings().setBoolean("notificationsSound", true));
	EXPECT_FALSE(settings->isBoolean("notifications"));
	EXPECT_FALSE(settings->getBoolean("notificationsSound"));
	EXPECT_EQ(damaged, appData.read(name));
	size_t told = 0;
	for (const lang::log::Event& e : log.events())
		told += e.message.find(name + " did not load") == 0;
	EXPECT_EQ(1u, told);
}

} // namespace
