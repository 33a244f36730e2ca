/*
 * Tests game::CompoSprite against a fake context that records each draw call: the bounding box and
 * pivot worked out from the entries, where each entry is drawn for each anchor, and that a rotated
 * render state turns each entry about its own pivot and is left as it was. The fixture's sheet
 * gives a 4 x 4 sprite pivoted at (2,2) and a 10 x 20 sprite pivoted at (5,5), and pair() places
 * two of the small ones 20 pixels apart.
 */
#include "FakeGraphics.h"

#include <game/CompoSprite.h>
#include <game/SpriteSheet.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

typedef game::Anchor A;

class CompoSpriteTest : public ::testing::Test
{
protected:
	gametest::FakeContext context;
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context.image("i", 64, 64, 64, 64));
	// Arguments after the name: x and y in the sheet, width, height, then pivot x and y.
	game::Sprite* square = sheet->createSprite("square", 0, 0, 4, 4, 2, 2);
	game::Sprite* tall = sheet->createSprite("tall", 0, 0, 10, 20, 5, 5);

	// Entries at (-10, 0) and (10, 0) of the 4 x 4 sprite.
	lang::Ptr<game::CompoSprite> pair()
	{
		lang::Ptr<game::CompoSprite> compo = new game::CompoSprite;
		compo->addSprite("square", -10.f, 0.f, square);
		compo->addSprite("square", 10.f, 0.f, square);
		return compo;
	}
};

TEST_F(CompoSpriteTest, boundsCoverEveryEntry)
{
	struct Entry
	{
		bool tall;
		float x, y;
	};
	// Two squares at x = -10 and 10 span -12..12 by -2..2, so 24 x 4 with the origin 12 and 2
	// pixels in; offsets 2.9 and -2.9 count as 2 and -2, giving -4..4 both ways.
	struct
	{
		const char* what;
		std::vector<Entry> entries;
		int width, height, pivotX, pivotY;
	} cases[] = {
		{"no entries", {}, 0, 0, 0, 0},
		{"one entry measures like its sprite", {{true, 0, 0}}, 10, 20, 5, 5},
		{"two entries side by side", {{false, -10, 0}, {false, 10, 0}}, 24, 4, 12, 2},
		{"offsets truncate towards zero", {{false, 2.9f, -2.9f}, {false, -2.9f, 2.9f}}, 8, 8, 4, 4},
	};
	for (const auto& c : cases)
	{
		game::CompoSprite compo;
		for (const Entry& e : c.entries)
			compo.addSprite(e.tall ? "tall" : "square", e.x, e.y, e.tall ? tall : square);
		EXPECT_EQ(c.width, compo.getWidth()) << c.what;
		EXPECT_EQ(c.height, compo.getHeight()) << c.what;
		EXPECT_EQ(c.pivotX, compo.getPivotX()) << c.what;
		EXPECT_EQ(c.pivotY, compo.getPivotY()) << c.what;
		EXPECT_EQ(static_cast<int>(c.entries.size()), compo.getSpriteCount()) << c.what;
	}
}

TEST_F(CompoSpriteTest, anchorMovesTheBoxAndEntriesKeepTheirOffsets)
{
	// The pair's box is x -12..12, y -2..2, so putting its top-left on (0,0) moves the first
	// entry's corner to (0,0), its bottom-right moves it to (-24,-4), and the pivot, baseline and
	// centre cases all leave it at (-12,-2).
	struct
	{
		int vertical, horizontal;
		float firstX, firstY; // top-left corner of the first entry's sprite
	} cases[] = {
		{A::TOP, A::LEFT, 0, 0},        // the box's top-left corner on (0, 0)
		{A::VPIVOT, A::HPIVOT, -12, -2}, // the origin on (0, 0)
		{A::BASELINE, A::HPIVOT, -12, -2},
		{A::VCENTER, A::HCENTER, -12, -2},
		{A::BOTTOM, A::RIGHT, -24, -4},
	};
	lang::Ptr<game::CompoSprite> compo = pair();
	for (const auto& c : cases)
	{
		context.draws.clear();
		compo->draw(&context, 0.f, 0.f, game::Anchor{c.vertical, c.horizontal});
		ASSERT_EQ(2u, context.draws.size());
		EXPECT_EQ(c.firstX, context.draws[0].x) << c.vertical << "/" << c.horizontal;
		EXPECT_EQ(c.firstY, context.draws[0].y) << c.vertical << "/" << c.horizontal;
		// The second entry stays 20 pixels right of the first whatever the anchor.
		EXPECT_EQ(c.firstX + 20, context.draws[1].x);
		EXPECT_EQ(c.firstY, context.draws[1].y);
	}

	// Fractional offsets are drawn as they are.
	game::CompoSprite fractional;
	fractional.addSprite("square", 2.9f, -2.9f, square);
	context.draws.clear();
	fractional.draw(&context, 0.f, 0.f, game::Anchor{A::VPIVOT, A::HPIVOT});
	ASSERT_EQ(1u, context.draws.size());
	// 0.9 = 2.9 - 2 and -4.9 = -2.9 - 2: drawing uses the raw offset minus the sprite pivot,
	// though the bounds truncate it.
	EXPECT_FLOAT_EQ(0.9f, context.draws[0].x);
	EXPECT_FLOAT_EQ(-4.9f, context.draws[0].y);
}

TEST_F(CompoSpriteTest, rotatedStateTurnsEachEntryAboutItsOwnPivot)
{
	gr::RenderState2D& state = context.getRenderState2D();
	const float angle = 3.14159265f / 2;
	// A quarter turn with the state pivot at (7,8), unlike the sprite's (5,5), so the recorded
	// pivot shows which one the draw used.
	state.angle = angle;
	state.rotation[0] = std::cos(angle);
	state.rotation[1] = std::sin(angle);
	state.rotation[2] = -std::sin(angle);
	state.rotation[3] = std::cos(angle);
	state.pivot[0] = 7.f;
	state.pivot[1] = 8.f;
	// Copy kept to check that draw leaves the render state as it found it.
	const gr::RenderState2D before = state;

	game::CompoSprite compo;
	compo.addSprite("tall", 10.f, 0.f, tall);
	compo.draw(&context, 100.f, 50.f, game::Anchor{A::VPIVOT, A::HPIVOT});

	ASSERT_EQ(1u, context.draws.size());
	const gametest::DrawCall& d = context.draws[0];
	// The entry's pivot lands at (x, y + 10); the sprite is drawn by its pivot (5, 5).
	EXPECT_NEAR(100.f - 5, d.x, 1e-4);
	EXPECT_NEAR(60.f - 5, d.y, 1e-4);
	EXPECT_EQ(5.f, d.pivot[0]);
	EXPECT_EQ(5.f, d.pivot[1]);
	EXPECT_EQ(before.pivot[0], state.pivot[0]);
	EXPECT_EQ(before.pivot[1], state.pivot[1]);
	EXPECT_EQ(before.angle, state.angle);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(before.rotation[i], state.rotation[i]);
	EXPECT_EQ(before.translation[0], state.translation[0]);
	EXPECT_EQ(before.scale[0], state.scale[0]);
}

} // namespace
