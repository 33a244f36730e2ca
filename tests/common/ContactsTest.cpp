// Contacts: which objects touch, what a contact's start does (flyer and
// block damage, destruction, score, volumes) and its end (leaving volumes),
// and that script errors and script calls from inside a step leave the
// world working.

#include "LevelFixture.h"
#include <cmath>
#include <functional>

namespace coretest
{
namespace
{

// Level fixture with frames running and Lua callbacks that only record. note turns each argument
// into text with tostring, joins them with spaces and appends the string to calls, so a contact
// reads back as, for example, "enter spikes crate".
class ContactsTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		startFrames();
		run("deadBlocks = {} worldAttributes = {} calls = {}"
			" function note(...) local t = {} for _, v in _G.ipairs({...}) do t[#t + 1] = _G.tostring(v) end"
			"   calls[#calls + 1] = _G.table.concat(t, ' ') end"
			" function enterCollision(a, b) note('enter', a, b) end function exitCollision(a, b) note('exit', a, b) end"
			" function flyerCollision(...) note('flyer', ...) end function blockCollision(...) note('block', ...) end");
		// Runs after the script, so the tables it just created exist when they are bound.
		inspect().bindLevelTables();
	}

	// All recorded calls in order, joined by "; ", and empty when nothing was noted.
	std::string calls() { return eval("_G.table.concat(calls, '; ')"); }

	/** Frames until a script call was noted, at most count. */
	void framesUntilCall(int count)
	{
		// eval returns text, so the loop stops as soon as #calls is no longer "0". It also stops
		// after count frames even if nothing was noted.
		for (int i = 0; i < count && eval("#calls") == "0"; ++i)
			frames(1);
	}
};

TEST_F(ContactsTest, CollisionRulesInOrder)
{
	using Record = GameLua::RenderObjectData;
	// Each case marks p, which is attached to the first fixture, and q, which is attached to the
	// second. A default Record stands for a plain block.
	const struct
	{
		const char* rule;
		std::function<void(Record&, Record&)> setup;
		bool collide;
	} cases[] = {
		{"plain objects", [](Record&, Record&) {}, true},
		{"killing volume and type 5 even when switched off",
			[](Record& p, Record& q) { p.isKillingVolume = true; q.objectType = 5; q.collisionEnabled = false; }, true},
		{"killing volume and type 7 even when ignoring killing volumes",
			[](Record& p, Record& q) { p.isKillingVolume = true; q.objectType = 7; q.ignoresKillingVolumes = true; }, true},
		{"collision switched off", [](Record& p, Record&) { p.collisionEnabled = false; }, false},
		{"type 7 and a flyer", [](Record& p, Record& q) { p.objectType = 7; q.isFlyer = true; }, false},
		{"killing volume and an object ignoring it",
			[](Record& p, Record& q) { p.isKillingVolume = true; q.ignoresKillingVolumes = true; }, false},
		{"type 5 and type 7", [](Record& p, Record& q) { p.objectType = 5; q.objectType = 7; }, false},
		{"type 5 and type 5", [](Record& p, Record& q) { p.objectType = 5; q.objectType = 5; }, false},
		{"type 6 and a flyer", [](Record& p, Record& q) { p.objectType = 6; q.isFlyer = true; }, false},
		{"ignoring the immovable", [](Record& p, Record& q) { p.ignoresImmovable = true; q.material = 5; }, false},
		{"a flyer ignoring the immovable",
			[](Record& p, Record& q) { p.isFlyer = true; p.ignoresImmovable = true; q.material = 5; }, false},
		{"a flyer and the immovable", [](Record& p, Record& q) { p.isFlyer = true; q.material = 5; }, true},
		{"a flyer and type 5", [](Record& p, Record& q) { p.isFlyer = true; q.objectType = 5; }, true},
		{"type 6 and type 5", [](Record& p, Record& q) { p.objectType = 6; q.objectType = 5; }, true},
		{"type 5 and a block", [](Record& p, Record&) { p.objectType = 5; }, false},
		{"type 5 and a killing volume", [](Record& p, Record& q) { p.objectType = 5; q.isKillingVolume = true; }, true},
		{"type 7 and a block", [](Record& p, Record&) { p.objectType = 7; }, true},
		{"trigger and gravity volumes", [](Record& p, Record& q) { p.objectType = 4; q.objectType = 2; }, true},
	};
	// One body carries both fixtures and ShouldCollide is called directly. The world never steps,
	// so only the records behind the user data pointers decide the answer.
	b2BodyDef def;
	b2Body* body = world()->CreateBody(&def);
	b2CircleShape circle;
	circle.m_radius = 1.0f;
	b2Fixture* first = body->CreateFixture(&circle, 0.0f);
	b2Fixture* second = body->CreateFixture(&circle, 0.0f);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.rule);
		Record p;
		Record q;
		c.setup(p, q);
		// User data points at this iteration's stack records, and the next case replaces both
		// pointers before they are read again.
		first->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(&p);
		second->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(&q);
		EXPECT_EQ(c.collide, game->ShouldCollide(first, second));
		// Both argument orders are checked, so each rule must hold whichever fixture comes first.
		EXPECT_EQ(c.collide, game->ShouldCollide(second, first));
	}
	// A fixture that belongs to no object touches everything.
	Record off;
	// Even a record with collision switched off touches a fixture that has none.
	off.collisionEnabled = false;
	first->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(&off);
	second->GetUserData().pointer = 0;
	EXPECT_TRUE(game->ShouldCollide(first, second));
	// Leaves neither fixture pointing at a record that goes out of scope with this test.
	first->GetUserData().pointer = 0;
}

// A 2 x 2 flyer named shot and a wall at x 6 defined as stone with rock material. The shot's
// damage factors start with empty multiplier tables, so a factor applies only where a test adds
// one.
class FlyerHitTest : public ContactsTest
{
protected:
	void SetUp() override
	{
		ContactsTest::SetUp();
		// A flyer of mass 4 at 50 units/s against a wall that cannot move:
		// impact 4 x 50 / 10 = 20.
		run("blockTable.blocks.stone = {material = 'rock'} blockTable.blocks.shot = {}"
			" blockTable.damageFactors.shot = {damageMultiplier = {}, velocityMultiplier = {}}"
			" createBox('wall', '', 6, 0, 1, 4, 0, 0, 0, true, false, 0)"
			" objects.world.wall.definition = 'stone' objects.world.wall.material = 'rock'"
			" createBox('shot', '', 0, 0, 2, 2, 1, 0, 0, true, true, 0)"
			" objects.world.shot.damageFactors = 'shot' objects.world.shot.definition = 'shot'");
	}

	// Activates the shot and sends it right at 50 units/s, the speed the impact of 20 is worked
	// from.
	void launch() { run("setActive('shot', true) setVelocity('shot', 50, 0)"); }
	b2Vec2 velocity() { return body("shot")->GetLinearVelocity(); }
};

// The wall loses all 5 of its strength to an impact of 20 and ends at -15. The engine's call of
// removeBlocks then removes it, and the shot keeps 50 x (1 - 5/20) = 37.5.
TEST_F(FlyerHitTest, ADestroyedBlockLetsTheFlyerThroughWithWhatItDidNotTake)
{
	// The scripts remove destroyed blocks after each step; the flyer bobs
	// from the impact.
	run("objects.world.wall.strength = 5 setObjectParameter('shot', 6, 1)"
		" function removeBlocks() for n in _G.pairs(deadBlocks) do removeObject(n) deadBlocks[n] = nil end end");
	launch();
	framesUntilCall(30);
	EXPECT_EQ("flyer shot wall 20 5", calls());
	EXPECT_EQ("-15", eval("objects.world.wall.strength"));
	// Gone because removeBlocks removed every name listed in deadBlocks.
	EXPECT_EQ(nullptr, game->getRenderObject("wall"));
	// Applied after the step: 75 % of the speed is left.
	EXPECT_EQ(b2Vec2(37.5f, 0.0f), velocity());
	// The hit resets the shot's time since collision and starts its bobbing at an amplitude of
	// 0.1.
	EXPECT_FLOAT_EQ(0.0f, record("shot").timeSinceCollision);
	EXPECT_TRUE(record("shot").isBobbing);
	EXPECT_FLOAT_EQ(0.1f, record("shot").bobInitialAmplitude);
	// Ten frames later the shot is past the wall's place, and nothing has slowed it further.
	frames(10);
	EXPECT_GT(body("shot")->GetPosition().x, 8.0f);
	EXPECT_FLOAT_EQ(37.5f, velocity().x);
}

// Against the same wall of strength 5, a homing shot that has not collided yet deals 20 / 5 = 4
// damage. That leaves the wall at 1, so it is not listed in deadBlocks.
TEST_F(FlyerHitTest, AHomingFlyersFirstHitIsAFifth)
{
	run("objects.world.wall.strength = 5 blockTable.blocks.shot.specialty = 'HOMING' objects.world.shot.hasCollided = false");
	launch();
	framesUntilCall(30);
	EXPECT_EQ("flyer shot wall 20 4", calls());
	EXPECT_EQ("1 nil", eval("objects.world.wall.strength .. ' ' .. _G.tostring(deadBlocks.wall)"));
	EXPECT_LT(velocity().x, 37.5f) << "the wall stands and stops the flyer";
}

TEST_F(FlyerHitTest, ImpactsAgainstDefenceAndFactors)
{
	// The rock factor doubles the flyer's momentum; a defence of 30 leaves 10.
	run("objects.world.wall.strength = 50 objects.world.wall.defence = 30"
		" blockTable.damageFactors.shot.damageMultiplier.rock = 2");
	launch();
	framesUntilCall(30);
	EXPECT_EQ("flyer shot wall 40 10", calls());
	// Strength 50 - 10 = 40 remains.
	EXPECT_EQ("40", eval("objects.world.wall.strength"));
}

// The reported damage of 15 is the wall's whole strength, as the 5 was in the first test. The new
// speed is set at once rather than after the step.
TEST_F(FlyerHitTest, TheLegacyPathSetsTheSpeedAtOnce)
{
	run("objects.world.wall.strength = 15 objects.world.shot.useLegacyCollisionPath = true");
	launch();
	framesUntilCall(30);
	EXPECT_EQ("flyer shot wall 20 15", calls());
	// min(1, -17.5 x (15 - 20) / (4 x 20)) = 1: the flyer keeps its speed.
	EXPECT_EQ(b2Vec2(50.0f, 0.0f), velocity());
	// Nothing is left waiting for the end of the step.
	EXPECT_FALSE(record("shot").hasPendingVelocity);
}

// The shot is put at rest at x 5, touching the wall, so the contact has an impact of 0. Both
// collision paths must then keep the shot's position and velocity finite.
TEST_F(FlyerHitTest, ADestructionWithoutImpactPutsNoNaNIntoTheWorld)
{
	// A negative defence destroys the wall although nothing hit it.
	for (const char* legacy : {"false", "true"})
	{
		SCOPED_TRACE(legacy);
		// calls is emptied at the start of each round.
		run(std::string("calls = {} objects.world.wall.strength = 0.5 objects.world.wall.defence = -1"
						" objects.world.shot.useLegacyCollisionPath = ") + legacy +
			" setActive('shot', true) setPosition('shot', 5, 0) setVelocity('shot', 0, 0)");
		framesUntilCall(3);
		EXPECT_EQ("flyer shot wall 0 0", calls());
		frames(3);
		EXPECT_TRUE(body("shot")->GetPosition().IsValid());
		EXPECT_TRUE(velocity().IsValid());
		// Rebuilds the destroyed wall and switches the shot off, so the second round starts from
		// the fixture's state.
		run("removeObject('wall') createBox('wall', '', 6, 0, 1, 4, 0, 0, 0, true, false, 0)"
			" objects.world.wall = {definition = 'stone', material = 'rock'} setActive('shot', false)");
	}
}

// Flyer a (1 x 1, moving right at 10) meets flyer b (2 x 2, moving left at 2).
TEST_F(ContactsTest, TwoFlyersReportTheFasterOnesMomentum)
{
	run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, true, 0) createBox('b', '', 3, 0, 2, 2, 1, 0, 0, true, true, 0)"
		" setActive('a', true) setActive('b', true) setVelocity('a', 10, 0) setVelocity('b', -2, 0)"
		" setObjectParameter('b', 11, 1) setObjectParameter('a', 6, 1) setObjectParameter('b', 6, 1)");
	framesUntilCall(30);
	// a: 1 x 10 / 10; b's momentum is larger but b is slower.
	EXPECT_EQ("flyer a b 1 0", calls());
	// Both flyers were given parameter 6, yet only a, the one reported, bobs.
	EXPECT_TRUE(record("a").isBobbing);
	EXPECT_FLOAT_EQ(0.02f, record("a").bobInitialAmplitude);
	EXPECT_FALSE(record("b").isBobbing);
}

TEST_F(ContactsTest, BlocksDamageEachOtherByTheirMomentumAndScore)
{
	// first (mass 1 at 20) runs into second, which cannot move: impact 2.
	// first's set triples what wood takes: 3 x 2 - defence 0.5 = 5.5, of
	// which whole points go; the score counts impact - defence = 1.5 for a
	// block that stands, floored, times the multiplier 2.
	run("blockTable.damageFactors.hard = {damageMultiplier = {wood = 3}}"
		" worldAttributes.scoreDamageMultiplier = 2 scoreTable.blocks.score = 100"
		" createBox('first', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0) objects.world.first.damageFactors = 'hard'"
		" createBox('second', '', 3, 0, 1, 1, 0, 0, 0, true, false, 0)"
		" objects.world.second.material = 'wood' objects.world.second.strength = 10 objects.world.second.defence = 0.5"
		" setVelocity('first', 20, 0)");
	framesUntilCall(30);
	EXPECT_EQ("block first second 2 true false 5", calls());
	// Traced: strength 10 - 5 = 5, score 100 + floor(1.5) x 2 = 102, and second still stands, so
	// it is not in deadBlocks.
	EXPECT_EQ("5 102 nil", eval("objects.world.second.strength .. ' ' .. scoreTable.blocks.score .. ' ' .. "
								"_G.tostring(deadBlocks.second)"));
}

// volume makes a 2 x 2 sensor whose kind is set through parameter 21 and whose definition is
// spikes. crate makes a 1 x 1 box of the given strength. The x values place crates inside or
// outside a volume.
class VolumeTest : public ContactsTest
{
protected:
	void SetUp() override
	{
		ContactsTest::SetUp();
		// Blocks of strength 10 next to volumes that deal 12.7; the score
		// multiplier 2.9 counts as 2.
		run("blockTable.blocks.spikes = {damage = 12.7} blockTable.blocks.crate = {material = 'wood'}"
			" worldAttributes.scoreDamageMultiplier = 2.9 scoreTable.blocks.score = 100"
			" function volume(name, x, kind) createBox(name, '', x, 0, 2, 2, 0, 0, 0, true, false, 0)"
			"   setAsSensor(name, true) setObjectParameter(name, 21, kind) objects.world[name].definition = 'spikes' end"
			" function crate(name, x, strength) createBox(name, '', x, 0, 1, 1, 1, 0, 0, true, false, 0)"
			"   objects.world[name].strength = strength end");
	}
};

TEST_F(VolumeTest, ADamageVolumeDestroysABlockAndScores)
{
	// The callback's own score change is overwritten with the one read before it.
	run("function blockCollision(...) note('block', ...) scoreTable.blocks.score = 999 end"
		" volume('spikes', 0, 6) crate('crate', 0.5, 10)");
	frames(1);
	// 12.6999998 is the float 12.7 as printed; the damage goes by whole points, 12.
	EXPECT_EQ("enter spikes crate; block spikes crate 12.6999998 true false 12", calls());
	// Strength 10 - 12 = -2 destroys the crate. The score gains 10 x 2 = 20, the strength the
	// crate had times the multiplier counted as 2.
	EXPECT_EQ("-2 true 120", eval("objects.world.crate.strength .. ' ' .. _G.tostring(deadBlocks.crate == objects.world.crate)"
								  " .. ' ' .. scoreTable.blocks.score"));
}

// The crate's defence of 20 is above the 12.7 impact, so there is no damage and no score. The
// spikes' own strength of 100 is untouched as well.
TEST_F(VolumeTest, DefenceAboveTheImpactLeavesStrengthAndScore)
{
	run("volume('spikes', 0, 6) objects.world.spikes.strength = 100 objects.world.spikes.defence = 50"
		" crate('crate', 0.5, 10) objects.world.crate.defence = 20");
	frames(1);
	EXPECT_EQ("enter spikes crate; block spikes crate 12.6999998 false false 0", calls());
	EXPECT_EQ("10 100 100", eval("objects.world.crate.strength .. ' ' .. objects.world.spikes.strength .. ' ' .. "
								 "scoreTable.blocks.score"));
}

TEST_F(VolumeTest, VolumesOfType5And7DoNotDamageBlocks)
{
	// Type 5 touches blocks only when they are killing volumes.
	run("volume('five', 0, 5) volume('seven', 20, 7) crate('a', 0.5, 10) setObjectParameter('a', 19, 1)"
		" crate('b', 20.5, 10)");
	// Parameter 19 makes a a killing volume, so five reaches it, and seven reaches the plain block
	// b.
	frames(1);
	// Sorted, so the check does not depend on the order of the two enter reports.
	run("_G.table.sort(calls)");
	EXPECT_EQ("enter five a; enter seven b", calls());
	// Neither contact costs strength.
	EXPECT_EQ("10 10", eval("objects.world.a.strength .. ' ' .. objects.world.b.strength"));
}

TEST_F(VolumeTest, TriggersGoWhenSomethingSolidTouchesThem)
{
	// hit is touched by a solid crate. missed is touched only by the volume ghost and the sensor
	// mover, and neither of them is solid.
	run("volume('hit', 0, 4) crate('solid', 0.5, 1) volume('missed', 20, 4) volume('ghost', 20.5, 3)"
		" createBox('mover', '', 20.5, 0, 1, 1, 1, 0, 0, true, false, 0) setAsSensor('mover', true)");
	// Its timed destruction (a timer of 0) runs in the same frame.
	frames(1);
	EXPECT_EQ("0 true", eval("objects.world.hit.strength .. ' ' .. _G.tostring(deadBlocks.hit == objects.world.hit)"));
	// missed did not go and has no destruction queued, and the crate that set off hit is not
	// destroyed.
	EXPECT_EQ("nil nil", eval("_G.tostring(deadBlocks.missed) .. ' ' .. _G.tostring(deadBlocks.solid)"));
	EXPECT_FALSE(record("missed").destroyPending);
}

TEST_F(VolumeTest, WhileContactsAreMutedOnlyTheirEndsAreReported)
{
	inspect().setContactsMuted(true);
	run("volume('field', 0, 2) crate('crate', 0.5, 10)");
	frames(1);
	EXPECT_EQ("", calls());
	EXPECT_TRUE(record("crate").insideSensors.empty());
	inspect().setContactsMuted(false);
	// Moving the crate away ends a contact whose start was muted, and that end is still reported.
	run("setPosition('crate', 30, 0)");
	frames(1);
	EXPECT_EQ("exit field crate", calls());
}

TEST_F(VolumeTest, GravityFieldsListTheObjectsInside)
{
	run("volume('field', 0, 2) volume('tracker', 0, 3) crate('crate', 0.5, 10)");
	frames(1);
	GameLua::RenderObjectData& crate = record("crate");
	// Both kinds, 2 and 3, put an entry in the crate's list, and insideGravity is true.
	ASSERT_EQ(2u, crate.insideSensors.size());
	EXPECT_EQ("true", eval("_G.tostring(objects.world.crate.insideGravity)"));
	// Leaving empties the list and clears insideGravity.
	run("setPosition('crate', 30, 0)");
	frames(1);
	EXPECT_TRUE(crate.insideSensors.empty());
	EXPECT_EQ("false", eval("_G.tostring(objects.world.crate.insideGravity)"));
}

TEST_F(VolumeTest, LeavingAKillingVolume)
{
	// pit, of kind 3, is made a killing volume by parameter 19. flyer, doomed (parameter 34),
	// stopper (parameter 1) and plain all start inside it.
	run("volume('pit', 0, 3) setObjectParameter('pit', 19, 1)"
		" createBox('flyer', '', 0.5, 0, 1, 1, 1, 0, 0, true, true, 0) setActive('flyer', true)"
		" blockTable.damageFactors.f = {} objects.world.flyer.damageFactors = 'f' objects.world.flyer.definition = 'crate'"
		" crate('doomed', 0, 1) setObjectParameter('doomed', 34, 1)"
		" crate('stopper', -0.5, 1) setObjectParameter('stopper', 1, 1)"
		" crate('plain', 0.2, 1)");
	frames(1);
	// Moved out to x 30 at speed 3, so each one leaves the pit in the next frame.
	run("for _, n in _G.ipairs({'flyer', 'doomed', 'stopper', 'plain'}) do setPosition(n, 30, 0) setVelocity(n, 3, 0) end");
	frames(1);
	EXPECT_EQ("true", eval("_G.tostring(objects.world.flyer.killingVolumeRemovalTimerEnabled)"));
	// Destroyed by the timed destruction of the same frame (no timer set).
	EXPECT_EQ("true", eval("_G.tostring(deadBlocks.doomed == objects.world.doomed)"));
	// doomed and stopper get a linear damping of 100 on leaving, and stopper also loses its speed.
	// plain is left as it was.
	EXPECT_FLOAT_EQ(100.0f, body("doomed")->GetLinearDamping());
	EXPECT_FLOAT_EQ(100.0f, body("stopper")->GetLinearDamping());
	EXPECT_EQ(b2Vec2(0.0f, 0.0f), body("stopper")->GetLinearVelocity());
	EXPECT_FLOAT_EQ(0.0f, body("plain")->GetLinearDamping());
	EXPECT_EQ("nil nil", eval("_G.tostring(deadBlocks.plain) .. ' ' .. _G.tostring(deadBlocks.stopper)"));
}

TEST_F(VolumeTest, AnErrorInACallbackLeavesTheStepOnceAndTheWorldUnlocked)
{
	run("volume('field', 0, 2) crate('crate', 0.5, 10) steps = 0"
		" function applyForcesAtPhysicsStep() steps = steps + 1 end"
		" function enterCollision(a, b) _G.error('no entry for ' .. b) end");
	try
	{
		// One physics step: the enter callback raises a Lua error, which comes out of update as a
		// LuaException.
		game->update(GameLua::PHYSICS_STEP);
		ADD_FAILURE() << "the error did not come out";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("no entry for crate")) << e.what();
	}
	// The world is unlocked even though the step was left by an exception.
	EXPECT_FALSE(world()->IsLocked());
	// The step was whole: the rules after the callback ran too.
	EXPECT_EQ(1u, record("crate").insideSensors.size());
	frames(3);
	// 4 is the failed update plus one counted step for each of the three frames.
	EXPECT_EQ("4", eval("steps"));
	// Bodies can be created and removed again, and removing field empties the crate's list.
	EXPECT_EQ("no exception", errorOf("createBox('later', '', 9, 9, 1, 1, 1, 0, 0, true, false, 0) removeObject('field')"));
	EXPECT_TRUE(record("crate").insideSensors.empty());
}

TEST_F(VolumeTest, ScriptsCannotChangeTheWorldFromInsideAStep)
{
	for (const char* call : {"removeObject('crate')", "createBox('new', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"})
	{
		SCOPED_TRACE(call);
		// Each round removes and rebuilds field and crate, so the enter callback, with its world
		// change, runs on a new contact.
		run(std::string("function enterCollision(a, b) ") + call + " end"
			" removeObject('field') removeObject('crate') volume('field', 0, 2) crate('crate', 0.5, 10)");
		std::string error = "no exception";
		try
		{
			frames(1);
		}
		catch (const lua::LuaException& e)
		{
			error = e.what();
		}
		// The refusal comes out of the frame as a Lua error carrying this message.
		EXPECT_NE(std::string::npos, error.find("cannot change the physics world while it steps")) << error;
		// Neither the removal nor the creation took place.
		EXPECT_NE(nullptr, game->getRenderObject("crate"));
		EXPECT_EQ(nullptr, game->getRenderObject("new"));
		EXPECT_FALSE(world()->IsLocked());
		// An empty callback, so the following frames run without the refusal.
		run("function enterCollision() end");
		frames(2);
		// Only this round's field and crate remain as bodies.
		EXPECT_EQ(2, world()->GetBodyCount());
	}
}

TEST_F(VolumeTest, ADeletedVolumeIsInNoObjectsList)
{
	// Removed while objects are inside it, and removed after it stopped
	// being a sensor (Box2D then reports no end that would clean up).
	run("volume('field', 0, 2) volume('other', 0, 2) crate('crate', 0.5, 10)");
	frames(1);
	ASSERT_EQ(2u, record("crate").insideSensors.size());
	// Removal takes field out of the crate's list at once, without a frame.
	run("removeObject('field')");
	ASSERT_EQ(1u, record("crate").insideSensors.size());
	// other stops being a sensor; its removal later must still clear the list.
	run("setAsSensor('other', false)");
	frames(1);
	run("removeObject('other')");
	EXPECT_TRUE(record("crate").insideSensors.empty());
	// These frames step the world with both volumes gone.
	frames(3);
}

TEST_F(VolumeTest, RemovalAndTeardownEndContactsWithoutScripts)
{
	run("volume('field', 0, 2) crate('a', 0.5, 10) crate('b', -0.5, 10) crate('c', 0, 10)"
		" function exitCollision(a, b) note('exit', a, b) removeObject(b) end");
	frames(1);
	// calls is emptied before the removal. Removing field gives no exit report, so the
	// exitCollision above and its removeObject(b) do not run.
	run("calls = {} removeObject('field')");
	EXPECT_EQ("", calls());
	EXPECT_EQ("false", eval("_G.tostring(objects.world.a.insideGravity)"));
	EXPECT_TRUE(record("a").insideSensors.empty());

	// Level teardown destroys bodies the same way.
	run("volume('field', 0, 2)");
	frames(1);
	run("calls = {}");
	ASSERT_EQ(1u, record("b").insideSensors.size());
	// No script hears of it, yet the list of b is emptied.
	inspect().destroyBodySilently(body("field"));
	EXPECT_EQ("", calls());
	EXPECT_TRUE(record("b").insideSensors.empty());
	// Otherwise the record would still refer to the body just destroyed.
	record("field").body = nullptr;
}

TEST_F(VolumeTest, ScriptsHearingOfAContactEndOutsideAStepCannotChangeTheWorld)
{
	// Switching an object off ends its contacts while Box2D walks them.
	run("volume('field', 0, 2) crate('crate', 0.5, 10) crate('other', -0.5, 10)"
		" function exitCollision(a, b) note('exit', a, b) removeObject('other') end");
	frames(1);
	// setActive ends the crate's contact outside a step. exitCollision runs, and its
	// removeObject('other') is refused.
	run("calls = {} setActive('crate', false)");
	EXPECT_EQ("exit field crate", calls());
	// other still exists after the refused removal.
	EXPECT_NE(nullptr, game->getRenderObject("other"));
	EXPECT_TRUE(record("crate").insideSensors.empty());
	// The refusal is the scripts' error: it comes out of the next frame, once.
	std::string error = "no exception";
	try
	{
		frames(1);
	}
	catch (const lua::LuaException& e)
	{
		error = e.what();
	}
	EXPECT_NE(std::string::npos, error.find("removeObject cannot change the physics world")) << error;
	// A second frame raises nothing, and removeObject works again outside the callback.
	frames(1);
	EXPECT_EQ("no exception", errorOf("removeObject('other')"));
}

} // namespace
} // coretest
