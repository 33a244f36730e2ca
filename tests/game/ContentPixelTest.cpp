// A sprite sheet and a bitmap font read from their files and drawn through
// the OpenGL ES 2.0 context on headless Mesa: what lands in the frame.
#include "TempBundle.h"
#include <gr/gl/GLFixture.h>

#include <game/BitmapFont.h>
#include <game/Qb3dWriter.h>
#include <game/SpriteSheet.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace
{

using game::Qb3dWriter;
typedef Qb3dWriter W;
typedef game::Anchor A;

// Frame pixels as 0xRRGGBBAA.
const uint32_t BLACK = 0x000000FF;
const uint32_t RED = 0xFF0000FF;
const uint32_t GREEN = 0x00FF00FF;
const uint32_t BLUE = 0x0000FFFF;
const uint32_t WHITE = 0xFFFFFFFF;

/** An uncompressed 32-bit TGA whose columns are each of one colour (0xAARRGGBB). */
std::string tga(int width, int height, const std::function<uint32_t(int x)>& column)
{
	std::string bytes(18, '\0');
	bytes[2] = 2;
	bytes[12] = static_cast<char>(width & 0xff);
	bytes[13] = static_cast<char>(width >> 8);
	bytes[14] = static_cast<char>(height & 0xff);
	bytes[15] = static_cast<char>(height >> 8);
	bytes[16] = 32;
	bytes[17] = 0x28; // top-left origin, 8 alpha bits
	for (int y = 0; y < height; ++y)
	{
		for (int x = 0; x < width; ++x)
		{
			const uint32_t c = column(x);
			for (int shift : {0, 8, 16, 24}) // blue, green, red, alpha
				bytes.push_back(static_cast<char>((c >> shift) & 0xff));
		}
	}
	return bytes;
}

class ContentPixelTest : public gltest::GLFixture
{
protected:
	std::unique_ptr<gametest::TempBundle> bundle;

	// The content files and the 2D shaders in a bundle folder of the test's own.
	void SetUp() override
	{
		GLFixture::SetUp();
		const char* source = std::getenv("QUARRY_SOURCE_DIR");
		ASSERT_NE(nullptr, source);
		bundle.reset(new gametest::TempBundle);
		std::filesystem::create_directories(bundle->dir() + "/data_ipad");
		std::filesystem::copy(std::string(source) + "/data/data_ipad/shaders", bundle->dir() + "/data_ipad/shaders",
			std::filesystem::copy_options::recursive);
		context().setShaderPath("data_ipad/shaders");
	}

	void TearDown() override
	{
		GLFixture::TearDown();
		bundle.reset();
	}

	struct Probe
	{
		const char* what;
		int x, y;
		uint32_t expected;
	};

	void expectPixels(std::initializer_list<Probe> probes)
	{
		const std::vector<uint8_t> frame = captureRaw();
		ASSERT_EQ(size_t(WIDTH) * HEIGHT * 4, frame.size());
		for (const Probe& p : probes)
		{
			const uint32_t actual = gltest::rgba(frame, WIDTH, p.x, p.y);
			bool near = true;
			for (int shift = 0; shift < 32; shift += 8)
				near = near && std::abs(int((p.expected >> shift) & 0xff) - int((actual >> shift) & 0xff)) <= 2;
			EXPECT_TRUE(near) << p.what << " at (" << p.x << ", " << p.y << "): expected " << std::hex << p.expected
							  << ", read " << actual;
		}
	}
};

TEST_F(ContentPixelTest, spritesAndTextLandWhereTheirAnchorsSay)
{
	// Left half red, right half green; "r" is the red square with its pivot in the middle.
	bundle->write("data_ipad/images/sheet.tga", tga(32, 16, [](int x) { return x < 16 ? 0xFFFF0000 : 0xFF00FF00; }));
	bundle->write("data_ipad/images/sheet.dat", W::file(W().chunk("SPRT", W().i16(1).utf("sheet.tga").i16(2)
		.sprite("r", 0, 0, 16, 16, 8, 8).sprite("g", 16, 0, 16, 16, 0, 0))));
	// A white glyph 8 wide, B blue 10 wide, both 12 high with the baseline at 10; tracking 2.
	bundle->write("data_ipad/fonts/glyphs.tga", tga(32, 16, [](int x) {
		return x < 8 ? 0xFFFFFFFF : x < 18 ? 0xFF0000FF : 0u;
	}));
	bundle->write("data_ipad/fonts/font.dat", W::file(W().chunk("FONT", W().i16(1).utf("glyphs.tga").i16(0).i16(2)
		.i16(2).glyph('A', 0, 0, 8, 12, 10).glyph('B', 8, 0, 10, 12, 10))));

	gr::Context* context = &this->context();
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context, "data_ipad/images/sheet.dat");
	lang::Ptr<game::BitmapFont> font = new game::BitmapFont(context, "data_ipad/fonts/font.dat");

	context->clear(0xFF000000, true, true, false);
	sheet->getSprite("r")->draw(context, 100.f, 100.f, game::Anchor{A::VCENTER, A::HCENTER});
	// Anchored by its own 16 x 16, drawn 40 x 20: from (184, 84) to (224, 104).
	sheet->getSprite("g")->draw(context, 200.f, 100.f, 40.f, 20.f, game::Anchor{A::BOTTOM, A::RIGHT});
	// 8 + 2 + 10 wide, ending at x = 300; baseline at y = 200.
	font->drawString(context, "AB", 300.f, 200.f, game::Anchor{A::BASELINE, A::RIGHT});
	// Top edge at y = 300.
	font->drawString(context, "A", 400.f, 300.f, game::Anchor{A::TOP, A::LEFT});

	expectPixels({
		{"centred sprite, top left", 94, 94, RED},
		{"centred sprite, bottom right", 106, 106, RED},
		{"left of the centred sprite", 90, 100, BLACK},
		{"above the centred sprite", 100, 90, BLACK},
		{"right of the centred sprite", 110, 100, BLACK},
		{"stretched sprite, top left", 186, 86, GREEN},
		{"stretched sprite, bottom right", 222, 102, GREEN},
		{"left of the stretched sprite", 182, 95, BLACK},
		{"below the stretched sprite", 200, 106, BLACK},
		{"glyph A", 282, 192, WHITE},
		{"glyph A at the baseline", 286, 199, WHITE},
		{"tracking between A and B", 289, 195, BLACK},
		{"glyph B", 292, 195, BLUE},
		{"glyph B, right end", 298, 200, BLUE},
		{"left of the text", 277, 195, BLACK},
		{"right of the text", 302, 195, BLACK},
		{"above the text", 284, 187, BLACK},
		{"below the text", 284, 204, BLACK},
		{"top-anchored glyph", 402, 301, WHITE},
		{"above the top-anchored glyph", 402, 298, BLACK},
	});
}

} // namespace
