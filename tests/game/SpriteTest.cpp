/*
 * Tests game::Sprite and game::SpriteSheet directly against a recording FakeContext, building
 * sheets either in memory with createSprite or from files written with Qb3dWriter. The tests cover
 * texture coordinates derived from sprite rectangles, anchor offsets for plain and stretched
 * draws, corners passed through a transform, the rule that a name holds a single sprite, drawing
 * with no image, image paths resolved relative to the sheet file, and sheets made of several
 * chunks.
 */
#include "FakeGraphics.h"
#include "TempBundle.h"

#include <game/Qb3dWriter.h>
#include <game/SpriteSheet.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

namespace
{

using game::Qb3dWriter;
typedef Qb3dWriter W;

// u = x / texture width and v = y / texture height. In "part of the image", 64/256 = 0.25 on the
// left, (64+64)/256 = 0.5 on the right, 32/128 = 0.25 at the top and 64/128 = 0.5 at the bottom.
// With a texture size of 0 the image size is the divisor instead: 100/200 = 0.5.
TEST(Sprite, textureCoordinatesComeFromTheTextureSize)
{
	struct
	{
		const char* what;
		int imageWidth, imageHeight, textureWidth, textureHeight;
		int x, y, width, height;
		float left, top, right, bottom;
	} cases[] = {
		{"whole texture", 256, 256, 256, 256, 0, 0, 256, 256, 0.f, 0.f, 1.f, 1.f},
		{"image padded to a power of two", 200, 100, 256, 128, 0, 0, 200, 100, 0.f, 0.f, 200.f / 256, 100.f / 128},
		{"part of the image", 200, 100, 256, 128, 64, 32, 64, 32, 0.25f, 0.25f, 0.5f, 0.5f},
		{"image without texture", 200, 100, 0, 0, 100, 50, 100, 50, 0.5f, 0.5f, 1.f, 1.f},
	};
	gametest::FakeContext context;
	for (const auto& c : cases)
	{
		game::SpriteSheet sheet(context.image("i", c.imageWidth, c.imageHeight, c.textureWidth, c.textureHeight));
		const math::float2* uv = sheet.createSprite("s", c.x, c.y, c.width, c.height, 0, 0)->getTextureCoordinates();
		// top-left, top-right, bottom-left, bottom-right
		EXPECT_FLOAT_EQ(c.left, uv[0].x) << c.what;
		EXPECT_FLOAT_EQ(c.top, uv[0].y) << c.what;
		EXPECT_FLOAT_EQ(c.right, uv[1].x) << c.what;
		EXPECT_FLOAT_EQ(c.top, uv[1].y) << c.what;
		EXPECT_FLOAT_EQ(c.left, uv[2].x) << c.what;
		EXPECT_FLOAT_EQ(c.bottom, uv[2].y) << c.what;
		EXPECT_FLOAT_EQ(c.right, uv[3].x) << c.what;
		EXPECT_FLOAT_EQ(c.bottom, uv[3].y) << c.what;
	}
}

// The sprite is 10 x 7 with pivot (4, 2) and is drawn at (100, 100). Each anchor subtracts an
// offset: RIGHT 10, HCENTER 10/2 = 5, HPIVOT 4, BOTTOM 7, VCENTER 7/2 truncated to 3, BASELINE and
// VPIVOT 2.
TEST(Sprite, anchorPutsThatPointOfTheRectangleOnThePosition)
{
	typedef game::Anchor A;
	struct
	{
		int vertical, horizontal;
		float x, y;
	} cases[] = {
		{A::TOP, A::LEFT, 100, 100},
		{A::VCENTER, A::HCENTER, 95, 97}, // width 10, odd height 7: 3, not 3.5
		{A::BOTTOM, A::RIGHT, 90, 93},
		{A::BASELINE, A::HPIVOT, 96, 98},
		{A::VPIVOT, A::HPIVOT, 96, 98},
		{17, -1, 100, 100}, // unknown values move nothing
	};
	gametest::FakeContext context;
	game::SpriteSheet sheet(context.image("i", 64, 64, 64, 64));
	game::Sprite* sprite = sheet.createSprite("s", 0, 0, 10, 7, 4, 2);
	for (const auto& c : cases)
	{
		context.draws.clear();
		sprite->draw(&context, 100.f, 100.f, game::Anchor{c.vertical, c.horizontal});
		ASSERT_EQ(1u, context.draws.size());
		const gametest::DrawCall& d = context.draws[0];
		EXPECT_EQ(c.x, d.x) << c.vertical << "/" << c.horizontal;
		EXPECT_EQ(c.y, d.y) << c.vertical << "/" << c.horizontal;
		EXPECT_EQ(10.f, d.width);
		EXPECT_EQ(7.f, d.height);
		// 10/64 is the right edge's u, which anchoring does not change.
		EXPECT_FLOAT_EQ(10.f / 64, d.uv[3].x);
	}
}

// Anchoring uses the sprite's own 10 x 10 and not the drawn 40 x 40: HCENTER gives 100 - 5 = 95
// and BOTTOM gives 100 - 10 = 90.
TEST(Sprite, stretchedDrawAnchorsByTheSpritesOwnSize)
{
	gametest::FakeContext context;
	game::SpriteSheet sheet(context.image("i", 64, 64, 64, 64));
	game::Sprite* sprite = sheet.createSprite("s", 0, 0, 10, 10, 0, 0);
	sprite->draw(&context, 100.f, 100.f, 40.f, 40.f, game::Anchor{game::Anchor::BOTTOM, game::Anchor::HCENTER});
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_EQ(95.f, context.draws[0].x);
	EXPECT_EQ(90.f, context.draws[0].y);
	EXPECT_EQ(40.f, context.draws[0].width);
	EXPECT_EQ(40.f, context.draws[0].height);
}

TEST(Sprite, cornersGoThroughTheTransform)
{
	gametest::FakeContext context;
	game::SpriteSheet sheet(context.image("i", 64, 64, 64, 64));
	game::Sprite* sprite = sheet.createSprite("s", 0, 0, 32, 32, 0, 0);
	const math::float2 corners[4] = {{0, 0}, {10, 0}, {0, 20}, {10, 20}};
	const math::float4 colors[4] = {{1, 2, 3, 4}, {}, {}, {}};
	// Used only as a value to compare with what the draw recorded.
	gr::Shader* shader = reinterpret_cast<gr::Shader*>(0x10);

	game::Transform t;
	// Row i: m[i][0] m[i][1] m[i][2] m[i][3]
	const float m[3][4] = {{2, 0, 5, 1}, {0, 3, 5, 2}, {1, 1, 5, 7}};
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 4; ++j)
			t.matrix.m[i][j] = m[i][j];

	// With is3D false, z is left at 0, as flatExpected shows.
	t.is3D = false;
	sprite->draw(&context, t, corners, shader, colors);
	t.is3D = true;
	sprite->draw(&context, t, corners, nullptr, nullptr);

	ASSERT_EQ(2u, context.draws.size());
	const gametest::DrawCall& flat = context.draws[0];
	EXPECT_TRUE(flat.corners);
	EXPECT_EQ(colors, flat.colors);
	EXPECT_EQ(shader, flat.shader);
	const float flatExpected[4][3] = {{1, 2, 0}, {21, 2, 0}, {1, 62, 0}, {21, 62, 0}};
	const float fullExpected[4][3] = {{1, 2, 7}, {21, 2, 17}, {1, 62, 27}, {21, 62, 37}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(flatExpected[i][0], flat.points[i].x) << i;
		EXPECT_EQ(flatExpected[i][1], flat.points[i].y) << i;
		EXPECT_EQ(flatExpected[i][2], flat.points[i].z) << i;
		EXPECT_EQ(fullExpected[i][0], context.draws[1].points[i].x) << i;
		EXPECT_EQ(fullExpected[i][1], context.draws[1].points[i].y) << i;
		EXPECT_EQ(fullExpected[i][2], context.draws[1].points[i].z) << i;
	}
	EXPECT_EQ(nullptr, context.draws[1].colors);
	EXPECT_EQ(nullptr, context.draws[1].shader);
	// 32/64 = 0.5 for the right edge.
	EXPECT_FLOAT_EQ(0.5f, context.draws[1].uv[3].x);
}

// Creating a sprite under an existing name replaces it, so the sheet still holds a single sprite;
// lookups are case-sensitive.
TEST(SpriteSheet, aNameHoldsOneSprite)
{
	gametest::FakeContext context;
	game::SpriteSheet sheet(context.image("i", 64, 64, 64, 64));
	sheet.createSprite("s", 0, 0, 1, 1, 0, 0);
	game::Sprite* second = sheet.createSprite("s", 2, 2, 3, 3, 0, 0);
	EXPECT_EQ(second, sheet.getSprite("s"));
	EXPECT_EQ(1u, sheet.getSprites().size());
	EXPECT_EQ(3, sheet.getSprite("s")->getWidth());
	EXPECT_EQ(nullptr, sheet.getSprite("S"));
	EXPECT_EQ(64, sheet.getWidth());
}

// A sheet without an image reports 0 x 0 and its sprites draw nothing.
TEST(SpriteSheet, withoutImageDrawsNothing)
{
	gametest::FakeContext context;
	game::SpriteSheet sheet(nullptr);
	EXPECT_EQ(nullptr, sheet.getImage());
	EXPECT_EQ(0, sheet.getWidth());
	EXPECT_EQ(0, sheet.getHeight());
	sheet.createSprite("s", 0, 0, 4, 4, 0, 0)->draw(&context, 0.f, 0.f, game::Anchor());
	EXPECT_TRUE(context.draws.empty());
}

TEST(SpriteSheet, imageNamesAreRelativeToTheSheetAndStayInItsFolder)
{
	gametest::TempBundle bundle;
	bundle.write("x", "1 1");
	bundle.write("c/x", "2 2");
	bundle.write("c/img/a.png", "3 3");
	// Writes a sheet file of one SPRT chunk that names the image and has a sprite count of 0.
	auto sheetNaming = [&](const std::string& at, const std::string& image) {
		bundle.write(at, W::file(W().chunk("SPRT", W().i16(1).utf(image).i16(0))));
	};

	// An image name is resolved against the folder of the sheet file and must stay inside that
	// folder. A leading slash still means the sheet's folder, and backslashes count as separators.
	struct
	{
		const char* at;
		const char* image;
		const char* loaded; // empty: refused
	} cases[] = {
		{"c/s.dat", "img/a.png", "c/img/a.png"},
		{"c/s.dat", "img/../x", "c/x"},
		{"c/s.dat", "/x", "c/x"},
		{"s.dat", "c/x", "c/x"},
		{"s.dat", "../x", ""},
		{"c/s.dat", "../x", ""},
		{"c/d/s.dat", "../x", ""},
		{"c/s.dat", "/../x", ""},
		{"c/s.dat", "img\\..\\..\\x", ""},
	};
	for (const auto& c : cases)
	{
		gametest::FakeContext context;
		sheetNaming(c.at, c.image);
		if (*c.loaded)
		{
			game::SpriteSheet s(&context, c.at);
			ASSERT_EQ(1u, context.loaded.size()) << c.image;
			EXPECT_EQ(c.loaded, context.loaded[0]);
		}
		else
		{
			try
			{
				game::SpriteSheet s(&context, c.at);
				ADD_FAILURE() << c.image;
			}
			catch (const io::IOException& e)
			{
				EXPECT_EQ("Path name " + std::string(c.image) + " leads outside the folder of " + c.at, e.what());
			}
			// A refused path is rejected before anything is loaded.
			EXPECT_TRUE(context.loaded.empty()) << c.image;
		}
	}
}

// The second chunk replaces the sheet's image. Sprite x keeps the coordinates it got from a.png's
// texture (0.5), and y, defined again against b.png, spans it fully (1.0).
TEST(SpriteSheet, aSecondChunkReplacesTheImageAndKeepsEarlierSprites)
{
	gametest::TempBundle bundle;
	bundle.write("a.png", "100 100 128 128");
	bundle.write("b.png", "64 64");
	bundle.write("s.dat", W::file(W()
		.chunk("SPRT", W().i16(1).utf("a.png").i16(2).sprite("x", 0, 0, 64, 64, 0, 0).sprite("y", 0, 0, 64, 64, 0, 0))
		.chunk("SPRT", W().i16(1).utf("b.png").i16(1).sprite("y", 0, 0, 64, 64, 0, 0))));
	gametest::FakeContext context;
	game::SpriteSheet sheet(&context, "s.dat");
	EXPECT_EQ(64, sheet.getWidth());
	ASSERT_EQ(2u, sheet.getSprites().size());
	EXPECT_FLOAT_EQ(0.5f, sheet.getSprite("x")->getTextureCoordinates()[3].x);
	EXPECT_FLOAT_EQ(1.f, sheet.getSprite("y")->getTextureCoordinates()[3].x);

	// Sprites draw with the sheet's current image.
	sheet.getSprite("x")->draw(&context, 0.f, 0.f, game::Anchor());
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_EQ("b.png", context.draws[0].image);
}

TEST(SpriteSheet, missingImageFailsTheSheet)
{
	gametest::TempBundle bundle;
	bundle.write("s.dat", W::file(W().chunk("SPRT", W().i16(1).utf("none.png").i16(0))));
	gametest::FakeContext context;
	// A missing image and a missing sheet file both throw io::IOException.
	EXPECT_THROW(game::SpriteSheet(&context, "s.dat"), io::IOException);
	EXPECT_THROW(game::SpriteSheet(&context, "nothing.dat"), io::IOException);
}

} // namespace
