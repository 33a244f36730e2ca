// The level editor's support: the block catalogue read as plain Lua text into
// the editor's table, and the editing switch.

#include "LevelFixture.h"

namespace coretest
{
namespace
{

// The fourteen catalogue names, in the order they are loaded; failures are logged in this same
// order.
const char* const kCatalogue[] = {"blocks_levelgoals", "blocks_scoreobjects", "flyers", "blocks_hazard", "blocks_wood",
	"blocks_stone", "blocks_glass", "blocks_gameElements", "blocks_static", "blocks_planets", "blocks_asteroids",
	"blocks_decorations", "blocks_sensors", "groups"};

// Points the data folder at data_ipad and the script path at 'scripts', so that catalogue files
// written to data_ipad/scripts are the ones loaded.
class LevelEditorTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		os.dataPath = "";
		app.setDataPath("data_ipad");
		run("scriptPath = 'scripts'");
	}

	/** Every catalogue file in the scripts folder, each naming itself and its generation. */
	void writeCatalogue(int generation)
	{
		// Each file sets file and generation and defines BLOCK with size {1, 2}. This shows which
		// file filled each entry, and in which round.
		for (const char* entry : kCatalogue)
			bundle.write(std::string("data_ipad/scripts/") + entry + ".lua",
				std::string("file = '") + entry + "'\ngeneration = " + std::to_string(generation) +
					"\nBLOCK = {definition = 'BLOCK', size = {1, 2}}\n");
	}

	/** The entries of blockEditorTable as "name:file:generation", sorted. */
	std::string entries()
	{
		// Lists each key of blockEditorTable with its file and generation, sorted, so that the
		// comparison does not depend on the order pairs walks the table.
		return eval("(function() local t = {} for k, v in _G.pairs(blockEditorTable) do"
					" t[#t + 1] = k .. ':' .. _G.tostring(v.file) .. ':' .. _G.tostring(v.generation) end"
					" _G.table.sort(t) return _G.table.concat(t, ' ') end)()");
	}

	// Only ERROR-level messages from the GameLua source count as failures.
	std::vector<std::string> failures(RecordingListener& log) { return messages(log, "GameLua", lang::log::ERROR); }
};

TEST_F(LevelEditorTest, TheCatalogueFilesFillTheEditorsTable)
{
	writeCatalogue(1);
	// An encrypted file, a syntax error and a library call do not load as plain text.
	writeBundleFile("data_ipad/scripts/blocks_static.lua", "file = 'blocks_static'\n");
	bundle.write("data_ipad/scripts/blocks_glass.lua", "file = = 'blocks_glass'\n");
	// 'string' is nil while a catalogue file runs, so this call fails when run rather than when
	// compiled.
	bundle.write("data_ipad/scripts/groups.lua", "file = string.upper('groups')\n");

	RecordingListener log;
	run("loadBlocksForEditing()");
	// The three failed files leave no entry; the other eleven do.
	EXPECT_EQ("blocks_asteroids:blocks_asteroids:1 blocks_decorations:blocks_decorations:1"
			  " blocks_gameElements:blocks_gameElements:1 blocks_hazard:blocks_hazard:1"
			  " blocks_levelgoals:blocks_levelgoals:1 blocks_planets:blocks_planets:1"
			  " blocks_scoreobjects:blocks_scoreobjects:1 blocks_sensors:blocks_sensors:1"
			  " blocks_stone:blocks_stone:1 blocks_wood:blocks_wood:1 flyers:flyers:1",
		entries());
	EXPECT_EQ("2", eval("blockEditorTable.flyers.BLOCK.size[2]"));
	// The files ran in tables of their own.
	EXPECT_EQ("nil", eval("generation"));
	// Each line says why.
	const std::vector<std::string> logged = failures(log);
	// Failures come in catalogue order: blocks_glass, then blocks_static, then groups.
	const std::pair<const char*, const char*> lines[] = {
		{"scripts/blocks_glass.lua", "Error while compiling Lua: "},
		{"scripts/blocks_static.lua", "Error while compiling Lua: "},
		{"scripts/groups.lua", "attempt to index global 'string' (a nil value)"},
	};
	ASSERT_EQ(3u, logged.size());
	for (size_t i = 0; i < 3; ++i)
	{
		const std::string start = std::string("Unable to load lua file ") + lines[i].first + " to object editor: ";
		EXPECT_EQ(0u, logged[i].find(start)) << logged[i];
		EXPECT_NE(std::string::npos, logged[i].find(lines[i].second, start.size())) << logged[i];
	}
	// Loading the catalogue leaves contacts unmuted.
	EXPECT_FALSE(inspect().contactsMuted());
}

TEST_F(LevelEditorTest, LoadingAgainReplacesEachEntryWithAFreshTable)
{
	writeCatalogue(1);
	run("loadBlocksForEditing() first = blockEditorTable first.flyers.mark = true oldFlyers = first.flyers");
	writeCatalogue(2);
	// A file that fails now leaves what it gave before.
	bundle.write("data_ipad/scripts/groups.lua", "file = \n");
	run("loadBlocksForEditing()");
	// A second load keeps the same blockEditorTable. Each file that loads replaces its own entry
	// with a new table, so the mark on the old flyers entry is gone.
	EXPECT_EQ("true", eval("blockEditorTable == first"));
	EXPECT_EQ("false nil 2", eval("_G.tostring(blockEditorTable.flyers == oldFlyers) .. ' ' .."
								  " _G.tostring(blockEditorTable.flyers.mark) .. ' ' .. blockEditorTable.flyers.generation"));
	// groups fails on the second load and keeps its table from generation 1.
	EXPECT_EQ("1 2", eval("blockEditorTable.groups.generation .. ' ' .. blockEditorTable.blocks_wood.generation"));
}

TEST_F(LevelEditorTest, AScriptPathWithoutTheCatalogueLogsEachFile)
{
	writeCatalogue(1);
	run("scriptPath = 'nowhere'");
	RecordingListener log;
	run("loadBlocksForEditing()");
	EXPECT_EQ("", entries());
	const std::vector<std::string> logged = failures(log);
	// No file exists under 'nowhere', so each of the fourteen logs "Failed to open", in catalogue
	// order.
	ASSERT_EQ(14u, logged.size());
	for (std::size_t i = 0; i < logged.size(); ++i)
		EXPECT_EQ(0u, logged[i].find(std::string("Unable to load lua file nowhere/") + kCatalogue[i] +
						  ".lua to object editor: Failed to open "))
			<< logged[i];
	EXPECT_FALSE(inspect().contactsMuted());

	// Without a script path the files are looked for at the top of the data folder.
	bundle.write("data_ipad/flyers.lua", "file = 'top'\n");
	run("scriptPath = nil");
	run("loadBlocksForEditing()");
	// With scriptPath nil, only data_ipad/flyers.lua is found, and it sets no generation.
	EXPECT_EQ("flyers:top:nil", entries());
}

TEST_F(LevelEditorTest, WhileEditingContactsDoNoDamageButVolumesStillReport)
{
	startFrames();
	run("deadBlocks = {} worldAttributes = {} calls = {}"
		" function note(text) calls[#calls + 1] = text end"
		" function enterCollision(a, b) note('enter ' .. a .. ' ' .. b) end"
		" function flyerCollision(flyer, block) note('flyer ' .. flyer .. ' ' .. block) end"
		" function blockCollision(a, b) note('block ' .. a .. ' ' .. b) end"
		" blockTable.blocks.stone = {material = 'rock'} blockTable.blocks.shot = {}"
		" blockTable.damageFactors.shot = {damageMultiplier = {}, velocityMultiplier = {}}"
		" createBox('wall', '', 6, 0, 1, 4, 0, 0, 0, true, false, 0)"
		" objects.world.wall.definition = 'stone' objects.world.wall.strength = 10"
		" createBox('field', '', 3, 0, 1, 1, 0, 0, 0, true, false, 0) setAsSensor('field', true)"
		" createBox('shot', '', 0, 0, 1, 1, 1, 0, 0, true, true, 0)"
		" objects.world.shot.damageFactors = 'shot' objects.world.shot.definition = 'shot'");
	inspect().bindLevelTables();
	// Each shot turns editing on or off, moves 'shot' back to the origin, wakes it and fires it at
	// the sensor 'field' and the wall beyond. It returns the collision callbacks seen during ten
	// frames.
	auto shoot = [&](bool editing) {
		run(std::string("calls = {} setEditing(") + (editing ? "true" : "false") + ")"
			" setPosition('shot', 0, 0) setActive('shot', true) setVelocity('shot', 50, 0)");
		frames(10);
		return eval("_G.table.concat(calls, '; ')");
	};
	// While editing, only the sensor's enter callback runs, and the wall keeps its strength of 10.
	EXPECT_EQ("enter field shot", shoot(true));
	EXPECT_EQ("10", eval("objects.world.wall.strength"));
	EXPECT_TRUE(inspect().editing());
	const std::string played = shoot(false);
	// With editing off, the flyer's collision with the wall follows the sensor's enter callback.
	EXPECT_EQ(0u, played.find("enter field shot; flyer shot wall")) << played;
	EXPECT_FALSE(inspect().editing());
}

} // namespace
} // coretest
