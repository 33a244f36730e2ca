// Analytics from the scripts and the engine, and the rating prompt's launch count.

#include "GameLuaFixture.h"
#include "GameRatingPrompt.h"
#include "RatingPrompt.h"
#include "flurry/linux/EventLog_linux.h"
#include "flurry/NoKeyStored.h"
#include "flurry/null/RecordedEvents.h"
#include "support/AsNobody.h"
#include "support/SetAsideCopies.h"
#include <cJSON.h>
#include <flurry/Flurry.h>
#include <flurry/FlurryKeys.h>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace coretest
{
namespace
{

typedef std::map<std::string, std::string> Params;
// Events compare whole, name and parameter map together, so an expected Event must list every
// parameter that was recorded.
typedef flurry::RecordedEvents::Event Event;

// The clock the game's timer reads, in milliseconds: 1500 after a reset logs "2" seconds. It is
// shared by every test here, so SetUp sets it again before each one.
int64_t g_now = 0;
int64_t testClock()
{
	return g_now;
}

class AnalyticsTest : public GameLuaFixture
{
protected:
	// Declared before analytics so it is built first: members initialise in declaration order, and
	// the wrapper takes this recorder's pointer.
	lang::Ptr<flurry::RecordedEvents> events = new flurry::RecordedEvents;
	lang::Ptr<flurry::Flurry> analytics = new flurry::Flurry(events.ptr());

	void SetUp() override
	{
		GameLuaFixture::SetUp();
		// Set before the clock is handed over, so the game never reads a value left over from the
		// last test.
		g_now = 1700000000000LL;
		game->setTimerClock(&testClock);
		game->prepareFlurry(analytics.ptr());
	}
};

TEST_F(AnalyticsTest, TimerEventRoundsToTheNearestSecondAHalfCountingUp)
{
	// Halves count up (500 gives 1, 1500 gives 2). Clock moves backwards give -400 as 0 and -1600
	// as -1, not -2; these expectations match (ms + 500) / 1000 with division truncating toward
	// zero.
	const std::pair<int64_t, const char*> cases[] = {
		{0, "0"}, {499, "0"}, {500, "1"}, {1499, "1"}, {1500, "2"}, {61499, "61"}, {-400, "0"}, {-1600, "-1"},
	};
	const int64_t start = g_now;
	run("resetTimer()");
	for (const auto& [elapsed, seconds] : cases)
	{
		g_now = start + elapsed;
		run("logFlurryTimerEvent('Level time')");
		EXPECT_EQ((Event{"Level time", {{"seconds", seconds}}}), events->events.back()) << elapsed;
	}
	// One event per case, each measured from the same start, because logging leaves the timer
	// where it was.
	EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), events->events.size()) << "logging does not reset the timer";

	g_now = start + 10000;
	run("resetTimer()");
	// A new reset at start + 10000 moves the timer's start, so 1500 ms later reads 2 seconds, not
	// 12.
	g_now += 1500;
	run("logFlurryTimerEvent('Again')");
	EXPECT_EQ((Event{"Again", {{"seconds", "2"}}}), events->events.back());
}

TEST_F(AnalyticsTest, EventsFromLua)
{
	run("logFlurryEvent('Started')");
	run("logFlurryEventWithParam('Level won', 'level', '3')");
	// An empty key is still passed on as a parameter.
	run("logFlurryEventWithParam('Blank key', '', 'value')");
	// Only text keys with text values become parameters.
	run("stats = {a = 'text', b = 3, c = true, d = {}, ['5'] = 'five', [6] = 'six', e = '4'}");
	run("logFlurryEventWithParams('Stats', 'stats')");
	// The Stats parameters come out sorted by key in the map. The string key '5' stays; the
	// integer key 6 and the values 3, true and {} are dropped.
	const std::vector<Event> expected = {
		{"Started", {}},
		{"Level won", {{"level", "3"}}},
		{"Blank key", {{"", "value"}}},
		{"Stats", {{"5", "five"}, {"a", "text"}, {"e", "4"}}},
	};
	EXPECT_EQ(expected, events->events);
}

TEST_F(AnalyticsTest, ParamsOfAGlobalThatHoldsNoTableRaise)
{
	run("notATable = 'text' emptyTable = {}");
	// A global that holds text or is absent raises. An empty table still logs the event, with no
	// parameters.
	for (const char* call : {"logFlurryEventWithParams('E', 'notATable')", "logFlurryEventWithParams('E', 'missing')"})
		EXPECT_NE("no exception", errorOf(call)) << call;
	run("logFlurryEventWithParams('E', 'emptyTable')");
	EXPECT_EQ((std::vector<Event>{{"E", {}}}), events->events);

	game->prepareFlurry(nullptr);
	// The check on the global holds even when no wrapper is set.
	EXPECT_NE("no exception", errorOf("logFlurryEventWithParams('E', 'notATable')")) << "also without analytics";
}

TEST_F(AnalyticsTest, WithoutWrapperNothingIsLoggedButTheTimerRuns)
{
	game->prepareFlurry(nullptr);
	run("resetTimer() logFlurryEvent('a') logFlurryEventWithParam('b', 'k', 'v') stats = {k = 'v'}"
		" logFlurryEventWithParams('c', 'stats') logFlurryTimerEvent('d')");
	writeBundleFile("gamelogic.lua", "this is not Lua");
	// The failed compile would log an engine event (see the next test), but without a wrapper
	// nothing is recorded.
	game->compile("gamelogic.lua");
	EXPECT_TRUE(events->events.empty());

	// The timer reset at the start kept running while no wrapper was set, so 3000 ms later reads
	// "3".
	g_now += 3000;
	game->prepareFlurry(analytics.ptr());
	run("logFlurryTimerEvent('d')");
	EXPECT_EQ((std::vector<Event>{{"d", {{"seconds", "3"}}}}), events->events);
}

TEST_F(AnalyticsTest, EngineEventsGoThroughTheSameWrapper)
{
	writeBundleFile("gamelogic.lua", "this is not Lua");
	game->compile("gamelogic.lua");
	ASSERT_EQ(1u, events->events.size());
	EXPECT_EQ("Loading gamelogic failed", events->events[0].name);
	// Count is checked first because operator[] would insert an empty Reason if it were missing.
	ASSERT_EQ(1u, events->events[0].params.count("Reason"));
	EXPECT_FALSE(events->events[0].params["Reason"].empty());
}

// What the application does at start-up and shutdown, over the event log
// in the app-data root.
TEST_F(AnalyticsTest, SessionOfTheApplicationLandsInTheEventLogWithoutTheKey)
{
	// Captures the log output for expectNoKeyStored at the end.
	RecordingListener log;
	flurry::Flurry* wrapper = new flurry::Flurry();
	game->prepareFlurry(wrapper);
	wrapper->startSession(flurry::FlurryKeys::forEdition(true));
	run("resetTimer() logFlurryEvent('Menu') stats = {level = '2', stars = '3'} logFlurryEventWithParams('Won', 'stats')");
	g_now += 2500;
	run("logFlurryTimerEvent('Played')");
	wrapper->endSession();
	// The game lets go of the wrapper before it is deleted, so it never holds a dangling pointer.
	game->prepareFlurry(nullptr);
	delete wrapper;

	std::vector<std::string> lines;
	std::istringstream in(appData.read(flurry::EventLog::FILE_NAME));
	for (std::string text; std::getline(in, text);)
	{
		cJSON* json = cJSON_Parse(text.c_str());
		ASSERT_TRUE(cJSON_IsObject(json)) << text;
		// The time field is dropped so each line compares without depending on when it was
		// written.
		cJSON_DeleteItemFromObject(json, "time");
		char* rest = cJSON_PrintUnformatted(json);
		lines.push_back(rest);
		cJSON_free(rest);
		cJSON_Delete(json);
	}
	const std::vector<std::string> expected = {
		R"({"session":"start"})",
		R"({"event":"Menu","params":{}})",
		R"({"event":"Won","params":{"level":"2","stars":"3"}})",
		R"({"event":"Played","params":{"seconds":"3"}})",
		R"({"session":"end"})",
	};
	EXPECT_EQ(expected, lines);

	flurrytest::expectNoKeyStored(appData, log);
}

TEST_F(AnalyticsTest, RatingPromptCountsLaunchesInTheAppDataFolder)
{
	RecordingListener log;
	EXPECT_EQ(0, RatingPrompt::launchCount());
	for (int i = 0; i < 3; ++i)
		GameRatingPrompt::appStarted();
	EXPECT_EQ(3, RatingPrompt::launchCount());
	EXPECT_TRUE(appData.exists(RatingPrompt::FILE_NAME));
	EXPECT_EQ(3u, log.eventsWithTag("LOG_DEBUG").size());

	// A damaged count starts again rather than stopping the start-up.
	for (const char* damaged : {"{\"launches\": ", "[1, 2]", "{\"launches\": \"many\"}", "{\"launches\": -5}"})
	{
		SCOPED_TRACE(damaged);
		appData.write(RatingPrompt::FILE_NAME, damaged);
		GameRatingPrompt::appStarted();
		EXPECT_EQ(1, RatingPrompt::launchCount());
	}
	// 1e12 does not fit in an int, so the stored count is clamped to 2147483647.
	appData.write(RatingPrompt::FILE_NAME, "{\"launches\": 1e12}");
	GameRatingPrompt::appStarted();
	EXPECT_EQ(2147483647, RatingPrompt::launchCount()) << "the count stops at the top";
}

// A count file that does not parse is kept as ratingprompt.json.bad, as a
// damaged save is, before the count starts anew, and a later one beside it
// under the next name; the log says why, as for the other files. When it
// cannot be moved aside, it stays as it is and the launch goes uncounted.
// So does one that cannot be read at all (mode 000, read as another user),
// which may well be whole.
TEST_F(AnalyticsTest, ACountThatDoesNotParseIsKeptAside)
{
	const std::string name = RatingPrompt::FILE_NAME;
	// Raw control characters are no JSON: the zero bytes a file system leaves
	// after a crash. Nor is text after the value, which the program never writes.
	const std::pair<std::string, std::string> damaged[] = {
		{"{\"launches\": ", "it does not parse as JSON, at byte 12 of 13"},
		{"[1, 2]", "it holds no launch count"},
		{"{\"launches\": \"many\"}", "it holds no launch count"},
		{"\xff\xfe", "it does not parse as JSON, at byte 0 of 2"},
		{"{\"launches\": 3}" + std::string(64, '\0'), "it does not parse as JSON, at byte 15 of 79"},
		{"{\"launches\": 5} this is no JSON }}}", "it does not parse as JSON, at byte 16 of 35"},
	};
	// Each earlier copy stays where it is, so the i-th damaged file goes to name.bad, then
	// name.bad.1 up to name.bad.5.
	for (size_t i = 0; i < std::size(damaged); ++i)
	{
		const auto& [bytes, why] = damaged[i];
		SCOPED_TRACE(bytes);
		appData.write(name, bytes);
		// A fresh listener each round, so only this start's warnings are counted.
		RecordingListener log;
		GameRatingPrompt::appStarted();
		EXPECT_EQ(1, RatingPrompt::launchCount());
		const std::string kept = appData.path(i == 0 ? name + ".bad" : name + ".bad." + std::to_string(i));
		EXPECT_EQ((std::vector<std::string>{name + " did not load (" + why + "); it is kept as " + kept}),
			messages(log, "GameLua", lang::log::WARNING));
	}
	// Every kept file holds its bytes unchanged, zero bytes and 0xff included.
	for (size_t i = 0; i < std::size(damaged); ++i)
		EXPECT_EQ(damaged[i].first, appData.read(i == 0 ? name + ".bad" : name + ".bad." + std::to_string(i)));

	// With the set-aside names taken, the damaged file cannot be moved: it must stay as written,
	// with one warning logged.
	testsupport::takeSetAsideNames(appData.path(name));
	appData.write(name, "{\"launches\": 7");
	{
		RecordingListener log;
		GameRatingPrompt::appStarted();
		EXPECT_EQ("{\"launches\": 7", appData.read(name));
		EXPECT_EQ(1u, messages(log, "GameLua", lang::log::WARNING).size());
	}

	testsupport::removeSetAside(appData.path(name));
	appData.write(name, "{\"launches\": 7}");
	// The folder is opened to everyone and the file to no one, so the other user can reach the
	// file but not read it.
	chmod(appData.dir().c_str(), 0777);
	chmod(appData.path(name).c_str(), 0);
	RecordingListener log;
	{
		testsupport::AsNobody nobody;
		// Without a user switch, a file mode of 000 proves nothing, so the test stops here and
		// gives the helper's reason.
		if (!nobody.switched())
			GTEST_SKIP() << nobody.whyNot();
		GameRatingPrompt::appStarted();
	}
	// An unreadable file is neither rewritten nor moved aside: one error and one warning, and the
	// stored count of 7 survives.
	EXPECT_EQ("{\"launches\": 7}", appData.read(name));
	EXPECT_FALSE(appData.exists(name + ".bad"));
	EXPECT_EQ(1u, messages(log, "GameLua", lang::log::ERROR).size());
	EXPECT_EQ(1u, messages(log, "GameLua", lang::log::WARNING).size());
}

} // namespace
} // coretest
