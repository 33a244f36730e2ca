/*
 * Checks anchor parsing and how BitmapFont reads its FONT chunks and lays out text. Each fixture
 * writes a fake image and a font file built with Qb3dWriter into a TempBundle, loads the font
 * through gametest::FakeContext, and reads glyph positions from the recorded draws. Here a FONT
 * payload holds a 1, the image name, leading, tracking and glyph count, then each glyph as code,
 * x, y, width, height and baseline.
 */
#include "FakeGraphics.h"
#include "TempBundle.h"

#include <game/Anchor.h>
#include <game/BitmapFont.h>
#include <game/Qb3dWriter.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{

using game::Qb3dWriter;
typedef Qb3dWriter W;
typedef game::Anchor A;

TEST(Anchor, wordsSetOnePartEach)
{
	game::Anchor anchor;
	EXPECT_EQ(A::TOP, anchor.vertical);
	EXPECT_EQ(A::LEFT, anchor.horizontal);

	// Each word sets only the axis it names: BOTTOM then TOP leaves TOP, while RIGHT survives.
	anchor.fromString("BOTTOM");
	anchor.fromString("RIGHT");
	anchor.fromString("TOP");
	EXPECT_EQ(A::TOP, anchor.vertical);
	EXPECT_EQ(A::RIGHT, anchor.horizontal);

	// Null and empty words are ignored and change neither axis.
	anchor.fromString(nullptr);
	anchor.fromString("");
	EXPECT_EQ(A::TOP, anchor.vertical);
	EXPECT_EQ(A::RIGHT, anchor.horizontal);

	const struct
	{
		const char* word;
		int vertical, horizontal;
	} words[] = {
		{"VCENTER", A::VCENTER, A::LEFT},
		{"BASELINE", A::BASELINE, A::LEFT},
		{"VPIVOT", A::VPIVOT, A::LEFT},
		{"HCENTER", A::TOP, A::HCENTER},
		{"HPIVOT", A::TOP, A::HPIVOT},
	};
	for (const auto& w : words)
	{
		game::Anchor a;
		a.fromString(w.word);
		EXPECT_EQ(w.vertical, a.vertical) << w.word;
		EXPECT_EQ(w.horizontal, a.horizontal) << w.word;
	}

	// Words are matched exactly and case-sensitively; a failed word throws and leaves the anchor
	// as it was, as checked after the loop.
	for (const char* bad : {"top", "Top", " TOP", "CENTER"})
	{
		try
		{
			anchor.fromString(bad);
			ADD_FAILURE() << bad;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(std::string("Invalid anchor: ") + bad, e.what());
		}
	}
	EXPECT_EQ(A::TOP, anchor.vertical);
	EXPECT_EQ(A::RIGHT, anchor.horizontal);
}

class BitmapFontTest : public ::testing::Test
{
protected:
	gametest::TempBundle bundle;
	gametest::FakeContext context;
	lang::Ptr<game::BitmapFont> font;

	// A 10 wide, B 12 wide, tracking 2; ascending 21 (B), descending 6 (A).
	void SetUp() override
	{
		// Two numbers only, so the fake image and its texture are both 64 x 32.
		bundle.write("fonts/glyphs.png", "64 32");
		// A's height 26 less its baseline 20 gives the descent of 6; B's baseline 21 is the larger
		// ascent.
		bundle.write("fonts/f.dat", W::file(W().chunk("FONT", W().i16(1).utf("glyphs.png").i16(30).i16(2).i16(2)
			.glyph('A', 0, 0, 10, 26, 20).glyph('B', 10, 0, 12, 21, 21))));
		font = new game::BitmapFont(&context, "fonts/f.dat");
	}

	// Draws at baseline y 50 and returns the x of each recorded glyph draw in drawing order, after
	// clearing earlier draws.
	std::vector<float> drawnX(const std::string& text, int start, int length, float x, A::Horizontal h)
	{
		context.draws.clear();
		font->drawString(&context, text, start, length, x, 50.f, game::Anchor{A::BASELINE, h});
		std::vector<float> xs;
		for (const auto& d : context.draws)
			xs.push_back(d.x);
		return xs;
	}
};

TEST_F(BitmapFontTest, metricsComeFromTheGlyphs)
{
	EXPECT_EQ(std::vector<std::string>{"fonts/glyphs.png"}, context.loaded);
	EXPECT_EQ(21, font->getMaxAscending());
	EXPECT_EQ(6, font->getMaxDescending());
	EXPECT_EQ(30, font->getLeading());
	EXPECT_EQ(2, font->getTracking());
	EXPECT_TRUE(font->isCharacterSupported('A'));
	EXPECT_FALSE(font->isCharacterSupported('a'));
	ASSERT_NE(nullptr, font->getGlyph('B'));
	// A glyph's pivot is (0, baseline) and its name the decimal character code, 66 for 'B'.
	EXPECT_EQ(21, font->getGlyph('B')->getPivotY());
	EXPECT_EQ(0, font->getGlyph('B')->getPivotX());
	EXPECT_EQ("66", font->getGlyph('B')->getName());
}

TEST_F(BitmapFontTest, alignedTextStartsWhereItsWidthSays)
{
	// AB is 10 + 2 + 12 = 24 wide: RIGHT starts at 100 - 24 = 76, HCENTER at 100 - 12 = 88, and B
	// follows 10 + 2 later; HPIVOT places like LEFT.
	EXPECT_EQ((std::vector<float>{76, 88}), drawnX("AB", 0, INT_MAX, 100.f, A::RIGHT));
	EXPECT_EQ((std::vector<float>{88, 100}), drawnX("AB", 0, INT_MAX, 100.f, A::HCENTER));
	EXPECT_EQ((std::vector<float>{100, 112}), drawnX("AB", 0, INT_MAX, 100.f, A::LEFT));
	EXPECT_EQ((std::vector<float>{100, 112}), drawnX("AB", 0, INT_MAX, 100.f, A::HPIVOT));
}

TEST_F(BitmapFontTest, missingGlyphsCountInTheWidthButDrawNothing)
{
	// The width counts tracking for both gaps around the glyphless '?', but drawing skips it
	// without advancing, so B lands at 10 + 2 = 12.
	EXPECT_EQ(10 + 12 + 2 * 2, font->getStringWidth("A?B", 0, INT_MAX));
	EXPECT_EQ((std::vector<float>{0, 12}), drawnX("A?B", 0, INT_MAX, 0.f, A::LEFT));
	// filter drops every code point without a glyph, the two-byte one included.
	EXPECT_EQ("AB", font->filter("A?B"));
	EXPECT_EQ("", font->filter("\xc3\xa4?"));
	EXPECT_EQ(0, font->getStringWidth("", 0, INT_MAX));
}

TEST_F(BitmapFontTest, rangesCountCodePointsAndAreClamped)
{
	// "\xc3\xa4" is one code point without glyph.
	const std::string text = "\xc3\xa4" "ABAB";
	// Start and length count code points: index 2 is the first B, the length runs past the end and
	// is cut there; B, A, B then land at 0, 12 + 2 and 14 + 10 + 2.
	EXPECT_EQ((std::vector<float>{0, 14, 26}), drawnX(text, 2, 10, 0.f, A::LEFT));
	EXPECT_EQ(12 + 10 + 12 + 2 * 2, font->getStringWidth(text, 2, 10));
	// A negative start reads from 0; the glyphless first code point adds no width but still one of
	// the four trackings.
	EXPECT_EQ(10 + 12 + 10 + 12 + 2 * 4, font->getStringWidth(text, -3, INT_MAX));
	// Start 5 is past the last code point, so the range is empty.
	EXPECT_EQ(0, font->getStringWidth(text, 5, 1));
	EXPECT_TRUE(drawnX(text, 9, 1, 0.f, A::RIGHT).empty());
}

TEST_F(BitmapFontTest, verticalAnchorPlacesTheBaseline)
{
	const struct
	{
		int vertical;
		float baseline;
	} cases[] = {
		{A::TOP, 121},
		{A::VCENTER, 108}, // 21 - (27 >> 1)
		{A::BOTTOM, 94},
		{A::BASELINE, 100},
		{A::VPIVOT, 100},
	};
	// TOP puts the baseline the maximum ascent 21 below y, BOTTOM the maximum descent 6 above it,
	// and VCENTER 21 - 13 below, halving the 27 of ascent plus descent by a shift; BASELINE and
	// VPIVOT keep y.
	for (const auto& c : cases)
	{
		context.draws.clear();
		font->drawString(&context, "B", 0.f, 100.f, game::Anchor{c.vertical, A::LEFT});
		ASSERT_EQ(1u, context.draws.size());
		// The glyph's top is its baseline distance above the baseline.
		EXPECT_EQ(c.baseline - 21, context.draws[0].y) << c.vertical;
	}
}

TEST(BitmapFont, codesAbove32767AndLaterChunks)
{
	gametest::TempBundle bundle;
	bundle.write("a.png", "16 16");
	bundle.write("b.png", "32 32");
	// Codes are written as 16-bit values, so 0x8041 with its top bit set must read back unsigned
	// as 32833. The second chunk loads its own image and replaces A, and its tracking 3 wins over
	// 1.
	bundle.write("f.dat", W::file(W()
		.chunk("FONT", W().i16(1).utf("a.png").i16(0).i16(1).i16(2).glyph(0x8041, 0, 0, 4, 4, 4).glyph('A', 0, 0, 4, 4, 4))
		.chunk("FONT", W().i16(1).utf("b.png").i16(0).i16(3).i16(1).glyph('A', 0, 0, 8, 8, 2))));
	gametest::FakeContext context;
	game::BitmapFont font(&context, "f.dat");
	EXPECT_EQ(3, font.getTracking());
	// The ascent 4 comes from the first chunk's glyphs, the descent 8 - 2 = 6 from the replacing
	// A.
	EXPECT_EQ(4, font.getMaxAscending());
	EXPECT_EQ(6, font.getMaxDescending());
	ASSERT_TRUE(font.isCharacterSupported(0x8041));
	EXPECT_EQ("32833", font.getGlyph(0x8041)->getName());
	EXPECT_EQ(8, font.getGlyph('A')->getWidth());

	// The glyph of the first chunk is still drawable, from the first image.
	context.draws.clear();
	// The first three bytes are the UTF-8 form of 0x8041; A follows at that glyph's width 4 plus
	// tracking 3.
	font.drawString(&context, "\xe8\x81\x81" "A", 0.f, 0.f, game::Anchor{A::BASELINE, A::LEFT});
	ASSERT_EQ(2u, context.draws.size());
	EXPECT_EQ("a.png", context.draws[0].image);
	EXPECT_EQ("b.png", context.draws[1].image);
	EXPECT_EQ(7.f, context.draws[1].x);
}

} // namespace
