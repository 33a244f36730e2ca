/*
 * Tests game::Resources, a registry of sprite sheets, composite sprite sets, fonts, text-group
 * sets, audio clips and audio outputs, using a recording CaptureContext and a temporary bundle of
 * files. Each test writes content files under "data" with the shared fixture writers, calls
 * Resources, and then checks what got registered, what the context recorded in draws or captures,
 * or the exact message that messageOf caught. ResourcesAudioTest adds an audio output that is
 * created and started before each test, and silentAudio runs first so that the output can open on
 * the null driver.
 */
#include "ResourceFixtures.h"

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <audio/CompositeAudioClip.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

using gametest::messageOf;

// Fixture that gives each test a fresh bundle, context and registry. Members are constructed in
// declaration order, so context exists before res takes its address, and res is destroyed before
// the context it points to.
class ResourcesTest : public ::testing::Test
{
protected:
	gametest::TempBundle bundle;
	gametest::CaptureContext context;
	// The registry keeps only the context pointer passed here, so the member order above matters.
	game::Resources res{&context};

	void SetUp() override
	{
		// setenv is called with overwrite 0, so a driver chosen explicitly in the environment is
		// kept.
		gametest::silentAudio();
		// Names given to the create and release calls resolve under "data/": "sheets/s.dat" reads
		// the file written as "data/sheets/s.dat".
		res.setPath("data");
		bundle.write("data/sheets/img.png", "64 64");
		bundle.write("data/sheets/other.png", "32 32");
		bundle.write("data/fonts/glyphs.png", "64 32");
	}

	// Returns the image names of the recorded draws in draw order and clears the list, so the next
	// check sees only draws made after this call.
	std::vector<std::string> drawnImages()
	{
		std::vector<std::string> names;
		for (const auto& d : context.draws)
			names.push_back(d.image);
		context.draws.clear();
		return names;
	}
};

TEST_F(ResourcesTest, createKeysByBaseNameAndReloadsOnlyWhenForced)
{
	// One row per file-based resource kind. create returns void* so that a single loop can compare
	// object identity across unrelated types, and registered counts entries under the key "k".
	struct Kind
	{
		const char* what;
		const char* file;
		std::string bytes;
		std::function<void*(const std::string&, bool)> create;
		std::function<size_t()> registered;
	};
	// The composite-set row refers to sprite "s", and a composite can only be built from sprites
	// that are already loaded, so this sheet is registered before the loop.
	bundle.write("data/sheets/s.dat", gametest::sheetFile("img.png", {{"s", 0, 0, 4, 4, 0, 0}}));
	res.createSpriteSheet("sheets/s.dat", false);
	// The sheet row and the composite row both write "sheets/k.dat", each overwriting the other,
	// yet both register under "k" without a clash because each kind has its own registry.
	const Kind kinds[] = {
		{"sheet", "sheets/k.dat", gametest::sheetFile("img.png", {{"a", 0, 0, 4, 4, 0, 0}}),
			[&](const std::string& n, bool f) -> void* { return res.createSpriteSheet(n, f); },
			[&] { return res.getSpriteSheets().count("k"); }},
		{"composite set", "sheets/k.dat", gametest::compoFile({{"c", {{"s", 0, 0}}}}),
			[&](const std::string& n, bool f) -> void* { return res.createCompoSpriteSet(n, f); },
			[&] { return res.getCompoSpriteSets().count("k"); }},
		{"bitmap font", "fonts/k.dat", gametest::fontFile("glyphs.png", 30, 2),
			[&](const std::string& n, bool f) -> void* { return res.createBitmapFont(n, f); },
			[&] { return res.getFonts().count("k"); }},
		{"text-group set", "texts/k.dat", gametest::textFile(),
			[&](const std::string& n, bool f) -> void* { return res.createTextGroupSet(n, f); },
			[&] { return res.getTextGroupSets().count("k"); }},
	};
	for (const Kind& k : kinds)
	{
		SCOPED_TRACE(k.what);
		bundle.write(std::string("data/") + k.file, k.bytes);
		// The key is the file's base name, so "sheets/k.dat" is stored as "k".
		void* first = k.create(k.file, false);
		ASSERT_NE(nullptr, first);
		EXPECT_EQ(1u, k.registered());

		// Same base name, other folder and extension: the same key, and the
		// file is not even read.
		EXPECT_EQ(first, k.create("elsewhere/k.bin", false));
		EXPECT_EQ(first, k.create(k.file, false));

		// A forced create reads the file again, builds a new object and replaces the entry under
		// the same key, so the count stays at 1.
		void* reloaded = k.create(k.file, true);
		EXPECT_NE(first, reloaded);
		EXPECT_EQ(1u, k.registered());

		// A forced reload of a broken file keeps what was there.
		bundle.write(std::string("data/") + k.file, "QB3D");
		EXPECT_THROW(k.create(k.file, true), lang::Exception);
		EXPECT_EQ(1u, k.registered());
		EXPECT_EQ(reloaded, k.create(k.file, false));

		// A broken file under a new key leaves nothing behind.
		bundle.write("data/broken/b.dat", "QB3D");
		// A second unforced create under "b" throws as well. If the failed load had been stored,
		// that call would return the stored object instead of reading the file.
		EXPECT_THROW(k.create("broken/b.dat", false), lang::Exception);
		EXPECT_THROW(k.create("broken/b.dat", false), lang::Exception) << "the failed load was not kept";
	}
	// Checked once after the loop, since every kind tried key "b".
	EXPECT_EQ(0u, res.getTextGroupSets().count("b"));
	EXPECT_EQ(0u, res.getFonts().count("b"));
	EXPECT_EQ(0u, res.getSpriteSheets().count("b"));
	EXPECT_EQ(0u, res.getCompoSpriteSets().count("b"));
}

// System fonts are stored under the name exactly as given, slash and dot included. Asking again
// with another face and size returns the cached font without looking at those arguments.
TEST_F(ResourcesTest, systemFontsAreKeyedByTheirNameAsGiven)
{
	game::IFont* font = res.createSystemFont("ui/title.big", "DejaVuSans", 12, 0x000000FF, false);
	EXPECT_EQ(font, res.createSystemFont("ui/title.big", "no such font", 99, 0, false));
	EXPECT_EQ(1u, res.getFonts().count("ui/title.big"));
	// Released by base name, so this one stays.
	res.releaseFont("ui/title.big");
	EXPECT_EQ(1u, res.getFonts().count("ui/title.big"));
	// A forced create with an unknown face throws, and the font already registered is kept.
	EXPECT_THROW(res.createSystemFont("ui/title.big", "no such font", 12, 0, true), lang::Exception);
	EXPECT_EQ(font, res.getFonts().at("ui/title.big").ptr());
}

// A forced reload replaces the whole sheet. "s1", found only in the old file, disappears, "s2" now
// measures 6 from the new file, and key "a" maps to the new object.
TEST_F(ResourcesTest, forcedReloadSwapsTheSheetsNames)
{
	bundle.write("data/sheets/a.dat", gametest::sheetFile("img.png", {{"s1", 0, 0, 4, 4, 0, 0}, {"s2", 0, 0, 5, 5, 0, 0}}));
	game::SpriteSheet* first = res.createSpriteSheet("sheets/a.dat", false);
	bundle.write("data/sheets/a.dat", gametest::sheetFile("other.png", {{"s2", 0, 0, 6, 6, 0, 0}, {"s3", 0, 0, 7, 7, 0, 0}}));
	game::SpriteSheet* second = res.createSpriteSheet("sheets/a.dat", true);

	EXPECT_EQ(nullptr, res.getSprite("s1"));
	EXPECT_EQ(6, res.getSpriteWidth("s2"));
	EXPECT_EQ(7, res.getSpriteWidth("s3"));
	EXPECT_EQ(second, res.findSpriteSheet("s2"));
	EXPECT_NE(first, second);
	EXPECT_EQ(second, res.getSpriteSheet("a"));
}

// Sprites and composites share a single lookup by name, and whichever set registered a name most
// recently owns it.
TEST_F(ResourcesTest, spritesAndCompositesShareOneNameSpaceLastRegisteredWins)
{
	bundle.write("data/sheets/a.dat", gametest::sheetFile("img.png", {{"x", 0, 0, 4, 4, 2, 2}, {"piece", 0, 0, 8, 8, 0, 0}}));
	bundle.write("data/sheets/c.dat", gametest::compoFile({{"x", {{"piece", -10, 0}, {"piece", 10, 0}}}}));
	res.createSpriteSheet("sheets/a.dat", false);
	EXPECT_NE(nullptr, res.getSprite("x"));

	game::CompoSpriteSet* set = res.createCompoSpriteSet("sheets/c.dat", false);
	EXPECT_EQ(nullptr, res.getSprite("x")) << "the name is a composite now";
	ASSERT_NE(nullptr, res.getCompoSprite("x"));
	EXPECT_EQ(set, res.findCompoSpriteSet("x"));
	EXPECT_EQ(nullptr, res.findSpriteSheet("x"));
	// The composite spans its two 8-wide "piece" sprites placed at -10 and +10: from -10 to 10 + 8
	// = 18, a width of 28.
	EXPECT_EQ(28, res.getSpriteWidth("x"));
	res.drawSprite("x", 0.f, 0.f, game::Anchor());
	EXPECT_EQ(2u, drawnImages().size());
	// Sized draws of a composite ignore the size.
	res.drawSprite("x", 0.f, 0.f, 100.f, 100.f, game::Anchor());
	// A composite is drawn as one draw per part at the parts' own 8-pixel width, so the 100 x 100
	// requested here has no effect.
	ASSERT_EQ(2u, context.draws.size());
	EXPECT_EQ(8.f, context.draws[0].width);
	context.draws.clear();

	// Reloading the sheet registers "x" again, this time as a sprite, so the stretched draw below
	// really does use 100 x 50.
	res.createSpriteSheet("sheets/a.dat", true);
	EXPECT_NE(nullptr, res.getSprite("x")) << "the reloaded sheet registered the name last";
	EXPECT_EQ(nullptr, res.getCompoSprite("x"));
	res.drawSprite("x", 0.f, 0.f, 100.f, 50.f, game::Anchor());
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_EQ(100.f, context.draws[0].width);
	EXPECT_EQ(50.f, context.draws[0].height);
	context.draws.clear();

	// An unknown name draws nothing and measures 0, without throwing.
	res.drawSprite("nothing", 0.f, 0.f, game::Anchor());
	EXPECT_TRUE(context.draws.empty());
	EXPECT_EQ(0, res.getSpriteWidth("nothing"));
}

// Releasing sheet "a" removes every name it registered, including "x", which sheet "b" registered
// later; afterwards "x" resolves to nothing even though b still holds its own "x".
TEST_F(ResourcesTest, releasingASheetTakesItsNamesAlsoFromALaterSheet)
{
	bundle.write("data/sheets/a.dat", gametest::sheetFile("img.png", {{"x", 0, 0, 4, 4, 0, 0}, {"onlyA", 0, 0, 4, 4, 0, 0}}));
	bundle.write("data/sheets/b.dat", gametest::sheetFile("other.png", {{"x", 0, 0, 9, 9, 0, 0}}));
	res.createSpriteSheet("sheets/a.dat", false);
	game::SpriteSheet* b = res.createSpriteSheet("sheets/b.dat", false);
	EXPECT_EQ(b, res.findSpriteSheet("x"));

	// Released by path, which is reduced to the key "a".
	res.releaseSpriteSheet("sheets/a.dat");
	EXPECT_EQ(nullptr, res.getSprite("x"));
	EXPECT_EQ(nullptr, res.getSprite("onlyA"));
	EXPECT_NE(nullptr, b->getSprite("x"));
	EXPECT_EQ(b, res.getSpriteSheet("b"));
	// Releasing a name that was never loaded does not throw.
	res.releaseSpriteSheet("never/loaded.dat");
}

// A composite keeps the sprite objects it was built from. Reloading or releasing their sheet does
// not change what it draws, so it still draws img.png twice.
TEST_F(ResourcesTest, compositesKeepDrawingAfterTheirSheetIsReleasedOrReloaded)
{
	bundle.write("data/sheets/a.dat", gametest::sheetFile("img.png", {{"piece", 0, 0, 8, 8, 0, 0}}));
	bundle.write("data/sheets/c.dat", gametest::compoFile({{"pair", {{"piece", 0, 0}, {"piece", 20, 0}}}}));
	res.createSpriteSheet("sheets/a.dat", false);
	res.createCompoSpriteSet("sheets/c.dat", false);

	bundle.write("data/sheets/a.dat", gametest::sheetFile("other.png", {{"piece", 0, 0, 8, 8, 0, 0}}));
	res.createSpriteSheet("sheets/a.dat", true);
	res.drawSprite("pair", 0.f, 0.f, game::Anchor());
	EXPECT_EQ(std::vector<std::string>({"data/sheets/img.png", "data/sheets/img.png"}), drawnImages())
		<< "the composite still places the sprites it was built from";

	res.releaseSpriteSheet("a");
	res.drawSprite("pair", 0.f, 0.f, game::Anchor());
	EXPECT_EQ(2u, drawnImages().size());

	res.releaseCompoSpriteSet("c");
	// Only releasing the composite set itself removes "pair".
	EXPECT_EQ(nullptr, res.getCompoSprite("pair"));
}

// Building a composite whose parts are not loaded throws, and no set is left registered.
TEST_F(ResourcesTest, compositeNeedsItsSpritesLoadedFirst)
{
	bundle.write("data/sheets/c.dat", gametest::compoFile({{"pair", {{"piece", 0, 0}}}}));
	// The set is parsed from an in-memory copy of the file, which names the error.
	EXPECT_EQ("Sprite \"piece\" not loaded while loading ByteArrayInputStream",
		messageOf([&] { res.createCompoSpriteSet("sheets/c.dat", false); }));
	EXPECT_TRUE(res.getCompoSpriteSets().empty());
}

TEST_F(ResourcesTest, currentFontIsWhateverFontBearsItsName)
{
	bundle.write("data/fonts/f.dat", gametest::fontFile("glyphs.png", 30, 2));
	res.createBitmapFont("fonts/f.dat", false);
	// Loading a font does not make it the current one; useFont selects it by its key.
	EXPECT_EQ(nullptr, res.getFont());
	res.useFont("f");
	EXPECT_EQ(30, res.getFontLeading());
	EXPECT_EQ(2, res.getFontTracking());
	EXPECT_EQ(27, res.getFontHeight()) << "ascending 21 plus descending 6";

	// useFont with an unknown name leaves the current name at "f".
	res.useFont("unknown");
	EXPECT_EQ("f", res.getFontName());

	bundle.write("data/fonts/f.dat", gametest::fontFile("glyphs.png", 40, 3));
	res.createBitmapFont("fonts/f.dat", true);
	// The current font is found by name, so the font registered by the forced reload takes effect
	// without calling useFont again.
	EXPECT_EQ(40, res.getFontLeading()) << "a forced reload is used at once";

	// Releasing the current font makes later font queries throw.
	res.releaseFont("fonts/f.dat");
	EXPECT_EQ("No font is set while trying to get font leading", messageOf([&] { res.getFontLeading(); }));
}

// With no output, no input and no font, each call listed below throws a message that is compared
// exactly, so the wording of each message, including the final "!" on the height message, is part
// of what is checked.
TEST_F(ResourcesTest, failuresWithoutOutputOrFont)
{
	bundle.write("data/sounds/a.wav", gametest::wavFile(100));
	const struct
	{
		std::function<void()> call;
		const char* message;
	} cases[] = {
		{[&] { res.createAudio("sounds/a.wav", "a", true); },
			"Trying to create audio but no audio output has been created"},
		{[&] { res.playAudio("a", 1.f, false, 0); }, "Trying to play audio clip but no audio output has been created"},
		{[&] { res.stopAudio("a"); }, "Trying to stop audio clip but no audio output has been created"},
		{[&] { res.stopAllAudio(); }, "Trying to stop all audio clips but no audio output has been created"},
		{[&] { res.startAudioOutput(); }, "Trying to start audio output but no audio output has been created"},
		{[&] { res.startAudioInput(); }, "Trying to start audio input but no audio input has been created"},
		{[&] { res.drawString("set", "id", 0.f, 0.f, game::Anchor()); }, "No font is set while trying to draw string"},
		{[&] { res.getStringWidth("text", 0, 4); }, "No font is set while trying to get string width"},
		{[&] { res.getFontMaxAscending(); }, "No font is set while trying to get font max ascending"},
		{[&] { res.getFontMaxDescending(); }, "No font is set while trying to get font max descending"},
		{[&] { res.getFontLeading(); }, "No font is set while trying to get font leading"},
		{[&] { res.getFontTracking(); }, "No font is set while trying to get font tracking"},
		{[&] { res.getFontHeight(); }, "No font is set while trying to get font height!"},
	};
	// messageOf returns "no exception" when a call does not throw, so a call that stops throwing
	// fails here with a readable message.
	for (const auto& c : cases)
		EXPECT_EQ(c.message, messageOf(c.call));

	// What is no error without an output.
	EXPECT_EQ(0.f, res.getMasterVolume());
	// These volume, stop and query calls without an output must not throw; the volume reads 0 and
	// nothing counts as playing.
	res.setMasterVolume(0.5f);
	res.stopAudioOutput();
	res.stopAudioInput();
	EXPECT_FALSE(res.isAudioPlaying("a"));
	EXPECT_FALSE(res.isAudioPlaying(0));
	EXPECT_TRUE(res.getAudioOutput() == nullptr);
}

// Resource names may not leave the data folder. secret.dat sits at the bundle root and names an
// image that exists, so the path check is the only thing that can make these loads fail.
TEST_F(ResourcesTest, fileNamesStayInsideTheDataFolder)
{
	bundle.write("secret.dat", gametest::sheetFile("data/sheets/img.png", {{"s", 0, 0, 4, 4, 0, 0}}));
	bundle.write("data/sheets/ok.dat", gametest::sheetFile("img.png", {{"ok", 0, 0, 4, 4, 0, 0}}));
	// Four ways out of the folder: a plain parent step, two steps up from a subfolder, a backslash
	// separator, and a leading slash followed by a parent step.
	for (const char* name : {"../secret.dat", "sheets/../../secret.dat", "..\\secret.dat", "/../secret.dat"})
	{
		EXPECT_EQ(std::string("Path name ") + name + " leads outside the data folder",
			messageOf([&] { res.createSpriteSheet(name, true); }));
	}
	EXPECT_TRUE(res.getSpriteSheets().empty());
	// The text-group loader refuses the same path, with an io::IOException.
	EXPECT_THROW(res.createTextGroupSet("../secret.dat", false), io::IOException);
	EXPECT_TRUE(res.getTextGroupSets().empty());

	// Climbing back down inside the folder is fine.
	res.createSpriteSheet("sheets/x/../ok.dat", false);
	EXPECT_NE(nullptr, res.getSprite("ok"));
}

TEST_F(ResourcesTest, textsOfTheCurrentLocale)
{
	bundle.write("data/texts/menu.dat", gametest::textFile());
	// Asking for a set that does not exist returns the id itself.
	EXPECT_EQ("hello", res.getString("menu", "hello")) << "no set of that name";
	res.createTextGroupSet("texts/menu.dat", false);
	// loadLocale also makes the loaded locale the current one.
	res.loadLocale("menu", "en_EN");
	EXPECT_EQ("en_EN", res.getLocale());
	EXPECT_EQ("Hello", res.getString("menu", "hello"));
	// An id missing from the loaded locale comes back unchanged.
	EXPECT_EQ("missing", res.getString("menu", "missing"));

	res.loadLocale("menu", "de_DE");
	res.useLocale("de_DE");
	EXPECT_EQ("Hallo", res.getString("menu", "hello"));
	res.useLocale("en_EN");
	// After de_DE was loaded, en_EN is no longer held, so switching back to it and looking up a
	// string throws.
	EXPECT_THROW(res.getString("menu", "hello"), lang::Exception) << "loading one locale released the others";
	// Loading a locale of an unknown set does not throw.
	res.loadLocale("unknown", "en_EN");
}

TEST_F(ResourcesTest, clipRectangleIsStoredAndSetOnTheContext)
{
	// Default clip rectangle from -10000 to 10000 on both axes.
	EXPECT_EQ(gr::Rect(-10000, -10000, 10000, 10000), res.getClipRect());
	res.setClipRect(gr::Rect(1, 2, 3, 4));
	EXPECT_EQ(gr::Rect(1, 2, 3, 4), res.getClipRect());
	EXPECT_EQ(gr::Rect(1, 2, 3, 4), context.getRenderState2D().clipRect);
	// Resources keeps its own copy of the rectangle, so a change made directly on the context is
	// not reflected by getClipRect.
	context.getRenderState2D().clipRect = gr::Rect(0, 0, 1, 1);
	EXPECT_EQ(gr::Rect(1, 2, 3, 4), res.getClipRect());
}

// The first capture passes nullptr, so CaptureContext makes a new 32 x 16 image; Resources wraps
// it in sheet "shot" holding a single sprite "shot" of that size with pivot 0.
TEST_F(ResourcesTest, captureMakesASpriteThenRefreshesItsImage)
{
	res.captureSprite("shot");
	ASSERT_EQ(1u, context.captures.size());
	EXPECT_EQ(nullptr, context.captures[0]);
	game::SpriteSheet* sheet = res.getSpriteSheet("shot");
	ASSERT_NE(nullptr, sheet);
	EXPECT_EQ(32, res.getSpriteWidth("shot"));
	EXPECT_EQ(16, res.getSpriteHeight("shot"));
	EXPECT_EQ(0, res.getSpritePivotX("shot"));

	// A second capture hands the existing sheet image back to the context to refill, and the same
	// sheet stays registered.
	res.captureSprite("shot");
	ASSERT_EQ(2u, context.captures.size());
	EXPECT_EQ(sheet->getImage(), context.captures[1]);
	EXPECT_EQ(sheet, res.getSpriteSheet("shot"));
}

// Audio tests share a mono, 16-bit, 22050 Hz output that is started before each test; output is
// kept so tests can query playback directly.
class ResourcesAudioTest : public ResourcesTest
{
protected:
	audio::AudioOutput* output = nullptr;

	void SetUp() override
	{
		ResourcesTest::SetUp();
		output = res.createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
		res.startAudioOutput();
	}
};

TEST_F(ResourcesAudioTest, streamedAndDecodedClips)
{
	// Larger than any read-ahead of the file.
	bundle.write("data/sounds/a.wav", gametest::wavFile(50000));
	const audiotest::Bytes mp3 = audiotest::silentMp3(4);
	bundle.write("data/sounds/silence.mp3", std::string(mp3.begin(), mp3.end()));

	audio::AudioClip* streamed = res.createAudio("sounds/a.wav", "streamed", true);
	audio::AudioClip* decoded = res.createAudio("sounds/a.wav", "decoded", false);
	EXPECT_EQ(100000, decoded->dataSize());
	EXPECT_EQ(1, decoded->channels());
	EXPECT_EQ(22050, decoded->sampleRate());
	EXPECT_EQ(16, decoded->bitsPerSample());
	const std::string before = gametest::clipBytes(*decoded);
	EXPECT_EQ(100000u, before.size());

	// The file changes under both clips: only the streamed one reads it while playing.
	bundle.write("data/sounds/a.wav", gametest::wavFile(50000, 7));
	EXPECT_EQ(before, gametest::clipBytes(*decoded));
	const std::string streamedBytes = gametest::clipBytes(*streamed);
	EXPECT_EQ(100000u, streamedBytes.size());
	EXPECT_NE(before, streamedBytes);

	audio::AudioClip* silence = res.createAudio("sounds/silence.mp3", "mp3", false);
	// 4 frames x 1152 samples x 2 channels x 2 bytes = 18432 bytes.
	EXPECT_EQ(4 * 1152 * 4, silence->dataSize()) << "decoded in steps past the first";
	EXPECT_EQ(2, silence->channels());

	EXPECT_EQ(decoded, res.getAudioClip("decoded"));
	// Playing an unknown name returns -1, and stopping an unknown name does not throw.
	EXPECT_EQ(-1, res.playAudio("nothing", 1.f, false, 0));
	res.stopAudio("nothing");
	// A failed create under an existing name leaves the earlier clip registered.
	EXPECT_THROW(res.createAudio("sounds/missing.wav", "decoded", false), io::IOException);
	EXPECT_EQ(decoded, res.getAudioClip("decoded"));
}

// 128 MiB decoded at most: an MP3 of under 3 MB decodes to more (its length
// is known only by decoding it), a WAV file says so in its header. Streamed,
// the same files play.
TEST_F(ResourcesAudioTest, soundsDecodedWholeAreCapped)
{
	// 128 * 1024 * 1024 = 134217728. Each frame decodes to 4608 bytes, so 29127 frames fit
	// (134217216 bytes) and frames = 29128 goes over (134221824).
	const int limit = 128 * 1024 * 1024;
	const int frames = limit / 4608 + 1;
	audiotest::Bytes mp3 = audiotest::denseSilentMp3(frames);
	bundle.write("data/sounds/long.mp3", std::string(mp3.begin(), mp3.end()));
	// Dropping the last 96 bytes leaves a file that decodes to frames - 1 frames, just under the
	// limit, as the check on kept shows.
	mp3.resize(mp3.size() - 96);
	bundle.write("data/sounds/longest.mp3", std::string(mp3.begin(), mp3.end()));
	// A data chunk of unknown length (as a writer into a pipe leaves it) runs
	// to the file's end, here after a hole of zeros.
	std::string wav = gametest::wavFile(100);
	// In this WAV the data chunk id follows the 12-byte RIFF header and the 24-byte fmt chunk, so
	// it starts at offset 36 and its size field at 40.
	ASSERT_EQ("data", wav.substr(36, 4));
	wav.replace(40, 4, "\xff\xff\xff\xff");
	bundle.write("data/sounds/long.wav", wav);
	// truncate extends the file by limit bytes of zeros, so the open-ended data chunk holds more
	// than the limit.
	ASSERT_EQ(0, truncate(bundle.path("data/sounds/long.wav").c_str(), static_cast<off_t>(wav.size()) + limit));

	// Kept under "long"; each failed attempt below must leave it registered.
	audio::AudioClip* kept = res.createAudio("sounds/longest.mp3", "long", false);
	EXPECT_EQ((frames - 1) * 4608, kept->dataSize());
	for (const char* file : {"sounds/long.mp3", "sounds/long.wav"})
	{
		EXPECT_EQ(std::string("Sound ") + file + " decodes to more than 134217728 bytes; stream it instead",
			messageOf([&] { res.createAudio(file, "long", false); }));
		EXPECT_EQ(kept, res.getAudioClip("long"));
		// Streaming the same oversized files succeeds, because they are not decoded whole.
		EXPECT_NE(nullptr, res.createAudio(file, "streamed", true)) << file;
	}
}

TEST_F(ResourcesAudioTest, recreatingAClipStopsTheOldOne)
{
	bundle.write("data/sounds/a.wav", gametest::wavFile(22050));
	audio::AudioClip* old = res.createAudio("sounds/a.wav", "a", false);
	// The extra reference keeps the old clip alive, so its address cannot be reused by the
	// replacement and the inequality check below stays meaningful.
	lang::Ptr<audio::AudioClip> keep = old;
	const int id = res.playAudio("a", 1.f, true, 0);
	ASSERT_GE(id, 0);
	EXPECT_TRUE(res.isAudioPlaying("a"));
	EXPECT_TRUE(res.isAudioPlaying(id));

	// Creating a clip under a name that is already taken stops the old clip's playback, as the
	// output itself confirms.
	audio::AudioClip* replaced = res.createAudio("sounds/a.wav", "a", false);
	EXPECT_NE(old, replaced);
	EXPECT_FALSE(output->isClipPlaying(id));
	EXPECT_FALSE(res.isAudioPlaying("a"));

	// Both stopAudio and stopAllAudio end looping playback.
	res.playAudio("a", 1.f, true, 0);
	res.stopAudio("a");
	EXPECT_FALSE(res.isAudioPlaying("a"));
	res.playAudio("a", 1.f, true, 1);
	res.stopAllAudio();
	EXPECT_FALSE(res.isAudioPlaying("a"));
}

TEST_F(ResourcesAudioTest, compositeClips)
{
	bundle.write("data/sounds/a.wav", gametest::wavFile(10));
	bundle.write("data/sounds/b.wav", gametest::wavFile(20));
	std::vector<lang::Ptr<audio::AudioClip>> parts = {res.createAudio("sounds/a.wav", "a", false),
		res.createAudio("sounds/b.wav", "b", false)};
	audio::AudioClip* both = res.createCompositeAudio("both", parts);
	// 10 + 20 samples of 2 bytes each give 60 bytes.
	EXPECT_EQ(60, both->dataSize());
	EXPECT_EQ(both, res.getAudioClip("both"));

	// An empty part list throws with the clip's name, and nothing is registered.
	EXPECT_EQ("Composite audio clip none has no known clips to play",
		messageOf([&] { res.createCompositeAudio("none", {}); }));
	EXPECT_EQ(nullptr, res.getAudioClip("none"));

	// Without an output the composite is built all the same.
	game::Resources quiet(&context);
	EXPECT_NE(nullptr, quiet.createCompositeAudio("both", parts));
	EXPECT_NE(nullptr, quiet.createCompositeAudio("both", parts));
}

TEST_F(ResourcesAudioTest, masterVolumeAndReplacedOutput)
{
	res.setMasterVolume(0.25f);
	EXPECT_FLOAT_EQ(0.25f, res.getMasterVolume());
	// A second createAudioOutput replaces the first, and the new output reports its own channel
	// count.
	audio::AudioOutput* second = res.createAudioOutput(audio::AudioConfiguration(2, 16, 44100));
	EXPECT_EQ(second, res.getAudioOutput());
	EXPECT_EQ(2, second->configuration().channels);
	// A configuration with 3 channels is rejected with an exception.
	EXPECT_THROW(res.createAudioOutput(audio::AudioConfiguration(3, 16, 44100)), lang::Exception);
	res.createAudioInput(audio::AudioConfiguration(1, 16, 22050));
	res.startAudioInput();
	res.stopAudioInput();
}

} // namespace
