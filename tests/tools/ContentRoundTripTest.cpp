// Content made by the tool and read back through the engine: sprite
// sheets, composite sprites, bitmap fonts and texts through game::Resources,
// sounds through the audio reader, the block catalogue through the Lua
// readers.
#include "ContentFixture.h"

#include "BitmapFontSource.h"
#include "BlockCatalogue.h"
#include "BundleFile.h"
#include "CompoSpriteSource.h"
#include "SoundSource.h"
#include "SpriteSheetSource.h"
#include "SvgImage.h"
#include "TextGroupSource.h"

#include <audio/AudioReader.h>
#include <game/BitmapFont.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstring>

namespace
{

using contenttest::ContentTest;
using contenttest::DecodingContext;
using contenttest::svg;

// The context decodes every image that the resources load and keeps its RGBA bytes by name, so the
// tests can inspect the sheet's pixels.
class ContentRoundTripTest : public ContentTest
{
protected:
	// Declared before resources, so it is built first and destroyed last, because resources holds
	// its address.
	DecodingContext context;
	lang::Ptr<game::Resources> resources = new game::Resources(&context);
};

// A drawing of 12 x 8 with a body and a mark on it, and a circle of 10 x 10.
const std::string BOX = svg(12, 8, "<g id='body'><rect width='12' height='8' fill='#3060c0'/></g>"
	"<g id='mark'><rect x='2' y='2' width='3' height='3' fill='#f0f020'/></g>");
// A radius of 4 plus a 1-pixel stroke reaches 0.5 to 9.5, inside the 10 x 10 drawing.
const std::string BALL = svg(10, 10, "<circle cx='5' cy='5' r='4' fill='#c03030' stroke='#000' stroke-width='1'/>");

TEST_F(ContentRoundTripTest, sheetSpritesHaveTheirSizesPivotsAndPixels)
{
	source("art/box.svg", BOX);
	source("art/ball.svg", BALL);
	// Padding of 3 between the sprites; the five lines exercise layers, each pivot form, scale and
	// size.
	const std::string sheetPath = source("parts.sheet",
		"padding 3\n"
		"sprite box art/box.svg layers=body\n"
		"sprite box_marked art/box.svg layers=body,mark pivot=bottom\n"
		"sprite ball art/ball.svg pivot=2,9\n"
		"sprite ball_big art/ball.svg scale=2 pivot=topleft\n"
		"sprite ball_wide art/ball.svg size=30x10 pivot=right\n");
	const content::SpriteSheetSource sheet(sheetPath);
	// Writes parts.dat and parts.png under out/, the names the loads below use.
	sheet.build(out());

	// The path is relative to the bundle root, which TempBundle set to the test's temporary
	// folder.
	game::SpriteSheet* loaded = resources->createSpriteSheet("out/parts.dat", false);
	ASSERT_EQ(5u, loaded->getSprites().size());
	struct Expected
	{
		const char* name;
		int width, height, pivotX, pivotY;
	};
	// The pivot is the centre unless given: box 12 x 8 gives 6,4; bottom gives 6,8; scale=2 makes
	// 10 x 10 into 20 x 20 with topleft at 0,0; size=30x10 with right gives 30,5.
	const Expected expected[] = {
		{"box", 12, 8, 6, 4},
		{"box_marked", 12, 8, 6, 8},
		{"ball", 10, 10, 2, 9},
		{"ball_big", 20, 20, 0, 0},
		{"ball_wide", 30, 10, 30, 5},
	};
	// Keyed by the path the sheet's image was loaded under.
	const DecodingContext::Decoded& image = context.images.at("out/parts.png");
	for (const Expected& e : expected)
	{
		SCOPED_TRACE(e.name);
		game::Sprite* sprite = resources->getSprite(e.name);
		ASSERT_NE(nullptr, sprite);
		EXPECT_EQ(e.width, sprite->getWidth());
		EXPECT_EQ(e.height, sprite->getHeight());
		EXPECT_EQ(e.pivotX, sprite->getPivotX());
		EXPECT_EQ(e.pivotY, sprite->getPivotY());
		// Every sprite points back to the sheet loaded above.
		EXPECT_EQ(loaded, sprite->getSheet());
	}

	// The pixels of each sprite are the drawing's, byte for byte.
	auto rendered = [&](const std::string& file, int w, int h, const std::vector<std::string>& layers) {
		content::SvgImage drawing(src(file));
		return drawing.render(w, h, layers);
	};
	const struct
	{
		const char* name;
		content::Bitmap bitmap;
	} pictures[] = {
		{"box_marked", rendered("art/box.svg", 12, 8, {"body", "mark"})},
		{"ball_big", rendered("art/ball.svg", 20, 20, {})},
	};
	for (const auto& picture : pictures)
	{
		SCOPED_TRACE(picture.name);
		game::Sprite* sprite = resources->getSprite(picture.name);
		for (int y = 0; y < sprite->getHeight(); ++y)
		{
			// Byte offset of the sprite's row y in the sheet: (row * image width + column) * 4
			// bytes per RGBA pixel, with the whole row of getWidth() pixels compared.
			const uint8_t* row = &image.pixels[(static_cast<size_t>(sprite->getPositionInSheetY() + y) * image.width +
				sprite->getPositionInSheetX()) * 4];
			ASSERT_EQ(0, std::memcmp(row, picture.bitmap.pixel(0, y), static_cast<size_t>(sprite->getWidth()) * 4))
				<< "row " << y;
		}
	}
	// Colours are premultiplied, as the sprite shaders blend them: no
	// channel exceeds the alpha, and see-through pixels are all zero.
	for (size_t i = 0; i < image.pixels.size(); i += 4)
	{
		const uint8_t* p = &image.pixels[i];
		// With premultiplied colour no channel exceeds the alpha, so an alpha of 0 forces all
		// three colour channels to 0.
		ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << "pixel " << i / 4;
	}
	// The yellow mark lies inside the body only where the layer put it.
	const game::Sprite* marked = resources->getSprite("box_marked");
	// Pixel (3,3) of the sprite lies inside the mark's rectangle (x and y from 2 to 5) and is
	// opaque, so its premultiplied bytes equal #f0f020, in the R, G, B order checked below.
	const uint8_t* mark = &image.pixels[(static_cast<size_t>(marked->getPositionInSheetY() + 3) * image.width +
		marked->getPositionInSheetX() + 3) * 4];
	EXPECT_EQ(0xf0, mark[0]);
	EXPECT_EQ(0xf0, mark[1]);
	EXPECT_EQ(0x20, mark[2]);
}

// Composite sprites keep their sprites' offsets and are sized from the placed sprites' pivots.
TEST_F(ContentRoundTripTest, compositesPlaceTheirSpritesByThePivots)
{
	source("art/box.svg", BOX);
	source("art/ball.svg", BALL);
	// No pivots are given, so both sprites are centred: box 6,4 and ball 5,5.
	const std::string sheetPath = source("parts.sheet", "sprite box art/box.svg\nsprite ball art/ball.svg\n");
	content::SpriteSheetSource(sheetPath).build(out());
	const std::string compoPath = source("pairs.compo",
		"compo stack\nplace box 0 0\nplace ball 0 -9\n\ncompo side\nplace ball -12 0\nplace box 12 3\n");
	// Maps each sprite name to the sheet and line that define it, which the compo build uses to
	// resolve "place" lines.
	content::CompoSpriteSource compos(compoPath, {{"box", "parts.sheet:1"}, {"ball", "parts.sheet:2"}});
	compos.build(out());
	// Names come back in file order.
	EXPECT_EQ((std::vector<std::string>{"stack", "side"}), compos.names());

	resources->createSpriteSheet("out/parts.dat", false);
	resources->createCompoSpriteSet("out/pairs.dat", false);
	const game::CompoSprite* side = resources->getCompoSprite("side");
	ASSERT_NE(nullptr, side);
	ASSERT_EQ(2, side->getSpriteCount());
	EXPECT_EQ("ball", side->getSpriteEntry(0).name);
	EXPECT_EQ(resources->getSprite("ball"), side->getSpriteEntry(0).sprite);
	EXPECT_EQ(-12.f, side->getSpriteEntry(0).x);
	EXPECT_EQ(12.f, side->getSpriteEntry(1).x);
	EXPECT_EQ(3.f, side->getSpriteEntry(1).y);
	// The ball (10 x 10, pivot 5, 5) at -12 and the box (12 x 8, pivot 6, 4) at 12.
	EXPECT_EQ(17, side->getPivotX());
	EXPECT_EQ(35, side->getWidth());
	ASSERT_NE(nullptr, resources->getCompoSprite("stack"));
}

TEST_F(ContentRoundTripTest, fontGlyphsCoverTheCharactersOnOneBaseline)
{
	// "chars 32 65-70 196 223" expands to the nine codes checked below; the outline is 2 pixels of
	// #000000.
	const std::string path = source("label.font",
		"face \"DejaVu Sans:bold\"\nsize 20\nchars 32 65-70 196 223\nfill #ffffff #c0c0c0\n"
		"outline #000000 2\ntracking 1\nleading 30\n");
	const content::BitmapFontSource font(path);
	font.build(out());
	EXPECT_EQ((std::vector<int>{32, 65, 66, 67, 68, 69, 70, 196, 223}), font.codes());

	game::BitmapFont* loaded = dynamic_cast<game::BitmapFont*>(resources->createBitmapFont("out/label.dat", false));
	ASSERT_NE(nullptr, loaded);
	EXPECT_EQ(30, loaded->getLeading());
	// One more pixel than the outline's: the cells carry 2 pixels of outline on each side.
	EXPECT_EQ(1 - 2, loaded->getTracking());
	// The value -1 marks that no glyph has been seen yet; the first glyph fixes the height and
	// baseline that every other glyph must share.
	int height = -1, baseline = -1;
	for (int code : font.codes())
	{
		SCOPED_TRACE(code);
		const game::Sprite* glyph = loaded->getGlyph(code);
		ASSERT_NE(nullptr, glyph);
		if (height < 0)
		{
			height = glyph->getHeight();
			baseline = glyph->getPivotY();
		}
		EXPECT_EQ(height, glyph->getHeight());
		EXPECT_EQ(baseline, glyph->getPivotY());
		// Even the space is wider than 4, since the outline adds 2 pixels on each side.
		EXPECT_GT(glyph->getWidth(), 4);
	}
	// 'G' (71) lies just past the range 65-70.
	EXPECT_FALSE(loaded->isCharacterSupported('G'));
	// The cell's ascent is the shared baseline, and its descent is the rest of the cell below it.
	EXPECT_EQ(baseline, loaded->getMaxAscending());
	EXPECT_EQ(height - baseline, loaded->getMaxDescending());
	// "ÄB": two glyphs and one tracking between them, measured by code point.
	EXPECT_EQ(loaded->getGlyph(196)->getWidth() + loaded->getGlyph('B')->getWidth() - 1,
		loaded->getStringWidth("\xc3\x84" "B", 0, 2));

	// Ink lands inside the cells: the outline's black around white to grey.
	const DecodingContext::Decoded& image = context.images.at("out/label.png");
	// Glyph 'E' is scanned for outline ink and fill ink.
	const game::Sprite* a = loaded->getGlyph('E');
	bool black = false, light = false;
	for (int y = 0; y < a->getHeight(); ++y)
	{
		for (int x = 0; x < a->getWidth(); ++x)
		{
			const uint8_t* p = &image.pixels[(static_cast<size_t>(a->getPositionInSheetY() + y) * image.width +
				a->getPositionInSheetX() + x) * 4];
			// Opaque pixels with red under 16 come from the black outline; pixels with red over
			// 180 come from the fill, which runs from 255 down to #c0 (192).
			black = black || (p[3] == 255 && p[0] < 16);
			light = light || (p[3] == 255 && p[0] > 180);
		}
	}
	EXPECT_TRUE(black);
	EXPECT_TRUE(light);
	// The glyph sheet is premultiplied too, by the same rule as sprite sheets.
	for (size_t i = 0; i < image.pixels.size(); i += 4)
	{
		const uint8_t* p = &image.pixels[i];
		ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << "pixel " << i / 4;
	}
}

TEST_F(ContentRoundTripTest, textsOfEveryLocaleComeBackById)
{
	const std::string path = source("MENU.texts",
		"locales en_EN de_DE\n"
		"text PLAY en_EN=\"Play\" de_DE=\"Spielen\"\n"
		"text BACK en_EN=Back de_DE=\"Zur\xc3\xbc" "ck\"\n"
		"text QUOTE en_EN=\"Say \\\"hi\\\"\\nnow\" de_DE=\"\"\n");
	const content::TextGroupSource texts(path);
	texts.build(out());

	game::TextGroupSet* set = resources->createTextGroupSet("out/MENU.dat", false);
	// The locales come back in the order of the locales line.
	EXPECT_EQ(texts.locales(), set->getLocaleCodes());
	for (size_t k = 0; k < texts.locales().size(); ++k)
	{
		// Each locale's group is compared against the parsed source, text by text, by id.
		game::TextGroup* group = set->loadTextGroup(texts.locales()[k]);
		ASSERT_NE(nullptr, group);
		for (size_t i = 0; i < texts.ids().size(); ++i)
			EXPECT_EQ(texts.texts()[k][i], group->get(texts.ids()[i])) << texts.ids()[i];
	}
	// The UTF-8 bytes of the source pass through unchanged.
	EXPECT_EQ("Zur\xc3\xbc" "ck", set->getTextGroup("de_DE")->get("BACK"));
	EXPECT_EQ("Say \"hi\"\nnow", set->getTextGroup("en_EN")->get("QUOTE"));
	// An empty quoted text is kept as an empty string, not refused.
	EXPECT_EQ("", set->getTextGroup("de_DE")->get("QUOTE"));
}

TEST_F(ContentRoundTripTest, soundsDecodeToTheSynthesisedSamples)
{
	// Tone, clicks and pings end at 0.1 s, while noise (0.05 + 0.1) and the note (0.1 + 0.05) end
	// at 0.15 s, the end of the whole sound.
	const std::string path = source("boom.sound",
		"rate 44100\nseed 3\ntone wave=square freq=200 to=100 length=0.1 decay=0.05\n"
		"noise lowpass=800 start=0.05 length=0.1 gain=0.5\nnote pitch=A4 start=0.1 length=0.05\n"
		"clicks count=5 length=0.1\npings count=4 freq=2000-3000 length=0.1\n");
	const content::SoundSource sound(path);
	sound.build(out());
	const std::vector<int16_t> samples = sound.synthesise();
	// The last layers end at 0.15 s.
	ASSERT_EQ(static_cast<size_t>(44100 * 0.15 + 0.5), samples.size());

	audio::AudioReader reader(new io::FileInputStream(out("boom.wav")), io::FileFormat::WAV);
	EXPECT_EQ(1, reader.channels());
	EXPECT_EQ(16, reader.bitsPerSample());
	EXPECT_EQ(44100, reader.sampleRate());
	// Sizes are in bytes, 2 per 16-bit mono sample: 6615 samples (44100 * 0.15, rounded) give
	// 13230 bytes.
	ASSERT_EQ(static_cast<int>(samples.size() * 2), reader.dataSize());
	std::vector<int16_t> decoded(samples.size());
	// One read takes the whole data block, and all of it must arrive.
	EXPECT_EQ(reader.dataSize(), reader.readData(decoded.data(), 0, reader.dataSize()));
	EXPECT_EQ(samples, decoded);
	// Scaled to the default peak of 0.9.
	int peak = 0;
	for (int16_t s : samples)
		peak = std::max(peak, std::abs(static_cast<int>(s)));
	// 0.9 * 32767 = 29490.3, which rounds to 29490, the largest magnitude of any sample.
	EXPECT_EQ(static_cast<int>(0.9 * 32767 + 0.5), peak);
}

TEST_F(ContentRoundTripTest, catalogueFilesAndTheBlockFileHoldTheDefinitions)
{
	// The Lua loop defines WOOD_1 to WOOD_3 with size {i, 2i} and strength 10i, so WOOD_2 has
	// strength 20 and a size of {2, 4}.
	const std::string path = source("blocks.lua",
		"group 'blocks_wood'\n"
		"for i = 1, 3 do block { definition = 'WOOD_' .. i, size = { i, i * 2 }, strength = 10 * i } end\n"
		"group 'flyers'\n"
		"block { definition = 'STONE_BALL', radius = 1, heavy = true }\n");
	const content::BlockCatalogue catalogue(path);
	catalogue.build(out());
	EXPECT_TRUE(catalogue.hasDefinition("WOOD_2"));
	EXPECT_FALSE(catalogue.hasDefinition("WOOD_4"));

	// One Lua state serves every table read below.
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	// The editor reads the catalogue files as plain text.
	for (const std::string& group : content::BlockCatalogue::groups())
	{
		SCOPED_TRACE(group);
		lua::LuaTable file(lua.ptr());
		io::FileInputStream in(out(group + ".lua"));
		file.read(in);
		ASSERT_TRUE(file.isTable(group.c_str()));
		// Three wood blocks come from the loop and one flyer from the last line.
		const int expected = group == "blocks_wood" ? 3 : group == "flyers" ? 1 : 0;
		EXPECT_EQ(expected, file.getTable(group.c_str()).size());
	}
	lua::LuaTable wood(lua.ptr());
	io::FileInputStream woodFile(out("blocks_wood.lua"));
	wood.read(woodFile);
	// Lua indices start at 1, so index 2 is WOOD_2.
	const lua::LuaTable second = wood.getTable("blocks_wood").getTable(2);
	EXPECT_EQ("WOOD_2", second.getString("definition"));
	EXPECT_EQ(20.f, second.getNumber("strength"));
	EXPECT_EQ(4.f, second.getTable("size").getNumber(2));

	// The game merges the encrypted block-group file: every group is there.
	io::FileInputStream packed(out("blocks.lua"));
	// The packed blocks.lua holds one table per catalogue group, empty groups included.
	const lua::LuaTable groups = readBundleTable(*lua, packed);
	EXPECT_EQ(static_cast<int>(content::BlockCatalogue::groups().size()), groups.size());
	const lua::LuaTable ball = groups.getTable("flyers").getTable(1);
	EXPECT_EQ("STONE_BALL", ball.getString("definition"));
	EXPECT_TRUE(ball.getBoolean("heavy"));
}

} // namespace
