// Level files: loading a shipped level into an emptied game core, how a load
// that fails ends, where the force multipliers and the aiming values come
// from, and the level editor's writer with its read-back.

#include "SceneFixture.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <io/AppDataInputStream.h>
#include <filesystem>

namespace coretest
{
namespace
{

// Every test here runs with physics frames on and a data folder named data_ipad. A level name
// therefore resolves to data_ipad/<name>.lua: in the bundle for loads, and in app data for what
// saveLevel writes.
class LevelFilesTest : public SceneFixture
{
protected:
	// The base SetUp must come first, because the os and app objects it prepares are changed next.
	// The data path must be in place before any level is written or loaded.
	void SetUp() override
	{
		SceneFixture::SetUp();
		os.dataPath = "";
		app.setDataPath("data_ipad");
		startFrames();
		// The multipliers 3 and 1.5 are the fallbacks the tests expect when a level brings none.
		// same compares two values deeply: first by type, then non-tables with ==, then each key
		// of a against b, and finally whether b has any key that a lacks. An extra key on either
		// side therefore makes it false.
		run("deadBlocks = {} worldAttributes = {defaultGravityForceMultiplier = 3, defaultWaterForceMultiplier = 1.5}"
			" function same(a, b)"
			"   if _G.type(a) ~= _G.type(b) then return false end"
			"   if _G.type(a) ~= 'table' then return a == b end"
			"   for k, v in _G.pairs(a) do if not same(v, b[k]) then return false end end"
			"   for k in _G.pairs(b) do if a[k] == nil then return false end end"
			"   return true"
			" end");
	}

	/** A shipped level: an encrypted bundle file under the data folder. */
	void writeLevel(const std::string& name, const std::string& luaText)
	{
		// writeBundleFile stores the text as an encrypted bundle file. The prefix and suffix match
		// the path loadLevel resolves, so levels/forest lands at data_ipad/levels/forest.lua.
		writeBundleFile("data_ipad/" + name + ".lua", luaText);
	}

	// The result is the script value as text, so callers compare it against "true" or "false".
	std::string loadLevel(const std::string& name) { return eval("loadLevel('" + name + "')"); }

	/** The text saveLevel wrote for name. */
	std::string savedText(const std::string& name) { return appData.read("data_ipad/" + name + ".lua"); }

	/** What saveLevel wrote for name, read back into the global "saved". */
	void readSaved(const std::string& name)
	{
		// The file is parsed back through LuaTable::read rather than compared as text. This way a
		// test sees the table a reader would get, and then compares it with same() from script.
		io::AppDataInputStream in("data_ipad/" + name + ".lua");
		lua::LuaTable saved(&lua);
		saved.read(in);
		game->setTable("saved", saved);
	}

	/** A level of three objects in a volume, a joint, a timed link and a masked image, with contacts going on. */
	void buildLevel()
	{
		// Sprite cloud on sheet scenery gives the crate something to decorate and texture with.
		// buildLevel uses this sheet.
		addSheet("scenery", {{"cloud", 0, 0, 16, 16, 8, 8}});
		// This builds four bodies: a static ground, a dynamic crate with the spiky decorations and
		// a texture, a ball, and a sensor field. Joint type 3 ends up in the joint list and type 5
		// in the timed list, as the asserts below show.
		run("blockTable.blocks.spiky = {decorations = {sprite = 'cloud', amount = 3, angleIncrement = 45, scale = 0.5}}"
			" createBox('ground', '', 0, 0, 20, 1, 0, 0.5, 0, true, false, 0)"
			" createBox('crate', 'cloud', 0, 1, 1, 1, 1, 0.5, 0, true, false, 1)"
			" objects.world.crate.definition = 'spiky' setDecorationObjects('crate') setTexture('crate', 'scenery')"
			" createCircle('ball', '', 3, 1, 0.5, 1, 0.5, 0, true, true, 1)"
			" createJoint({type = 3, name = 'hinge', end1 = 'crate', end2 = 'ball'})"
			" createJoint({type = 5, name = 'fuse', end1 = 'crate', end2 = 'ground'})"
			" createBox('field', '', 0, 1, 8, 4, 0, 0, 0, true, false, 0) setAsSensor('field', true)"
			" setObjectParameter('field', 21, 2)"
			" setWorldGravity(0, -10)");
		// Five frames let contacts begin and the crate enter the field. The asserts then make sure
		// every list that expectEmptyLevel checks really has something to clear.
		frames(5);
		ASSERT_EQ(4, world()->GetBodyCount());
		ASSERT_FALSE(record("crate").insideSensors.empty());
		ASSERT_GT(world()->GetContactCount(), 0);
		ASSERT_EQ(1u, inspect().joints().size());
		ASSERT_EQ(1u, inspect().timedJoints().size());
		ASSERT_EQ(1u, inspect().maskedImages().size());
	}

	/** The world has no body and the game core no record, list or joint of the last level. */
	void expectEmptyLevel()
	{
		// These checks cover the Box2D world, the records, the draw lists, flyers, simulation
		// objects, all three joint lists and masked images. They also require that contacts are
		// not left muted after the load.
		EXPECT_EQ(0, world()->GetBodyCount());
		EXPECT_EQ(0, world()->GetJointCount());
		EXPECT_TRUE(inspect().renderObjects().empty());
		EXPECT_TRUE(drawListed().empty());
		EXPECT_TRUE(inspect().flyers().empty());
		EXPECT_TRUE(inspect().simulationObjects().empty());
		EXPECT_TRUE(inspect().joints().empty());
		EXPECT_TRUE(inspect().timedJoints().empty());
		EXPECT_TRUE(inspect().jointsToDestroy().empty());
		EXPECT_TRUE(inspect().maskedImages().empty());
		EXPECT_FALSE(inspect().contactsMuted());
	}
};

TEST_F(LevelFilesTest, ALevelLoadsIntoAnEmptiedGameCore)
{
	// A full level with live contacts, so the load has real state to tear down.
	buildLevel();
	// Contacts that end while the level goes reach no script.
	run("function exitCollision() _G.error('a teardown told the scripts of a contact') end");
	// The frame accumulator, state index and rolling sound ids are set to non-default values, so
	// that the reset done by the load (0, 0 and three -1 entries) can be seen.
	inspect().accumulator() = 0.02f;
	inspect().stateIndex() = 1;
	inspect().setRollingSoundIds(7);
	// The file names itself forest.lua, so the load accepts it. It sets gravity to 8 but no water
	// multiplier, so water must come from worldAttributes.
	writeLevel("levels/forest", "filename = 'forest.lua'\ntheme = 'forest'\ngravityForceMultiplier = 8\n"
								"world = {crate = {x = 1.5, definition = 'WOOD'}}\n");

	// Had any contact ending during the teardown reached exitCollision, the error above would have
	// made this load fail.
	EXPECT_EQ("true", loadLevel("levels/forest"));
	expectEmptyLevel();
	EXPECT_EQ(0.0f, inspect().accumulator());
	EXPECT_EQ(0, inspect().stateIndex());
	EXPECT_EQ((std::vector<int>{-1, -1, -1}), inspect().rollingSoundIds());
	// loadedObjects holds the file's table as read, including nested world entries.
	EXPECT_EQ("forest.lua forest 1.5 WOOD", eval("loadedObjects.filename .. ' ' .. loadedObjects.theme .. ' ' .."
		" loadedObjects.world.crate.x .. ' ' .. loadedObjects.world.crate.definition"));
	// Gravity comes from the level (8). Water falls back to worldAttributes (1.5).
	EXPECT_EQ(8.0f, game->getGravityForceMultiplier());
	EXPECT_EQ(1.5f, game->getWaterForceMultiplier());

	// The contact rules now write into the scripts' own tables.
	run("deadBlocks.gone = 1 worldAttributes.scoreDamageMultiplier = 2");
	// Values the scripts write after the load are read back through the game core, so the core
	// follows the scripts' current deadBlocks and worldAttributes tables.
	EXPECT_EQ(1.0f, inspect().deadBlocks().getNumber("gone"));
	EXPECT_EQ(2.0f, inspect().worldAttributes().getNumber("scoreDamageMultiplier"));

	// The scripts build the level afresh under the old names.
	run("function exitCollision() end"
		" createBox('ground', '', 0, 0, 20, 1, 0, 0.5, 0, true, false, 0)"
		" createBox('crate', '', 0, 1, 1, 1, 1, 0.5, 0, true, false, 1)"
		" createJoint({type = 3, name = 'hinge', end1 = 'crate', end2 = 'ground'})");
	// The old names ground, crate and hinge can be reused. Exactly two bodies and one joint exist,
	// so nothing from the earlier level kept them.
	frames(5);
	EXPECT_EQ(2, world()->GetBodyCount());
	EXPECT_EQ(1, world()->GetJointCount());
}

TEST_F(LevelFilesTest, ALoadThatFailsIsLoggedEmptiesTheGameCoreAndReturnsFalse)
{
	// "x = 1" encrypted with the static key decrypts fine but is no archive, which exercises the
	// unpacking failure.
	const std::vector<unsigned char> notArchive = {'x', ' ', '=', ' ', '1'};
	std::vector<unsigned char> cipher;
	ASSERT_TRUE(encrypt(getStaticKey(), notArchive, cipher));
	// bundle.write stores bytes as given, unlike writeLevel, which encrypts.
	bundle.write("data_ipad/levels/notarchive.lua", std::string(cipher.begin(), cipher.end()));
	// This file is stored unencrypted, so it fails at decryption.
	bundle.write("data_ipad/levels/plain.lua", "filename = 'plain.lua'\n");
	// The filename does not match the file. Its multipliers 8 and 9 must not be applied: the loop
	// expects 3 and 1.5 afterwards.
	writeLevel("levels/renamed", "filename = 'other.lua'\ngravityForceMultiplier = 8\nwaterForceMultiplier = 9\n");
	writeLevel("levels/unnamed", "world = {}\n");
	// The filename is compared with the bare file name, so a folder in it counts as another file.
	writeLevel("levels/folder", "filename = 'levels/folder.lua'\n");
	// An unclosed table, so the text fails to parse.
	writeLevel("levels/syntax", "filename = 'syntax.lua'\nworld = {\n");
	// Good levels, but the names that reach them leave the levels' folder
	// or start at the top.
	writeLevel("secret", "filename = 'secret.lua'\n");
	// This level is valid; only the leading slash in its name makes the load fail.
	writeLevel("levels/good", "filename = 'good.lua'\n");

	struct Case
	{
		const char* name;
		// The whole reason, or its start when it ends in "*".
		const char* reason;
	};
	// The archive's words, after the file they are about.
	const std::string notArchiveReason = "Cannot unpack " + bundle.path("data_ipad/levels/notarchive.lua") +
		": Error opening 7zip file*";
	// Each backslash pair in the C++ literal becomes "\\" in the Lua source, which Lua reads as
	// one backslash. So the name the game sees is levels\..\secret, as the expected reason shows.
	const Case cases[] = {
		{"levels/renamed", "data_ipad/levels/renamed.lua names another file, other.lua, as its own"},
		{"levels/unnamed", "data_ipad/levels/unnamed.lua gives no filename of its own"},
		{"levels/folder", "data_ipad/levels/folder.lua names another file, levels/folder.lua, as its own"},
		{"levels/plain", "Cannot decrypt *"},
		{"levels/missing", "*"},
		{"levels/notarchive", notArchiveReason.c_str()},
		{"levels/syntax", "*"},
		{"levels/../secret", "Level name levels/../secret must stay inside the data folder"},
		{"levels\\\\..\\\\secret", "Level name levels\\..\\secret must stay inside the data folder"},
		{"/levels/good", "Level name /levels/good must stay inside the data folder"},
	};
	for (const Case& c : cases)
	{
		// Each case starts with a body and a stale loadedObjects. This shows whether the failed
		// load emptied the level and cleared the previous table.
		run("createBox('crate', '', 0, 1, 1, 1, 1, 0.5, 0, true, false, 1) loadedObjects = {filename = 'previous.lua'}");
		// The listener is scoped to one iteration, so it records only this case's messages.
		RecordingListener log;
		EXPECT_EQ("false", loadLevel(c.name)) << c.name;
		// Nothing of the previous level may pass for this one.
		EXPECT_EQ("nil", eval("loadedObjects")) << c.name;
		expectEmptyLevel();
		// Even for levels/renamed, which sets 8 and 9, the multipliers are back at the
		// worldAttributes values.
		EXPECT_EQ(3.0f, game->getGravityForceMultiplier()) << c.name;
		EXPECT_EQ(1.5f, game->getWaterForceMultiplier()) << c.name;

		// Each failure must log exactly one GameLua error.
		const std::vector<std::string> logged = messages(log, "GameLua", lang::log::ERROR);
		ASSERT_EQ(1u, logged.size()) << c.name;
		const std::string reason = c.reason;
		const std::string prefix = "Unable to load level, reason: ";
		// For a reason ending in "*", the message must start with the prefix plus the fixed part
		// and contain at least one character beyond the prefix. It must also end with ".\n". With
		// "*" alone, only the prefix is fixed.
		if (!reason.empty() && reason.back() == '*')
		{
			EXPECT_EQ(0u, logged[0].find(prefix + reason.substr(0, reason.size() - 1))) << logged[0];
			EXPECT_GT(logged[0].size(), prefix.size() + 2) << c.name << ": the reason is given";
			EXPECT_EQ(".\n", logged[0].substr(logged[0].size() - 2)) << logged[0];
		}
		else
			EXPECT_EQ(prefix + reason + ".\n", logged[0]) << c.name;
	}
}

TEST_F(LevelFilesTest, MultipliersComeFromTheLevelThenFromWorldAttributes)
{
	struct Case
	{
		const char* level;
		float gravity;
		float water;
	};
	// 8 is taken as given, and the text '0.5' is converted to 0.5. 'strong' is not numeric, so
	// gravity falls back to 3. An empty level takes both values from worldAttributes.
	const Case cases[] = {
		{"gravityForceMultiplier = 8", 8.0f, 1.5f},
		{"waterForceMultiplier = '0.5'", 3.0f, 0.5f},
		{"gravityForceMultiplier = 'strong'", 3.0f, 1.5f},
		{"gravityForceMultiplier = 8 waterForceMultiplier = 9", 8.0f, 9.0f},
		{"", 3.0f, 1.5f},
	};
	for (const Case& c : cases)
	{
		// Both multipliers are set to 100 first, so a value the load failed to set would show up
		// as 100.
		run("setGravityForceMultiplier(100) setWaterForceMultiplier(100)");
		writeLevel("levels/level", std::string("filename = 'level.lua' ") + c.level);
		EXPECT_EQ("true", loadLevel("levels/level")) << c.level;
		EXPECT_EQ(c.gravity, game->getGravityForceMultiplier()) << c.level;
		EXPECT_EQ(c.water, game->getWaterForceMultiplier()) << c.level;
	}

	// The aiming values come from worldAttributes alone, counts truncated toward zero.
	writeLevel("levels/level", "filename = 'level.lua' simulationIterations = 99");
	// The level's own simulationIterations of 99 is ignored. The counts are truncated toward zero:
	// 12.9 becomes 12 and -2.5 becomes -2. The text '0.5' reads as 0.5.
	run("worldAttributes = {simulationIterations = 12.9, simulationTimeStepMultiplier = '0.5',"
		" simulationStorePointsSampler = -2.5, simulationAimSpawnTime = 0.25, simulationAimSpeed = 7}");
	EXPECT_EQ("true", loadLevel("levels/level"));
	// The values come out in the order written: iterations, time step multiplier, points sampler,
	// spawn time and speed.
	EXPECT_EQ((std::vector<float>{12, 0.5f, -2, 0.25f, 7}), inspect().simulationValues());
	// A missing key reads as 0, the default multipliers too.
	run("worldAttributes = {}");
	// With worldAttributes empty, every value reads 0. The gravity multiplier becomes 0 as well,
	// which shows that its 3 came from worldAttributes.
	EXPECT_EQ("true", loadLevel("levels/level"));
	EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0}), inspect().simulationValues());
	EXPECT_EQ(0.0f, game->getGravityForceMultiplier());
}

TEST_F(LevelFilesTest, TheCameraStartIsKeptForTheSameLevelAndTheWorldRenewedWhenDeterministic)
{
	writeLevel("levels/a", "filename = 'a.lua'");
	writeLevel("levels/b", "filename = 'b.lua'");
	// Loading a after no level resets the flag to false. Loading a again keeps the true set just
	// before. Switching to b resets it again.
	run("setStartingCameraValue(true)");
	EXPECT_EQ("true", loadLevel("levels/a"));
	EXPECT_FALSE(inspect().startingCameraValue());
	run("setStartingCameraValue(true)");
	EXPECT_EQ("true", loadLevel("levels/a"));
	EXPECT_TRUE(inspect().startingCameraValue());
	EXPECT_EQ("true", loadLevel("levels/b"));
	EXPECT_FALSE(inspect().startingCameraValue());
	EXPECT_FALSE(inspect().screenFactorsSet());

	// The world stays as it is unless physics must repeat itself exactly.
	run("setWorldGravity(0, -10)");
	// Without deterministic physics, the earlier gravity of -10 survives the load.
	EXPECT_EQ("true", loadLevel("levels/b"));
	EXPECT_EQ(-10.0f, world()->GetGravity().y);
	run("setGameParameters({deterministicPhysics = true})");
	EXPECT_EQ("true", loadLevel("levels/b"));
	// With deterministicPhysics on, the load leaves a world with gravity y of 0 and sleeping
	// allowed.
	EXPECT_EQ(0.0f, world()->GetGravity().y);
	EXPECT_TRUE(world()->GetAllowSleeping());
}

TEST_F(LevelFilesTest, ContactsAreHeardAgainAfterALoadThatRaises)
{
	writeLevel("levels/a", "filename = 'a.lua'");
	// A missing deadBlocks makes the load raise. Contacts must not stay muted afterwards.
	run("deadBlocks = nil");
	EXPECT_NE("no exception", errorOf("loadLevel('levels/a')"));
	EXPECT_FALSE(inspect().contactsMuted());
	// worldAttributes that is not a table also makes the load raise.
	run("deadBlocks = {} worldAttributes = 5");
	EXPECT_NE("no exception", errorOf("loadLevel('levels/a')"));
	EXPECT_FALSE(inspect().contactsMuted());

	run("worldAttributes = {} entered = 0 function enterCollision() entered = entered + 1 end"
		" createBox('field', '', 0, 0, 2, 2, 0, 0, 0, true, false, 0) setAsSensor('field', true)"
		" createBox('crate', '', 0.5, 0, 1, 1, 1, 0, 0, true, false, 0)");
	// The crate at x 0.5 overlaps the 2 by 2 field. One frame must reach enterCollision once, so
	// contact reporting works after both raised loads.
	frames(1);
	EXPECT_EQ("1", eval("entered"));
}

TEST_F(LevelFilesTest, NoLevelLoadsFromInsideAStep)
{
	writeLevel("levels/a", "filename = 'a.lua'");
	// The box falls at 10 onto the wall. The first contact begins within the 60 steps, while Box2D
	// holds the world locked.
	run("createBox('wall', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)"
		" createBox('box', '', 0, 1.5, 1, 1, 1, 0, 0, true, false, 0) setVelocity('box', 0, -10)");
	ScriptInStep listener(*this, {"loadLevel('levels/a')"});
	listener.stepUntilContact(60);
	// The load run inside the step raises one error naming the locked world.
	ASSERT_EQ(1u, listener.errors.size());
	EXPECT_NE(std::string::npos, listener.errors[0].find("cannot change the physics world while it steps"))
		<< listener.errors[0];
	// Both bodies remain and contacts are unmuted, so the refused load changed nothing.
	EXPECT_EQ(2, world()->GetBodyCount());
	EXPECT_FALSE(inspect().contactsMuted());
}

TEST_F(LevelFilesTest, SaveLevelWritesTheEditorsLevelAndItReadsBackEqual)
{
	// The values given include wrong types and extra keys, to show what saveLevel keeps, converts
	// or drops. filename and levelGoal are globals that do not belong to the level.
	run("theme = 'forest' trainCarts = {1, 2, {wagon = 'a'}} flyerCameraData = {x = 1} castleCameraData = {y = 2}"
		" focusCameraData = {z = 3} physicsToWorld = '20' joints = {hinge = {type = 3, end1 = 'a', end2 = 'b'}}"
		" counts = {flyers = 3} doNotWaitForMovingObjects = false themeSprites = {{sprite = 'tree', x = 5}}"
		" gravityForceMultiplier = 8 waterForceMultiplier = 2.5 worldGravity = -10"
		// Not level keys.
		" filename = 'ignored.lua' levelGoal = 3"
		" world = {"
		"  box = {x = 1.5, y = -2, angle = 0.25, name = 'box', definition = 'WOOD', gravityFilterCategory = 'HEAVY',"
		"    scale = 2, scaleX = 3, scaleY = 4, themeTexture = 'bark', startNumber = 1, episodeType = 2,"
		"    pageNumber = 3, shotPattern = 4, useEmotionSensor = false, triggerEvents = {'open'}, strength = 10,"
		"    sensorType = 'collectible'},"
		"  plain = {},"
		"  stretched = {scaleX = '3', scaleY = 4, gravityFilterCategory = 'NONE', forceAngle = 5, explosionForce = 6},"
		"  field = {sensorType = 'gravitation', gravitationMinForce = 1, gravitationMaxForce = 5, width = 10,"
		"    height = 20, forceAngle = 90, isWater = false, waterDensityZeroLevel = 7},"
		"  planet = {sensorType = 'gravitation', radius = 6, width = 10, isWater = true, waterDensityZeroLevel = 7,"
		"    canBeEdited = true, forceAngle = 45, explosionRadius = 2, explosionForce = 'big', startingForce = 9},"
		"  stream = {sensorType = 'stream', radius = 3, force = 4, nodes = {{x = 1}}, vertices = {1, 2}},"
		"  killer = {sensorType = 'killing', width = 2, height = 3, radius = 4},"
		"  grobA = {definition = 'BLOCK_SENSOR_GROB_A'}, grobB = {definition = 'BLOCK_SENSOR_GROB_B'},"
		"  [1] = 'not an object', note = 'not an object'"
		" }"
		" saveLevel('levels/custom/new')");
	// This reads the file just written back into the global saved.
	readSaved("levels/custom/new");
	// at fills x, y and angle with 0, and name and definition with '', for each kept object. The
	// expectation shows the rules. physicsToWorld '20' is saved as 20. Box drops scaleX, scaleY,
	// strength and sensorType. Stretched turns '3' into 3 and loses 'NONE', forceAngle and
	// explosionForce. Field keeps its size and angle but drops the water keys. Planet gets min and
	// max force 0 and loses width and 'big'. Killer keeps only width and height. grobA, grobB and
	// the entries that are not tables are dropped.
	run("local function at(t) t.x = t.x or 0 t.y = t.y or 0 t.angle = t.angle or 0 t.name = t.name or ''"
		"   t.definition = t.definition or '' return t end"
		" expected = {theme = 'forest', trainCarts = {1, 2, {wagon = 'a'}}, flyerCameraData = {x = 1},"
		"  castleCameraData = {y = 2}, focusCameraData = {z = 3}, physicsToWorld = 20,"
		"  joints = {hinge = {type = 3, end1 = 'a', end2 = 'b'}}, counts = {flyers = 3},"
		"  doNotWaitForMovingObjects = false, themeSprites = {{sprite = 'tree', x = 5}},"
		"  gravityForceMultiplier = 8, waterForceMultiplier = 2.5, worldGravity = -10,"
		"  world = {"
		"   box = at{x = 1.5, y = -2, angle = 0.25, name = 'box', definition = 'WOOD', gravityFilterCategory = 'HEAVY',"
		"     scale = 2, themeTexture = 'bark', startNumber = 1, episodeType = 2, pageNumber = 3, shotPattern = 4,"
		"     useEmotionSensor = false, triggerEvents = {'open'}},"
		"   plain = at{},"
		"   stretched = at{scaleX = 3, scaleY = 4},"
		"   field = at{gravitationMinForce = 1, gravitationMaxForce = 5, width = 10, height = 20, forceAngle = 90},"
		"   planet = at{gravitationMinForce = 0, gravitationMaxForce = 0, waterDensityZeroLevel = 7, radius = 6,"
		"     forceAngle = 45, explosionRadius = 2, startingForce = 9},"
		"   stream = at{radius = 3, force = 4, nodes = {{x = 1}}, vertices = {1, 2}},"
		"   killer = at{width = 2, height = 3}}}");
	// On mismatch, the saved text is printed to help find the differing key.
	EXPECT_EQ("true", eval("same(saved, expected)")) << savedText("levels/custom/new");

	// Shipped with its file name, the saved level loads as the same table.
	writeLevel("levels/new", "filename = 'new.lua'\n" + savedText("levels/custom/new"));
	// With a filename added, the saved text loads as a shipped level.
	EXPECT_EQ("true", loadLevel("levels/new"));
	// loadedObjects differs from saved only by the filename, as the next two lines prove.
	EXPECT_EQ("true", eval("same(loadedObjects, saved) == false and loadedObjects.filename == 'new.lua'"));
	run("loadedObjects.filename = nil");
	EXPECT_EQ("true", eval("same(loadedObjects, saved)"));

	// Without any of the globals, the level is an empty world.
	run("theme = 5 trainCarts = 'x' physicsToWorld = 'far' doNotWaitForMovingObjects = 1 world = nil"
		" flyerCameraData = nil castleCameraData = nil focusCameraData = nil joints = nil counts = nil"
		" themeSprites = nil gravityForceMultiplier = nil waterForceMultiplier = nil worldGravity = nil"
		" saveLevel('levels/custom/new')");
	readSaved("levels/custom/new");
	// Values of the wrong type are left out. The number theme 5 becomes the text '5', and a
	// missing world is saved as an empty one.
	EXPECT_EQ("true", eval("same(saved, {theme = '5', world = {}})")) << savedText("levels/custom/new");
}

TEST_F(LevelFilesTest, SaveLevelRefusesWhatItCannotWriteAndKeepsTheEarlierFile)
{
	// A first successful save, whose text every refused save below must leave in place.
	run("world = {box = {x = 1}} saveLevel('levels/kept')");
	const std::string earlier = savedText("levels/kept");
	ASSERT_NE("", earlier);

	// A table under a numeric or boolean key in world is refused, while the earlier test shows
	// that non-table entries are skipped. Two stream entries are also refused: one with empty
	// nodes and no vertices, and one with nodes given as text.
	const char* const refused[] = {
		"world = {[1] = {x = 2}}",
		"world = {[true] = {x = 2}}",
		"world = {s = {sensorType = 'stream', nodes = {}}}",
		"world = {s = {sensorType = 'stream', nodes = 'none', vertices = {}}}",
	};
	for (const char* globals : refused)
	{
		run(globals);
		EXPECT_NE("no exception", errorOf("saveLevel('levels/kept')")) << globals;
		// Each refusal raises before the earlier file is replaced.
		EXPECT_EQ(earlier, savedText("levels/kept")) << globals;
	}
	// No temporary file is left behind by any of the refused saves.
	EXPECT_FALSE(appData.exists("data_ipad/levels/kept.lua.tmp"));
}

TEST_F(LevelFilesTest, TablesThatHoldThemselvesAreSavedWithoutTheLoop)
{
	// joints.me loops back to joints. counts.joints shares joints without a loop.
	// triggerEvents.again loops back to its own table.
	run("joints = {a = 1} joints.me = joints counts = {joints = joints}"
		" world = {box = {triggerEvents = {'open'}}} world.box.triggerEvents.again = world.box.triggerEvents"
		" saveLevel('levels/loops')");
	readSaved("levels/loops");
	// The loop key is dropped. The shared joints table is written out in full under counts.
	EXPECT_EQ("true", eval("same(saved.joints, {a = 1}) and same(saved.counts, {joints = {a = 1}})"))
		<< savedText("levels/loops");
	EXPECT_EQ("true", eval("same(saved.world.box.triggerEvents, {'open'})")) << savedText("levels/loops");
}

TEST_F(LevelFilesTest, SaveLevelMakesItsFoldersAndStaysInsideTheDataFolder)
{
	// A fresh app-data folder has none of the data folder's sub-folders.
	ASSERT_FALSE(std::filesystem::exists(appData.path("data_ipad")));
	// A space and two missing folder levels are in the name, and saveLevel creates the folders.
	run("world = {box = {x = 1}} saveLevel('levels/episode 1/new')");
	EXPECT_TRUE(appData.exists("data_ipad/levels/episode 1/new.lua"));

	// Each name leaves the data folder, by .., by a leading slash, or by backslash .. parts (one
	// backslash each once Lua reads them). Each save must raise.
	for (const char* name : {"../outside", "levels/../../outside", "/levels/top", "levels\\\\..\\\\..\\\\outside"})
	{
		const std::string error = errorOf(std::string("saveLevel('") + name + "')");
		EXPECT_NE(std::string::npos, error.find("must stay inside the data folder")) << name << ": " << error;
	}
	// No file was written at the app-data root, at the top of the data folder, or beside the
	// app-data folder.
	EXPECT_FALSE(appData.exists("outside.lua"));
	EXPECT_FALSE(appData.exists("data_ipad/levels/top.lua"));
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(appData.dir()).parent_path() / "outside.lua"));
}

} // namespace
} // coretest
