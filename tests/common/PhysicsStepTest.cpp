// The frame: fixed steps from the accumulator, snapshots and interpolation,
// the input globals, the objects' state written back to the scripts, timed
// destruction, rolling sounds, settling and determinism.

#include "LevelFixture.h"
#include "audio/Sounds.h"
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace coretest
{
namespace
{

// Fixture for the frame tests: its script counts each physics step, records the falling body's
// height after each step through "removeBlocks", and appends each "update" call's scaled and raw
// times to "updates".
class PhysicsStepTest : public LevelFixture
{
protected:
	// The base set-up runs first so that frames can start and the script has a game to run in;
	// "removeBlocks" records a height only once an object named "faller" exists. The determinism
	// test calls this again after resetting the game, and the script sets "steps" back to 0.
	void SetUp() override
	{
		LevelFixture::SetUp();
		startFrames();
		// Every step counted, and the falling body's height after each.
		run("steps = 0 heights = {} deadBlocks = {} worldAttributes = {}"
			" function applyForcesAtPhysicsStep() steps = steps + 1 end"
			" function removeBlocks() if objects.world.faller then"
			"   local x, y = getWorldPoint('faller', 0, 0) heights[#heights + 1] = y end end"
			" function update(scaled, raw) updates = (updates or '') .. scaled .. ',' .. raw .. ' ' end");
		inspect().bindLevelTables();
	}

	// Parses the Lua value's text as a float; std::stof throws if the text is not a number, such
	// as "nil".
	float number(const std::string& expression) { return std::stof(eval(expression)); }
};

TEST_F(PhysicsStepTest, StepsAreCountedInSinglePrecision)
{
	run("setWorldGravity(0, 10) createBox('faller', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
	// 0.1 s runs two steps, not three: the remainder is just below 1/30.
	game->update(0.1f);
	EXPECT_EQ("2", eval("steps"));
	EXPECT_EQ(0.1f - GameLua::PHYSICS_STEP - GameLua::PHYSICS_STEP, inspect().accumulator());
	EXPECT_LT(inspect().accumulator(), GameLua::PHYSICS_STEP);
	// Both steps took snapshots: the newest is the second step, the other the first.
	GameLua::RenderObjectData& faller = record("faller");
	EXPECT_EQ(number("heights[2]"), faller.physicsState[inspect().stateIndex()].y);
	EXPECT_EQ(number("heights[1]"), faller.physicsState[1 - inspect().stateIndex()].y);
	EXPECT_GE(std::stof(eval("g_physicsUpdateMillis")), 0.0f);

	// A short frame runs no step and still draws between the snapshots.
	inspect().accumulator() = 0.0f;
	run("steps = 0");
	game->update(0.02f);
	EXPECT_EQ("0", eval("steps"));
	EXPECT_EQ("0", eval("g_physicsUpdateMillis"));
	// The accumulator was cleared, so after 0.02 s the blend weight is 0.02 over one step; the
	// drawn height is the newer snapshot times that weight plus the older one times the rest.
	const float alpha = 0.02f / GameLua::PHYSICS_STEP;
	EXPECT_FLOAT_EQ(number("heights[2]") * alpha + number("heights[1]") * (1.0f - alpha), faller.y);

	// A frame of three steps snapshots only after the last two.
	inspect().accumulator() = 0.0f;
	run("steps = 0 heights = {}");
	// 0.12 s fills three steps with less than a step left over. Only two slots exist, so the first
	// step's snapshot is overwritten and only heights 2 and 3 remain.
	game->update(0.12f);
	EXPECT_EQ("3", eval("steps"));
	EXPECT_EQ(number("heights[3]"), faller.physicsState[inspect().stateIndex()].y);
	EXPECT_EQ(number("heights[2]"), faller.physicsState[1 - inspect().stateIndex()].y);
}

TEST_F(PhysicsStepTest, AnglesAreInterpolatedTheShortWayRound)
{
	run("createBox('turner', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
	GameLua::RenderObjectData& turner = record("turner");
	// Each case blends two snapshot angles at weight 0.5. From 3.1 to -3.1 the plain average would
	// be 0; the short way round crosses the half turn, and the expected values put the result at
	// pi with the newer angle's sign.
	const struct
	{
		float older;
		float newest;
		float expected;
	} cases[] = {
		{3.1f, -3.1f, -lang::Math::PI}, {-3.1f, 3.1f, lang::Math::PI}, {0.5f, 1.5f, 1.0f}, {-0.2f, 0.2f, 0.0f},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.older) + " -> " + std::to_string(c.newest));
		turner.physicsState[inspect().stateIndex()].angle = c.newest;
		turner.physicsState[1 - inspect().stateIndex()].angle = c.older;
		// Half a step in the accumulator with a zero-length frame runs no step and blends at
		// exactly 0.5.
		inspect().accumulator() = 0.5f * GameLua::PHYSICS_STEP;
		game->update(0.0f);
		EXPECT_NEAR(c.expected, turner.angle, 1e-5f);
	}
}

TEST_F(PhysicsStepTest, InputGlobalsAndTheUpdateCallback)
{
	int ids[3];
	for (int i = 0; i < 3; ++i)
		app.touchBegan(framework::TouchEvent(&ids[i], 10 * i, 20 * i));
	// With a time multiplier of 2, "update" gets 0.02 as the scaled time and 0.01 as the raw time;
	// the expected text is those float values printed to nine significant digits.
	run("g_safeToQuit = 1 setDeltaTimeMultiplier(2)");
	game->update(0.01f);
	EXPECT_EQ("2 2", eval("touchcount .. ' ' .. (function(n) for _ in _G.pairs(touches) do n = n + 1 end return n end)(0)"));
	// A touch's key is its id's address, cast to uintptr_t, narrowed to int32 and written in
	// decimal.
	const std::string first = std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&ids[0])));
	const std::string second = std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&ids[1])));
	EXPECT_EQ("0 0 10 20", eval("touches['" + first + "'].x .. ' ' .. touches['" + first + "'].y .. ' ' .. touches['"
		+ second + "'].x .. ' ' .. touches['" + second + "'].y"));
	EXPECT_EQ("1024 768", eval("screenWidth .. ' ' .. screenHeight"));
	EXPECT_TRUE(game->safeToQuit());
	EXPECT_EQ("0.0199999996,0.00999999978 ", eval("updates"));

	// Physics off: no step, no cost, no object state, but "update" still runs.
	run("createBox('box', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setPhysicsEnabled(false) updates = ''"
		" objects.world.box.sleeping = 'untouched'");
	game->update(0.1f);
	EXPECT_EQ("0 0 untouched", eval("steps .. ' ' .. g_physicsUpdateMillis .. ' ' .. objects.world.box.sleeping"));
	// Even with physics off, the multiplier still doubles the time passed to "update": 0.1 s
	// arrives as 0.2 scaled and 0.1 raw.
	EXPECT_EQ("0.200000003,0.100000001 ", eval("updates"));
	app.touchEnded(framework::TouchEvent(&ids[0], 0, 0));
	app.touchEnded(framework::TouchEvent(&ids[1], 0, 0));
	app.touchEnded(framework::TouchEvent(&ids[2], 0, 0));
	// A frame is needed after the touches end before "touchcount" drops to 0.
	game->update(0.0f);
	EXPECT_EQ("0", eval("touchcount"));
}

TEST_F(PhysicsStepTest, ObjectStateIsWrittenBackEveryFrame)
{
	// 'moving' gets velocity (6, 8), so its speed is 10; 'outside' starts at x = 25, past the
	// limit of 20; 'still' has density 0.
	run("setLevelLimits(-20, -20, 20, 20)"
		" createBox('moving', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setVelocity('moving', 6, 8)"
		" createBox('recorded', '', 5, 0, 1, 1, 1, 0, 0, true, false, 0) setRecordVelocity('recorded', true)"
		" setVelocity('recorded', 0, 1)"
		" createBox('still', '', -5, 0, 1, 1, 0, 0, 0, true, false, 0)"
		" createBox('outside', '', 25, 0, 1, 1, 1, 0, 0, true, false, 0)");
	frames(1);
	EXPECT_EQ("true true false", eval("_G.tostring(hasMovingObjects) .. ' ' .. _G.tostring(hasAwakeObjects) .. ' ' .. "
									  "_G.tostring(objects.world.moving.sleeping)"));
	EXPECT_FLOAT_EQ(10.0f, number("objects.world.moving.velocity"));
	EXPECT_FLOAT_EQ(record("moving").x, number("objects.world.moving.x"));
	EXPECT_EQ("0 0", eval("objects.world.moving.xVel .. ' ' .. objects.world.moving.yVel"))
		<< "only flyers and recorders report their velocity";
	EXPECT_EQ("0 1", eval("objects.world.recorded.xVel .. ' ' .. objects.world.recorded.yVel"));
	EXPECT_EQ("nil true", eval("_G.tostring(objects.world.moving.frozen) .. ' ' .. _G.tostring(objects.world.outside.frozen)"));
	// A static body has no mass: its entry keeps its creation values.
	EXPECT_EQ("nil true", eval("_G.tostring(objects.world.still.velocity) .. ' ' .. _G.tostring(objects.world.still.sleeping)"));

	// Frozen once is frozen for good.
	run("setPosition('outside', 0, 5)");
	// Moving it inside the limits does not clear the flag.
	frames(1);
	EXPECT_EQ("true", eval("_G.tostring(objects.world.outside.frozen)"));

	// The reported angle is the body's, within a half turn.
	run("setRotation('recorded', 3 * _G.math.pi / 2)");
	frames(1);
	EXPECT_NEAR(-lang::Math::PI / 2, number("objects.world.recorded.angle"), 1e-5f);
}

TEST_F(PhysicsStepTest, TimedDestructionReachesDeadBlocksOnTheNextFrame)
{
	// 'edge' and 'inside' differ only in x (89 and 87, with the limit at 100) and in the strength
	// set on 'edge'. 'plain' sets no parameter 21 and passes 1 as the last argument.
	run("setLevelLimits(-100, -100, 100, 100)"
		" createBox('inside', '', 87, 0, 1, 1, 1, 0, 0, true, false, 0) setObjectParameter('inside', 21, 5)"
		" createBox('edge', '', 89, 0, 1, 1, 1, 0, 0, true, false, 0) setObjectParameter('edge', 21, 5)"
		" createBox('plain', '', 89, 0, 1, 1, 1, 0, 0, true, false, 1)"
		" objects.world.edge.strength = 3");
	frames(1);
	EXPECT_TRUE(record("edge").destroyPending);
	EXPECT_FALSE(record("inside").destroyPending);
	EXPECT_FALSE(record("plain").destroyPending);
	EXPECT_EQ("nil 3", eval("_G.tostring(deadBlocks.edge) .. ' ' .. objects.world.edge.strength"));
	// On the second frame 'edge' appears in deadBlocks as the same table as its object entry, and
	// its strength is now 0.
	frames(1);
	EXPECT_EQ("true 0", eval("_G.tostring(deadBlocks.edge == objects.world.edge) .. ' ' .. objects.world.edge.strength"));
	EXPECT_EQ("nil nil", eval("_G.tostring(deadBlocks.inside) .. ' ' .. _G.tostring(deadBlocks.plain)"));
}

TEST_F(PhysicsStepTest, AnimationChoicesAreCalledAfterTheWalkAndMaySafelyRemoveObjects)
{
	// Each choice removes the next object in name order and a third one;
	// the walk over the objects must not notice.
	run("asked = {}"
		" function selectObjectAnimation(name, speed, direction, step)"
		"   asked[#asked + 1] = name .. ':' .. speed"
		"   if name == 'a' then removeObject('b') removeObject('z') createBox('c2', '', 0, 9, 1, 1, 1, 0, 0, true, false, 0) end"
		" end"
		" for _, n in _G.ipairs({'a', 'b', 'c', 'z'}) do"
		"   createBox(n, '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setObjectParameter(n, 13, 1) end"
		" setVelocity('a', 3, 4)");
	frames(1);
	// 'a' moves at (3, 4), so its speed is 5. 'b' and 'z' are removed inside a's callback and are
	// never asked about; 'c2' is created during the walk and is not asked about in this frame.
	EXPECT_EQ("a:5 c:0", eval("_G.table.concat(asked, ' ')"));
	EXPECT_EQ(nullptr, game->getRenderObject("b"));
	EXPECT_NE(nullptr, game->getRenderObject("c2"));
}

// The frame takes the objects by name, whatever order they came and went in.
TEST_F(PhysicsStepTest, ObjectsAreTakenInNameOrder)
{
	// The names compare byte by byte: 'B' sorts before lowercase names and 'b10' before 'b9'. 'z'
	// is removed, and 'm' is created again without parameter 13, so neither is asked about; 'a' is
	// removed and created again with the parameter, so it is.
	run("asked = {}"
		" function selectObjectAnimation(name) asked[#asked + 1] = name end"
		" for _, n in _G.ipairs({'m', 'b10', 'z', 'a', 'b9', 'B', 'b', 'ab'}) do"
		"   createBox(n, '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setObjectParameter(n, 13, 1) end"
		" removeObject('a') removeObject('z') createBox('m', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"
		" createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) setObjectParameter('a', 13, 1)");
	frames(1);
	EXPECT_EQ("B a ab b b10 b9", eval("_G.table.concat(asked, ' ')"));
	run("asked = {} removeObject('b') removeObject('B')");
	frames(1);
	EXPECT_EQ("a ab b10 b9", eval("_G.table.concat(asked, ' ')"));
}

TEST_F(PhysicsStepTest, JointAnchorsAreMirroredIntoTheirEntries)
{
	// 'local' uses coordType 2, and its x1 entry is left as the script set it; the rope's anchors
	// are written into its entry from the joint.
	run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)"
		" createJoint({type = 1, name = 'rope', end1 = 'a', end2 = 'b'})"
		" createJoint({type = 1, name = 'local', end1 = 'a', end2 = 'b', coordType = 2, x1 = 0.25, x2 = 0})"
		" objects.joints['local'].x1 = 'untouched'");
	run("setPosition('b', 4, 1)");
	frames(1);
	b2Joint* rope = world()->GetJointList()->GetNext(); // Box2D lists the newest first
	EXPECT_FLOAT_EQ(rope->GetAnchorB().x, number("objects.joints.rope.x2"));
	EXPECT_FLOAT_EQ(rope->GetAnchorB().y, number("objects.joints.rope.y2"));
	EXPECT_FLOAT_EQ(rope->GetAnchorA().x, number("objects.joints.rope.x1"));
	EXPECT_EQ("untouched", eval("objects.joints['local'].x1"));
}

TEST_F(PhysicsStepTest, BoxesDroppedOnTheGroundFallAsleep)
{
	// Twenty boxes in rows 1.5 apart fall onto a static ground; the loop allows 600 frames of 1/60
	// s before it gives up.
	run("setWorldGravity(0, 10) createBox('ground', '', 0, 1, 60, 2, 0, 0.6, 0, true, false, 0)"
		" for i = 1, 20 do createBox('box' .. i, '', (i % 5) * 1.5 - 3, -2 - _G.math.floor(i / 5) * 1.5, 1, 1, 1, 0.6, 0.1,"
		" true, false, 0) end");
	int frame = 0;
	for (; frame < 600; ++frame)
	{
		game->update(1.0f / 60.0f);
		if (eval("hasAwakeObjects") == "false")
			break;
	}
	EXPECT_LT(frame, 600) << "still awake after 10 s";
	EXPECT_EQ("false false", eval("_G.tostring(hasMovingObjects) .. ' ' .. _G.tostring(hasMovingObjectsZeroTolerance)"));
	EXPECT_EQ("true", eval("_G.tostring(objects.world.box7.sleeping)"));
}

// The same script and inputs twice: every body ends bit for bit where it did.
TEST_F(PhysicsStepTest, TheSameScriptAndInputsGiveTheSameWorld)
{
	// Runs 1000 frames whose lengths cycle through 0.05, 0.025 and 0.025 s, then hashes the raw
	// bytes of every body's position and angle with 64-bit FNV-1a, so any difference in any bit
	// changes the result.
	auto run1000 = [this] {
		run("setWorldGravity(0, 10) createBox('ground', '', 0, 10, 80, 2, 0, 0.5, 0, true, false, 0)"
			" createCircle('well', '', 3, 0, 6, 0, 0, 0, true, false, 0) setAsSensor('well', true)"
			" setObjectParameter('well', 21, 2) setObjectParameter('well', 27, 6)"
			" setSensorMinimumAndMaximumForces('well', 1, 60)"
			" for i = 1, 30 do"
			"   if i % 3 == 0 then createCircle('o' .. i, '', (i % 7) - 3, -i * 0.8, 0.4, 1, 0.4, 0.3, true, false, 0)"
			"   else createBox('o' .. i, '', (i % 6) - 2.5, -i * 0.9, 0.8 + (i % 3) * 0.3, 0.6, 1, 0.5, 0.2, true, false, 0) end"
			"   setRotation('o' .. i, i * 0.37)"
			" end"
			" function applyForcesAtPhysicsStep() steps = (steps or 0) + 1"
			"   if steps % 50 == 0 then applyImpulse('o7', 2, -3, 0, 0) end end");
		for (int i = 0; i < 1000; ++i)
			game->update(i % 3 == 0 ? 0.05f : 0.025f);
		std::uint64_t hash = 14695981039346656037ull;
		for (b2Body* body = world()->GetBodyList(); body; body = body->GetNext())
		{
			const float values[3] = {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
			unsigned char bytes[sizeof values];
			std::memcpy(bytes, values, sizeof values);
			for (unsigned char byte : bytes)
				hash = (hash ^ byte) * 1099511628211ull;
		}
		return hash;
	};
	const std::uint64_t first = run1000();
	// 334 frames of 0.05 s and 666 frames of 0.025 s make 33.35 s in all.
	EXPECT_GE(std::stoi(eval("steps")), 1000);
	// A fresh game core.
	game.reset();
	// The fixture's set-up runs again, so the second run starts from the same script state;
	// run1000 then defines its own step callback over the fixture's one.
	SetUp();
	EXPECT_EQ(first, run1000());
}

TEST_F(PhysicsStepTest, RollingCirclesPlayTheirMaterialsSound)
{
	// Registers one second of constant mono 16-bit samples at 22050 Hz under both
	// "<material>_rolling" names, so only the rolling logic decides which one plays.
	resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
	resources->startAudioOutput();
	std::vector<int16_t> samples(22050, 1000);
	const audiotest::Bytes wav = audiotest::riffWave({audiotest::fmtChunk(1, 1, 22050, 16), {"data", audiotest::pcm16(samples)}});
	bundle.write("wood.wav", std::string(wav.begin(), wav.end()));
	resources->createAudio("wood.wav", "wood_rolling", false);
	resources->createAudio("wood.wav", "rock_rolling", false);

	// Both circles spin at the same rate; only the flyer argument differs, and 'flyer' is also
	// made active.
	run("createCircle('wheel', '', 0, 0, 1, 1, 0, 0, true, false, 0) setMaterial('wheel', 'wood')"
		" setAngularVelocity('wheel', 40)"
		" createCircle('flyer', '', 5, 0, 1, 1, 0, 0, true, true, 0) setActive('flyer', true) setMaterial('flyer', 'rock')"
		" setAngularVelocity('flyer', 40)");
	frames(1);
	EXPECT_TRUE(resources->isAudioPlaying("wood_rolling"));
	EXPECT_FALSE(resources->isAudioPlaying("rock_rolling")) << "flyers roll silently";

	// Turning physics off stops the rolling sound that was playing.
	run("setPhysicsEnabled(false)");
	frames(1);
	EXPECT_FALSE(resources->isAudioPlaying("wood_rolling"));
}

} // namespace
} // coretest
