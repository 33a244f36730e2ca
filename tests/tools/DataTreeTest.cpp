// The data tree that the build makes from data/source, read as the game
// reads it: every sheet, composite set, font, text file, sound and data
// file loads through the engine, and the game's scripts and levels fit
// together. (The game drawing its title screen from the tree is a test of
// the program: tests/common/SampleGameTest.cpp.)
#include "ContentFixture.h"

#include "BundleFile.h"
#include "TextGroupSource.h"

#include <audio/AudioReader.h>
#include <game/IFont.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <io/FileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/detail/Roots.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace
{

namespace fs = std::filesystem;
using contenttest::DecodingContext;

// The built data root comes from a compile-time macro, and the iPad tree lies beneath it.
const std::string ROOT = QUARRY_DATA_ROOT;
const std::string DATA = ROOT + "/data_ipad";

/** The names of the files in the built folder with the extension, sorted. */
std::vector<std::string> builtFiles(const std::string& folder, const std::string& extension)
{
	// Reads only the folder's own entries, not subfolders; the extension compared includes its
	// dot, and the iterator throws if the folder is missing.
	std::vector<std::string> names;
	for (const fs::directory_entry& entry : fs::directory_iterator(DATA + "/" + folder))
	{
		if (entry.path().extension() == extension)
			names.push_back(entry.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

// The tag of the first chunk: sheets and composite sets share the ".dat" of the images folder.
std::string firstChunk(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// Zero-filled, so a file shorter than 12 bytes yields NUL bytes at 8 to 11 and matches neither
	// "SPRT" nor "COMP".
	char bytes[12] = {};
	in.read(bytes, sizeof bytes);
	// The tag is the four bytes at offset 8.
	return std::string(bytes + 8, 4);
}

// Points the bundle root at the built data for each test and restores the previous root
// afterwards, so "data_ipad/..." paths resolve.
class DataTreeTest : public ::testing::Test
{
protected:
	DecodingContext context;
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;

	void SetUp() override
	{
		m_previous = io::detail::bundlePath();
		io::detail::setBundlePath(ROOT);
	}

	void TearDown() override
	{
		io::detail::setBundlePath(m_previous);
	}

	/** Every sheet, then every composite set of the images folder. */
	void loadImages(game::Resources& resources)
	{
		// Two passes, so every sheet is loaded before any composite set, whatever order the file
		// names sort in.
		for (const char* kind : {"SPRT", "COMP"})
		{
			for (const std::string& name : builtFiles("images", ".dat"))
			{
				// Files of the other kind, or of any other tag, are left to their own pass.
				if (firstChunk(DATA + "/images/" + name) != kind)
					continue;
				SCOPED_TRACE(name);
				if (std::string(kind) == "SPRT")
					resources.createSpriteSheet("data_ipad/images/" + name, false);
				else
					resources.createCompoSpriteSet("data_ipad/images/" + name, false);
			}
		}
	}

private:
	std::string m_previous;
};

TEST_F(DataTreeTest, everyContentFileLoadsThroughTheRegistry)
{
	game::Resources resources(&context);
	loadImages(resources);
	for (const char* sheet : {"blocks", "characters", "effects", "scenery", "title", "ui", "title_2x", "ui_2x"})
	{
		SCOPED_TRACE(sheet);
		game::SpriteSheet* loaded = resources.getSpriteSheet(sheet);
		ASSERT_NE(nullptr, loaded);
		EXPECT_FALSE(loaded->getSprites().empty());
		// Keyed by the path the sheet's image was loaded under.
		const DecodingContext::Decoded& image = context.images.at(std::string("data_ipad/images/") + sheet + ".png");
		// Every sprite lies inside its sheet's image.
		for (const auto& sprite : loaded->getSprites())
		{
			// The right edge (x plus width) and the bottom edge must not pass the image's size.
			EXPECT_LE(sprite.second->getPositionInSheetX() + sprite.second->getWidth(), image.width) << sprite.first;
			EXPECT_LE(sprite.second->getPositionInSheetY() + sprite.second->getHeight(), image.height) << sprite.first;
		}
	}
	for (const char* name : {"title_logo", "sky", "wood_square_1", "glass_triangle_3", "flyer_rock", "target_big_hurt",
		"launcher_back", "aim_dot", "star_full", "panel"})
		EXPECT_NE(nullptr, resources.getSprite(name)) << name;
	for (const char* name : {"button_play", "button_pause", "button_sound_off", "button_play_2x", "button_pause_2x"})
		EXPECT_NE(nullptr, resources.getCompoSprite(name)) << name;

	// Exactly these six fonts are built, in sorted order.
	const std::vector<std::string> fonts = builtFiles("fonts", ".dat");
	EXPECT_EQ((std::vector<std::string>{"font_small.dat", "font_small_2x.dat", "font_title.dat", "font_title_2x.dat",
				  "font_ui.dat", "font_ui_2x.dat"}),
		fonts);
	for (const std::string& font : fonts)
	{
		SCOPED_TRACE(font);
		game::IFont* loaded = resources.createBitmapFont("data_ipad/fonts/" + font, false);
		// German texts need their letters.
		for (int code : {int('A'), int('z'), int('0'), int('!'), 0xe4, 0xf6, 0xfc, 0xdf, 0xc4})
			EXPECT_TRUE(loaded->isCharacterSupported(code)) << code;
	}

	// The texts are those of the source, in both locales.
	const char* sourceDir = std::getenv("QUARRY_SOURCE_DIR");
	// The test needs QUARRY_SOURCE_DIR in the environment to find the source texts, and stops if
	// it is not set.
	ASSERT_NE(nullptr, sourceDir);
	// Parsing the source again gives the expected texts without going through the build.
	const content::TextGroupSource source(std::string(sourceDir) + "/data/source/localization/TEXTS_BASIC.texts");
	game::TextGroupSet* texts = resources.createTextGroupSet("data_ipad/localization/TEXTS_BASIC.dat", false);
	EXPECT_EQ((std::vector<std::string>{"en_EN", "de_DE"}), texts->getLocaleCodes());
	ASSERT_EQ(source.locales(), texts->getLocaleCodes());
	for (size_t k = 0; k < source.locales().size(); ++k)
	{
		game::TextGroup* group = texts->loadTextGroup(source.locales()[k]);
		ASSERT_NE(nullptr, group);
		for (size_t i = 0; i < source.ids().size(); ++i)
		{
			EXPECT_EQ(source.texts()[k][i], group->get(source.ids()[i])) << source.ids()[i];
			// Every shipped text is non-empty in each locale.
			EXPECT_FALSE(source.texts()[k][i].empty()) << source.ids()[i];
		}
	}
	// These ids must differ between the locales, which shows the German text is a translation
	// rather than a copy.
	for (const char* id : {"MENU_PLAY", "LEVEL_WON", "LEVEL_LOST", "SCORE", "SETTINGS_SOUND", "LEVEL_5"})
		EXPECT_NE(texts->getTextGroup("en_EN")->get(id), texts->getTextGroup("de_DE")->get(id)) << id;
}

TEST_F(DataTreeTest, soundsAreShortMonoSixteenBitWaves)
{
	const std::vector<std::string> sounds = builtFiles("audio", ".wav");
	// The sounds the game needs must be among the built waves.
	for (const char* needed : {"wood_break.wav", "stone_break.wav", "glass_break.wav", "launch.wav", "click.wav",
		"win.wav", "lose.wav"})
		EXPECT_NE(sounds.end(), std::find(sounds.begin(), sounds.end(), needed)) << needed;
	for (const std::string& sound : sounds)
	{
		SCOPED_TRACE(sound);
		audio::AudioReader reader(new io::FileInputStream(DATA + "/audio/" + sound), io::FileFormat::WAV);
		EXPECT_EQ(1, reader.channels());
		EXPECT_EQ(16, reader.bitsPerSample());
		// The only rates a sound source may give.
		EXPECT_TRUE(reader.sampleRate() == 22050 || reader.sampleRate() == 44100);
		EXPECT_GT(reader.dataSize(), 0);
		// Data bytes are at most rate * 2 bytes * 2 seconds: at 22050 Hz that is 88200 bytes.
		EXPECT_LE(reader.dataSize(), reader.sampleRate() * 2 * 2);
	}
}

TEST_F(DataTreeTest, blockDefinitionsNameLoadedSpritesAndDataFilesRead)
{
	game::Resources resources(&context);
	loadImages(resources);

	// The packed group file, read from the bundle by its relative path.
	lua::LuaTable groups = readBundleTable(*lua, "data_ipad/scripts/blocks.lua");
	std::set<std::string> materials;
	int definitions = 0;
	for (const char* group : {"blocks_wood", "blocks_stone", "blocks_glass", "blocks_levelgoals", "flyers"})
	{
		SCOPED_TRACE(group);
		// The editor's plain catalogue file holds the same group.
		lua::LuaTable catalogue(lua.ptr());
		io::FileInputStream file(DATA + "/scripts/" + group + ".lua");
		catalogue.read(file);
		const lua::LuaTable list = groups.getTable(group);
		// The packed table and the editor's plain file must list the same number of blocks, in the
		// same order, as the next loop checks.
		ASSERT_EQ(list.size(), catalogue.getTable(group).size());
		ASSERT_GT(list.size(), 0);
		// Lua tables count from 1.
		for (int i = 1; i <= list.size(); ++i)
		{
			const lua::LuaTable block = list.getTable(i);
			EXPECT_EQ(block.getString("definition"), catalogue.getTable(group).getTable(i).getString("definition"));
			// Every block's sprite name must resolve among the loaded sheets.
			EXPECT_NE(nullptr, resources.getSprite(block.getString("sprite"))) << block.getString("definition");
			if (block.isString("material"))
				materials.insert(block.getString("material"));
			++definitions;
		}
	}
	EXPECT_GE(definitions, 20);
	EXPECT_TRUE(materials.count("wood") && materials.count("stone") && materials.count("glass"));

	const lua::LuaTable stars = readBundleTable(*lua, "data_ipad/scripts/starLimits.lua");
	EXPECT_EQ(3, stars.getTable("level1").size());
}

// What the content tool cannot check on its own: the game's scripts compile,
// and its levels, block definitions, damage factors, themes, particle kinds,
// star limits, level names and leaderboards name one another correctly.
TEST_F(DataTreeTest, theGamesScriptsAndLevelsHoldTogether)
{
	// Only compiles each script: luaL_loadbuffer does not run the chunk.
	for (const char* script : {"gamelogic.lua", "ui.lua", "play.lua"})
	{
		SCOPED_TRACE(script);
		lang::Ptr<io::ZipEntryInputStream> entry = openBundleEntry(std::string("data_ipad/scripts_common/") + script);
		ASSERT_NE(nullptr, entry.ptr());
		// The buffer is sized by available(), and the read must fill it completely.
		std::string text(static_cast<size_t>(entry->available()), '\0');
		ASSERT_EQ(int(text.size()), entry->read(&text[0], int(text.size())));
		// Puts the stack back after each script, removing the chunk or the error message that
		// luaL_loadbuffer left on it.
		lua::LuaStackRestore restore(lua.ptr());
		// The streamed message is built only on failure, when the error text is on top of the
		// stack.
		EXPECT_EQ(0, luaL_loadbuffer(lua->getLuaState(), text.data(), text.size(), script))
			<< lua_tostring(lua->getLuaState(), -1);
	}

	// The definitions by name, as the game merges the groups.
	std::map<std::string, lua::LuaTable> blocks;
	std::map<std::string, std::string> groupOf;
	const lua::LuaTable groups = readBundleTable(*lua, "data_ipad/scripts/blocks.lua");
	// The groups a level's objects and flyers may draw from.
	for (const char* group : {"blocks_wood", "blocks_stone", "blocks_glass", "blocks_levelgoals", "flyers",
			 "blocks_static", "blocks_decorations"})
	{
		const lua::LuaTable list = groups.getTable(group);
		for (int i = 1; i <= list.size(); ++i)
		{
			blocks.emplace(list.getTable(i).getString("definition"), list.getTable(i));
			groupOf.emplace(list.getTable(i).getString("definition"), group);
		}
	}
	const lua::LuaTable factors = readBundleTable(*lua, "data_ipad/scripts/damageFactors.lua");
	const lua::LuaTable themes = readBundleTable(*lua, "data_ipad/scripts/themes.lua");
	const lua::LuaTable particles = readBundleTable(*lua, "data_ipad/scripts/particles.lua").getTable("particles");
	const lua::LuaTable stars = readBundleTable(*lua, "data_ipad/scripts/starLimits.lua");
	const lua::LuaTable boards = readBundleTable(*lua, "data_ipad/scripts/gamecenter/ipad_free/leaderboards.lua");
	const char* sourceDir = std::getenv("QUARRY_SOURCE_DIR");
	ASSERT_NE(nullptr, sourceDir);
	const content::TextGroupSource texts(std::string(sourceDir) + "/data/source/localization/TEXTS_BASIC.texts");
	// Names a block gives for damage factors and for debris or dust particles must exist in the
	// matching tables.
	for (const auto& [name, block] : blocks)
	{
		SCOPED_TRACE(name);
		if (block.isString("damageFactors"))
		{
			EXPECT_TRUE(factors.isTable(block.getString("damageFactors").c_str()));
		}
		for (const char* kind : {"debris", "dust"})
		{
			if (block.isString(kind))
			{
				EXPECT_TRUE(particles.isTable(block.getString(kind).c_str()));
			}
		}
	}

	std::set<std::string> materials;
	// The levels are expected to be named level1.lua up to levelN.lua, where N is the count of
	// .lua files in the folder.
	const std::vector<std::string> levels = builtFiles("levels", ".lua");
	ASSERT_GE(levels.size(), 5u);
	for (size_t n = 1; n <= levels.size(); ++n)
	{
		const std::string file = "level" + std::to_string(n) + ".lua";
		SCOPED_TRACE(file);
		const lua::LuaTable level = readBundleTable(*lua, "data_ipad/levels/" + file);
		// Each level names its own file.
		EXPECT_EQ(file, level.getString("filename"));
		EXPECT_TRUE(themes.isTable(level.getString("theme").c_str()));
		const lua::LuaTable flyers = level.getTable("flyers");
		ASSERT_GT(flyers.size(), 0);
		for (int i = 1; i <= flyers.size(); ++i)
		{
			// Each flyer is a known definition from the flyers group.
			ASSERT_TRUE(blocks.count(flyers.getString(i))) << flyers.getString(i);
			EXPECT_EQ("flyers", groupOf[flyers.getString(i)]) << flyers.getString(i);
		}
		// The level choice shows its name in every language; its scores have a board.
		const std::string id = "LEVEL_" + std::to_string(n);
		// A LEVEL_n text id and a "leveln" leaderboard entry must exist for each level.
		EXPECT_NE(texts.ids().end(), std::find(texts.ids().begin(), texts.ids().end(), id)) << id;
		EXPECT_TRUE(boards.isString(("level" + std::to_string(n)).c_str()));
		const lua::LuaTable limits = stars.getTable(("level" + std::to_string(n)).c_str());
		// Three star limits in strictly rising order.
		ASSERT_EQ(3, limits.size());
		EXPECT_LT(limits.getNumber(1), limits.getNumber(2));
		EXPECT_LT(limits.getNumber(2), limits.getNumber(3));

		// Every object names a definition; there is one launcher and the ground.
		int launchers = 0;
		int targets = 0;
		// The world table is walked with the raw Lua API; the stack restorer also resets the stack
		// when an ASSERT leaves the loop early.
		lua_State* L = lua->getLuaState();
		lua::LuaStackRestore restore(lua.ptr());
		const lua::LuaTable world = level.getTable("world");
		lua::LuaState::pushTable(L, &world);
		// A nil key starts the iteration; each lua_next pushes a key and its value.
		lua_pushnil(L);
		while (lua_next(L, -2))
		{
			const std::string object = lua_tostring(L, -2);
			lua::LuaTable entry = lua->toTable(-1);
			const std::string definition = entry.getString("definition");
			ASSERT_TRUE(blocks.count(definition)) << object << ": " << definition;
			// Each comparison adds 0 or 1, so exactly one LAUNCHER object is required.
			launchers += definition == "LAUNCHER";
			targets += blocks[definition].getBoolean("levelGoal");
			if (blocks[definition].isString("material"))
				materials.insert(blocks[definition].getString("material"));
			// Pops the value only, leaving the key that lua_next needs for the next step.
			lua_pop(L, 1);
		}
		EXPECT_EQ(1, launchers);
		EXPECT_GT(targets, 0);
		// The ground is a world object too, so the loop above has already checked its definition.
		ASSERT_TRUE(world.isTable("ground"));
		EXPECT_EQ("GROUND", world.getTable("ground").getString("definition"));
	}
	// Across all levels, each of the three materials is used somewhere.
	EXPECT_TRUE(materials.count("wood") && materials.count("stone") && materials.count("glass"));
}

} // namespace
