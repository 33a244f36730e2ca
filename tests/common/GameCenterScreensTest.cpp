// The leaderboard and achievement screens that the game draws itself: what
// they list from the local service, the showing flags and their order
// around the scripts' callbacks, and how a screen closes.

#include "FakeGameCenterService.h"
#include "GameCenter.h"
#include "GameCenterScreens.h"
#include "GameLuaFixture.h"
#include "pf/linux/LocalGameCenterService_linux.h"
#include <functional>
#include <memory>
#include <ostream>

// How a row of a screen prints in a failed expectation.
inline std::ostream& operator<<(std::ostream& out, const GameCenterScreens::Row& row)
{
	return out << row.title << " " << row.value << (row.completed ? " (complete)" : "");
}

namespace coretest
{
namespace
{

typedef std::vector<std::string> Strings;
typedef GameCenterScreens::Row Row;

class RecordingAlerts : public GameCenter::Alerts
{
public:
	Strings shown;
	void showAlert(const std::string& title, const std::string& button) override
	{
		shown.push_back(title + " [" + button + "]");
	}
};

// The screens, with each presentation and dismissal told to the test
// together with the glue's flags at that moment.
class ObservedScreens : public GameCenterScreens
{
public:
	using GameCenterScreens::GameCenterScreens;

	GameCenter* glue = nullptr;
	std::function<void(const std::string&)> note;

	void present(pf::GameCenterDelegate::Screen& screen) override
	{
		tell("present");
		GameCenterScreens::present(screen);
	}
	void dismiss(pf::GameCenterDelegate::Screen& screen) override
	{
		tell("dismiss");
		GameCenterScreens::dismiss(screen);
	}

private:
	void tell(const std::string& what)
	{
		note(what + " " + (glue->isShowingLeaderboard() ? "L" : "-") + (glue->isShowingAchievements() ? "A" : "-"));
	}
};

const char* const kCallbacks = R"LUA(
calls = {}
for _, name in _G.ipairs({"enableGameCenter", "disableGameCenter", "hideLoadingInitGameCenter",
		"hideLoadingLeaderboards", "hideLoadingAchievements", "gameCenterAchievementsLoaded",
		"achievementRegisteredCallback", "setIndicatorPositions"}) do
	this[name] = function(arg)
		if name == "hideLoadingLeaderboards" or name == "hideLoadingAchievements" then
			calls[#calls + 1] = name
		end
	end
end
)LUA";

// The game's definitions and the local service of this machine over a
// store file the test writes; the glue shows its screens through the
// screens under test.
class GameCenterScreensTest : public GameLuaFixture
{
protected:
	RecordingAlerts alerts;
	lang::Ptr<pf::GameCenterService> service;
	std::unique_ptr<ObservedScreens> screens;
	std::unique_ptr<GameCenter> glue;

	void TearDown() override
	{
		glue.reset();
		screens.reset();
		GameLuaFixture::TearDown();
	}

	void start(lang::Ptr<pf::GameCenterService> over = nullptr)
	{
		glue.reset();
		screens.reset();
		run(kCallbacks);
		run("leaderboards = { total = 'q.total', level10 = 'q.level10', level1 = 'q.level1', level2 = 'q.level2' }\n"
			"achievements = {\n"
			"  firstWin = { id = 'q.first', icon = 'i' },\n"
			"  secret = { id = 'q.secret', icon = 'i', hidden = true },\n"
			"  hiddenDone = { id = 'q.done', icon = 'i', hidden = true },\n"
			"}\n");
		service = over ? over : lang::Ptr<pf::GameCenterService>(new pf::LocalGameCenterService("G:me", "Me"));
		screens.reset(new ObservedScreens(service, &context));
		glue.reset(new GameCenter(nullptr, game.get(), &context, service, &alerts, screens.get()));
		screens->glue = glue.get();
		screens->note = [this](const std::string& what) { run("calls[#calls + 1] = '" + what + "'"); };
		screens->setDelegate(&glue->screens());
		glue->startUp();
		frames();
		run("calls = {}");
	}

	void frames(int n = 5)
	{
		for (int i = 0; i < n; ++i)
			glue->checkForCallbacks();
	}

	Strings calls()
	{
		return takeList("calls");
	}

	void writeStore(const std::string& json) { appData.write("gamecenter.json", json); }
};

TEST_F(GameCenterScreensTest, TheLeaderboardListsEveryBoardWithThePlayersBestScoreFromTheStore)
{
	writeStore(R"({"scores": {"q.total": {"G:me": 12345, "G:other": 99999}, "q.level1": {"G:me": 4711}},
		"achievements": {}})");
	start();
	run("showLeaderboards()");
	EXPECT_FALSE(screens->isShowing()) << "the screen waits for the service's answer";
	frames(1);
	// The scripts hear first, then the flag goes up and the screen comes.
	EXPECT_EQ((Strings{"hideLoadingLeaderboards", "present L-"}), calls());
	EXPECT_TRUE(glue->isShowingLeaderboard());
	EXPECT_TRUE(screens->isShowingLeaderboard());
	EXPECT_TRUE(screens->isLoading());

	frames();
	EXPECT_FALSE(screens->isLoading());
	// In the reading order of the game's names for them (level2 before
	// level10); another player's better score is not the player's best.
	EXPECT_EQ((std::vector<Row>{{"level1", "4711", false}, {"level2", GameCenterScreens::NONE, false},
				  {"level10", GameCenterScreens::NONE, false}, {"total", "12345", false}}),
		screens->rows());

	// Escape closes it: dismissed while the flag still stands, then the flag goes.
	EXPECT_TRUE(screens->keyDown(framework::App::KEY_ESCAPE));
	EXPECT_EQ(Strings{"dismiss L-"}, calls());
	EXPECT_FALSE(glue->isShowingLeaderboard());
	EXPECT_FALSE(screens->isShowing());
	EXPECT_FALSE(screens->keyDown(framework::App::KEY_ESCAPE)) << "a closed screen takes no key";
	EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(GameCenterScreensTest, TheAchievementsShowPercentAndMarkAndHiddenOnesOnlyOnceEarned)
{
	writeStore(R"({"scores": {}, "achievements": {"G:me": {"q.first": 40.8, "q.done": 100, "q.secret": 50}}})");
	start();
	run("showAchievements()");
	frames();
	EXPECT_EQ((Strings{"hideLoadingAchievements", "present -A"}), calls());
	EXPECT_EQ((std::vector<Row>{{"firstWin", "40%", false}, {"hiddenDone", "100%", true}}), screens->rows());
	screens->close();
	EXPECT_FALSE(glue->isShowingAchievements());

	// Earned, the secret one shows too.
	run("unlockAchievement('q.secret', '')");
	frames();
	run("showAchievements()");
	frames();
	EXPECT_EQ((std::vector<Row>{{"firstWin", "40%", false}, {"hiddenDone", "100%", true}, {"secret", "100%", true}}),
		screens->rows());

	// Without any progress every achievement that is not hidden is at 0 %.
	appData.write("gamecenter.json", "{}");
	screens->close();
	start();
	run("showAchievements()");
	frames();
	EXPECT_EQ((std::vector<Row>{{"firstWin", "0%", false}}), screens->rows());
}

TEST_F(GameCenterScreensTest, TheCloseButtonClosesOnlyWhenPressedAndLiftedOnIt)
{
	start();
	run("showLeaderboards()");
	frames();
	const gr::Rect close = screens->layout().closeButton;
	const int x = close.left() + close.width() / 2;
	const int y = close.top() + close.height() / 2;
	const char finger = 0;
	typedef framework::TouchEvent Touch;

	// Pressed on it and lifted elsewhere, or pressed elsewhere and lifted on it: still open.
	EXPECT_TRUE(screens->touchBegan(Touch(&finger, x, y)));
	EXPECT_TRUE(screens->touchMoved(Touch(&finger, 10, 10)));
	EXPECT_TRUE(screens->touchEnded(Touch(&finger, 10, 10)));
	EXPECT_TRUE(screens->touchBegan(Touch(&finger, 10, 10)));
	EXPECT_TRUE(screens->touchEnded(Touch(&finger, x, y)));
	EXPECT_TRUE(glue->isShowingLeaderboard());

	EXPECT_TRUE(screens->touchBegan(Touch(&finger, x, y)));
	EXPECT_TRUE(screens->touchEnded(Touch(&finger, x + 1, y + 1)));
	EXPECT_FALSE(glue->isShowingLeaderboard());
	EXPECT_FALSE(screens->touchBegan(Touch(&finger, x, y))) << "a closed screen takes no touch";
}

TEST_F(GameCenterScreensTest, OneScreenAtATime)
{
	start();
	run("showLeaderboards()");
	frames();
	run("showAchievements()");
	frames();
	// The second is not made: the scripts hear, nothing else changes.
	EXPECT_EQ((Strings{"hideLoadingLeaderboards", "present L-", "hideLoadingAchievements"}), calls());
	EXPECT_TRUE(glue->isShowingLeaderboard());
	EXPECT_FALSE(glue->isShowingAchievements());
	EXPECT_TRUE(screens->isShowingLeaderboard());
}

TEST_F(GameCenterScreensTest, AFailedRequestBeforeTheScreenAlertsAndShowsNone)
{
	lang::Ptr<FakeGameCenterService> fake = new FakeGameCenterService;
	start(fake);
	FakeGameCenterService::next(fake->authentications)(nullptr);
	fake->setSignedIn(true);
	frames();
	fake->categoryLoads.clear();
	run("calls = {} showLeaderboards()");
	frames();
	const FakeGameCenterService::Error offline =
		FakeGameCenterService::error(pf::GameCenterService::ERROR_COMMUNICATIONS_FAILURE, "No connection.");
	FakeGameCenterService::next(fake->categoryLoads)({}, {}, &offline);
	EXPECT_EQ(Strings{"hideLoadingLeaderboards"}, calls());
	EXPECT_EQ(Strings{"No connection. [OK]"}, alerts.shown);
	EXPECT_FALSE(screens->isShowing());
	EXPECT_FALSE(glue->isShowingLeaderboard());
}

TEST_F(GameCenterScreensTest, DrawsOverTheFrameInScreenPixelsAndLeavesTheGamesState)
{
	start();
	context.getRenderState2D().alphaFactor = 0.5f;
	screens->draw(&context);
	EXPECT_TRUE(context.draws.empty()) << "nothing shows";

	run("showLeaderboards()");
	frames();
	const GameCenterScreens::Layout l = screens->layout();
	screens->draw(&context);
	ASSERT_GE(context.draws.size(), 3u);
	// The game's queue goes out first; the screen dims the whole screen and
	// lays its panel over it, in plain screen pixels.
	EXPECT_EQ(Draw::FLUSH, context.draws[0].kind);
	EXPECT_EQ(Draw::FILL, context.draws[1].kind);
	EXPECT_EQ(0.0f, context.draws[1].x);
	EXPECT_EQ(float(context.width()), context.draws[1].width);
	EXPECT_EQ(float(context.height()), context.draws[1].height);
	EXPECT_EQ(1.0f, context.draws[1].state.alphaFactor);
	EXPECT_EQ(float(l.panel.left()), context.draws[2].x);
	EXPECT_EQ(Draw::FLUSH, context.draws.back().kind);
	EXPECT_EQ(0.5f, context.getRenderState2D().alphaFactor);
	// Four rows, each on a band of its own.
	int bands = 0;
	for (const Draw& d : context.draws)
		bands += d.kind == Draw::FILL && d.x == float(l.list.left()) && d.height == float(l.rowHeight);
	EXPECT_EQ(4, bands);
}

} // namespace
} // coretest
