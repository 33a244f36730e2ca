/*
 * Drives game::LuaResources through Lua scripts: the object sits in the LuaState as the global
 * res. Each test writes fixture files into a TempBundle, runs snippets through run, then reads Lua
 * globals, the Resources behind the object or the draws recorded by the capture context. SetUp
 * writes a sheet with the sprites ship (10 x 20, pivot 4, 6) and piece (8 x 8, pivot 0, 0), plus a
 * composite pair, then points res at data, so script paths resolve below data/. Errors from the
 * bindings surface as exceptions from run, which failure turns into their message.
 */
#include "ResourceFixtures.h"
#include "support/BoundedWait.h"

#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>
#include <audio/CompositeAudioClip.h>
#include <game/LuaResources.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Thread.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

#include <gtest/gtest.h>

namespace
{

using gametest::messageOf;

class LuaResourcesTest : public ::testing::Test
{
protected:
	gametest::TempBundle bundle;
	gametest::CaptureContext context;
	lua::LuaState state;
	// Declared after state and context, so both exist when it is constructed.
	game::LuaResources res{&state, &context};

	void SetUp() override
	{
		gametest::silentAudio();
		bundle.write("data/sheets/img.png", "64 64");
		bundle.write("data/sheets/a.dat",
			gametest::sheetFile("img.png", {{"ship", 0, 0, 10, 20, 4, 6}, {"piece", 0, 0, 8, 8, 0, 0}}));
		bundle.write("data/sheets/c.dat", gametest::compoFile({{"pair", {{"piece", -10, 3}, {"ship", 10, 0}}}}));
		run("res.setPath('data')");
	}

	void run(const std::string& script)
	{
		// Compiles the script and runs it at once; the tests read the globals it sets right after.
		lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(script.data(), int(script.size()));
		state.compile(*in, "test", nullptr);
	}

	/** The message up to the call stack that type errors append. */
	std::string failure(const std::string& script)
	{
		std::string message = messageOf([&] { run(script); });
		const size_t trace = message.find("\nCall stack:");
		// Messages without a call stack come back whole.
		return trace == std::string::npos ? message : message.substr(0, trace);
	}

	float number(const char* global) { return state.globals().getNumber(global); }
	std::string text(const char* global) { return state.globals().getString(global); }

	std::vector<gametest::DrawCall> draws(const std::string& script)
	{
		// Cleared first so the result holds only this script's draws.
		context.draws.clear();
		run(script);
		return context.draws;
	}
};

TEST_F(LuaResourcesTest, registersItsMethodsAsTheGlobalRes)
{
	const char* const names[] = {"setPath", "createSpriteSheet", "createCompoSpriteSet", "createBitmapFont",
		"createSystemFont", "createTextGroupSet", "createAudioOutput", "createAudioInput", "createAudio",
		"createCompositeAudio", "captureSprite", "releaseSpriteSheet", "releaseCompoSpriteSet", "releaseFont",
		"releaseTextGroupSet", "loadLocale", "useLocale", "useFont", "getAvailableSystemFonts", "drawSprite",
		"drawCompoSprite", "drawString", "setClipRect", "getClipRect", "getString", "playAudio", "stopAudio",
		"stopAllAudio", "isAudioPlaying", "getSpriteBounds", "getSpritePivot", "getCompoSpriteBounds",
		"getCompoSpriteData", "getStringWidth", "getFontMaxAscending", "getFontMaxDescending", "getFontLeading",
		"getFontTracking", "getFontHeight", "getLocale", "startAudioOutput", "stopAudioOutput", "startAudioInput",
		"stopAudioInput", "setMasterVolume", "setTrackVolume", "getTrackVolume", "openURL"};
	// Guards the list itself; the script below then proves res has exactly these 48 functions and
	// no others.
	ASSERT_EQ(48u, sizeof names / sizeof names[0]);
	std::string list;
	for (const char* name : names)
		list += std::string("'") + name + "',";
	// On res, this points back at res itself and _G at the global table.
	run("local names = {" + list + "}\n"
		"missing = ''\n"
		"for _, n in ipairs(names) do if type(res[n]) ~= 'function' then missing = missing .. n .. ' ' end end\n"
		"functions = 0\n"
		"for k, v in pairs(res) do if type(v) == 'function' then functions = functions + 1 end end\n"
		"same = res.this == res and res._G == _G");
	EXPECT_EQ("", text("missing"));
	EXPECT_EQ(48.f, number("functions"));
	EXPECT_TRUE(state.globals().getBoolean("same"));
}

TEST_F(LuaResourcesTest, drawSpriteTakesDotAndColonCalls)
{
	run("res.createSpriteSheet('sheets/a.dat')");
	// Dot and colon calls must give the same draw, so the binding accepts res as an extra first
	// argument.
	const auto dot = draws("res.drawSprite('ship', 100, 50)");
	const auto colon = draws("res:drawSprite('ship', 100, 50)");
	ASSERT_EQ(1u, dot.size());
	ASSERT_EQ(1u, colon.size());
	// Pivot anchor: the pivot (4, 6) lands on (100, 50).
	EXPECT_EQ(96.f, dot[0].x);
	EXPECT_EQ(44.f, dot[0].y);
	EXPECT_EQ(dot[0].x, colon[0].x);
	EXPECT_EQ(dot[0].y, colon[0].y);

	// Anchor words may come in either order and an empty one changes nothing; an axis not named
	// stays at its pivot. The BOTTOM case keeps x at 96 and puts y at 50 - 20, from the sprite's
	// own height, though the sprite is drawn 30 x 40. drawCompoSprite also draws a plain sprite.
	const struct
	{
		const char* call;
		float x, y, w, h;
	} cases[] = {
		{"res.drawSprite('ship', 100, 50, 'TOP', 'LEFT', 30, 40)", 100, 50, 30, 40},
		{"res:drawSprite('ship', 100, 50, 'LEFT', 'TOP', 30, 40)", 100, 50, 30, 40},
		{"res.drawCompoSprite('ship', 100, 50, 'BOTTOM', '', 30, 40)", 96, 30, 30, 40},
		// One anchor name and a width: neither stretched nor the width read.
		{"res.drawSprite('ship', 100, 50, 'TOP', 30)", 96, 50, 10, 20},
		{"res:drawSprite('ship', 100, 50, 'TOP', 30)", 96, 50, 10, 20},
		{"res:drawSprite('ship', 100, 50, 'RIGHT')", 90, 44, 10, 20},
	};
	for (const auto& c : cases)
	{
		const auto d = draws(c.call);
		ASSERT_EQ(1u, d.size()) << c.call;
		EXPECT_EQ(c.x, d[0].x) << c.call;
		EXPECT_EQ(c.y, d[0].y) << c.call;
		EXPECT_EQ(c.w, d[0].width) << c.call;
		EXPECT_EQ(c.h, d[0].height) << c.call;
	}
	// Lower-case words fail as Anchor::fromString does, and an unknown sprite name draws nothing
	// and raises nothing.
	EXPECT_EQ("Invalid anchor: top", failure("res.drawSprite('ship', 1, 2, 'top')"));
	EXPECT_TRUE(draws("res.drawSprite('nothing', 1, 2)").empty());
}

TEST_F(LuaResourcesTest, boundsAndCompositeData)
{
	// getCompoSpriteBounds gives left, top, right and bottom around the pivot. getCompoSpriteData
	// gives one {name, x, y} table per part and an empty table for a plain sprite. Unknown names
	// read as 0, 0.
	run("res.createSpriteSheet('sheets/a.dat') res.createCompoSpriteSet('sheets/c.dat')\n"
		"w1, h1 = res.getSpriteBounds('ship')\n"
		"w2, h2 = res:getSpriteBounds('ship')\n"
		"px, py = res:getSpritePivot('ship')\n"
		"l, t, r, b = res.getCompoSpriteBounds('ship')\n"
		"cl, ct, cr, cb = res:getCompoSpriteBounds('pair')\n"
		"uw, uh = res.getSpriteBounds('unknown')\n"
		"local data = res.getCompoSpriteData('pair')\n"
		"entries = #data\n"
		"first = data[1][1] .. ' ' .. data[1][2] .. ' ' .. data[1][3]\n"
		"second = data[2][1] .. ' ' .. data[2][2] .. ' ' .. data[2][3]\n"
		"none = #res.getCompoSpriteData('ship')");
	EXPECT_EQ(10.f, number("w1"));
	EXPECT_EQ(20.f, number("h1"));
	EXPECT_EQ(10.f, number("w2"));
	EXPECT_EQ(20.f, number("h2"));
	EXPECT_EQ(4.f, number("px"));
	EXPECT_EQ(6.f, number("py"));
	// A plain sprite's rectangle relative to its pivot.
	EXPECT_EQ(-4.f, number("l"));
	EXPECT_EQ(-6.f, number("t"));
	// 10 - 4 and 20 - 6.
	EXPECT_EQ(6.f, number("r"));
	EXPECT_EQ(14.f, number("b"));
	// The composite: piece at x -10..-2, y 3..11; ship at x 6..16, y -6..14.
	EXPECT_EQ(-10.f, number("cl"));
	EXPECT_EQ(-6.f, number("ct"));
	EXPECT_EQ(16.f, number("cr"));
	EXPECT_EQ(14.f, number("cb"));
	EXPECT_EQ(0.f, number("uw"));
	EXPECT_EQ(0.f, number("uh"));
	EXPECT_EQ(2.f, number("entries"));
	EXPECT_EQ("piece -10 3", text("first"));
	EXPECT_EQ("ship 10 0", text("second"));
	EXPECT_EQ(0.f, number("none"));
}

// Methods that take a name first fail on a colon call, since res itself then sits at position 1.
TEST_F(LuaResourcesTest, signatureMethodsReadStrictlyFromPositionOne)
{
	const struct
	{
		const char* script;
		const char* message;
	} cases[] = {
		{"res:useFont('x')", "Excepted type STRING at stack position 1 but found TABLE"},
		{"res:createSpriteSheet('sheets/a.dat')", "Excepted type STRING at stack position 1 but found TABLE"},
		{"res.releaseFont(12)", "Excepted type STRING at stack position 1 but found NUMBER"},
		{"res.setClipRect(1, 2, '3', 4)", "Excepted type NUMBER at stack position 3 but found STRING"},
		{"res.createCompositeAudio('x', nil)", "Excepted type TABLE at stack position 2 but found NIL"},
		{"res.playAudio('a', 1, nil)", "Excepted type BOOLEAN at stack position 3 but found NIL"},
		{"res.createAudio('a.wav', 'a', nil)", "Excepted type BOOLEAN at stack position 3 but found NIL"},
		{"res.getSpriteBounds(nil, nil)", "Excepted type STRING at stack position 2 but found NIL"},
	};
	// A nil that is passed counts as an argument and fails the type check; getSpriteBounds with
	// two arguments reads its name from position 2, as in a colon call.
	for (const auto& c : cases)
		EXPECT_EQ(c.message, failure(c.script)) << c.script;
}

TEST_F(LuaResourcesTest, clipRectangleTruncatesTheSums)
{
	// Right and bottom are truncated from the sums, int(10.5 + 100.2) = 110 and int(20.5 + 50.9) =
	// 71; getClipRect then returns the width 110 - 10 = 100 and the height 71 - 20 = 51.
	run("res.setClipRect(10.5, 20.5, 100.2, 50.9)\n"
		"x, y, w, h = res.getClipRect()");
	EXPECT_EQ(gr::Rect(10, 20, 110, 71), context.getRenderState2D().clipRect);
	EXPECT_EQ(10.f, number("x"));
	EXPECT_EQ(20.f, number("y"));
	EXPECT_EQ(100.f, number("w"));
	EXPECT_EQ(51.f, number("h"));
}

TEST_F(LuaResourcesTest, coloursPackRedIntoTheHighByte)
{
	typedef game::LuaResources L;
	// Red, green, blue and alpha are shifted into bytes 3 to 0 without masking.
	EXPECT_EQ(int(0x00FF00FFu), L::packColour(0, 255, 0, 255));
	EXPECT_EQ(int(0xFF0000FFu), L::packColour(255, 0, 0, 255));
	EXPECT_EQ(int(0x80402010u), L::packColour(128, 64, 32, 16));
	// Out of range: spilled into the neighbours, the top shifted out.
	EXPECT_EQ(int(0x00000100u), L::packColour(0, 0, 0, 256));
	// A green of 256 reaches the red byte, while a red of 256 is shifted out entirely, so the two
	// OR to 0x01000000.
	EXPECT_EQ(int(0x01000000u), L::packColour(256, 0, 0, 0) | L::packColour(0, 256, 0, 0));
	// An alpha of -1 sets all 32 bits.
	EXPECT_EQ(int(0xFFFFFFFFu), L::packColour(0, 0, 0, -1));

	// The font is built and chosen; an unknown one fails as the font does.
	run("res.createSystemFont('label', 'DejaVuSans', 20.9, 0, 255, 0, 255)\n"
		"res.useFont('label')\n"
		"height = res.getFontHeight()\n"
		"width = res.getStringWidth('Hi')");
	// Only lower bounds are checked, since the metrics come from the installed system face.
	EXPECT_GT(number("height"), 10.f);
	EXPECT_GT(number("width"), 10.f);
	EXPECT_EQ("Font No Such Font is not available.",
		failure("res.createSystemFont('x', 'No Such Font', 12, 0, 0, 0, 255)"));
}

TEST_F(LuaResourcesTest, defaultsAndFlags)
{
	// A force flag counts only when it is a boolean.
	run("res.createSpriteSheet('sheets/a.dat')\n"
		"res.createSpriteSheet('sheets/x/a.png', 1)\n"
		"w1 = res.getSpriteBounds('ship')");
	EXPECT_EQ(10.f, number("w1"));

	bundle.write("data/sounds/a.wav", gametest::wavFile(50000));
	// Channels and bits per sample are truncated, 1.9 to 1 and 16.5 to 16. Without a flag, or with
	// true, a clip is streamed from its file; false decodes it once, so only that clip keeps the
	// old samples.
	run("res.createAudioOutput(1.9, 16.5, 22050)\n"
		"res.createAudio('sounds/a.wav', 'streamed')\n"
		"res.createAudio('sounds/a.wav', 'decoded', false)\n"
		"res.createAudio('sounds/a.wav', 'also', true)");
	game::Resources* r = res.getResources();
	ASSERT_NE(nullptr, r->getAudioOutput());
	EXPECT_EQ(1, r->getAudioOutput()->configuration().channels);
	EXPECT_EQ(16, r->getAudioOutput()->configuration().bitsPerSample);
	// Rewritten under the clips: the streamed ones read the new samples.
	const std::string before = gametest::clipBytes(*r->getAudioClip("decoded"));
	bundle.write("data/sounds/a.wav", gametest::wavFile(50000, 5));
	EXPECT_EQ(before, gametest::clipBytes(*r->getAudioClip("decoded")));
	EXPECT_NE(before, gametest::clipBytes(*r->getAudioClip("streamed")));
	EXPECT_NE(before, gametest::clipBytes(*r->getAudioClip("also")));

	// Not looping unless asked: a clip of ten samples ends by itself.
	bundle.write("data/sounds/tiny.wav", gametest::wavFile(10));
	r->startAudioOutput();
	run("res.createAudio('sounds/tiny.wav', 'tiny', false)\n"
		"tiny = res.playAudio('tiny')");
	// An instance id of 0 or more means the play started; -1 means it did not.
	const int tiny = int(number("tiny"));
	ASSERT_GE(tiny, 0);
	EXPECT_TRUE(testsupport::waitUntil([&] { return !r->isAudioPlaying(tiny); }, testsupport::HANG_BOUND));

	// Track 0 unless given: with no room on track 0, only a play on track 1 starts.
	r->getAudioOutput()->setClipCountLimit(0, 0);
	run("onZero = res.playAudio('decoded')\n"
		"onOne = res.playAudio('decoded', 0.5, true, 1.7)\n"
		"unknown = res.playAudio('nothing')\n"
		"playing = res.isAudioPlaying(onOne)\n"
		"byName = res.isAudioPlaying('decoded')\n"
		"byBoolean = res.isAudioPlaying(true)\n"
		"res.setTrackVolume(0.5, 1.2)\n"
		"trackVolume = res.getTrackVolume(1)");
	EXPECT_EQ(-1.f, number("onZero"));
	EXPECT_GE(number("onOne"), 0.f);
	EXPECT_EQ(-1.f, number("unknown"));
	// isAudioPlaying takes an instance id or a clip name; a boolean matches neither and gives
	// false.
	EXPECT_TRUE(state.globals().getBoolean("playing"));
	EXPECT_TRUE(state.globals().getBoolean("byName"));
	EXPECT_FALSE(state.globals().getBoolean("byBoolean"));
	EXPECT_FLOAT_EQ(0.5f, number("trackVolume"));

	// A clip named only with digits reads as an instance id and fails the strict number read.
	run("res.createAudio('sounds/a.wav', '123', false)");
	EXPECT_EQ("Excepted type NUMBER at stack position 1 but found STRING", failure("res.isAudioPlaying('123')"));

	run("res.stopAllAudio()");
	EXPECT_FALSE(r->isAudioPlaying("decoded"));
}

TEST_F(LuaResourcesTest, compositeAudioFromClipNames)
{
	bundle.write("data/sounds/a.wav", gametest::wavFile(10));
	bundle.write("data/sounds/b.wav", gametest::wavFile(20));
	run("res.createAudioOutput(1, 16, 22050)\n"
		"res.createAudio('sounds/a.wav', 'a', false)\n"
		"res.createAudio('sounds/b.wav', '7', false)\n"
		// The walk ends at the nil; the unknown name is passed over; 7 is the clip '7'.
		"res.createCompositeAudio('both', {'a', 'zz', 7, nil, 'a'})");
	const auto* both = dynamic_cast<audio::CompositeAudioClip*>(res.getResources()->getAudioClip("both"));
	ASSERT_NE(nullptr, both);
	ASSERT_EQ(2u, both->parts().size());
	// 20 and 40 bytes from the 10- and 20-sample files, in table order; the trailing 'a' after the
	// nil is never reached.
	EXPECT_EQ(20, both->parts()[0]->dataSize());
	EXPECT_EQ(40, both->parts()[1]->dataSize());

	// A table with no known name fails rather than making an empty composite.
	EXPECT_EQ("Composite audio clip none has no known clips to play",
		failure("res.createCompositeAudio('none', {'x', 'y'})"));
}

TEST_F(LuaResourcesTest, textsFontsAndLocales)
{
	bundle.write("data/texts/menu.dat", gametest::textFile());
	bundle.write("data/fonts/glyphs.png", "64 32");
	bundle.write("data/fonts/f.dat", gametest::fontFile("glyphs.png", 30, 2));
	// A font is chosen by its file stem, f for fonts/f.dat, while a text set is released by its
	// path; getString falls back to the key for an unknown or released set.
	run("res.createTextGroupSet('texts/menu.dat')\n"
		"res.loadLocale('menu', 'de_DE')\n"
		"res.useLocale('de_DE')\n"
		"locale = res.getLocale()\n"
		"hello = res.getString('menu', 'hello')\n"
		"unknownSet = res.getString('nothing', 'hello')\n"
		"res.createBitmapFont('fonts/f.dat')\n"
		"res.useFont('f')\n"
		"values = res.getFontLeading() .. ' ' .. res.getFontTracking() .. ' ' .. res.getFontMaxAscending() .. ' ' ..\n"
		"  res.getFontMaxDescending() .. ' ' .. res.getFontHeight() .. ' ' .. res.getStringWidth('AB')\n"
		"res.drawString('menu', 'bye', 5, 7)\n"
		"res.releaseTextGroupSet('texts/menu.dat')\n"
		"released = res.getString('menu', 'hello')\n"
		"local fonts = res.getAvailableSystemFonts()\n"
		"fontType = type(fonts[1])\n"
		"opened = res.openURL('not a url')");
	EXPECT_EQ("de_DE", text("locale"));
	EXPECT_EQ("Hallo", text("hello"));
	EXPECT_EQ("hello", text("unknownSet"));
	// The height 27 is the ascent 21 plus the descent 6.
	EXPECT_EQ("30 2 21 6 27 24", text("values"));
	EXPECT_EQ("hello", text("released"));
	EXPECT_EQ("string", text("fontType"));
	// openURL reports false for text that is not a URL.
	EXPECT_FALSE(state.globals().getBoolean("opened"));
	// "Tschuess": none of its letters has a glyph, so nothing is drawn.
	EXPECT_TRUE(context.draws.empty());
}

TEST_F(LuaResourcesTest, namesFromScriptsStayInsideTheDataFolder)
{
	bundle.write("outside.dat", gametest::sheetFile("data/sheets/img.png", {{"stolen", 0, 0, 4, 4, 0, 0}}));
	// A name that climbs out of data with .. is refused before anything loads, so no sheet is
	// added.
	EXPECT_EQ("Path name ../outside.dat leads outside the data folder",
		failure("res.createSpriteSheet('../outside.dat')"));
	EXPECT_EQ(0u, res.getResources()->getSpriteSheets().size());
}

TEST_F(LuaResourcesTest, captureAndRelease)
{
	// captureSprite gives a 32 x 16 sprite from the capture context. releaseCompoSpriteSet takes
	// the set's stem and releaseSpriteSheet the path, and a released name reads as 0 width.
	run("res.captureSprite('shot')\n"
		"w, h = res.getSpriteBounds('shot')\n"
		"res.createSpriteSheet('sheets/a.dat')\n"
		"res.createCompoSpriteSet('sheets/c.dat')\n"
		"res.releaseCompoSpriteSet('c')\n"
		"res.releaseSpriteSheet('sheets/a.dat')\n"
		"gone = res.getSpriteBounds('ship') + res.getSpriteBounds('pair')");
	EXPECT_EQ(32.f, number("w"));
	EXPECT_EQ(16.f, number("h"));
	EXPECT_EQ(0.f, number("gone"));
	// This test creates no audio output, and the master volume reads 0.
	EXPECT_EQ(0.f, res.getMasterVolume());
}

} // namespace
