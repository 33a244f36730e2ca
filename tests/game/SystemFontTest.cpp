/*
 * Tests SystemFont and the LabelPool cache without a GPU. LabelContext hands out MemoryImage
 * objects that keep their uploaded pixels and log every draw, so tests can inspect a label's size,
 * colour, placement and reuse. A SystemFont draw looks its label up in the pool singleton under a
 * key of font name, size, colour, text and one more integer. On a miss it creates and uploads one
 * image; on a hit it only records another draw. Both fixtures clear the pool before and after each
 * test so counts start at zero. LabelPoolTest puts images straight into the pool to test its byte
 * budget and eviction order.
 */
#include <gr/FakeContext.h>

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

typedef game::Anchor A;
typedef game::LabelPool Pool;

// Declared ahead because MemoryImage::draw reports into a LabelContext, which is only defined
// after MemoryImage; that draw's body therefore comes after both classes.
class LabelContext;

/** A texture-less image in memory: keeps the uploaded pixels and records where it is drawn. */
class MemoryImage : public gr::Image
{
public:
	MemoryImage(int width, int height, const gr::SurfaceFormat& format) :
		m_width(width), m_height(height), m_format(format)
	{
	}

	std::vector<uint8_t> pixels; // top-down rows of 4 bytes per pixel, as uploaded
	// Counts blt calls; the tests expect a label to be uploaded exactly once, when it is made.
	int uploads = 0;

	// Reads byte 0 into the high bits, so label bytes R, G, B, A come out as 0xRRGGBBAA and "&
	// 0xFF" is the alpha. Has no bounds check, so callers must keep x and y inside the image.
	uint32_t pixel(int x, int y) const
	{
		const uint8_t* p = pixels.data() + (size_t(y) * size_t(m_width) + size_t(x)) * 4;
		return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
	}

	// Logs its arguments into the LabelContext's draws; this is the only overload that records
	// anything, so the draw counts in the tests rely on labels being drawn through it.
	void draw(gr::Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
		float dstWidth, float dstHeight) override;
	// These draw forms record nothing, so a label drawn through one of them would not appear in
	// the draws the tests count.
	void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
	void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const gr::SurfaceFormat& format) override
	{
		++uploads;
		// A label is uploaded whole and in the format it was made with.
		EXPECT_EQ(0, x);
		EXPECT_EQ(0, y);
		EXPECT_EQ(0, mipLevel);
		EXPECT_EQ(m_width, width);
		EXPECT_EQ(m_height, height);
		EXPECT_EQ(m_format, format);
		// Rows must be packed with no padding; pixel() and getData index by m_width * 4, which
		// would be wrong for any other pitch.
		EXPECT_EQ(width * 4, pitch);
		// Copies pitch * height bytes, the whole image, so later reads see exactly what was
		// uploaded.
		pixels.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size_t(pitch) * height);
	}
	void clear() override {}
	int width() const override { return m_width; }
	int height() const override { return m_height; }
	gr::SurfaceFormat format() const override { return m_format; }
	// Hands out the stored buffer itself with the same packed pitch that blt checked.
	void getData(void** data, int* pitch) override
	{
		*data = pixels.data();
		*pitch = m_width * 4;
	}

private:
	int m_width;
	int m_height;
	gr::SurfaceFormat m_format;
};

// The arguments of one source-rectangle draw, kept so tests can check where and how large a label
// was drawn.
struct Draw
{
	MemoryImage* image;
	float x, y;
	int srcX, srcY, srcWidth, srcHeight;
	float dstWidth, dstHeight;
};

class LabelContext : public grtest::FakeContext
{
public:
	// Holds every image made, in creation order, and keeps each alive for the rest of the test;
	// tests index it, so clearing it resets that indexing.
	std::vector<lang::Ptr<MemoryImage>> created;
	std::vector<Draw> draws;

	// Labels must ask for no mip levels and no usage flags; anything else fails the test but still
	// gets an image.
	lang::Ptr<gr::Image> createImage(int width, int height, int mipLevels, const gr::SurfaceFormat& format,
		UsageFlags usage) override
	{
		EXPECT_EQ(0, mipLevels);
		EXPECT_EQ(0, usage);
		created.push_back(new MemoryImage(width, height, format));
		return created.back().ptr();
	}
};

void MemoryImage::draw(gr::Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
	float dstWidth, float dstHeight)
{
	// Assumes the context is a LabelContext; every test here draws through its own fixture's
	// context.
	static_cast<LabelContext*>(context)->draws.push_back(
		{this, x, y, srcX, srcY, srcWidth, srcHeight, dstWidth, dstHeight});
}

const char* const SANS = "DejaVuSans";
const int OPAQUE_GREEN = 0x00FF00FF; // red in the high byte, alpha in the low one
// The largest int; as a length it reaches to the end of any text.
const int ALL = 2147483647;

A anchor(int vertical, int horizontal)
{
	A a;
	a.vertical = vertical;
	a.horizontal = horizontal;
	return a;
}

// Returns the message of a thrown lang::Exception, or "no exception" when f returns normally;
// other exception types are not caught.
std::string messageOf(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "no exception";
}

class SystemFontTest : public ::testing::Test
{
protected:
	LabelContext context;

	// The pool is a single shared instance, so labels left by one test would change the counts in
	// the next.
	void SetUp() override { Pool::get().clear(); }
	void TearDown() override { Pool::get().clear(); }

	// The final 0 is the style; tests below show that any other style is refused for DejaVuSans. A
	// unique_ptr lets tests end a font early with reset().
	std::unique_ptr<game::SystemFont> font(int size = 24, int colour = OPAQUE_GREEN, const char* name = SANS)
	{
		return std::unique_ptr<game::SystemFont>(new game::SystemFont(&context, name, size, colour, 0));
	}
};

TEST_F(SystemFontTest, fontsAreFoundByPostScriptOrFullName)
{
	// Each font can be named by its PostScript name or by its full name, with or without the style
	// word.
	for (const char* name : {"DejaVuSans", "DejaVuSans-Bold", "DejaVu Sans", "DejaVu Sans Bold"})
	{
		SCOPED_TRACE(name);
		auto f = font(20, OPAQUE_GREEN, name);
		EXPECT_GT(f->getMaxAscending(), 0);
		EXPECT_GT(f->getMaxDescending(), 0);
		EXPECT_GE(f->getLeading(), f->getMaxAscending());
		EXPECT_EQ(0, f->getTracking());
		// Even the highest Unicode code point counts as supported, and filter returns a text
		// containing a multi-byte UTF-8 character unchanged.
		EXPECT_TRUE(f->isCharacterSupported(0x10FFFF));
		EXPECT_EQ("a\xE2\x82\xAC?", f->filter("a\xE2\x82\xAC?"));
	}
	// Metrics grow with the size in points.
	EXPECT_LT(font(12)->getLeading(), font(48)->getLeading());
	EXPECT_LT(font(12)->getStringWidth("Hi", 0, ALL), font(48)->getStringWidth("Hi", 0, ALL));
	// Bold and regular are different faces.
	EXPECT_NE(font(40, OPAQUE_GREEN, "DejaVuSans")->getStringWidth("Wide words", 0, ALL),
		font(40, OPAQUE_GREEN, "DejaVuSans-Bold")->getStringWidth("Wide words", 0, ALL));
}

TEST_F(SystemFontTest, unknownFontsAndStylesAreRefused)
{
	// An empty name is refused too; it leaves two spaces in the message where the name would go.
	EXPECT_EQ("Font NoSuchFont is not available.", messageOf([&] { font(20, 0, "NoSuchFont"); }));
	EXPECT_EQ("Font  is not available.", messageOf([&] { font(20, 0, ""); }));
	const struct
	{
		int style;
		const char* message;
	} styles[] = {
		{1, "Style Bold is not available for font DejaVuSans."},
		{2, "Style Italic is not available for font DejaVuSans."},
		{3, "Style Unknown is not available for font DejaVuSans."},
		{-1, "Style Unknown is not available for font DejaVuSans."},
	};
	// Style 1 reads as Bold and 2 as Italic; every other value, negative ones included, is
	// reported as Unknown.
	for (const auto& s : styles)
		EXPECT_EQ(s.message, messageOf([&] { game::SystemFont(&context, SANS, 20, 0, s.style); })) << s.style;
}

TEST_F(SystemFontTest, failedFontsDoNotCountAsLive)
{
	auto f = font();
	f->drawString(&context, "kept", 0, 0, A());
	for (int i = 0; i < 3; ++i)
		messageOf([&] { game::SystemFont(&context, SANS, 20, 0, 1); });
	EXPECT_EQ(1u, Pool::get().labelCount());
	f.reset();
	EXPECT_EQ(0u, Pool::get().labelCount());
}

TEST_F(SystemFontTest, fontNamesListEveryFontOnceAndOpenThem)
{
	const std::vector<std::string> names = game::SystemFont::getAvailableFontNames();
	std::vector<std::string> sorted = names;
	std::sort(sorted.begin(), sorted.end());
	// After sorting, any duplicate name would sit next to its twin, so adjacent_find finding
	// nothing means every name is listed once.
	EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
	for (const char* name : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono"})
		EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
	// A family's fonts come together.
	auto bold = std::find(names.begin(), names.end(), "DejaVuSans-Bold");
	auto regular = std::find(names.begin(), names.end(), "DejaVuSans");
	auto mono = std::find(names.begin(), names.end(), "DejaVuSansMono");
	// Mono must not fall between the bold and regular entries of its family.
	EXPECT_FALSE(mono > std::min(bold, regular) && mono < std::max(bold, regular));
	// A second call returns the same names in the same order.
	EXPECT_EQ(names, game::SystemFont::getAvailableFontNames());
}

TEST_F(SystemFontTest, labelIsAsWideAsMeasuredAndAsHighAsALine)
{
	auto f = font(32);
	const int width = f->getStringWidth("Hi", 0, ALL);
	EXPECT_GT(width, 0);
	f->drawString(&context, "Hi", 10, 20, A());

	ASSERT_EQ(1u, context.created.size());
	MemoryImage* image = context.created[0];
	// Labels use the A8B8G8R8 format, whose bytes are read below as R, G, B, A.
	EXPECT_EQ(gr::SurfaceFormat::SURFACE_A8B8G8R8, image->format().type());
	EXPECT_EQ(width, image->width());
	EXPECT_EQ(f->getLeading(), image->height());
	// Rendering uploads once; it is not drawn and then patched afterwards.
	EXPECT_EQ(1, image->uploads);

	ASSERT_EQ(1u, context.draws.size());
	const Draw& d = context.draws[0];
	EXPECT_EQ(image, d.image);
	// With the default anchor the draw point is the label's top-left, and the whole image is drawn
	// at 1:1.
	EXPECT_EQ(10.f, d.x);
	EXPECT_EQ(20.f, d.y);
	EXPECT_EQ(0, d.srcX);
	EXPECT_EQ(0, d.srcY);
	EXPECT_EQ(width, d.srcWidth);
	EXPECT_EQ(image->height(), d.srcHeight);
	EXPECT_EQ(float(width), d.dstWidth);
	EXPECT_EQ(float(image->height()), d.dstHeight);

	int inked = 0;
	for (int y = 0; y < image->height(); ++y)
		for (int x = 0; x < image->width(); ++x)
			inked += (image->pixel(x, y) & 0xFF) != 0;
	EXPECT_GT(inked, 50);
}

// Labels are premultiplied R, G, B, A bytes; a fully inked pixel is the colour itself.
TEST_F(SystemFontTest, labelPixelsHaveTheRequestedColour)
{
	// Worked example for 0x20406080: alpha is 0x80 = 128, so red becomes 0x20 * 128 / 255, about
	// 16 = 0x10, and green and blue halve the same way to 0x20 and 0x30. For 0x00FF0080, green 255
	// becomes 128 = 0x80.
	const struct
	{
		int colour;
		uint32_t solid; // a fully inked pixel as R G B A
	} colours[] = {
		{int(0x00FF00FFu), 0x00FF00FFu},
		{int(0xFF0000FFu), 0xFF0000FFu},
		{int(0x0000FFFFu), 0x0000FFFFu},
		{int(0xFFFFFFFFu), 0xFFFFFFFFu},
		{int(0x00FF0080u), 0x00800080u}, // half-transparent green, premultiplied
		{int(0x20406080u), 0x10203080u},
	};
	for (const auto& c : colours)
	{
		SCOPED_TRACE(testing::Message() << std::hex << c.colour);
		context.created.clear();
		font(40, c.colour)->drawString(&context, "H", 0, 0, A());
		ASSERT_EQ(1u, context.created.size());
		const MemoryImage& image = *context.created[0];
		const uint32_t alpha = uint32_t(c.colour) & 0xFF;
		int solid = 0;
		for (int y = 0; y < image.height(); ++y)
			for (int x = 0; x < image.width(); ++x)
			{
				const uint32_t p = image.pixel(x, y);
				const uint32_t a = p & 0xFF;
				// Premultiplied: no colour byte may exceed its alpha, and no alpha may exceed the
				// requested one.
				EXPECT_LE(a, alpha);
				EXPECT_LE(p >> 24, a);
				EXPECT_LE((p >> 16) & 0xFF, a);
				EXPECT_LE((p >> 8) & 0xFF, a);
				// Only fully covered pixels reach the requested alpha, and those must equal the
				// solid colour exactly.
				if (a == alpha)
				{
					EXPECT_EQ(c.solid, p) << x << "," << y;
					++solid;
				}
			}
		// The stems of an H at 40 points are solid ink.
		EXPECT_GT(solid, 40);
	}
}

TEST_F(SystemFontTest, sameTextIsRenderedOnceAndAnyChangeRendersAnew)
{
	auto f = font();
	f->drawString(&context, "Score", 0, 0, A());
	f->drawString(&context, "Score", 50, 60, A());
	ASSERT_EQ(1u, context.created.size());
	ASSERT_EQ(2u, context.draws.size());
	EXPECT_EQ(context.draws[0].image, context.draws[1].image);

	// The same text from another font, size or colour, or another text, is a new label.
	font(24, OPAQUE_GREEN, "DejaVuSans-Bold")->drawString(&context, "Score", 0, 0, A());
	font(25)->drawString(&context, "Score", 0, 0, A());
	font(24, int(0xFF0000FFu))->drawString(&context, "Score", 0, 0, A());
	f->drawString(&context, "Score!", 0, 0, A());
	EXPECT_EQ(5u, context.created.size());
	EXPECT_EQ(5u, Pool::get().labelCount());
	EXPECT_EQ(6u, context.draws.size());
}

TEST_F(SystemFontTest, rangesCountCodePointsAndShareLabelsWithTheSameText)
{
	auto f = font();
	// The first code point takes two bytes, so ranges measured in bytes would not agree with the
	// ones below.
	const std::string text = "\xC3\xA9" "ab!"; // é a b !
	// Start 1, length 2 selects "ab": code points, not bytes.
	EXPECT_EQ(f->getStringWidth("ab", 0, ALL), f->getStringWidth(text, 1, 2));
	EXPECT_EQ(f->getStringWidth("b!", 0, ALL), f->getStringWidth(text, 2, 10));
	// A length past the end stops at the end, and a negative start counts as 0.
	EXPECT_EQ(f->getStringWidth(text, 0, ALL), f->getStringWidth(text, -5, ALL));

	// The key holds only the selected text, so drawing "ab" out of a longer text and drawing "ab"
	// alone share one label.
	f->drawString(&context, text, 1, 2, 0, 0, A());
	f->drawString(&context, text, 1, 2, 0, 0, A());
	f->drawString(&context, "ab", 0, 0, A());
	ASSERT_EQ(1u, context.created.size());
	EXPECT_EQ(f->getStringWidth("ab", 0, ALL), context.created[0]->width());
	EXPECT_EQ(3u, context.draws.size());

	// Ranges at either end of the text.
	f->drawString(&context, text, 2, 10, 0, 0, A());
	f->drawString(&context, "b!", 0, 0, A());
	f->drawString(&context, text, 0, 1, 0, 0, A());
	f->drawString(&context, "\xC3\xA9", 0, 0, A());
	// The two texts with ranges reuse labels, so only "b!" and the two-byte first letter add
	// images, giving 3; 3 earlier draws plus 4 here make 7.
	ASSERT_EQ(3u, context.created.size());
	EXPECT_EQ(f->getStringWidth("b!", 0, ALL), context.created[1]->width());
	EXPECT_EQ(f->getStringWidth(text, 0, 1), context.created[2]->width());
	EXPECT_EQ(7u, context.draws.size());
}

TEST_F(SystemFontTest, anchorsPlaceTheBoxFromTheFontsMetrics)
{
	auto f = font(30);
	const int leading = f->getLeading();
	const int descender = f->getMaxDescending();
	const int width = f->getStringWidth("Hq", 0, ALL);
	const struct
	{
		int vertical, horizontal;
		float x, y; // where the label's top-left lands for a draw at (100, 100)
	} cases[] = {
		{A::TOP, A::LEFT, 100.f, 100.f},
		{A::VPIVOT, A::HPIVOT, 100.f, 100.f},
		{A::BASELINE, A::LEFT, 100.f, float(100 - (leading - descender))},
		{A::VCENTER, A::LEFT, 100.f, float(100 - (leading >> 1))},
		{A::BOTTOM, A::LEFT, 100.f, float(100 - leading)},
		{A::TOP, A::RIGHT, float(100 - width), 100.f},
		{A::TOP, A::HCENTER, float(100 - (width >> 1)), 100.f},
		{A::BASELINE, A::HCENTER, float(100 - (width >> 1)), float(100 - (leading - descender))},
	};
	for (const auto& c : cases)
	{
		context.draws.clear();
		f->drawString(&context, "Hq", 100, 100, anchor(c.vertical, c.horizontal));
		ASSERT_EQ(1u, context.draws.size());
		EXPECT_EQ(c.x, context.draws[0].x) << c.vertical << "/" << c.horizontal;
		EXPECT_EQ(c.y, context.draws[0].y) << c.vertical << "/" << c.horizontal;
	}

	// Positions are cut to whole pixels towards zero.
	context.draws.clear();
	// Truncation, not floor: -3.7 becomes -3, not -4.
	f->drawString(&context, "Hq", 10.9f, -3.7f, A());
	EXPECT_EQ(10.f, context.draws[0].x);
	EXPECT_EQ(-3.f, context.draws[0].y);
}

TEST_F(SystemFontTest, baselineAnchorSitsTheLettersOnTheLine)
{
	auto f = font(40);
	// Draws at y = 100 with a baseline anchor so that the ink's bottom row can be checked against
	// that line.
	f->drawString(&context, "H", 0, 100, anchor(A::BASELINE, A::LEFT));
	ASSERT_EQ(1u, context.created.size());
	const MemoryImage& image = *context.created[0];
	int lowest = -1;
	int highest = image.height();
	for (int y = 0; y < image.height(); ++y)
		for (int x = 0; x < image.width(); ++x)
			if (image.pixel(x, y) & 0xFF)
			{
				lowest = std::max(lowest, y);
				highest = std::min(highest, y);
			}
	// The H stands on y = 100 and is as tall as the font's capitals, inside the ascender.
	EXPECT_EQ(99.f, context.draws[0].y + float(lowest));
	EXPECT_GE(context.draws[0].y + float(highest), float(100 - f->getMaxAscending()));
}

// Accented capitals reach above the line's box in most fonts (by the
// rounding of the ascender, or past the ascender itself in FreeSans), and
// feet and serifs past the advance: every pixel FreeType draws for them is
// in the label, where it belongs relative to the baseline.
TEST_F(SystemFontTest, tallAndWideGlyphsKeepAllTheirInk)
{
	// Regular faces read from their usual system paths, so FreeType can render each letter
	// independently as a reference.
	const struct
	{
		const char* name;
		const char* file;
	} fonts[] = {
		{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
		{"DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
		{"LiberationSans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
		{"LiberationSerif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
		{"FreeSans", "/usr/share/fonts/truetype/freefont/FreeSans.ttf"},
		{"FreeSerif", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf"},
	};
	const struct
	{
		const char* utf8;
		FT_ULong code;
	} letters[] = {{"\xC3\x85", 0xC5}, {"\xC3\x89", 0xC9}}; // Å, É

	// FreeType is used directly here, apart from SystemFont, to produce the expected bitmap.
	FT_Library library = nullptr;
	ASSERT_EQ(0, FT_Init_FreeType(&library));
	for (const auto& f : fonts)
	{
		FT_Face face = nullptr;
		ASSERT_EQ(0, FT_New_Face(library, f.file, 0, &face)) << f.file;
		for (int size : {12, 16, 20, 24, 32, 48})
		{
			// Char size is in 26.6 fixed point, hence size * 64; at 72 dpi a point is one pixel,
			// matching the size given to SystemFont.
			ASSERT_EQ(0, FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72));
			auto font = this->font(size, int(0xFFFFFFFFu), f.name);
			for (const auto& letter : letters)
			{
				SCOPED_TRACE(testing::Message() << f.name << " " << size << " U+" << std::hex << letter.code);
				// FT_LOAD_RENDER gives an 8-bit grayscale bitmap whose bytes are the coverage
				// compared with the label's alpha.
				ASSERT_EQ(0, FT_Load_Char(face, letter.code, FT_LOAD_DEFAULT | FT_LOAD_RENDER));
				const FT_Bitmap& glyph = face->glyph->bitmap;
				ASSERT_EQ(FT_PIXEL_MODE_GRAY, glyph.pixel_mode);

				context.draws.clear();
				font->drawString(&context, letter.utf8, 10, 100, anchor(A::BASELINE, A::LEFT));
				ASSERT_EQ(1u, context.draws.size());
				const Draw& d = context.draws[0];
				// Opaque white: a label pixel's alpha is the glyph's coverage, and
				// glyph pixel (c, r) lands at (10 + left + c, 100 - top + r) on the screen.
				int wrong = 0;
				int inked = 0;
				for (int r = 0; r < int(glyph.rows); ++r)
					for (int c = 0; c < int(glyph.width); ++c)
					{
						// Rows are pitch bytes apart, which may be wider than the bitmap's width.
						const int ink = glyph.buffer[r * glyph.pitch + c];
						const int x = 10 + face->glyph->bitmap_left + c - int(d.x);
						const int y = 100 - face->glyph->bitmap_top + r - int(d.y);
						const bool inside = x >= 0 && x < d.image->width() && y >= 0 && y < d.image->height();
						// A glyph pixel that falls outside the label compares as 0, so any clipped
						// ink counts as wrong, while pixels inside must match exactly.
						wrong += (inside ? int(d.image->pixel(x, y) & 0xFF) : 0) != ink;
						inked += ink != 0;
					}
				EXPECT_EQ(0, wrong) << "of " << inked << " inked pixels";
			}
		}
		FT_Done_Face(face);
	}
	FT_Done_FreeType(library);
}

TEST_F(SystemFontTest, textWithoutPixelsMakesNoLabel)
{
	auto f = font();
	const struct
	{
		const char* text;
		int start, length;
	} cases[] = {
		{"", 0, ALL},
		{"abc", 3, ALL},
		{"abc", 1, 0},
		{"abc", 0, -4},
		{"\xFF\xFE", 0, ALL},   // not UTF-8
		{"ab\xC0\xAF", 0, 2}, // an overlong form makes the whole text unusable
	};
	for (const auto& c : cases)
	{
		// Each case must create no image, record no draw and measure 0; the checks after the loop
		// cover every case together.
		f->drawString(&context, c.text, c.start, c.length, 5, 5, anchor(A::BASELINE, A::RIGHT));
		EXPECT_EQ(0, f->getStringWidth(c.text, c.start, c.length)) << c.text;
	}
	EXPECT_TRUE(context.created.empty());
	EXPECT_TRUE(context.draws.empty());
	EXPECT_EQ(0u, Pool::get().labelCount());
	EXPECT_EQ(0, Pool::get().usedBytes());
}

TEST_F(SystemFontTest, cacheEmptiesWhenTheLastFontGoes)
{
	auto first = font();
	auto second = font(30);
	first->drawString(&context, "one", 0, 0, A());
	second->drawString(&context, "two", 0, 0, A());
	EXPECT_EQ(2u, Pool::get().labelCount());

	first.reset();
	// The labels live as long as any font does; first's label stays while second is alive.
	EXPECT_EQ(2u, Pool::get().labelCount());
	second.reset();
	EXPECT_EQ(0u, Pool::get().labelCount());
	EXPECT_EQ(0, Pool::get().usedBytes());

	// A new font starts with an empty cache and renders again.
	auto third = font();
	third->drawString(&context, "one", 0, 0, A());
	// The cache was emptied, so "one" is rendered a third time instead of reused.
	EXPECT_EQ(3u, context.created.size());
	// Used bytes are counted as width * height * 4 for each held label.
	EXPECT_EQ(context.created.back()->width() * context.created.back()->height() * 4, Pool::get().usedBytes());
}

class LabelPoolTest : public ::testing::Test
{
protected:
	LabelContext context;

	void SetUp() override { Pool::get().clear(); }
	void TearDown() override { Pool::get().clear(); }

	/** Caches a label of width x height under the text; returns its image. */
	gr::Image* add(const std::string& text, int width, int height)
	{
		// Creating through the fixture's context keeps the image in context.created, so it stays
		// alive alongside the pool.
		lang::Ptr<gr::Image> image = context.createImage(width, height, 0, gr::SurfaceFormat::SURFACE_A8B8G8R8, 0);
		Pool::get().addLabel(SANS, 20, 0, text, 0, new Pool::Label(image));
		return image;
	}

	bool cached(const std::string& text) const
	{
		// Looks up an equal key; the next test shows that a lookup does not change a label's place
		// in the eviction order.
		return Pool::get().getLabel(Pool::Text(SANS, 20, 0, text, 0)) != nullptr;
	}
};

const int MIB_SIDE = 512; // 512 x 512 x 4 bytes = 1 MiB

TEST_F(LabelPoolTest, evictsByAgeOfInsertionNotByUse)
{
	for (const char* text : {"a", "b", "c", "d", "e"})
		add(text, MIB_SIDE, MIB_SIDE);
	// Five 1 MiB labels exactly fill the budget, so BUDGET_BYTES is 5 MiB.
	EXPECT_EQ(Pool::BUDGET_BYTES, Pool::get().usedBytes());
	EXPECT_EQ(5u, Pool::get().labelCount());

	// Using the oldest label does not save it.
	EXPECT_TRUE(cached("a"));
	// Eviction goes by order of insertion, so "a" goes first even though it was just looked up.
	add("f", MIB_SIDE, MIB_SIDE);
	EXPECT_FALSE(cached("a"));
	for (const char* text : {"b", "c", "d", "e", "f"})
		EXPECT_TRUE(cached(text)) << text;
	EXPECT_EQ(Pool::BUDGET_BYTES, Pool::get().usedBytes());

	// A label of 2.5 MiB pushes out the three oldest.
	add("g", MIB_SIDE, MIB_SIDE * 5 / 2);
	for (const char* text : {"b", "c", "d"})
		EXPECT_FALSE(cached(text)) << text;
	for (const char* text : {"e", "f", "g"})
		EXPECT_TRUE(cached(text)) << text;
	EXPECT_EQ(Pool::BUDGET_BYTES / 10 * 9, Pool::get().usedBytes());
}

TEST_F(LabelPoolTest, labelLargerThanTheBudgetIsHeldAlone)
{
	add("small", 10, 10);
	add("other", 20, 10);
	// 1200 * 1200 * 4 = 5,760,000 bytes exceeds the 5 MiB budget, so every older label goes, but
	// the big one is still kept.
	gr::Image* big = add("big", 1200, 1200);
	EXPECT_EQ(1u, Pool::get().labelCount());
	EXPECT_EQ(1200 * 1200 * 4, Pool::get().usedBytes());
	Pool::Label* label = Pool::get().getLabel(Pool::Text(SANS, 20, 0, "big", 0));
	ASSERT_NE(nullptr, label);
	EXPECT_EQ(big, label->image());
	EXPECT_EQ(1200, label->width());
	// A label built from a bare image has the image's width and no offset.
	EXPECT_EQ(0, label->offsetX());
	EXPECT_EQ(0, label->offsetY());

	// The next label, however small, replaces it.
	add("after", 10, 10);
	EXPECT_FALSE(cached("big"));
	EXPECT_TRUE(cached("after"));
	// The big label goes as well, leaving one 10 x 10 label: 400 bytes.
	EXPECT_EQ(400, Pool::get().usedBytes());
}

TEST_F(LabelPoolTest, addingUnderAKeyAgainReplacesTheLabel)
{
	add("a", 10, 10);
	gr::Image* second = add("a", 20, 10);
	EXPECT_EQ(1u, Pool::get().labelCount());
	// Only the second label's 20 * 10 * 4 = 800 bytes count; the first was released, not kept as
	// well.
	EXPECT_EQ(800, Pool::get().usedBytes());
	EXPECT_EQ(second, Pool::get().getLabel(Pool::Text(SANS, 20, 0, "a", 0))->image());
	// The replaced key is not queued twice: filling the budget leaves exactly it to evict first.
	add("fill", 1, int(Pool::BUDGET_BYTES - 400) / 4);
	EXPECT_FALSE(cached("a"));
	EXPECT_TRUE(cached("fill"));
	EXPECT_EQ(Pool::BUDGET_BYTES - 400, Pool::get().usedBytes());
}

// Each key differs from base in just one part, and each must compare unequal; on a failure its
// hash is printed.
TEST_F(LabelPoolTest, keysTellEveryPartApart)
{
	const Pool::Text base(SANS, 20, 0x00FF00FF, "text", 0);
	EXPECT_EQ(base, Pool::Text(SANS, 20, 0x00FF00FF, "text", 0));
	const Pool::Text others[] = {
		Pool::Text("DejaVuSerif", 20, 0x00FF00FF, "text", 0),
		Pool::Text(SANS, 21, 0x00FF00FF, "text", 0),
		Pool::Text(SANS, 20, 0x00FF00FE, "text", 0),
		Pool::Text(SANS, 20, 0x00FF00FF, "texT", 0),
		Pool::Text(SANS, 20, 0x00FF00FF, "text", 1),
	};
	for (const auto& other : others)
		EXPECT_FALSE(base == other) << other.hash;
}

} // namespace
