// The leaderboard screen drawn through a real OpenGL ES back end (2.0 or
// 1.1, one binary each) on headless Mesa, over the local Game Center
// service of this machine: the score written in the service's file is the
// text in the screen's score cell, pixel for pixel, also in the last row of
// a list that has to scroll to show it.

#include "GameCenter.h"
#include "GameCenterScreens.h"
#include "GameGLFixture.h"
#include <game/Anchor.h>
#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <pf/GameCenterService.h>
#include <memory>
#include <string>

namespace
{

class GL_SUITE(GameCenterScreenTest) : public coretest::GameGLFixture
{
protected:
	void TearDown() override
	{
		game::LabelPool::get().clear();
		GameGLFixture::TearDown();
	}

	/** The pixels of area that differ from background, as offsets from the first row and column that has any. */
	struct Ink
	{
		int left = 0;
		int top = 0;
		int width = 0;
		int height = 0;
		std::vector<uint32_t> pixels; // width x height, background where there is no ink
	};

	Ink inkOf(const std::vector<uint8_t>& frame, const gr::Rect& area, uint32_t background)
	{
		int left = area.right(), top = area.bottom(), right = area.left(), bottom = area.top();
		for (int y = area.top(); y < area.bottom(); ++y)
			for (int x = area.left(); x < area.right(); ++x)
				if (pixel(frame, x, y) != background)
				{
					left = std::min(left, x);
					right = std::max(right, x + 1);
					top = std::min(top, y);
					bottom = std::max(bottom, y + 1);
				}
		Ink ink;
		if (right <= left)
			return ink;
		ink.left = left;
		ink.top = top;
		ink.width = right - left;
		ink.height = bottom - top;
		for (int y = top; y < bottom; ++y)
			for (int x = left; x < right; ++x)
				ink.pixels.push_back(pixel(frame, x, y));
		return ink;
	}

	/** text alone, in the screen's score labels, on background (0xRRGGBBAA). */
	Ink reference(const std::string& text, int size, uint32_t background)
	{
		context().clear(0xFF000000u | (background >> 8), true, false, false);
		game::SystemFont font(&context(), GameCenterScreens::FONT, size, GameCenterScreens::VALUE_COLOUR, 0);
		font.drawString(&context(), text, 200.0f, 200.0f, game::Anchor());
		context().flush();
		return inkOf(captureRaw(), gr::Rect(100, 100, 600, 400), background);
	}

	/**
	 * Whether the score cell of frame shows text as the screen draws it on
	 * the row's own colour (its top-left corner): the same ink, pixel for pixel.
	 */
	::testing::AssertionResult cellShows(const std::vector<uint8_t>& frame, const gr::Rect& cell,
		const std::string& text, int size)
	{
		const uint32_t background = pixel(frame, cell.left(), cell.top());
		const Ink shown = inkOf(frame, cell, background);
		if (shown.pixels.empty())
			return ::testing::AssertionFailure() << "no text in the cell";
		const Ink expected = reference(text, size, background);
		if (expected.width != shown.width || expected.height != shown.height || expected.pixels != shown.pixels)
			return ::testing::AssertionFailure() << "the cell shows " << shown.width << "x" << shown.height
												 << " pixels of ink, not " << text << " (" << expected.width << "x"
												 << expected.height << ")";
		return ::testing::AssertionSuccess() << "the cell shows " << text;
	}

	/** The game's boards and the service's scores (PLAYER: this machine's player); the glue made and signed in. */
	std::unique_ptr<GameCenter> startGlue(const std::string& leaderboards, const std::string& scores)
	{
		const std::string player = pf::GameCenterService::createDefault()->getPlayerID();
		size_t at;
		std::string file = scores;
		while ((at = file.find("PLAYER")) != std::string::npos)
			file.replace(at, 6, player);
		appData->write("gamecenter.json", "{\"scores\": {" + file + "}, \"achievements\": {}}");
		run("function enableGameCenter() end function disableGameCenter() end function hideLoadingInitGameCenter() end"
			" function hideLoadingLeaderboards() end function gameCenterAchievementsLoaded() end"
			" leaderboards = " + leaderboards + " achievements = {}");
		std::unique_ptr<GameCenter> glue(new GameCenter(nullptr, game.get(), &context()));
		glue->startUp();
		for (int i = 0; i < 5; ++i)
			glue->checkForCallbacks();
		return glue;
	}

	/** The leaderboard screen the scripts open, or null when none shows. */
	GameCenterScreens* showLeaderboards(GameCenter& glue)
	{
		run("showLeaderboards()");
		for (int i = 0; i < 5; ++i)
			glue.checkForCallbacks();
		GameCenterScreens* screens = glue.presenter();
		return screens && screens->isShowingLeaderboard() ? screens : nullptr;
	}

	std::vector<uint8_t> drawn(GameCenterScreens* screens)
	{
		context().clear(0xFF000000u, true, false, false);
		screens->draw(&context());
		context().flush();
		return captureRaw();
	}
};

TEST_F(GL_SUITE(GameCenterScreenTest), TheLeaderboardShowsTheScoreWrittenInTheServicesFile)
{
	std::unique_ptr<GameCenter> glue =
		startGlue("{ total = 'quarry.total' }", "\"quarry.total\": {\"PLAYER\": 4711, \"G:someone\": 99999}");
	GameCenterScreens* screens = showLeaderboards(*glue);
	ASSERT_NE(nullptr, screens);

	const std::vector<uint8_t> frame = drawn(screens);
	const GameCenterScreens::Layout layout = screens->layout();
	const gr::Rect cell = layout.valueCell(0);
	EXPECT_TRUE(cellShows(frame, cell, "4711", layout.rowSize));
	// Another score would look different.
	EXPECT_FALSE(cellShows(frame, cell, "99999", layout.rowSize));
}

// Twenty boards do not fit: the last one, the total, is not in the panel
// at first. Dragged up to the end, the list shows it at the list's bottom
// with its score; rows that scrolled up are cut at the list's top, so
// nothing outside the list and the scroll bar changed, and the bar's thumb
// went from the top to the bottom.
TEST_F(GL_SUITE(GameCenterScreenTest), TheLastOfTwentyBoardsShowsItsScoreOnceScrolledTo)
{
	std::string boards = "{ total = 'quarry.total'";
	for (int i = 1; i < 20; ++i)
		boards += ", level" + std::to_string(i) + " = 'quarry.level" + std::to_string(i) + "'";
	std::unique_ptr<GameCenter> glue =
		startGlue(boards + " }", "\"quarry.total\": {\"PLAYER\": 4711}, \"quarry.level3\": {\"PLAYER\": 815}");
	GameCenterScreens* screens = showLeaderboards(*glue);
	ASSERT_NE(nullptr, screens);
	ASSERT_EQ(20u, screens->rows().size());
	ASSERT_EQ("total", screens->rows().back().title);

	const GameCenterScreens::Layout layout = screens->layout();
	// Where the last row's score is once the list ends at its bottom.
	const gr::Rect column = layout.valueCell(0);
	const gr::Rect cell(column.left(), layout.list.bottom() - layout.rowHeight, column.right(), layout.list.bottom());
	const std::vector<uint8_t> before = drawn(screens);
	EXPECT_FALSE(cellShows(before, cell, "4711", layout.rowSize)) << "the total shows before scrolling";

	const char finger = 0;
	const int x = layout.list.left() + layout.list.width() / 2;
	const int y = layout.list.bottom() - 5;
	typedef framework::TouchEvent Touch;
	screens->touchBegan(Touch(&finger, x, y));
	screens->touchMoved(Touch(&finger, x, y - 300));
	screens->touchMoved(Touch(&finger, x, layout.header.top()));
	screens->touchEnded(Touch(&finger, x, layout.header.top()));
	ASSERT_TRUE(screens->isShowing());

	const std::vector<uint8_t> after = drawn(screens);
	EXPECT_TRUE(cellShows(after, cell, "4711", layout.rowSize)) << "the last row";

	// The rows moved; outside their area and the margin right of it, where
	// the bar is, not a pixel did.
	const gr::Rect track(layout.list.right(), layout.list.top(), layout.panel.right(), layout.list.bottom());
	int changedOutside = 0;
	int changedInList = 0;
	for (int py = 0; py < HEIGHT; ++py)
		for (int px = 0; px < WIDTH; ++px)
		{
			const bool inList = px >= layout.list.left() && px < layout.list.right() && py >= layout.list.top() &&
				py < layout.list.bottom();
			const bool onBar =
				px >= track.left() && px < track.right() && py >= track.top() && py < track.bottom();
			const bool changed = pixel(before, px, py) != pixel(after, px, py);
			changedInList += inList && changed;
			changedOutside += !inList && !onBar && changed;
		}
	EXPECT_LT(0, changedInList);
	EXPECT_EQ(0, changedOutside) << "a row drawn outside the list";

	// The thumb went down the track: its colour left the top for the bottom.
	const int middle = track.left() + track.width() / 2;
	const uint32_t thumb = pixel(before, middle, track.top());
	EXPECT_NE(thumb, pixel(before, middle, track.bottom() - 1));
	EXPECT_EQ(thumb, pixel(after, middle, track.bottom() - 1));
	EXPECT_NE(thumb, pixel(after, middle, track.top()));
}

} // namespace
