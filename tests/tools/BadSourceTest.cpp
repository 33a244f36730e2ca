// Sources the tool refuses, each with a message that names the file and
// the line to blame (or the file alone where no one line is).
#include "ContentFixture.h"

#include "BitmapFontSource.h"
#include "BlockCatalogue.h"
#include "CompoSpriteSource.h"
#include "DataTree.h"
#include "LuaPacker.h"
#include "SoundSource.h"
#include "SpriteSheetSource.h"
#include "TextGroupSource.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <regex>
#include <set>

namespace
{

using contenttest::ContentTest;
using contenttest::svg;

// Fixture whose build() hands a source path to the tool class that would take that file, so each
// case below needs only a file name and its text.
class BadSourceTest : public ContentTest
{
protected:
	// Builds the file as its kind by its extension, as the data tree does.
	void build(const std::string& path)
	{
		// The extension keeps its dot ("a.sheet" gives ".sheet"); the bare file name is used only
		// when no known extension matched.
		const std::string extension = std::filesystem::path(path).extension().string();
		const std::string name = std::filesystem::path(path).filename().string();
		// Order matters: extensions first, then the exact name blocks.lua, then the prefixes
		// "level" and "script", and every other file, such as data1.lua or the deep data4.lua,
		// falls to packData under out/ by its bare name. Compos and blocks.lua get the same
		// one-entry sprite map, so "box" is known and "ball" or "bax" are not.
		if (extension == ".sheet")
			content::SpriteSheetSource(path).build(out());
		else if (extension == ".compo")
			content::CompoSpriteSource(path, {{"box", "parts.sheet:1"}}).build(out());
		else if (extension == ".font")
			content::BitmapFontSource(path).build(out());
		else if (extension == ".texts")
			content::TextGroupSource(path).build(out());
		else if (extension == ".sound")
			content::SoundSource(path).build(out());
		else if (name == "blocks.lua")
			content::BlockCatalogue(path).checkSprites({{"box", "parts.sheet:1"}});
		else if (name.compare(0, 5, "level") == 0)
			content::LuaPacker::packLevel(path, out(name), nullptr);
		else if (name.compare(0, 6, "script") == 0)
			content::LuaPacker::packScript(path, out(name));
		else
			content::LuaPacker::packData(path, out(name));
	}
};

// One table of refusals, each checked against the exact text that follows the source's full path.
TEST_F(BadSourceTest, everyRefusalNamesTheFileAndTheLine)
{
	// The drawing has an element with the id body and nothing else, so layers=body passes while
	// layers=body,crack fails in c.sheet.
	source("box.svg", svg(8, 8, "<g id='body'><rect width='8' height='8'/></g>"));
	// A viewBox but no width or height attributes, which h.sheet needs in order to be refused.
	source("sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><rect width='8' "
		"height='8'/></svg>\n");
	source("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect></svg>\n");

	// One refused source: the file name also chooses the builder through build().
	struct Case
	{
		// Written under src/, with folders created as needed, as for the deep data4.lua path.
		const char* file;
		std::string text;
		/** What follows the file's path in the message. */
		std::string message;
	};
	const Case cases[] = {
		// Sprite sheets
		{"a.sheet", "sprite box box.svg\nsprit ball box.svg\n",
			":2: unknown command \"sprit\" (a sheet knows padding, maxsize and sprite)"},
		{"b.sheet", "# two boxes\nsprite box box.svg\nsprite box box.svg\n",
			":3: sprite box is already defined on line 2"},
		{"c.sheet", "sprite box box.svg layers=body,crack\n", ":1: box.svg has no element with the id \"crack\""},
		{"d.sheet", "sprite box box.svg size=8\n", ":1: size \"8\" must be WIDTHxHEIGHT"},
		{"e.sheet", "sprite box box.svg colour=#fff\n",
			":1: \"sprite\" has no option \"colour\" (it knows: layers, size, scale, pivot)"},
		{"f.sheet", "sprite box box.svg pivot=middle\n",
			":1: pivot \"middle\" must be center, top, bottom, left, right, a corner like topleft, or X,Y"},
		{"g.sheet", "sprite box \"box.svg\n", ":1: a quoted text is not closed on its line"},
		{"h.sheet", "sprite box sizeless.svg\n", ":1: sizeless.svg gives no width and height in pixels; give size=WxH"},
		{"i.sheet", "padding 40\nsprite box box.svg\n", ":1: argument 1 of \"padding\" 40 is out of the range 0 to 16"},
		{"j.sheet", "sprite box box.svg scale=x\n", ":1: scale must be a number, not \"x\""},
		{"k.sheet", "# nothing\n", ": the sheet has no sprites"},
		{"l.sheet", "sprite box box.svg\n\nsprite big box.svg size=5000x8\n",
			":3: width 5000 is out of the range 1 to 4096"},
		// Composite sprites
		{"a.compo", "compo pair\nplace box 0 0\nplace ball 4 0\n", ":3: no sheet has a sprite ball"},
		{"b.compo", "compo box\nplace box 0 0\n", ":1: compo box would hide the sprite of that name (parts.sheet:1)"},
		{"c.compo", "compo empty\n\ncompo full\nplace box 0 0\n", ":1: compo empty places no sprite"},
		{"d.compo", "place box 0 0\n", ":1: a place before the first compo line"},
		{"e.compo", "compo pair\nplace box 0\n", ":2: \"place\" takes 3 arguments, not 2"},
		// Fonts
		{"a.font", "size 20\nchars 65-90\nfill #fff\n", ": the font has no \"face\" line"},
		{"c.font", "face \"DejaVu Sans\"\nsize 20\nchars 90-65\nfill #fff\n", ":3: the range 90-65 runs backwards"},
		{"d.font", "face \"DejaVu Sans\"\nsize 20\nchars 65\nfill red\n",
			":4: argument 1 of \"fill\" must be a colour #rgb, #rrggbb or #rrggbbaa, not \"red\""},
		{"e.font", "face \"DejaVu Sans\"\nsize 20\nsize 24\n", ":3: \"size\" is already given on line 2"},
		{"f.font", "face \"DejaVu Sans\"\nsize 20\nchars 65\nfill #fff\nbold yes\n",
			":5: unknown command \"bold\" (a font knows face, size, chars, fill, outline, shadow, tracking and leading)"},
		// Texts
		{"a.texts", "text PLAY en_EN=Play\n", ":1: a text before the locales line"},
		{"b.texts", "locales en_EN de_DE\ntext PLAY en_EN=Play\n", ":2: text PLAY has no de_DE text"},
		{"c.texts", "locales en_EN\ntext PLAY en_EN=Play fr_FR=Jouer\n",
			":2: text PLAY is given for fr_FR, which is not among the locales"},
		{"d.texts", "locales en_EN\ntext PLAY en_EN=Play\n\ntext PLAY en_EN=Again\n",
			":4: text PLAY is already given on line 2"},
		{"e.texts", "locales en_EN\ntext BAD en_EN=\"\xff\"\n", ":2: the en_EN text of BAD is not UTF-8"},
		{"f.texts", "locales en_EN en_EN\n", ":1: locale en_EN is listed twice"},
		// Sounds
		{"a.sound", "tone freq=200\n", ":1: tone needs length=SECONDS"},
		{"b.sound", "tone wave=organ freq=200 length=1\n", ":1: wave \"organ\" must be sine, square, triangle or saw"},
		{"c.sound", "rate 8000\nnoise length=1\n", ":1: rate 8000 must be 22050 or 44100"},
		{"d.sound", "note pitch=H4 length=1\n", ":1: pitch \"H4\" must be a note like C5, F#4 or Bb3"},
		{"e.sound", "rate 22050\n", ": the sound has no tone, note, noise, clicks or pings layer"},
		{"f.sound", "pings count=3 freq=3000 length=1\n", ":1: pings needs freq=LOW-HIGH in hertz"},
		// Lua sources: Lua's own messages, and the checks of data and levels
		{"script1.lua", "function update()\n  local x =\nend\n", ":3: unexpected symbol near 'end'"},
		{"data1.lua", "limits = { 1, 2 }\nroot = math.sqrt(2)\n", ":2: attempt to index global 'math' (a nil value)"},
		{"data2.lua", "x = 1\nwhile true do end\n", ":2: the file runs too long (an endless loop?)"},
		{"data3.lua", "\x1bLua", ": a precompiled chunk; sources must be Lua text"},
		// Lua shortens long names of files; the message keeps the whole path.
		{"a/folder/deep/enough/for/its/path/to/pass/sixty/characters/data4.lua", "x = 1\nx = y.z\n",
			":2: attempt to index global 'y' (a nil value)"},
		{"level1.lua", "theme = 'hills'\nfilename = \"level9.lua\"\n",
			":2: filename must be \"level1.lua\", the name of the level file"},
		{"level2.lua", "world = {}\n", ": the level has no filename = \"level2.lua\""},
		{"level3.lua", "filename = 'level3.lua'\nworld = {\n  a = { x = 1 },\n}\n", ":3: world.a has no definition name"},
		{"level4.lua", "filename = 'level4.lua'\nworld = 5\n", ":2: world must be a table of objects by name"},
		// Block definitions
		{"blocks.lua", "group 'blocks_metal'\n",
			":1: group \"blocks_metal\" is not a catalogue entry (one of blocks_levelgoals, blocks_scoreobjects, flyers, "
			"blocks_hazard, blocks_wood, blocks_stone, blocks_glass, blocks_gameElements, blocks_static, "
			"blocks_planets, blocks_asteroids, blocks_decorations, blocks_sensors, groups)"},
	};
	// Each case is written and built on its own, so one refusal cannot hide another.
	for (const Case& c : cases)
	{
		// Failures are labelled with the case's file, since all cases share one expectation line.
		SCOPED_TRACE(c.file);
		// source() returns the full path under the bundle, which is the prefix every message must
		// carry.
		const std::string path = source(c.file, c.text);
		// messageOf yields "no exception" when the build accepts the file, so an accepted source
		// fails here with that text.
		EXPECT_EQ(path + c.message, messageOf([&] { build(path); }));
	}
}

// Which family fontconfig finds closest depends on every font the machine
// has (more of them, and another one wins): the message names one that is
// really installed, never a stand-in that is not there.
TEST_F(BadSourceTest, aFamilyThatIsNotInstalledIsRefusedWithTheClosestInstalledOne)
{
	// Kept out of the table above because the closest family named in the message depends on the
	// machine.
	const std::string path = source("b.font", "face \"No Such Family\"\nsize 20\nchars 65\nfill #fff\n");
	const std::string message = messageOf([&] { build(path); });
	// The raw-string delimiter re(...)re lets the pattern hold quotes; \( and \) match the literal
	// parentheses, and the one group captures the closest family.
	const std::regex form(R"re(:1: font family "No Such Family" is not installed \(the closest is "([^"]+)"\))re");
	std::smatch closest;
	// Strips the path prefix; if it is missing, the whole message is used and the assertion below
	// fails with it.
	const std::string rest = message.compare(0, path.size(), path) == 0 ? message.substr(path.size()) : message;
	// ASSERT stops the test before closest[1] is read from a failed match.
	ASSERT_TRUE(message.compare(0, path.size(), path) == 0 && std::regex_match(rest, closest, form)) << message;

	// Gathers every family name fontconfig lists, to check that the suggested one is real.
	std::set<std::string> installed;
	// Asks only for the family property of each font.
	FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
	// An empty pattern matches every font.
	FcPattern* any = FcPatternCreate();
	// With no config given, fontconfig's default configuration is used; the result can be null,
	// which the loop and the cleanup both allow for.
	FcFontSet* fonts = FcFontList(nullptr, any, families);
	for (int i = 0; fonts && i < fonts->nfont; ++i)
	{
		FcChar8* family = nullptr;
		// One font can carry several family names, read by index n until there is no match, and
		// each of them counts as installed.
		for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
			installed.insert(reinterpret_cast<const char*>(family));
	}
	// The font set, pattern and object set are each freed once, the set only when it exists.
	if (fonts)
		FcFontSetDestroy(fonts);
	FcPatternDestroy(any);
	FcObjectSetDestroy(families);
	// The suggestion must match an installed family exactly, by case and spelling.
	EXPECT_EQ(1u, installed.count(closest[1].str())) << closest[1] << " is not an installed family";
}

// Refusals found while blocks.lua runs or is checked, each blamed on the line of the offending
// statement.
TEST_F(BadSourceTest, blockDefinitionsAreRefusedAtTheirOwnLine)
{
	// Each text becomes blocks.lua, so build() runs checkSprites with only "box" known: "bax" in
	// the damageSprites case is unknown.
	const struct
	{
		std::string text;
		std::string message;
	} cases[] = {
		{"block { definition = 'A' }\n", ":1: a block before the first group line"},
		{"group 'flyers'\nblock 'A'\n", ":2: block needs a table: block { definition = \"NAME\", ... }"},
		{"group 'flyers'\nblock { definition = 'A' }\n\nblock { definition = 'A' }\n",
			":4: definition A is already given on line 2"},
		{"group 'flyers'\nblock { radius = 1 }\n", ":2: the block has no definition name (definition = \"NAME\")"},
		{"group 'flyers'\nblock { definition = 'A',\n  onHit = function() end }\n",
			":2: the block.onHit is a function; definitions hold strings, numbers, booleans and tables"},
		{"group 'flyers'\nblock { definition = 'A', sprite = 'box' }\nblock { definition = 'B', damageSprites = { "
			"'box', 'bax' } }\n", ":3: B: damageSprites names bax, which no sheet or compo has"},
		{"group 'flyers'\nblock { definition = 'A', sprite = 3 }\n", ":2: A: sprite must be a sprite name"},
		{"group 'flyers'\nio.open('x')\n", ":2: attempt to index global 'io' (a nil value)"},
	};
	// The same file name is rewritten for each case, replacing the previous text.
	for (const auto& c : cases)
	{
		// The text labels failures here, since every case has the same file name.
		SCOPED_TRACE(c.text);
		const std::string path = source("blocks.lua", c.text);
		EXPECT_EQ(path + c.message, messageOf([&] { build(path); }));
	}
}

// Whole-tree builds: a clash between two sources, a folder the tool does not own, and the
// replacing of a tree it made.
TEST_F(BadSourceTest, theDataTreeRefusesTwoSourcesOfOneFileAndForeignFolders)
{
	// A sheet and a compo in one folder with one stem both make images/ui.dat, which the build
	// refuses.
	source("tree/images/art/box.svg", svg(8, 8, "<rect width='8' height='8'/>"));
	source("tree/images/ui.sheet", "sprite box art/box.svg\n");
	source("tree/images/ui.compo", "compo pair\nplace box 0 0\nplace box 8 0\n");
	// Only out/ exists after the fixture's constructor; data_ipad does not exist until a build
	// makes it.
	const std::string output = out("data_ipad");
	// The compo is blamed and the sheet is named as the source that already makes the file.
	EXPECT_EQ(src("tree/images/ui.compo") + ": makes images/ui.dat, which " + src("tree/images/ui.sheet") +
		" makes already", messageOf([&] { content::DataTree(src("tree"), output, "").build(); }));
	// A refused build leaves neither the tree nor its ".new" staging folder behind.
	EXPECT_FALSE(std::filesystem::exists(output));
	EXPECT_FALSE(std::filesystem::exists(output + ".new"));

	// A folder that holds something the tool did not make is left alone.
	std::filesystem::remove(src("tree/images/ui.compo"));
	// Writes through the bundle root, into the same folder as output.
	bundle.write("out/data_ipad/keep.txt", "mine");
	EXPECT_EQ(output + " exists and was not made by this tool: not replacing it",
		messageOf([&] { content::DataTree(src("tree"), output, "").build(); }));
	// The refusal leaves the unknown file in place.
	EXPECT_TRUE(std::filesystem::exists(output + "/keep.txt"));

	// A tree it made is replaced whole: files of the earlier build go.
	std::filesystem::remove_all(output);
	// The first build succeeds and makes a tree the tool owns.
	content::DataTree(src("tree"), output, "").build();
	// A file that no source makes is planted inside the made tree.
	bundle.write("out/data_ipad/images/stale.dat", "old");
	// The rebuild replaces the tree whole: images/ui.dat is made again and the planted file is
	// gone.
	content::DataTree(src("tree"), output, "").build();
	EXPECT_TRUE(std::filesystem::exists(output + "/images/ui.dat"));
	EXPECT_FALSE(std::filesystem::exists(output + "/images/stale.dat"));
}

} // namespace
