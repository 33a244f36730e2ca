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

	void start(lang::Ptr<pf::GameCenterService> over = nullptr,
		const std::string& boards = "{ total = 'q.total', level10 = 'q.level10', level1 = 'q.level1', level2 = 'q.level2' }")
	{
		glue.reset();
		screens.reset();
		run(kCallbacks);
		run("leaderboards = " + boards + "\n"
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

	/** The leaderboard screen of count boards, level1 on, the last one "total", all answered. */
	void showBoards(int count)
	{
		std::string boards = "{ total = 'q.total'";
		for (int i = 1; i < count; ++i)
			boards += ", level" + std::to_string(i) + " = 'q.level" + std::to_string(i) + "'";
		start(nullptr, boards + " }");
		run("showLeaderboards()");
		frames();
		ASSERT_TRUE(screens->isShowingLeaderboard());
		ASSERT_EQ(size_t(count), screens->rows().size());
	}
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

// A list that does not fit scrolls with the wheel and with a drag that
// starts in it, never past its first row at the top nor its last row at the
// bottom; one that fits does not. Each case starts at the top of a newly
// shown screen; wheel steps go up the list, a drag moves the rows with the
// finger. Expected: rows and pixels of scroll from the top, or the end.
TEST_F(GameCenterScreensTest, ALongListScrollsWithTheWheelAndADragWithinItsEnds)
{
	enum Kind
	{
		WHEEL,
		LIST_DRAG, // from the middle of the list
		TITLE_DRAG, // from the title bar
		CLOSE_DRAG, // from the close button
	};
	struct Step
	{
		Kind kind;
		int amount; // wheel steps, or pixels the finger moves down
	};
	const int END = -1;
	struct Case
	{
		const char* what;
		int boards;
		std::vector<Step> steps;
		int rows;
		int pixels; // END: the last row at the list's bottom
	};
	const Case cases[] = {
		{"the wheel up at the top", 20, {{WHEEL, 1}}, 0, 0},
		{"a wheel step down", 20, {{WHEEL, -1}}, GameCenterScreens::WHEEL_ROWS, 0},
		{"down and up again", 20, {{WHEEL, -1}, {WHEEL, 1}}, 0, 0},
		{"many steps down", 20, {{WHEEL, -50}}, 0, END},
		{"all the way down and one up", 20, {{WHEEL, -50}, {WHEEL, 1}}, -GameCenterScreens::WHEEL_ROWS, END},
		{"a drag up", 20, {{LIST_DRAG, -50}}, 0, 50},
		{"two drags up", 20, {{LIST_DRAG, -50}, {LIST_DRAG, -30}}, 0, 80},
		{"a drag up past the end", 20, {{LIST_DRAG, -2000}}, 0, END},
		{"a drag down at the top", 20, {{LIST_DRAG, 200}}, 0, 0},
		{"to the end and a drag down", 20, {{WHEEL, -50}, {LIST_DRAG, 40}}, 0, END - 40},
		{"a drag from the title bar", 20, {{TITLE_DRAG, -100}}, 0, 0},
		{"a drag from the close button", 20, {{CLOSE_DRAG, 100}}, 0, 0},
		{"one row too many", 16, {{WHEEL, -1}}, 0, END},
		{"a list that fits, the wheel", 15, {{WHEEL, -3}}, 0, 0},
		{"a list that fits, a drag", 4, {{LIST_DRAG, -100}}, 0, 0},
	};
	typedef framework::TouchEvent Touch;
	const char finger = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		showBoards(c.boards);
		ASSERT_FALSE(HasFatalFailure());
		const GameCenterScreens::Layout top = screens->layout();
		ASSERT_EQ(0, top.scroll);
		ASSERT_EQ(top.list.top(), top.row(0).top());
		for (const Step& step : c.steps)
		{
			if (step.kind == WHEEL)
			{
				EXPECT_TRUE(screens->mouseWheel(step.amount));
				continue;
			}
			const gr::Rect from = step.kind == LIST_DRAG ? top.list
				: step.kind == TITLE_DRAG ? gr::Rect(top.header.left(), top.header.top(), top.header.left() + 40,
												top.header.bottom())
										 : top.closeButton;
			const int x = from.left() + from.width() / 2;
			const int y = from.top() + from.height() / 2;
			EXPECT_TRUE(screens->touchBegan(Touch(&finger, x, y)));
			EXPECT_TRUE(screens->touchMoved(Touch(&finger, x, y + step.amount / 2)));
			EXPECT_TRUE(screens->touchMoved(Touch(&finger, x, y + step.amount)));
			EXPECT_TRUE(screens->touchEnded(Touch(&finger, x, y + step.amount)));
		}
		ASSERT_TRUE(screens->isShowing()) << "no step closes the screen";
		const GameCenterScreens::Layout l = screens->layout();
		const int base = c.pixels <= END ? l.maxScroll() + (c.pixels - END) : c.pixels;
		EXPECT_EQ(base + c.rows * l.rowHeight, l.scroll);
		if (c.pixels == END && c.rows == 0)
		{
			EXPECT_LT(0, l.maxScroll());
			EXPECT_EQ(l.list.bottom(), l.row(c.boards - 1).bottom()) << "the last row ends at the list's bottom";
		}
		screens->close();
	}
}

// While the finger moves the list follows it; the rows shown again start at
// the top, and a screen takes no wheel once closed. A drag that started in
// the list and ends on the close button does not close.
TEST_F(GameCenterScreensTest, TheListFollowsTheFingerAndAScreenShownAgainStartsAtTheTop)
{
	showBoards(20);
	ASSERT_FALSE(HasFatalFailure());
	typedef framework::TouchEvent Touch;
	const char finger = 0;
	const char other = 0;
	const GameCenterScreens::Layout l = screens->layout();
	const int x = l.list.left() + 20;
	const int y = l.list.bottom() - 10;
	EXPECT_TRUE(screens->touchBegan(Touch(&finger, x, y)));
	EXPECT_TRUE(screens->touchMoved(Touch(&finger, x, y - 30)));
	EXPECT_EQ(30, screens->layout().scroll);
	EXPECT_FALSE(screens->touchMoved(Touch(&other, x, y - 100))) << "another finger's move is not the drag";
	EXPECT_EQ(30, screens->layout().scroll);
	const gr::Rect close = l.closeButton;
	EXPECT_TRUE(screens->touchMoved(Touch(&finger, close.left() + 2, close.top() + 2)));
	EXPECT_TRUE(screens->touchEnded(Touch(&finger, close.left() + 2, close.top() + 2)));
	EXPECT_TRUE(screens->isShowing()) << "a drag from the list does not press the close button";
	EXPECT_EQ(l.maxScroll(), screens->layout().scroll);

	screens->close();
	EXPECT_FALSE(screens->mouseWheel(-1)) << "a closed screen takes no wheel";
	run("showLeaderboards()");
	frames();
	ASSERT_TRUE(screens->isShowingLeaderboard());
	EXPECT_EQ(0, screens->layout().scroll);
	EXPECT_EQ(l.list.top(), screens->layout().row(0).top());
}

// A long list draws the rows that lie in its area, in whole or in part,
// each cut to it, and a bar beside it whose thumb goes from the track's top
// to its bottom; the game's own clip comes back after. A list that fits has
// no bar.
TEST_F(GameCenterScreensTest, ALongListIsCutToItsAreaAndABarShowsWhereItIs)
{
	const auto fillsWithin = [this](const gr::Rect& area) {
		std::vector<Draw> found;
		for (const Draw& d : context.draws)
			if (d.kind == Draw::FILL && d.x >= float(area.left()) && d.x + d.width <= float(area.right()) &&
				d.y >= float(area.top()) && d.y + d.height <= float(area.bottom()))
				found.push_back(d);
		return found;
	};
	const gr::Rect noClip = gr::RenderState2D().clipRect;
	const gr::Rect gameClip(10, 20, 30, 40);

	showBoards(20);
	ASSERT_FALSE(HasFatalFailure());
	for (int end = 0; end < 2; ++end)
	{
		SCOPED_TRACE(end ? "at the end" : "at the top");
		if (end)
			screens->mouseWheel(-50);
		const GameCenterScreens::Layout l = screens->layout();
		context.draws.clear();
		context.getRenderState2D().clipRect = gameClip;
		screens->draw(&context);
		std::vector<std::pair<float, gr::Rect>> bands;
		for (const Draw& d : context.draws)
			if (d.kind == Draw::FILL && d.x == float(l.list.left()) && d.height == float(l.rowHeight))
				bands.push_back({d.y, d.state.clipRect});
		// The rows that show in part or whole: 15 and a part of the next one.
		ASSERT_EQ(16u, bands.size());
		EXPECT_EQ(float(l.row(end ? 4 : 0).top()), bands.front().first);
		EXPECT_EQ(float(l.row(end ? 19 : 15).top()), bands.back().first);
		for (const auto& band : bands)
			EXPECT_EQ(l.list, band.second);

		const std::vector<Draw> bar = fillsWithin(l.scrollTrack);
		ASSERT_EQ(2u, bar.size()) << "the track and its thumb";
		EXPECT_EQ(noClip, bar[1].state.clipRect);
		const gr::Rect thumb = l.scrollThumb();
		EXPECT_EQ(float(thumb.top()), bar[1].y);
		EXPECT_EQ(float(thumb.height()), bar[1].height);
		EXPECT_EQ(end ? l.scrollTrack.bottom() : l.scrollTrack.top(), end ? thumb.bottom() : thumb.top());
		EXPECT_EQ(gameClip, context.getRenderState2D().clipRect);
	}

	screens->close();
	showBoards(4);
	ASSERT_FALSE(HasFatalFailure());
	context.draws.clear();
	screens->draw(&context);
	EXPECT_TRUE(fillsWithin(screens->layout().scrollTrack).empty()) << "no bar for a list that fits";
}

} // namespace
} // coretest
