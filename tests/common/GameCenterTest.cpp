// Game Center: the glue's sign-in, error policy, loads, posts and screens,
// and the game core's bridge into the scripts' table "gameCenter".

#include "FakeGameCenterService.h"
#include "GameCenter.h"
#include "GameLuaFixture.h"
#include "BundleFile.h"
#include <lua/LuaException.h>
#include <pf/AppSettings.h>
#include <cstdint>
#include <functional>
#include <limits>

namespace coretest
{
namespace
{

// Tests the glue between the game's scripts and a Game Center service, and the bridge that fills
// the scripts' table "gameCenter". GameCenterTest drives a fake service: the glue's requests pile
// up until the test answers the next one of a kind through FakeGameCenterService::next, and
// sign-in notices reach the scripts only when checkForCallbacks runs. The Lua recorder logs each
// script callback into "calls". The helpers requests() and takeCalls() drain what the service was
// asked and what the scripts heard, so each expectation sees only what happened since the last
// drain. LocalGameCenterTest runs the same glue over the machine's own service and restarts the
// game to check what persists.
typedef pf::GameCenterService Service;

// Keeps each alert as one string, "title [button]", so a whole alert compares in one expectation,
// e.g. "Offline. [OK]".
class RecordingAlerts : public GameCenter::Alerts
{
public:
	std::vector<std::string> shown;
	/** Also told of each alert, when set. */
	std::function<void(const std::string&)> onShow;
	// Records first and only then calls the hook, so the hook gets the entry just added; without a
	// hook set, the alert is only recorded.
	void showAlert(const std::string& title, const std::string& button) override
	{
		shown.push_back(title + " [" + button + "]");
		if (onShow)
			onShow(shown.back());
	}
};

// Presenter that always agrees to create a screen, logs each presentation by kind and each
// dismissal, and keeps the presented screen so a test can hand it back to the glue's finish
// callbacks.
class RecordingScreens : public pf::GameCenterDelegate::Presenter
{
public:
	std::vector<std::string> log;
	// Null until the first present; each later present overwrites it.
	pf::GameCenterDelegate::Screen* shown = nullptr;
	bool create(pf::GameCenterDelegate::Screen&) override { return true; }
	void present(pf::GameCenterDelegate::Screen& screen) override
	{
		log.push_back(screen.leaderboard ? "present leaderboard" : "present achievements");
		shown = &screen;
	}
	// A dismissal is logged without its kind, so tests tell leaderboard from achievements only by
	// the present entries.
	void dismiss(pf::GameCenterDelegate::Screen&) override { log.push_back("dismiss"); }
};

// Every callback the bridge calls, recorded in "calls" with its argument.
const char* const kRecorder = R"LUA(
calls = {}
for _, name in _G.ipairs({"enableGameCenter", "disableGameCenter", "hideLoadingInitGameCenter",
		"hideLoadingLeaderboards", "hideLoadingAchievements", "gameCenterAchievementsLoaded",
		"achievementRegisteredCallback", "setIndicatorPositions"}) do
	this[name] = function(arg)
		calls[#calls + 1] = arg == nil and name or (name .. "(" .. _G.tostring(arg) .. ")")
	end
end
)LUA";

// Each test gets a fresh fake service, alerts and screens; the glue is made lazily by createGlue
// or signIn, so a test can first set up the definitions it reads.
class GameCenterTest : public GameLuaFixture
{
protected:
	// ErrorPolicy swaps in a new fake for each case; createGlue always uses whichever one is
	// current.
	lang::Ptr<FakeGameCenterService> service = new FakeGameCenterService;
	RecordingAlerts alerts;
	RecordingScreens screens;
	std::unique_ptr<GameCenter> glue;

	void SetUp() override
	{
		GameLuaFixture::SetUp();
		// Installed once per test; tests that build a new game (ErrorPolicy,
		// LocalGameCenterTest::start) have to run the recorder again.
		run(kRecorder);
	}

	void TearDown() override
	{
		// The glue was given game.get() and &context, so it goes before the base teardown.
		glue.reset();
		GameLuaFixture::TearDown();
	}

	void createGlue() { glue.reset(new GameCenter(nullptr, game.get(), &context, service, &alerts, &screens)); }

	/** Start-up and a sign-in, with the loads it starts still waiting. */
	void signIn()
	{
		// A glue made earlier by the test is reused, with whatever service it was built on.
		if (!glue)
			createGlue();
		glue->startUp();
		// A clean answer to the authentication alone signs nothing in (see
		// StartUpSetsSupportAndSignsInQuietly); the sign-in comes as the notice below.
		FakeGameCenterService::next(service->authentications)(nullptr);
		service->setSignedIn(true);
		// Delivers the notice: the scripts get enableGameCenter, the table is built and the
		// category and description loads are asked for.
		glue->checkForCallbacks();
		// Drops those two requests so requests() later shows only what the test caused; their
		// answers still wait in the fake.
		service->takeRequests();
		takeCalls();
	}

	/** Signed in with the leaderboards "a.cat" and "b.cat" loaded (their top entries still loading). */
	void signInWithLeaderboards()
	{
		signIn();
		// Answered out of order on purpose; each category makes the glue ask for its top entry.
		FakeGameCenterService::next(service->categoryLoads)({"b.cat", "a.cat"}, {"Bees", "Ants"}, nullptr);
		// Drops the waiting top-entry loads, so the next scoreLoads answer goes to the test's own
		// request.
		service->scoreLoads.clear();
		service->takeRequests();
	}

	/** Signed in with achievement descriptions loaded (progress still loading). */
	void signInWithAchievements(const std::vector<std::string>& ids)
	{
		signIn();
		std::vector<Service::AchievementDescription> descriptions;
		for (const std::string& id : ids)
			descriptions.push_back({id, "Title of " + id, "Done " + id});
		// Answering the descriptions asks for the progress, which stays waiting
		// (AchievementsTakeIconsFromTheDefinitions checks that one load waits).
		FakeGameCenterService::next(service->descriptionLoads)(&descriptions, nullptr);
		service->takeRequests();
	}

	std::string takeCalls()
	{
		// Joined with spaces, so "" means no callback since the last take and the order of
		// callbacks shows.
		std::string calls = eval("_G.table.concat(calls, ' ')");
		run("calls = {}");
		return calls;
	}

	std::string requests()
	{
		std::string all;
		// Joined with ", " in the order asked; taking them also clears the fake's list.
		for (const std::string& r : service->takeRequests())
			all += (all.empty() ? "" : ", ") + r;
		return all;
	}
};

TEST_F(GameCenterTest, StartUpSetsSupportAndSignsInQuietly)
{
	createGlue();
	glue->startUp();
	// Support is set at start-up, before any answer from the service.
	EXPECT_EQ("true", eval("gameCenterSupported"));
	EXPECT_EQ("authenticate", requests());

	// The answer only logs: the sign-in comes as a notice.
	FakeGameCenterService::next(service->authentications)(nullptr);
	// After the clean answer the scripts still have neither the enabled flag nor the table.
	EXPECT_EQ("nil", eval("gameCenterEnabled"));
	EXPECT_EQ("nil", eval("gameCenter"));
	EXPECT_EQ("", takeCalls());
}

TEST_F(GameCenterTest, WithoutGameCenterTheGameStartsUnsupported)
{
	RecordingListener log;
	glue.reset(new GameCenter(nullptr, game.get(), &context, nullptr, &alerts, &screens));
	glue->startUp();
	glue->checkForCallbacks();
	EXPECT_EQ("false", eval("gameCenterSupported"));
	bool logged = false;
	for (const lang::log::Event& e : log.eventsWithTag("LOG_DEBUG"))
		logged = logged || e.message == "GameCenter support not available.";
	EXPECT_TRUE(logged);
	// The scripts' requests find nothing to ask.
	run("initGameCenter() showLeaderboards() showAchievements() postHighscore('a', 1) unlockAchievement('x', '')"
		" getLeaderboardScoresForRange('a', 1, 1)");
}

TEST_F(GameCenterTest, SignInBuildsTheTableStartsTheLoadsAndTellsTheScripts)
{
	createGlue();
	glue->startUp();
	FakeGameCenterService::next(service->authentications)(nullptr);
	service->takeRequests();
	service->setSignedIn(true);
	// setSignedIn only queues the notice; the scripts hear nothing until the frame.
	EXPECT_EQ("", takeCalls()) << "nothing before the frame delivers the notice";
	glue->checkForCallbacks();

	// The sign-in both enables and hides the loading indicator, in this order.
	EXPECT_EQ("enableGameCenter hideLoadingInitGameCenter", takeCalls());
	EXPECT_EQ("categories, descriptions", requests());
	EXPECT_EQ("true", eval("gameCenterEnabled"));
	EXPECT_EQ("true", eval("gameCenterSupported"));
	EXPECT_EQ("G:1001", eval("gameCenter.localPlayerID"));
	EXPECT_EQ("Ann", eval("gameCenter.localPlayerAlias"));
	EXPECT_EQ("true", eval("gameCenter.leaderboards.loading"));
	EXPECT_EQ("true", eval("gameCenter.achievements.loading"));

	// Categories in byte order of their identifiers, each asking for its top entry.
	FakeGameCenterService::next(service->categoryLoads)({"b.cat", "a.cat", "b.cat"}, {"Bees", "Ants", "Again"},
		nullptr);
	// The answer below held "b.cat" twice, with the titles "Bees" and "Again".
	EXPECT_EQ("false", eval("gameCenter.leaderboards.loading"));
	EXPECT_EQ("Ants", eval("gameCenter.leaderboards['a.cat'].title"));
	EXPECT_EQ("Bees", eval("gameCenter.leaderboards['b.cat'].title")) << "a repeated identifier keeps its first title";
	EXPECT_EQ("false", eval("gameCenter.leaderboards['b.cat'].posted"));
	EXPECT_EQ("true", eval("gameCenter.leaderboards['a.cat'].loading"));
	// One request per distinct category, a.cat first although it came second.
	EXPECT_EQ("scores a.cat 1 1 0 2, scores b.cat 1 1 0 2", requests());
}

TEST_F(GameCenterTest, ScoreRangesReachTheCategoryTable)
{
	signInWithLeaderboards();
	// Fractional bounds are cut toward zero: 2.9 asks from 2, 5.5 up to 5.
	run("getLeaderboardScoresForRange('a.cat', 2.9, 5.5)");
	EXPECT_EQ("scores a.cat 2 5 0 2", requests());
	run("getLeaderboardScoresForRange('unknown', 1, 1)");
	// An identifier with no category table asks nothing and gets no table.
	EXPECT_EQ("", requests());
	EXPECT_EQ("nil", eval("gameCenter.leaderboards.unknown"));

	// Scores are 64-bit; the scripts get the low 32 bits.
	std::vector<Service::Score> scores = {{"G:7", 5000000000LL, 2}, {"G:8", 4294967295LL, 3}, {"G:9", 10, 3}};
	Service::Score mine = {"G:1001", 4294967296LL + 42, 4};
	// 17 is the range the table reports; mine is the player's own entry.
	FakeGameCenterService::next(service->scoreLoads)(&scores, 17, &mine, nullptr);
	EXPECT_EQ("false", eval("gameCenter.leaderboards['a.cat'].loading"));
	EXPECT_EQ("17", eval("gameCenter.leaderboards['a.cat'].range"));
	EXPECT_EQ("4", eval("gameCenter.leaderboards['a.cat'].localRank"));
	// 4294967296 + 42 keeps only its low 32 bits: 42.
	EXPECT_EQ("42", eval("gameCenter.leaderboards['a.cat'].localScore"));
	// 5000000000 − 4294967296 = 705032704, the low 32 bits of the score at rank 2.
	EXPECT_EQ("705032704", eval("gameCenter.leaderboards['a.cat'][2].score"));
	EXPECT_EQ("G:7", eval("gameCenter.leaderboards['a.cat'][2].playerID"));
	EXPECT_EQ("2", eval("gameCenter.leaderboards['a.cat'][2].rank"));
	EXPECT_EQ("", eval("gameCenter.leaderboards['a.cat'][2].alias .. gameCenter.leaderboards['a.cat'][2].formattedValue"
					   " .. gameCenter.leaderboards['a.cat'][2].category"));
	// G:8 and G:9 both come at rank 3; the later in the list holds slot 3.
	EXPECT_EQ("G:9", eval("gameCenter.leaderboards['a.cat'][3].playerID")) << "of equal ranks the later wins";
	EXPECT_EQ("10", eval("gameCenter.leaderboards['a.cat'][3].score"));

	// A later load keeps the entries at other ranks; no score of the player gives 0s.
	run("getLeaderboardScoresForRange('a.cat', 1, 1)");
	scores = {{"G:5", -3, 1}};
	// Only rank 1 is given; slot 2 keeps G:7, and without an own entry localRank and localScore
	// become 0.
	FakeGameCenterService::next(service->scoreLoads)(&scores, 18, nullptr, nullptr);
	EXPECT_EQ("-3", eval("gameCenter.leaderboards['a.cat'][1].score"));
	EXPECT_EQ("G:7", eval("gameCenter.leaderboards['a.cat'][2].playerID"));
	EXPECT_EQ("0", eval("gameCenter.leaderboards['a.cat'].localRank"));
	EXPECT_EQ("0", eval("gameCenter.leaderboards['a.cat'].localScore"));
	EXPECT_EQ("", takeCalls()) << "no indicator refresh unless the scripts ask for it";

	// Failed and empty loads never reach the table: it stays loading.
	run("getLeaderboardScoresForRange('b.cat', 1, 1) getLeaderboardScoresForRange('b.cat', 1, 1)");
	std::vector<Service::Score> none;
	// An empty list counts as no answer for the table, like the failure after it.
	FakeGameCenterService::next(service->scoreLoads)(&none, 0, nullptr, nullptr);
	Service::Error failure = FakeGameCenterService::error(Service::ERROR_COMMUNICATIONS_FAILURE);
	FakeGameCenterService::next(service->scoreLoads)(&scores, 1, nullptr, &failure);
	EXPECT_EQ("true", eval("gameCenter.leaderboards['b.cat'].loading"));
	EXPECT_EQ("nil", eval("gameCenter.leaderboards['b.cat'][1]"));
}

TEST_F(GameCenterTest, ScoreLoadRefreshesIndicatorsWhileTheScriptsAllowIt)
{
	signInWithLeaderboards();
	std::vector<Service::Score> scores = {{"G:7", 1, 1}};
	// Only the boolean true lets the load call setIndicatorPositions; the number 1, though true in
	// Lua, does not.
	for (const char* safe : {"true", "1", "false", "nil"})
	{
		run(std::string("gameCenter.safeToRefresh = ") + safe + " getLeaderboardScoresForRange('a.cat', 1, 1)");
		FakeGameCenterService::next(service->scoreLoads)(&scores, 1, nullptr, nullptr);
		EXPECT_EQ(std::string(safe) == "true" ? "setIndicatorPositions" : "", takeCalls()) << safe;
	}
}

TEST_F(GameCenterTest, PostedScoresAreTruncatedTowardZero)
{
	signInWithLeaderboards();
	// Each score the scripts post and the integer the service is asked to report.
	const struct
	{
		const char* lua;
		int64_t posted;
	} cases[] = {
		{"1234.9", 1234},
		{"-7.9", -7},
		{"0.5", 0},
		{"1e30", std::numeric_limits<int64_t>::max()},
		{"-1e30", std::numeric_limits<int64_t>::min()},
		{"0/0", 0},
	};
	// 1e30 and -1e30 are clamped to the int64 limits, and 0/0 (NaN) posts 0.
	for (const auto& c : cases)
	{
		run(std::string("postHighscore('a.cat', ") + c.lua + ")");
		EXPECT_EQ("score a.cat " + std::to_string(c.posted), requests()) << c.lua;
	}
}

TEST_F(GameCenterTest, AcceptedScoreMarksItsLeaderboardAndReloadsOnlyDefinedOnes)
{
	// x.cat has no category and number is not a string; only identifiers in this table are
	// reloaded after a post.
	run("leaderboards = { ants = 'a.cat', other = 'x.cat', number = 5 }");
	signInWithLeaderboards();
	// Three posts whose answers come back in the order asked, so the first answer below belongs to
	// a.cat.
	run("postHighscore('a.cat', 10) postHighscore('b.cat', 20) postHighscore('a.cat', 30)");
	service->takeRequests();

	FakeGameCenterService::next(service->scoreReports)(nullptr);
	EXPECT_EQ("true", eval("gameCenter.leaderboards['a.cat'].posted"));
	// The accepted post of a.cat asks again for its top entry.
	EXPECT_EQ("scores a.cat 1 1 0 2", requests());

	FakeGameCenterService::next(service->scoreReports)(nullptr);
	EXPECT_EQ("true", eval("gameCenter.leaderboards['b.cat'].posted"));
	// b.cat is still marked posted, because it has a category table, but it is not reloaded.
	EXPECT_EQ("", requests()) << "b.cat is not among the definitions";

	Service::Error failure = FakeGameCenterService::error(Service::ERROR_COMMUNICATIONS_FAILURE);
	// Reset by hand so the failed answer can be seen to leave it false.
	run("gameCenter.leaderboards['a.cat'].posted = false");
	FakeGameCenterService::next(service->scoreReports)(&failure);
	EXPECT_EQ("false", eval("gameCenter.leaderboards['a.cat'].posted"));
	EXPECT_EQ("", requests());
}

TEST_F(GameCenterTest, PostsNeedGameCenterEnabled)
{
	signInWithAchievements({"ach.1"});
	FakeGameCenterService::next(service->achievementLoads)(nullptr, nullptr);
	// Only the boolean true enables posting: false, a number, a string and nil all block both
	// posts.
	for (const char* enabled : {"false", "1", "'true'", "nil"})
	{
		run(std::string("gameCenterEnabled = ") + enabled);
		run("postHighscore('a.cat', 1) unlockAchievement('ach.1', '')");
		EXPECT_EQ("", requests()) << enabled;
	}
	run("gameCenterEnabled = true postHighscore('a.cat', 1) unlockAchievement('ach.1', '')");
	// An unlock reports the achievement at 100 percent.
	EXPECT_EQ("score a.cat 1, achievement ach.1 100.000000", requests());
}

TEST_F(GameCenterTest, SignOutKeepsTheTableAndStopsPosting)
{
	signInWithAchievements({"ach.1"});
	service->setSignedIn(false);
	glue->checkForCallbacks();
	// A sign-out still hides the loading indicator after disableGameCenter.
	EXPECT_EQ("disableGameCenter hideLoadingInitGameCenter", takeCalls());
	EXPECT_EQ("false", eval("gameCenterEnabled"));
	EXPECT_EQ("true", eval("gameCenterSupported"));
	// The global localPlayerID falls to 0 while the table keeps the old player and descriptions.
	EXPECT_EQ("0", eval("localPlayerID"));
	EXPECT_EQ("G:1001", eval("gameCenter.localPlayerID"));
	EXPECT_EQ("Title of ach.1", eval("gameCenter.achievements['ach.1'].title"));

	// With the player signed out, neither post reaches the service.
	run("postHighscore('a.cat', 5) unlockAchievement('ach.1', '')");
	EXPECT_EQ("", requests());

	// Signing in again builds a new table.
	service->playerID = "G:2002";
	// A second sign-in replaces the table: the old achievement entry is gone until descriptions
	// load again.
	service->setSignedIn(true);
	glue->checkForCallbacks();
	EXPECT_EQ("enableGameCenter hideLoadingInitGameCenter", takeCalls());
	EXPECT_EQ("G:2002", eval("gameCenter.localPlayerID"));
	EXPECT_EQ("nil", eval("gameCenter.achievements['ach.1']"));
}

TEST_F(GameCenterTest, ErrorPolicy)
{
	// For each error: its code and domain, whether the sign-in was loud (asked again by
	// initGameCenter) or the first quiet one, whether an alert shows and whether support is
	// withdrawn.
	const struct
	{
		int code;
		const char* domain;
		bool loud;
		bool alert;
		bool withdrawn;
	} cases[] = {
		{Service::ERROR_NOT_SUPPORTED, Service::ERROR_DOMAIN, false, false, true},
		{Service::ERROR_NOT_SUPPORTED, Service::ERROR_DOMAIN, true, false, true},
		{Service::ERROR_CANCELLED, Service::ERROR_DOMAIN, false, false, false},
		{Service::ERROR_CANCELLED, Service::ERROR_DOMAIN, true, false, false},
		{Service::ERROR_AUTHENTICATION_IN_PROGRESS, Service::ERROR_DOMAIN, false, false, false},
		{Service::ERROR_AUTHENTICATION_IN_PROGRESS, Service::ERROR_DOMAIN, true, false, false},
		{Service::ERROR_COMMUNICATIONS_FAILURE, Service::ERROR_DOMAIN, false, false, false},
		{Service::ERROR_COMMUNICATIONS_FAILURE, Service::ERROR_DOMAIN, true, true, false},
		{Service::ERROR_NOT_SUPPORTED, "NSURLErrorDomain", false, false, false},
		{Service::ERROR_NOT_SUPPORTED, "NSURLErrorDomain", true, true, false},
		{Service::ERROR_CANCELLED, "NSURLErrorDomain", true, true, false},
	};
	for (const auto& c : cases)
	{
		// "init" marks the loud cases, "firstInit" the quiet first sign-in.
		SCOPED_TRACE(std::to_string(c.code) + " " + c.domain + (c.loud ? " init" : " firstInit"));
		// A fresh game each time: a sign-in hands the game core the glue.
		glue.reset();
		// A fresh game for each case, because a sign-in hands the game core the glue and a
		// withdrawal changes its globals.
		createGame();
		run(kRecorder);
		service = new FakeGameCenterService;
		alerts.shown.clear();
		createGlue();
		glue->startUp();
		// In the loud case the first authentication is answered cleanly and initGameCenter asks
		// again, so the error below answers that second request.
		if (c.loud)
		{
			FakeGameCenterService::next(service->authentications)(nullptr);
			run("initGameCenter()");
		}
		EXPECT_EQ(c.loud ? "authenticate, authenticate" : "authenticate", requests());

		Service::Error error = FakeGameCenterService::error(c.code, "No connection.", c.domain);
		// Only a communications failure or an error from another domain alerts, and only when
		// loud; "not supported" in the service's domain withdraws support whether loud or not.
		FakeGameCenterService::next(service->authentications)(&error);
		EXPECT_EQ(c.alert ? 1u : 0u, alerts.shown.size());
		if (c.alert && !alerts.shown.empty())
		{
			EXPECT_EQ("No connection. [OK]", alerts.shown[0]);
		}
		EXPECT_EQ(c.withdrawn ? "false" : "true", eval("gameCenterSupported"));
		EXPECT_EQ(c.withdrawn ? "disableGameCenter" : "", takeCalls());
		if (c.withdrawn)
		{
			EXPECT_EQ("false", eval("gameCenterEnabled"));
			EXPECT_EQ("0", eval("localPlayerID"));
		}

		// After "not supported" sign-ins are no longer heard.
		service->setSignedIn(true);
		// After a withdrawal a later sign-in notice changes nothing for the scripts.
		glue->checkForCallbacks();
		EXPECT_EQ(c.withdrawn ? "" : "enableGameCenter hideLoadingInitGameCenter", takeCalls());
	}
}

TEST_F(GameCenterTest, InitGameCenterWorksBeforeTheFirstSignIn)
{
	createGlue();
	// initGameCenter asks for authentication even with no startUp before it.
	run("initGameCenter()");
	EXPECT_EQ("authenticate", requests());
	Service::Error error = FakeGameCenterService::error(Service::ERROR_COMMUNICATIONS_FAILURE, "Offline.");
	FakeGameCenterService::next(service->authentications)(&error);
	ASSERT_EQ(1u, alerts.shown.size());
	EXPECT_EQ("Offline. [OK]", alerts.shown[0]);

	// No local player object: nothing is asked.
	service->localPlayer = false;
	// With no local player object the request is not even made.
	run("initGameCenter()");
	EXPECT_EQ("", requests());
}

TEST_F(GameCenterTest, RequestsWaitForTheFirstSignIn)
{
	createGlue();
	glue->startUp();
	service->takeRequests();
	// The scripts fake an enabled state and a table; the glue goes by its own sign-in, not by
	// these globals.
	run("gameCenterEnabled = true gameCenter = { leaderboards = { c = {} }, achievements = { a = { completed = false } } }");
	run("showLeaderboards() showAchievements() postHighscore('c', 1) unlockAchievement('a', '')"
		" getLeaderboardScoresForRange('c', 1, 1)");
	EXPECT_EQ("", requests());
	// Not asked, so the loading flag is never set on the faked category.
	EXPECT_EQ("nil", eval("gameCenter.leaderboards.c.loading"));

	// Signed in at the platform but not yet at the glue's answer: still nothing.
	service->authenticated = true;
	// The platform reports a player, but until the glue hears the sign-in it still asks nothing.
	run("showLeaderboards() postHighscore('c', 1)");
	EXPECT_EQ("", requests());
}

TEST_F(GameCenterTest, RequestsWhileSignedOutAtThePlatformAskNothing)
{
	signInWithLeaderboards();
	// Signed out at the platform after the glue's sign-in: every load, screen, post and unlock is
	// dropped.
	service->authenticated = false;
	glue->loadLeaderboardCategories();
	glue->loadAchievementMetaData();
	glue->loadAchievements();
	run("showLeaderboards() showAchievements() getLeaderboardScoresForRange('a.cat', 1, 1)");
	glue->postHighscore("a.cat", 1);
	glue->unlockAchievement("x", 100);
	EXPECT_EQ("", requests());
	// The flag set by the earlier sign-in is never cleared, since no load answers.
	EXPECT_EQ("true", eval("gameCenter.leaderboards['a.cat'].loading")) << "the flag stays set";
}

TEST_F(GameCenterTest, AchievementsTakeTheirIconsFromTheDefinitions)
{
	// plain and withIcon share one id; numeric uses numbers for id and icon; notATable is no
	// table; ach.4 sits under an integer key.
	run(R"(
		achievements = {
			plain = { id = "ach.1" },
			withIcon = { id = "ach.1", icon = "icon_one" },
			numeric = { id = 42, icon = 7 },
			other = { id = "ach.3", icon = "icon_three" },
			notATable = "ach.3",
		}
		achievements[1] = { id = "ach.4", icon = "not by a string key" }
	)");
	// ach.5 is described but has no definition; ach.3 is defined but not described.
	signInWithAchievements({"ach.1", "42", "ach.4", "ach.5"});
	EXPECT_EQ(1u, service->achievementLoads.size()) << "the progress is asked for next";
	EXPECT_EQ("Title of ach.1", eval("gameCenter.achievements['ach.1'].title"));
	EXPECT_EQ("Done ach.1", eval("gameCenter.achievements['ach.1'].achievedText"));
	EXPECT_EQ("false", eval("gameCenter.achievements['ach.1'].completed"));
	// The definition without an icon does not end the search; the one with an icon gives it.
	EXPECT_EQ("icon_one", eval("gameCenter.achievements['ach.1'].icon")) << "a match without icon goes on";
	EXPECT_EQ("7", eval("gameCenter.achievements['42'].icon"));
	EXPECT_EQ("nil", eval("gameCenter.achievements['ach.4'].icon"));
	EXPECT_EQ("nil", eval("gameCenter.achievements['ach.5'].icon"));
	// ach.3 is defined but not described, so it gets no table.
	EXPECT_EQ("nil", eval("gameCenter.achievements['ach.3']")) << "only described achievements get a table";
	EXPECT_EQ("true", eval("gameCenter.achievements.loading"));
	EXPECT_EQ("", takeCalls());
}

TEST_F(GameCenterTest, ProgressArrivesOrEndsTheLoading)
{
	signInWithAchievements({"ach.1", "ach.2"});
	// ach.2 is complete, "unknown" has no description, and ach.1 is partly done and hidden.
	std::vector<Service::Achievement> progress(3);
	progress[0].identifier = "ach.2";
	progress[0].completed = true;
	progress[0].percentComplete = 100;
	progress[1].identifier = "unknown";
	progress[1].completed = true;
	progress[2].identifier = "ach.1";
	progress[2].percentComplete = 12.5;
	progress[2].hidden = true;
	// Progress for an unknown identifier is dropped; the others update their tables and the
	// scripts are told once.
	FakeGameCenterService::next(service->achievementLoads)(&progress, nullptr);
	EXPECT_EQ("gameCenterAchievementsLoaded", takeCalls());
	EXPECT_EQ("false", eval("gameCenter.achievements.loading"));
	EXPECT_EQ("true", eval("gameCenter.achievements['ach.2'].completed"));
	EXPECT_EQ("100", eval("gameCenter.achievements['ach.2'].percentComplete"));
	EXPECT_EQ("false", eval("gameCenter.achievements['ach.1'].completed"));
	EXPECT_EQ("true", eval("gameCenter.achievements['ach.1'].hidden"));
	EXPECT_EQ("12.5", eval("gameCenter.achievements['ach.1'].percentComplete"));
	EXPECT_EQ("nil", eval("gameCenter.achievements.unknown"));

	// A player without progress: the loading ends without the callback.
	run("gameCenter.achievements.loading = true");
	// An answer with no progress ends the loading but does not call gameCenterAchievementsLoaded.
	glue->loadAchievements();
	FakeGameCenterService::next(service->achievementLoads)(nullptr, nullptr);
	EXPECT_EQ("false", eval("gameCenter.achievements.loading"));
	EXPECT_EQ("", takeCalls());

	// A failed load changes nothing.
	run("gameCenter.achievements.loading = true");
	glue->loadAchievements();
	Service::Error failure = FakeGameCenterService::error(Service::ERROR_COMMUNICATIONS_FAILURE);
	FakeGameCenterService::next(service->achievementLoads)(nullptr, &failure);
	EXPECT_EQ("true", eval("gameCenter.achievements.loading"));
	EXPECT_EQ("", takeCalls());

	// Absent descriptions stop there: no progress is asked for.
	service->takeRequests();
	// Descriptions answered with none: the progress is not asked for, so only "descriptions"
	// shows.
	glue->loadAchievementMetaData();
	FakeGameCenterService::next(service->descriptionLoads)(nullptr, nullptr);
	EXPECT_EQ("descriptions", requests());
}

TEST_F(GameCenterTest, UnlockingReportsOnlyDescribedIncompleteAchievements)
{
	signInWithAchievements({"ach.1", "ach.2"});
	// ach.3 has no description table, so nothing is reported.
	run("unlockAchievement('ach.3', 'text')");
	EXPECT_EQ("", requests()) << "not described";
	// completed must be the boolean false; nil blocks the report.
	run("gameCenter.achievements['ach.2'].completed = nil unlockAchievement('ach.2', '')");
	EXPECT_EQ("", requests()) << "completed is not a boolean";

	// The text argument plays no part in the report.
	run("unlockAchievement('ach.1', 'ignored')");
	EXPECT_EQ("achievement ach.1 100.000000", requests());
	FakeGameCenterService::next(service->achievementReports)(nullptr);
	// The accepted report marks the achievement complete before the scripts' callback.
	EXPECT_EQ("true", eval("gameCenter.achievements['ach.1'].completed"));
	EXPECT_EQ("achievementRegisteredCallback(ach.1)", takeCalls());
	run("unlockAchievement('ach.1', '')");
	EXPECT_EQ("", requests()) << "never reported twice";

	// A failed report leaves it open; an accepted one without a table still tells the scripts.
	glue->unlockAchievement("ach.2", 100);
	Service::Error failure = FakeGameCenterService::error(Service::ERROR_COMMUNICATIONS_FAILURE);
	// A failed report leaves completed as it was, here nil.
	FakeGameCenterService::next(service->achievementReports)(&failure);
	EXPECT_EQ("nil", eval("gameCenter.achievements['ach.2'].completed"));
	glue->unlockAchievement("ach.9", 100);
	// ach.9 has no table, yet the accepted report still calls the scripts.
	FakeGameCenterService::next(service->achievementReports)(nullptr);
	EXPECT_EQ("achievementRegisteredCallback(ach.9)", takeCalls());
	EXPECT_EQ("nil", eval("gameCenter.achievements['ach.9']"));

	service->takeRequests();

	// Never raises, whatever the scripts did to the table.
	for (const char* broken : {"gameCenter.achievements['ach.2'] = 1", "gameCenter.achievements = 5", "gameCenter = nil"})
	{
		// Each case breaks the table at another level; the unlock must neither raise nor ask.
		run(broken);
		// errorOf is expected to give "no exception" when the script runs through.
		EXPECT_EQ("no exception", errorOf("unlockAchievement('ach.2', '')")) << broken;
	}
	EXPECT_EQ("", requests());
}

TEST_F(GameCenterTest, ScreensFollowTheRequestBeforeThem)
{
	signIn();
	// Drops the sign-in's category load, so the answer below goes to the screen's request.
	service->categoryLoads.clear();
	run("showLeaderboards()");
	// A leaderboard screen first asks for the categories; the presenter is told only once they are
	// answered.
	EXPECT_EQ("categories", requests());
	EXPECT_TRUE(screens.log.empty()) << "the screen waits for the answer";
	FakeGameCenterService::next(service->categoryLoads)({}, {}, nullptr);
	EXPECT_EQ("hideLoadingLeaderboards", takeCalls());
	ASSERT_EQ(1u, screens.log.size());
	EXPECT_EQ("present leaderboard", screens.log[0]);
	EXPECT_TRUE(glue->isShowingLeaderboard());
	// The screen kept by RecordingScreens is handed back as if the player closed it.
	glue->screens().leaderboardViewControllerDidFinish(*screens.shown);
	EXPECT_FALSE(glue->isShowingLeaderboard());
	EXPECT_EQ("dismiss", screens.log.back());

	run("showAchievements()");
	// The achievements screen waits on a category load too.
	FakeGameCenterService::next(service->categoryLoads)({}, {}, nullptr);
	EXPECT_EQ("hideLoadingAchievements", takeCalls());
	EXPECT_EQ("present achievements", screens.log.back());
	EXPECT_TRUE(glue->isShowingAchievements());
	glue->screens().achievementViewControllerDidFinish(*screens.shown);
	EXPECT_FALSE(glue->isShowingAchievements());
	EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(GameCenterTest, FailedRequestBeforeAScreenHidesTheLoadingThenAlerts)
{
	signIn();
	// Alerts join the calls, so that the order shows.
	alerts.onShow = [this](const std::string& alert) { run("calls[#calls + 1] = 'alert: " + alert + "'"); };
	// Drops the sign-in's category load so the three answers below go to the three screen
	// requests, in order.
	service->categoryLoads.clear();
	run("showLeaderboards() showAchievements() showAchievements()");
	Service::Error offline = FakeGameCenterService::error(Service::ERROR_COMMUNICATIONS_FAILURE, "Offline.");
	Service::Error cancelled = FakeGameCenterService::error(Service::ERROR_CANCELLED, "Cancelled.");
	// Each failure hides that screen's loading indicator before its alert; the cancelled one hides
	// it without an alert.
	FakeGameCenterService::next(service->categoryLoads)({}, {}, &offline);
	FakeGameCenterService::next(service->categoryLoads)({}, {}, &offline);
	FakeGameCenterService::next(service->categoryLoads)({}, {}, &cancelled);
	EXPECT_EQ("hideLoadingLeaderboards alert: Offline. [OK] hideLoadingAchievements alert: Offline. [OK]"
			  " hideLoadingAchievements",
		takeCalls());
	// No failed request leads to a screen.
	EXPECT_TRUE(screens.log.empty());
}

TEST_F(GameCenterTest, BridgeRaisesWhenTheScriptsRemovedItsTables)
{
	// The bridge reads "gameCenter" and its two tables strictly.
	signIn();
	// The categories answer writes into gameCenter.leaderboards, so it raises once the scripts
	// removed it.
	run("gameCenter.leaderboards = nil");
	EXPECT_THROW(FakeGameCenterService::next(service->categoryLoads)({"a.cat"}, {"Ants"}, nullptr),
		lua::LuaException);
	run("gameCenter = 5");
	std::vector<Service::AchievementDescription> none;
	// With gameCenter no longer a table, even an empty descriptions answer raises.
	EXPECT_THROW(FakeGameCenterService::next(service->descriptionLoads)(&none, nullptr), lua::LuaException);
}

TEST_F(GameCenterTest, CallbackErrorsComeOutOfTheFrameAndLaterAnswersStillArrive)
{
	signIn();
	// The sign-out notices call disableGameCenter, which is now nil.
	run("disableGameCenter = nil");
	// Two notices queued; the first one raises out of the frame.
	service->setSignedIn(false);
	service->setSignedIn(false);
	EXPECT_THROW(glue->checkForCallbacks(), lua::LuaException);
	EXPECT_EQ("", takeCalls());
	run("disableGameCenter = function() calls[#calls + 1] = 'disabled' end");
	// The second notice is delivered in the next frame with the callback restored.
	glue->checkForCallbacks();
	EXPECT_EQ("disabled hideLoadingInitGameCenter", takeCalls());
	// Nothing more was queued, so a further frame calls nothing.
	glue->checkForCallbacks();
	EXPECT_EQ("", takeCalls());
}

TEST_F(GameCenterTest, AnswersAfterTheGlueIsGoneAreDropped)
{
	signIn();
	run("showLeaderboards()");
	service->setSignedIn(false);
	// The glue goes with a category answer and a notice still waiting.
	glue.reset();
	FakeGameCenterService::next(service->categoryLoads)({}, {}, nullptr);
	// Dispatching the fake's pending notices after the glue is gone reaches neither the scripts
	// nor the presenter.
	service->dispatch();
	EXPECT_EQ("", takeCalls());
	EXPECT_TRUE(screens.log.empty());
	EXPECT_EQ(nullptr, GameCenter::instance());
}

TEST_F(GameCenterTest, DefinitionFilesGiveTheServiceItsLeaderboardsAndAchievements)
{
	// The leaderboard file runs in a fresh table that becomes "leaderboards";
	// the achievement file runs in the game's table.
	EXPECT_EQ("/gamecenter/ipad_free/leaderboards.lua", GameCenter::leaderboardsFile(true));
	// The boolean picks the ipad_free or the ipad folder.
	EXPECT_EQ("/gamecenter/ipad_free/achievements.lua", GameCenter::achievementsFile(true));
	EXPECT_EQ("/gamecenter/ipad/leaderboards.lua", GameCenter::leaderboardsFile(false));
	EXPECT_EQ("/gamecenter/ipad/achievements.lua", GameCenter::achievementsFile(false));
	// Two names share one identifier, count is a number and nested is a table.
	writeBundleFile("leaderboards.lua",
		"highscore = 'com.quarry.highscore'\n"
		"episode1 = \"com.quarry.episode1\"\n"
		"alsoHighscore = 'com.quarry.highscore'\n"
		"count = 2\n"
		"nested = { 'com.quarry.nested' }\n");
	// The leaderboard file runs in a table of its own, which becomes the game's "leaderboards".
	game->setTable("leaderboards", readBundleTable(lua, "leaderboards.lua"));
	run(R"(
		achievements = {
			firstFlight = { id = "com.quarry.first", icon = "ach_first", points = 10 },
			allStars = { id = 3001, icon = "ach_stars" },
			noId = { icon = "ach_none" },
		}
	)");
	// Making the glue hands the definitions to the service; no sign-in is needed.
	createGlue();

	// Only string values become categories; the two names for one identifier give one category,
	// titled alsoHighscore.
	ASSERT_EQ(2u, service->definedCategories.size());
	EXPECT_EQ("com.quarry.highscore", service->definedCategories[0].identifier);
	EXPECT_EQ("alsoHighscore", service->definedCategories[0].title);
	EXPECT_EQ("com.quarry.episode1", service->definedCategories[1].identifier);
	EXPECT_EQ("episode1", service->definedCategories[1].title);
	// noId has no id and is skipped; the numeric id 3001 becomes the string "3001".
	ASSERT_EQ(2u, service->definedAchievements.size());
	EXPECT_EQ("3001", service->definedAchievements[0].identifier);
	EXPECT_EQ("allStars", service->definedAchievements[0].title);
	EXPECT_EQ("com.quarry.first", service->definedAchievements[1].identifier);
	EXPECT_EQ("firstFlight", service->definedAchievements[1].title);
}

// The whole path over the local service of this machine.
class LocalGameCenterTest : public GameLuaFixture
{
protected:
	// Made anew by each start, with no service given: the glue's three-argument constructor.
	std::unique_ptr<GameCenter> glue;

	void TearDown() override
	{
		glue.reset();
		GameLuaFixture::TearDown();
	}

	/** A start of the game: the definitions, the glue and as many frames as the sign-in takes. */
	void start()
	{
		// The old glue goes before the game it was built on is replaced.
		glue.reset();
		createGame();
		run(kRecorder);
		run("leaderboards = { best = 'com.quarry.best' }"
			" achievements = { first = { id = 'com.quarry.first', icon = 'first_icon' } }");
		glue.reset(new GameCenter(nullptr, game.get(), &context));
		glue->startUp();
		// Enough frames for the local service's sign-in and its loads to be heard.
		frames();
	}

	void frames()
	{
		// Five frames, the number start and the tests allow for answers to arrive.
		for (int i = 0; i < 5; ++i)
			glue->checkForCallbacks();
	}
};

TEST_F(LocalGameCenterTest, ScoresAndAchievementsSurviveARestart)
{
	start();
	EXPECT_EQ("true", eval("gameCenterEnabled"));
	// No scores yet: the top entry never arrives.
	EXPECT_EQ("true", eval("gameCenter.leaderboards['com.quarry.best'].loading"));
	EXPECT_EQ("nil", eval("gameCenter.leaderboards['com.quarry.best'][1]"));
	EXPECT_EQ("false", eval("gameCenter.achievements['com.quarry.first'].completed"));
	EXPECT_EQ("first_icon", eval("gameCenter.achievements['com.quarry.first'].icon"));

	// 1234.9 is posted as 1234; the unlock reports 100 percent.
	run("postHighscore('com.quarry.best', 1234.9) unlockAchievement('com.quarry.first', '')");
	frames();
	EXPECT_EQ("1234", eval("gameCenter.leaderboards['com.quarry.best'][1].score"));
	EXPECT_EQ("true", eval("gameCenter.achievements['com.quarry.first'].completed"));

	// A restart rebuilds the game and glue; the stored score and achievement come back from the
	// file.
	start();
	EXPECT_EQ("1234", eval("gameCenter.leaderboards['com.quarry.best'][1].score"));
	EXPECT_EQ("1234", eval("gameCenter.leaderboards['com.quarry.best'].localScore"));
	// The player holds the only score, so rank 1 in a range of 1.
	EXPECT_EQ("1", eval("gameCenter.leaderboards['com.quarry.best'].localRank"));
	EXPECT_EQ("1", eval("gameCenter.leaderboards['com.quarry.best'].range"));
	EXPECT_EQ("true", eval("gameCenter.achievements['com.quarry.first'].completed"));
	EXPECT_EQ("100", eval("gameCenter.achievements['com.quarry.first'].percentComplete"));

	// A lower score leaves the best one.
	run("postHighscore('com.quarry.best', 99)");
	frames();
	EXPECT_EQ("1234", eval("gameCenter.leaderboards['com.quarry.best'][1].score"));
}

TEST_F(LocalGameCenterTest, ADamagedStoreIsKeptAsideAndTheGameStillStarts)
{
	// The player's score is a string, not a number.
	const std::string damaged = "{\"scores\": {\"com.quarry.best\": {\"G:1\": \"lots\"}}}";
	appData.write("gamecenter.json", damaged);
	start();
	EXPECT_EQ("true", eval("gameCenterEnabled"));
	// The damaged file is moved to gamecenter.json.bad, and the game signs in regardless.
	EXPECT_EQ(damaged, appData.read("gamecenter.json.bad"));
	EXPECT_FALSE(appData.exists("gamecenter.json"));

	run("postHighscore('com.quarry.best', 7)");
	frames();
	EXPECT_EQ("7", eval("gameCenter.leaderboards['com.quarry.best'][1].score"));
	// A new store is written without touching the one set aside.
	EXPECT_EQ(damaged, appData.read("gamecenter.json.bad"));
	start();
	EXPECT_EQ("7", eval("gameCenter.leaderboards['com.quarry.best'][1].score"));
}

TEST_F(LocalGameCenterTest, TheSettingSignsThePlayerOut)
{
	start();
	EXPECT_EQ("enableGameCenter hideLoadingInitGameCenter", eval("_G.table.concat(calls, ' ')"));
	lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
	// Turning the setting off makes the next initGameCenter sign the player out of the local
	// service.
	settings->setBoolean("gameCenterSignedIn", false);
	run("calls = {} initGameCenter()");
	frames();
	EXPECT_EQ("disableGameCenter hideLoadingInitGameCenter", eval("_G.table.concat(calls, ' ')"));
	EXPECT_EQ("false", eval("gameCenterEnabled"));

	// Signed out from the start: the game starts, still supported, never enabled.
	start();
	EXPECT_EQ("true", eval("gameCenterSupported"));
	EXPECT_EQ("nil", eval("gameCenterEnabled"));
	EXPECT_EQ("", eval("_G.table.concat(calls, ' ')"));
}

} // namespace
} // coretest
