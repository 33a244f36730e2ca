// The leaderboard screen drawn through a real OpenGL ES back end (2.0 or
// 1.1, one binary each) on headless Mesa, over the local Game Center
// service of this machine: the score written in the service's file is the
// text in the screen's score cell, pixel for pixel.

#include "GameCenter.h"
#include "GameCenterScreens.h"
#include "GameGLFixture.h"
#include <game/Anchor.h>
#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <pf/GameCenterService.h>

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
};

TEST_F(GL_SUITE(GameCenterScreenTest), TheLeaderboardShowsTheScoreWrittenInTheServicesFile)
{
	const std::string player = pf::GameCenterService::createDefault()->getPlayerID();
	appData->write("gamecenter.json",
		"{\"scores\": {\"quarry.total\": {\"" + player + "\": 4711, \"G:someone\": 99999}}, \"achievements\": {}}");
	run("function enableGameCenter() end function disableGameCenter() end function hideLoadingInitGameCenter() end"
		" function hideLoadingLeaderboards() end function gameCenterAchievementsLoaded() end"
		" leaderboards = { total = 'quarry.total' } achievements = {}");
	GameCenter glue(nullptr, game.get(), &context());
	glue.startUp();
	for (int i = 0; i < 5; ++i)
		glue.checkForCallbacks();
	run("showLeaderboards()");
	for (int i = 0; i < 5; ++i)
		glue.checkForCallbacks();
	GameCenterScreens* screens = glue.presenter();
	ASSERT_NE(nullptr, screens);
	ASSERT_TRUE(screens->isShowingLeaderboard());

	context().clear(0xFF000000u, true, false, false);
	screens->draw(&context());
	context().flush();
	const std::vector<uint8_t> frame = captureRaw();
	const GameCenterScreens::Layout layout = screens->layout();
	const gr::Rect cell = layout.valueCell(0);
	// The cell's corner is the row's own colour; the text is right-aligned and centred.
	const uint32_t background = pixel(frame, cell.left(), cell.top());
	const Ink shown = inkOf(frame, cell, background);
	ASSERT_FALSE(shown.pixels.empty()) << "no text in the score cell";

	const Ink expected = reference("4711", layout.rowSize, background);
	EXPECT_EQ(expected.width, shown.width);
	EXPECT_EQ(expected.height, shown.height);
	EXPECT_TRUE(expected.pixels == shown.pixels) << "the cell does not show 4711";
	// Another score would look different.
	EXPECT_FALSE(reference("99999", layout.rowSize, background).pixels == shown.pixels);
}

} // namespace
