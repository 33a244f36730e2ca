// Analytics: the wrapper over our event log in the app-data root.

#include "flurry/linux/EventLog_linux.h"
#include "flurry/NoKeyStored.h"
#include "flurry/null/RecordedEvents.h"
#include "lang/RecordingListener.h"
#include "pf/TempAppData.h"
#include "support/SmallDisk.h"

#include <flurry/Flurry.h>
#include <flurry/FlurryKeys.h>

#include <gtest/gtest.h>

#include <cJSON.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

typedef std::map<std::string, std::string> Params;

/** The log's lines as what the test cares about: "session start", or the event name and its parameters. */
struct Line
{
	std::string what;
	Params params;
	bool operator==(const Line& other) const { return what == other.what && params == other.params; }
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
	out << line.what;
	for (const auto& p : line.params)
		out << " [" << p.first << "=" << p.second << "]";
	return out;
}

class FlurryTest : public ::testing::Test
{
protected:
	pftest::TempAppData appData;

	std::vector<Line> lines(const char* file = flurry::EventLog::FILE_NAME) { return parse(appData.read(file)); }

	static std::vector<Line> parse(const std::string& log)
	{
		std::vector<Line> result;
		std::istringstream in(log);
		std::string text;
		while (std::getline(in, text))
		{
			cJSON* json = cJSON_Parse(text.c_str());
			Line line;
			if (!cJSON_IsObject(json))
			{
				// A torn line, say: shown, not taken apart.
				line.what = "(no JSON object) " + text.substr(0, 60);
				result.push_back(line);
				cJSON_Delete(json);
				continue;
			}
			EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItem(json, "time"))) << text;
			if (const cJSON* session = cJSON_GetObjectItem(json, "session"))
				line.what = std::string("session ") + session->valuestring;
			else
			{
				line.what = cJSON_GetObjectItem(json, "event")->valuestring;
				const cJSON* param;
				cJSON_ArrayForEach(param, cJSON_GetObjectItem(json, "params"))
					line.params[param->string] = param->valuestring;
			}
			cJSON_Delete(json);
			result.push_back(line);
		}
		return result;
	}
};

TEST_F(FlurryTest, EventsLandInTheFileOneLineEachInOrder)
{
	lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry();
	analytics->startSession(flurry::FlurryKeys::IPAD_LITE);
	analytics->logEvent("Started");
	analytics->logEvent("Level won", "level", "3");
	analytics->logEvent("Odd texts", Params{{"quote", "say \"hi\""}, {"lines", "one\ntwo"}, {"", "empty key"},
		{"umlaut", "Gr\xC3\xBC\xC3\x9F" "e"}});
	analytics->logEvent("Level won", "level", "4");
	analytics->endSession();

	const std::vector<Line> expected = {
		{"session start", {}},
		{"Started", {}},
		{"Level won", {{"level", "3"}}},
		{"Odd texts", {{"", "empty key"}, {"lines", "one\ntwo"}, {"quote", "say \"hi\""}, {"umlaut", "Gr\xC3\xBC\xC3\x9F" "e"}}},
		{"Level won", {{"level", "4"}}},
		{"session end", {}},
	};
	EXPECT_EQ(expected, lines());
	// Parameters are written in key order.
	EXPECT_NE(std::string::npos, appData.read(flurry::EventLog::FILE_NAME).find(
		R"("params":{"":"empty key","lines":"one\ntwo","quote":"say \"hi\"","umlaut")"));

	// Bytes that are not UTF-8 would make the line no JSON: each one that
	// begins no well-formed sequence (cut short, overlong, a surrogate) is U+FFFD.
	const std::string bad = "\xEF\xBF\xBD";
	analytics->logEvent("Bad \xFF \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98\x80", "k\xC3", "v\xE2\x82 \xC3\xA9");
	EXPECT_EQ((Line{"Bad " + bad + " " + bad + bad + " " + bad + bad + bad + " \xF0\x9F\x98\x80",
				  {{"k" + bad, "v" + bad + bad + " \xC3\xA9"}}}),
		lines().back());

	// A later run appends.
	lang::Ptr<flurry::Flurry> next = new flurry::Flurry();
	next->logEvent("Again");
	EXPECT_EQ(8u, lines().size());
	EXPECT_EQ("Again", lines().back().what);
}

TEST_F(FlurryTest, TheKeyIsWrittenNowhere)
{
	RecordingListener log;
	for (const char* key : {flurry::FlurryKeys::IPAD_LITE, flurry::FlurryKeys::IPAD})
	{
		lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry();
		analytics->startSession(key);
		analytics->logEvent("Customer String", "ID", "someone");
		analytics->endSession();
	}
	// Also where the log cannot be written and says so.
	const std::string saved = appData.read(flurry::EventLog::FILE_NAME);
	std::filesystem::remove(appData.path(flurry::EventLog::FILE_NAME));
	std::filesystem::create_directory(appData.path(flurry::EventLog::FILE_NAME));
	lang::Ptr<flurry::Flurry>(new flurry::Flurry())->startSession(flurry::FlurryKeys::IPAD_LITE);
	ASSERT_FALSE(log.eventsWithTag("flurry").empty());

	EXPECT_EQ(6u, std::count(saved.begin(), saved.end(), '\n'));
	for (const char* key : {flurry::FlurryKeys::IPAD_LITE, flurry::FlurryKeys::IPAD})
		EXPECT_EQ(std::string::npos, saved.find(key));
	flurrytest::expectNoKeyStored(appData, log);
}

TEST_F(FlurryTest, FileMovesAsideWhenTheNextLineWouldPassOneMebibyte)
{
	// The length of one line of this event.
	flurry::EventLog probe;
	probe.logEvent("Tick", Params{{"n", "1"}});
	const size_t line = appData.read(flurry::EventLog::FILE_NAME).size();

	// Filled to exactly one line short of the size: the line still fits.
	const std::string filler = std::string(flurry::EventLog::ROTATE_SIZE - line - 1, 'x') + "\n";
	appData.write(flurry::EventLog::FILE_NAME, filler);
	lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry();
	analytics->logEvent("Tick", "n", "1");
	EXPECT_EQ(flurry::EventLog::ROTATE_SIZE, long(appData.read(flurry::EventLog::FILE_NAME).size()));
	EXPECT_FALSE(appData.exists(flurry::EventLog::PREVIOUS_FILE_NAME));

	// The next one does not: it starts a new file and the full one is kept beside it.
	analytics->logEvent("Tick", "n", "2");
	EXPECT_EQ((std::vector<Line>{{"Tick", {{"n", "2"}}}}), lines());
	const std::string previous = appData.read(flurry::EventLog::PREVIOUS_FILE_NAME);
	EXPECT_EQ(flurry::EventLog::ROTATE_SIZE, long(previous.size()));
	EXPECT_EQ(0u, previous.rfind(filler, 0));

	// One file is kept aside, the latest.
	appData.write(flurry::EventLog::FILE_NAME, filler);
	analytics->logEvent("Tick", "n", "3");
	analytics->logEvent("Tick", "n", "4");
	EXPECT_EQ((std::vector<Line>{{"Tick", {{"n", "4"}}}}), lines());
	const std::string latest = appData.read(flurry::EventLog::PREVIOUS_FILE_NAME);
	EXPECT_EQ(filler, latest.substr(0, filler.size()));
	EXPECT_EQ((std::vector<Line>{{"Tick", {{"n", "3"}}}}), parse(latest.substr(filler.size())));
}

TEST_F(FlurryTest, UnwritableLogCostsTheCallerNothingAndIsReportedOnce)
{
	RecordingListener log;
	std::filesystem::create_directory(appData.path(flurry::EventLog::FILE_NAME));
	lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry();
	analytics->startSession(flurry::FlurryKeys::IPAD_LITE);
	for (int i = 0; i < 3; ++i)
		analytics->logEvent("Lost", "i", std::to_string(i));
	analytics->endSession();
	const std::vector<lang::log::Event> warnings = log.eventsWithTag("flurry");
	ASSERT_EQ(1u, warnings.size());
	EXPECT_NE(std::string::npos, warnings[0].message.find(flurry::EventLog::FILE_NAME)) << warnings[0].message;
}

// The disk fills up in the middle of a line: the part that fit is cut off
// again, so the next event, once there is room, starts a line of its own.
TEST_F(FlurryTest, ALineGoesInWholeOrNotAtAll)
{
	testsupport::SmallDisk disk("size=64k");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	io::detail::setAppdataPath(disk.dir());
	RecordingListener log;
	lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry();
	analytics->logEvent("Before", "n", "1");
	ASSERT_TRUE(disk.fill());
	// Longer than what is left of the log's last block: part of it fits.
	analytics->logEvent("Lost", "text", std::string(6000, 'x'));
	disk.unfill();
	analytics->logEvent("After", "n", "2");

	std::ifstream in(disk.path(flurry::EventLog::FILE_NAME), std::ios::binary);
	EXPECT_EQ((std::vector<Line>{{"Before", {{"n", "1"}}}, {"After", {{"n", "2"}}}}),
		parse(std::string(std::istreambuf_iterator<char>(in), {})));
	EXPECT_EQ(1u, log.eventsWithTag("flurry").size());
	io::detail::setAppdataPath(appData.dir());
}

// A crash or a power cut in the middle of an append, or a file cut by hand,
// leaves a line without its newline. The events of the next run start on a
// line of their own, each of them JSON, and what was there stays as it was:
// the fragment as a line by itself, and no empty line after a whole one.
TEST_F(FlurryTest, EventsAfterALineCutShortStartALineOfTheirOwn)
{
	const std::string whole = R"({"time":1,"session":"start"})" "\n";
	const std::string fragment = R"({"time":2,"event":"Level won","par)";
	const struct
	{
		const char* name;
		std::string before;
		std::vector<std::string> kept;
	} cases[] = {
		{"whole lines, then a fragment", whole + fragment, {whole.substr(0, whole.size() - 1), fragment}},
		{"a fragment only", fragment, {fragment}},
		{"whole lines only", whole, {whole.substr(0, whole.size() - 1)}},
		{"an empty file", "", {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		appData.write(flurry::EventLog::FILE_NAME, c.before);
		lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry();
		analytics->startSession(flurry::FlurryKeys::IPAD_LITE);
		analytics->logEvent("Level won", "level", "3");
		analytics->endSession();

		std::vector<std::string> texts;
		std::istringstream in(appData.read(flurry::EventLog::FILE_NAME));
		for (std::string text; std::getline(in, text);)
			texts.push_back(text);
		ASSERT_EQ(c.kept.size() + 3, texts.size());
		EXPECT_EQ(c.kept, std::vector<std::string>(texts.begin(), texts.begin() + c.kept.size()));
		EXPECT_EQ((std::vector<Line>{{"session start", {}}, {"Level won", {{"level", "3"}}}, {"session end", {}}}),
			parse(texts[c.kept.size()] + "\n" + texts[c.kept.size() + 1] + "\n" + texts[c.kept.size() + 2]));
	}
}

// The log is appended to only as a regular file of its own: a link in its
// place is not written through, a FIFO not written into.
TEST_F(FlurryTest, TheLogIsNeverWrittenThroughALinkOrIntoAFifo)
{
	const std::string outside = appData.dir() + "-outside.txt";
	std::ofstream(outside) << "the player's own";
	std::filesystem::create_symlink(outside, appData.path(flurry::EventLog::FILE_NAME));
	RecordingListener log;
	lang::Ptr<flurry::Flurry>(new flurry::Flurry())->logEvent("Through a link");
	std::ifstream in(outside);
	EXPECT_EQ("the player's own", std::string(std::istreambuf_iterator<char>(in), {}));
	std::filesystem::remove(outside);
	EXPECT_EQ(1u, log.eventsWithTag("flurry").size());

	// The test holds the FIFO's reading end, so not even a plain open would wait.
	std::filesystem::remove(appData.path(flurry::EventLog::FILE_NAME));
	ASSERT_EQ(0, mkfifo(appData.path(flurry::EventLog::FILE_NAME).c_str(), 0600));
	const int reader = ::open(appData.path(flurry::EventLog::FILE_NAME).c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_LE(0, reader);
	lang::Ptr<flurry::Flurry>(new flurry::Flurry())->logEvent("Into a FIFO");
	char byte;
	EXPECT_GE(0, ::read(reader, &byte, 1)) << "an event went into the FIFO";
	::close(reader);
}

TEST_F(FlurryTest, WrapperHandsEachFormToItsPlatformHalf)
{
	lang::Ptr<flurry::RecordedEvents> recorded = new flurry::RecordedEvents;
	lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry(recorded.ptr());
	analytics->startSession("KEY");
	analytics->logEvent("a");
	analytics->logEvent("b", "", "");
	analytics->logEvent("c", Params{{"y", "2"}, {"x", "1"}});
	analytics->endSession();
	EXPECT_EQ(1, recorded->sessionsStarted);
	EXPECT_EQ(1, recorded->sessionsEnded);
	const std::vector<flurry::RecordedEvents::Event> expected = {
		{"a", {}}, {"b", {{"", ""}}}, {"c", {{"x", "1"}, {"y", "2"}}}};
	EXPECT_EQ(expected, recorded->events);
	EXPECT_FALSE(appData.exists(flurry::EventLog::FILE_NAME));
}

} // namespace
