// Object properties and world settings: pose, velocity, damping and sensor
// setters, the object parameter switchboard, materials, level limits, the
// world-wide settings; and the world-changing functions refused while the
// world steps.

#include "LevelFixture.h"
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>

namespace coretest
{
namespace
{

// Exercises the script functions that set object properties and world settings, using a level
// fixture that holds a dynamic box and a static wall. Each test runs Lua, then reads the result
// back from the Box2D body, the object's render record, the Lua objects table or the inspector.
// Many cases check how script numbers become integers: truncation toward zero, saturation at the
// int limits and NaN as 0. Unknown object names are logged and change nothing. The last test
// checks which calls are refused while the world steps and which still take effect then.
class ObjectPropertiesTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		// The impulse and force checks below rely on the box having mass 2. The wall stays static
		// at (10, 0), so velocity calls on it must leave it at rest.
		run("createBox('box', '', 0, 0, 2, 1, 1, 0.5, 0, true, false, 0)"
			" createBox('wall', '', 10, 0, 1, 5, 0, 0.5, 0, true, false, 0)");
	}

	// std::stof throws if the evaluated text is not a number.
	float number(const std::string& expression) { return std::stof(eval(expression)); }
};

TEST_F(ObjectPropertiesTest, ObjectParametersSetTheirFlagsAndValues)
{
	using Record = GameLua::RenderObjectData;
	// The cases share one box and run in order, so later checks see earlier effects: key 17
	// expects the scaleY of 1.5 left by key 5. Key 8 sets mirrored for 1 and 1.7 but not for 2 or
	// 0.5, and key 8.9 acts as 8. For key 2, 0 makes the body static while 0.5 already makes it
	// dynamic. Key 16 with 1 gives a gravity scale of 0, and with 0 it restores 1.
	const struct
	{
		const char* call;
		std::function<bool(Record&, b2Body*)> holds;
	} cases[] = {
		{"setObjectParameter('box', 8, 1)", [](Record& r, b2Body*) { return r.mirrored; }},
		{"setObjectParameter('box', 8, 2)", [](Record& r, b2Body*) { return !r.mirrored; }},
		{"setObjectParameter('box', 8, 1.7)", [](Record& r, b2Body*) { return r.mirrored; }},
		{"setObjectParameter('box', 8, 0.5)", [](Record& r, b2Body*) { return !r.mirrored; }},
		{"setObjectParameter('box', 8.9, 1)", [](Record& r, b2Body*) { return r.mirrored; }},
		{"setObjectParameter('box', 9, 1)", [](Record& r, b2Body*) { return r.facesMotion; }},
		{"setObjectParameter('box', 10, 1)", [](Record& r, b2Body*) { return r.keepsInitialAngle; }},
		{"setObjectParameter('box', 11, 1)", [](Record& r, b2Body*) { return r.noImpactBobbing; }},
		{"setObjectParameter('box', 12, 1)", [](Record& r, b2Body*) { return r.ignoredByMotionCheck; }},
		{"setObjectParameter('box', 13, 1)", [](Record& r, b2Body*) { return r.selectsAnimation; }},
		{"setObjectParameter('box', 15, 1)", [](Record& r, b2Body*) { return r.ignoresImmovable; }},
		{"setObjectParameter('box', 19, 1)", [](Record& r, b2Body*) { return r.isKillingVolume; }},
		{"setObjectParameter('box', 20, 1)", [](Record& r, b2Body*) { return r.ignoresKillingVolumes; }},
		{"setObjectParameter('box', 33, 0)", [](Record& r, b2Body*) { return !r.visible; }},
		{"setObjectParameter('box', 34, 1)", [](Record& r, b2Body*) { return r.destroyedOnVolumeExit; }},
		{"setObjectParameter('box', 5, 1.5)",
			[](Record& r, b2Body*) { return r.scaleX == 1.5f && r.scaleY == 1.5f && r.baseScaleX == 1.5f && r.baseScaleY == 1.5f; }},
		{"setObjectParameter('box', 17, 2)", [](Record& r, b2Body*) { return r.scaleX == 2 && r.baseScaleX == 2 && r.scaleY == 1.5f; }},
		{"setObjectParameter('box', 18, 3)", [](Record& r, b2Body*) { return r.scaleY == 3 && r.baseScaleY == 3 && r.scaleX == 2; }},
		{"setObjectParameter('box', 6, 0.25)", [](Record& r, b2Body*) { return r.bobDecay == 0.25f; }},
		{"setObjectParameter('box', 7, 4)", [](Record& r, b2Body*) { return r.bobFrequency == 4; }},
		{"setObjectParameter('box', 25, 1.5)", [](Record& r, b2Body*) { return r.sensorMinimumForce == 1.5f; }},
		{"setObjectParameter('box', 26, 9)", [](Record& r, b2Body*) { return r.sensorMaximumForce == 9; }},
		{"setObjectParameter('box', 27, 12)", [](Record& r, b2Body*) { return r.sensorRange == 12; }},
		{"setObjectParameter('box', 31, 0.5)", [](Record& r, b2Body*) { return r.timeSinceCollision == 0.5f; }},
		{"setObjectParameter('box', 35, 6)", [](Record& r, b2Body*) { return r.sensorLength == 6; }},
		{"setObjectParameter('box', 16, 1)", [](Record&, b2Body* b) { return b->GetGravityScale() == 0.0f; }},
		{"setObjectParameter('box', 16, 0)", [](Record&, b2Body* b) { return b->GetGravityScale() == 1.0f; }},
		{"setObjectParameter('box', 2, 0)", [](Record&, b2Body* b) { return b->GetType() == b2_staticBody; }},
		{"setObjectParameter('box', 2, 0.5)", [](Record&, b2Body* b) { return b->GetType() == b2_dynamicBody; }},
		{"setObjectParameter('box', 21, 6)",
			[](Record& r, b2Body* b) { return r.objectType == 6 && !b->IsFixedRotation() && !b->IsBullet(); }},
		{"setAngularVelocity('box', 2) setObjectParameter('box', 21, 7.9)",
			[](Record& r, b2Body* b) {
				// 7.9 becomes type 7, which turns on fixed rotation and bullet while the angular
				// velocity of 2 set just before survives.
				return r.objectType == 7 && b->IsFixedRotation() && b->IsBullet() && b->GetAngularVelocity() == 2.0f;
			}},
		{"setObjectParameter('box', 1, 0)", [](Record& r, b2Body*) { return !r.stopsOnVolumeExit; }},
		// The switches that do nothing, and keys outside the table.
		{"for _, k in _G.ipairs({0, 3, 4, 14, 22, 23, 24, 28, 29, 30, 36, -1}) do setObjectParameter('box', k, 1) end",
			[](Record& r, b2Body* b) {
				// None of the listed keys changes anything: type 7, scaleX 2, the hidden state and
				// the dynamic body left by earlier cases all remain.
				return r.objectType == 7 && r.scaleX == 2 && r.visible == false && b->GetType() == b2_dynamicBody;
			}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.call);
		run(c.call);
		// The record and body are fetched afresh for every case.
		EXPECT_TRUE(c.holds(record("box"), body("box")));
	}

	GameLua::RenderObjectData& box = record("box");
	// Nonzero bob values are planted so the next call can be seen to zero all three as well as
	// setting stopsOnVolumeExit.
	box.bobTime = box.bobAmplitude = box.bobInitialAmplitude = 1.0f;
	run("setObjectParameter('box', 1, 1)");
	EXPECT_TRUE(box.stopsOnVolumeExit);
	EXPECT_EQ(0.0f, box.bobTime + box.bobAmplitude + box.bobInitialAmplitude);

	// Parameter 32 lists the object for the flight prediction, on every call.
	run("setObjectParameter('box', 32, 1) setObjectParameter('box', 32, 1) setObjectParameter('box', 32, 0)");
	EXPECT_EQ(2u, inspect().simulationObjects().size());
}

TEST_F(ObjectPropertiesTest, ScriptNumbersBecomeIntegersWithoutOverflow)
{
	// NaN, 1e10 and -inf keys fall outside the table. Infinite and NaN values do not set keys 8
	// and 9. 4294967297 (2^32 + 1) saturates instead of wrapping to 1, so key 10 stays off.
	run("setObjectParameter('box', 0/0, 1) setObjectParameter('box', 1e10, 1) setObjectParameter('box', -1/0, 1)"
		" setObjectParameter('box', 8, 1/0) setObjectParameter('box', 9, 0/0) setObjectParameter('box', 10, 4294967297)");
	EXPECT_FALSE(record("box").mirrored);
	EXPECT_FALSE(record("box").facesMotion);
	EXPECT_FALSE(record("box").keepsInitialAngle);
	run("setObjectParameter('box', 21, 1e12)");
	// 1e12 saturates to INT_MAX, -inf to INT_MIN, and NaN becomes 0.
	EXPECT_EQ(INT_MAX, record("box").objectType);
	run("setObjectParameter('box', 21, -1/0)");
	EXPECT_EQ(INT_MIN, record("box").objectType);
	run("setObjectParameter('box', 21, 0/0)");
	EXPECT_EQ(0, record("box").objectType);
	// An infinite mask saturates to INT_MAX, and -3e9 is below INT_MIN.
	run("setSensorGravityMask('box', 1/0) setObjectGravityCategory('box', -3e9)");
	EXPECT_EQ(INT_MAX, record("box").sensorGravityMask);
	EXPECT_EQ(INT_MIN, record("box").gravityCategory);
	// The arguments become 0, INT_MIN, INT_MAX and 3. The getter returns them in the order first,
	// third, second, fourth, giving 0, INT_MAX, INT_MIN, 3.
	run("setLevelLimits(0/0, -1/0, 1e10, 3.9)");
	// Lua numbers are floats: the saturated limits print as such.
	EXPECT_EQ("0 2.14748365e+09 -2.14748365e+09 3", eval("_G.table.concat({native_getLevelLimits()}, ' ')"));
}

TEST_F(ObjectPropertiesTest, RotationIsKeptWithinOneTurnAndTheFirstIsRemembered)
{
	// -pi/2 gains one turn to become 3pi/2. This appears in the body, the Lua table, the record,
	// both physics states and the getter. As the first rotation, it also becomes the initial
	// angle.
	run("setRotation('box', -_G.math.pi / 2)");
	const float threeQuarters = 3.0f * lang::Math::PI / 2.0f;
	GameLua::RenderObjectData& box = record("box");
	EXPECT_FLOAT_EQ(threeQuarters, body("box")->GetAngle());
	EXPECT_FLOAT_EQ(threeQuarters, number("objects.world.box.angle"));
	EXPECT_FLOAT_EQ(threeQuarters, box.angle);
	EXPECT_FLOAT_EQ(threeQuarters, box.physicsState[0].angle);
	EXPECT_FLOAT_EQ(threeQuarters, box.physicsState[1].angle);
	EXPECT_TRUE(box.initialAngleSet);
	EXPECT_FLOAT_EQ(threeQuarters, box.initialAngle);
	EXPECT_FLOAT_EQ(threeQuarters, number("getAngle('box')"));

	// 7 exceeds 2pi, so one turn is taken off. The initial angle keeps the first value.
	run("setRotation('box', 7)");
	EXPECT_NEAR(7.0f - 2.0f * lang::Math::PI, body("box")->GetAngle(), 1e-6f);
	EXPECT_FLOAT_EQ(threeQuarters, box.initialAngle);

	// Moving the box leaves its angle alone and updates both physics states.
	run("setPosition('box', 3, -4)");
	EXPECT_EQ(b2Vec2(3, -4), body("box")->GetPosition());
	EXPECT_NEAR(7.0f - 2.0f * lang::Math::PI, body("box")->GetAngle(), 1e-6f);
	EXPECT_EQ("3 -4", eval("objects.world.box.x .. ' ' .. objects.world.box.y"));
	EXPECT_FLOAT_EQ(3.0f, box.x);
	EXPECT_FLOAT_EQ(-4.0f, box.physicsState[0].y);
	EXPECT_FLOAT_EQ(-4.0f, box.physicsState[1].y);

	// A full turn wraps to exactly 0. At that angle, local (0, 1) on a box at (3, -4) is world (3,
	// -3), and getLocalPoint maps it back, rounded to absorb float error.
	run("setRotation('box', 2 * _G.math.pi)");
	EXPECT_EQ(0.0f, body("box")->GetAngle());
	EXPECT_EQ("3 -3", eval("(function(x, y) return x .. ' ' .. y end)(getWorldPoint('box', 0, 1))"));
	EXPECT_EQ("0 1", eval("(function(x, y) return _G.math.floor(x + 0.5) .. ' ' .. _G.math.floor(y + 0.5) end)"
						  "(getLocalPoint('box', 3, -3))"));
	// A NaN angle and an infinite position are errors.
	EXPECT_NE("no exception", errorOf("setRotation('box', 0/0)"));
	EXPECT_NE("no exception", errorOf("setPosition('box', 1/0, 0)"));
}

TEST_F(ObjectPropertiesTest, VelocitiesMoveOnlyBodiesThatCanMove)
{
	run("setVelocity('box', 3, 4) setVelocity('wall', 3, 4) setAngularVelocity('box', 2) setAngularVelocity('wall', 2)");
	EXPECT_EQ(b2Vec2(3, 4), body("box")->GetLinearVelocity());
	EXPECT_EQ(b2Vec2(0, 0), body("wall")->GetLinearVelocity());
	// Velocity (3, 4) has speed 5.
	EXPECT_EQ("5 2 3 4", eval("getVelocity('box') .. ' ' .. getAngularVelocity('box') .. ' ' .. "
							  "_G.table.concat({getLinearVelocity('box')}, ' ')"));
	// The box halves to (1.5, 2) and the static wall stays at rest.
	run("multiplyVelocity('box', 0.5) multiplyVelocity('wall', 2)");
	EXPECT_EQ(b2Vec2(1.5f, 2), body("box")->GetLinearVelocity());
	EXPECT_EQ(b2Vec2(0, 0), body("wall")->GetLinearVelocity());

	// Putting the box to sleep zeroes its velocity, and multiplying does not wake it. Setting a
	// velocity of (1, 0) does wake it.
	run("setSleeping('box', true)");
	EXPECT_FALSE(body("box")->IsAwake());
	EXPECT_EQ(b2Vec2(0, 0), body("box")->GetLinearVelocity());
	run("multiplyVelocity('box', 3)");
	EXPECT_FALSE(body("box")->IsAwake());
	run("setSleeping('box', false)");
	EXPECT_TRUE(body("box")->IsAwake());
	run("setSleeping('box', true) setVelocity('box', 1, 0)");
	EXPECT_TRUE(body("box")->IsAwake());

	// The impulse and force on the static wall have no effect.
	run("applyImpulse('box', 2, 0, 0, 0) applyImpulse('wall', 2, 0, 10, 0)");
	EXPECT_FLOAT_EQ(2.0f, body("box")->GetLinearVelocity().x); // 1 + 2 / mass 2
	EXPECT_EQ(b2Vec2(0, 0), body("wall")->GetLinearVelocity());
	run("applyForceNative('box', 0, 10, 0, 0) applyForceNative('wall', 0, 10, 10, 0)");
	step(1);
	// A force of 10 on mass 2 gives 5 per second squared, applied over one physics step.
	EXPECT_FLOAT_EQ(10.0f / 2.0f * GameLua::PHYSICS_STEP, body("box")->GetLinearVelocity().y);
	EXPECT_NE("no exception", errorOf("applyImpulse('box', 0/0, 0, 0, 0)"));
	EXPECT_NE("no exception", errorOf("setVelocity('box', 1/0, 0)"));
	// The failed calls leave the x velocity of 2 from the impulse untouched.
	EXPECT_FLOAT_EQ(2.0f, body("box")->GetLinearVelocity().x);
}

TEST_F(ObjectPropertiesTest, BodySettings)
{
	// Fixed rotation keeps the angular velocity of 3 but zeroes the inertia. Turning it off gives
	// inertia back.
	run("setAngularVelocity('box', 3) setFixedRotation('box', true)");
	EXPECT_TRUE(body("box")->IsFixedRotation());
	EXPECT_FLOAT_EQ(3.0f, body("box")->GetAngularVelocity());
	EXPECT_FLOAT_EQ(0.0f, body("box")->GetInertia());
	run("setFixedRotation('box', false)");
	EXPECT_GT(body("box")->GetInertia(), 0.0f);

	run("setAngularDamping('box', 0.25) setLinearDamping('box', 0.75)");
	EXPECT_FLOAT_EQ(0.25f, body("box")->GetAngularDamping());
	EXPECT_FLOAT_EQ(0.75f, body("box")->GetLinearDamping());

	// Three vertices build the line shape, and every one of its fixtures becomes a sensor.
	run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(1, 1) "
		"createLineShape('fence', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0) setAsSensor('fence', true)");
	for (b2Fixture* f = body("fence")->GetFixtureList(); f; f = f->GetNext())
		EXPECT_TRUE(f->IsSensor());
	run("setAsSensor('fence', false)");
	EXPECT_FALSE(body("fence")->GetFixtureList()->IsSensor());

	// setActive drives Box2D's enabled state. The collision switch changes only the record, which
	// Lua sees as 0 or 1.
	run("setActive('box', false)");
	EXPECT_FALSE(body("box")->IsEnabled());
	run("setActive('box', true) setCollisionEnabled('box', false)");
	EXPECT_TRUE(body("box")->IsEnabled());
	EXPECT_FALSE(record("box").collisionEnabled);
	EXPECT_EQ("0", eval("objects.world.box.collisionEnabled"));
	run("setCollisionEnabled('box', true)");
	EXPECT_EQ("1", eval("objects.world.box.collisionEnabled"));

	run("setWorldGravity(0, 9.5)");
	EXPECT_EQ(b2Vec2(0, 9.5f), world()->GetGravity());
}

TEST_F(ObjectPropertiesTest, ResizingReplacesTheNewestShapeWithACircle)
{
	run("createCircle('ball', '', 0, 0, 1, 1, 0.5, 0.5, true, false, 0)");
	const float before = body("ball")->GetMass();
	// The circle's fixtures are replaced by one fixture that carries the new friction, restitution
	// and a user-data pointer back to the record. Mass grows fourfold because a circle's area goes
	// with the square of the radius, here 1 to 2.
	run("native_resizeRadius('ball', 2, 1, 0.25, 0.75)");
	ASSERT_EQ(1, fixtureCount("ball"));
	b2Fixture* fixture = body("ball")->GetFixtureList();
	EXPECT_FLOAT_EQ(2.0f, fixture->GetShape()->m_radius);
	EXPECT_FLOAT_EQ(0.25f, fixture->GetFriction());
	EXPECT_FLOAT_EQ(0.75f, fixture->GetRestitution());
	EXPECT_EQ(&record("ball"), reinterpret_cast<GameLua::RenderObjectData*>(fixture->GetUserData().pointer));
	EXPECT_FLOAT_EQ(2.0f, record("ball").radius);
	EXPECT_FLOAT_EQ(4.0f * before, body("ball")->GetMass());

	// A line of one point has no shape to replace.
	run("clearVertices() addVertex(0, 0) createLineShape('dot', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
	// A single vertex leaves the object with no fixture, and its record radius stays -1.
	EXPECT_NE(std::string::npos, errorOf("native_resizeRadius('dot', 1, 1, 0, 0)").find("has no shape to resize"));
	EXPECT_EQ(0, fixtureCount("dot"));
	EXPECT_FLOAT_EQ(-1.0f, record("dot").radius);
	// A zero, negative or NaN radius and a negative second argument are errors, each leaving the
	// radius of 2 in place.
	for (const char* call : {"native_resizeRadius('ball', 0, 1, 0, 0)", "native_resizeRadius('ball', -1, 1, 0, 0)",
			 "native_resizeRadius('ball', 0/0, 1, 0, 0)", "native_resizeRadius('ball', 1, -1, 0, 0)"})
	{
		SCOPED_TRACE(call);
		EXPECT_NE("no exception", errorOf(call));
		EXPECT_FLOAT_EQ(2.0f, body("ball")->GetFixtureList()->GetShape()->m_radius);
	}
}

TEST_F(ObjectPropertiesTest, RecordSettersAndMaterials)
{
	// The multiplier of 2 is stored as -2, and the mask 6.9 and category -2.5 truncate toward zero
	// to 6 and -2.
	run("native_setIsWater('box', true) native_setWaterDensity('box', 1.5) native_setKeepOrientation('box', true)"
		" native_setTimeSinceCollision('box', 0.25) setRecordVelocity('box', true) setRevertGravity('box', true)"
		" setRevertGravityWithMultiplier('box', true, 2, 3) setSensorMinimumAndMaximumForces('box', 1, 8)"
		" setSensorGravityMask('box', 6.9) setObjectGravityCategory('box', -2.5)");
	GameLua::RenderObjectData& box = record("box");
	EXPECT_TRUE(box.isWater);
	EXPECT_FLOAT_EQ(1.5f, box.waterDensity);
	EXPECT_TRUE(box.keepOrientation);
	EXPECT_FLOAT_EQ(0.25f, box.timeSinceCollision);
	EXPECT_TRUE(box.recordVelocity);
	EXPECT_TRUE(box.revertGravity);
	EXPECT_TRUE(box.revertGravityWithMultiplier);
	EXPECT_FLOAT_EQ(-2.0f, box.revertGravityMultiplier);
	EXPECT_FLOAT_EQ(3.0f, box.revertGravityValue);
	EXPECT_FLOAT_EQ(1.0f, box.sensorMinimumForce);
	EXPECT_FLOAT_EQ(8.0f, box.sensorMaximumForce);
	EXPECT_EQ(6, box.sensorGravityMask);
	EXPECT_EQ(-2, box.gravityCategory);

	// Only the four exact lower-case names have their own codes. Any other name, including a
	// different case or an empty string, gets 5.
	const struct
	{
		const char* material;
		int code;
	} materials[] = {{"wood", 1}, {"rock", 2}, {"light", 3}, {"propeller", 4}, {"immovable", 5}, {"glass", 5},
		{"Wood", 5}, {"", 5}};
	for (const auto& m : materials)
	{
		run(std::string("setMaterial('box', '") + m.material + "')");
		EXPECT_EQ(m.code, box.material) << m.material;
	}
}

TEST_F(ObjectPropertiesTest, UnknownNamesAreLoggedAndChangeNothing)
{
	// Collects log events so each unknown-name call can be shown to log exactly one error, tagged
	// GameLua, without raising.
	RecordingListener log;
	const char* const calls[] = {
		"setPosition('ghost', 1, 1)", "setRotation('ghost', 1)", "setVelocity('ghost', 1, 1)",
		"setAngularVelocity('ghost', 1)", "setFixedRotation('ghost', true)", "setAngularDamping('ghost', 1)",
		"setLinearDamping('ghost', 1)", "setAsSensor('ghost', true)", "multiplyVelocity('ghost', 2)",
		"setMaterial('ghost', 'wood')", "setSleeping('ghost', true)", "setActive('ghost', true)",
		"setObjectParameter('ghost', 8, 1)", "setCollisionEnabled('ghost', true)", "native_resizeRadius('ghost', 1, 1, 0, 0)",
		"native_setIsWater('ghost', true)", "setRevertGravityWithMultiplier('ghost', true, 1, 1)",
		"applyImpulse('ghost', 1, 1, 0, 0)", "applyForceNative('ghost', 1, 1, 0, 0)",
		"setSensorGravityMask('ghost', 1)",
	};
	for (const char* call : calls)
	{
		SCOPED_TRACE(call);
		log.clear();
		EXPECT_EQ("no exception", errorOf(call));
		const std::vector<lang::log::Event> events = log.eventsWithTag("GameLua");
		ASSERT_EQ(1u, events.size());
		EXPECT_EQ("Body name : ghost", events[0].message);
		EXPECT_EQ(lang::log::ERROR, events[0].priority);
	}
	// The seven zeros are angular velocity, speed, angle, two velocity components and two
	// world-point coordinates.
	EXPECT_EQ("0 0 0 0 0 0 0", eval("getAngularVelocity('ghost') .. ' ' .. getVelocity('ghost') .. ' ' .. getAngle('ghost')"
									".. ' ' .. _G.table.concat({getLinearVelocity('ghost')}, ' ') .. ' ' .. "
									"_G.table.concat({getWorldPoint('ghost', 1, 1)}, ' ')"));
}

TEST_F(ObjectPropertiesTest, WorldSettings)
{
	// Defaults before any setter runs.
	EXPECT_EQ("4 2 1", eval("getGravityForceMultiplier() .. ' ' .. getWaterForceMultiplier() .. ' ' .. "
							"getDeltaTimeMultiplier()"));
	run("setGravityForceMultiplier(3) setWaterForceMultiplier(0.5) setDeltaTimeMultiplier(0.25)"
		" setPhysicsSimulationScale(1.5) setGameParameters({deterministicPhysics = true, other = 1})");
	EXPECT_EQ("3 0.5 0.25", eval("getGravityForceMultiplier() .. ' ' .. getWaterForceMultiplier() .. ' ' .. "
								 "getDeltaTimeMultiplier()"));
	EXPECT_FLOAT_EQ(1.5f, inspect().physicsSimulationScale());
	EXPECT_TRUE(inspect().deterministicPhysics());
	// Only a boolean changes the switch: 0 and an absent key leave it true, while false clears it.
	// Unknown keys such as other are ignored.
	run("setGameParameters({deterministicPhysics = 0}) setGameParameters({})");
	EXPECT_TRUE(inspect().deterministicPhysics());
	run("setGameParameters({deterministicPhysics = false})");
	EXPECT_FALSE(inspect().deterministicPhysics());
	EXPECT_NE("no exception", errorOf("setWorldGravity(0, 0/0)"));
}

TEST_F(ObjectPropertiesTest, LevelLimitsAndTheParticleEdges)
{
	// The getter returns the arguments in the order first, third, second, fourth.
	run("setLevelLimits(1, 2, 3, 4)");
	EXPECT_EQ("1 3 2 4", eval("_G.table.concat({native_getLevelLimits()}, ' ')"));
	// Truncation toward zero gives -1, 2, 3 and -4, reordered by the getter to -1 3 2 -4.
	run("setLevelLimits(-1.9, 2.9, 3.5, -4.5)");
	EXPECT_EQ("-1 3 2 -4", eval("_G.table.concat({native_getLevelLimits()}, ' ')"));

	// Top and bottom are widened to the screen's shape: 1024 x 768 makes a
	// depth of 30 into 40, 5 on each side.
	run("levelLeftEdgePhysics, levelRightEdgePhysics, levelTopEdgePhysics, levelBottomEdgePhysics = 0, 100.7, 0, 30"
		" setLevelLimits(0, 0, 10, 10)");
	const int* limits = inspect().particleLimits();
	// These values are twenty times the edges: right 100.7 counts as 100 for 2000, and the widened
	// depth -5 to 35 gives -100 and 700.
	EXPECT_EQ((std::vector<int>{0, 2000, -100, 700}), std::vector<int>(limits, limits + 4));

	// A context without height has no shape to widen to.
	context.reset(1024, 0);
	run("setLevelLimits(0, 0, 10, 10)");
	// Without height, the depth stays 0 to 30, giving 0 and 600. The script limits are unaffected.
	EXPECT_EQ((std::vector<int>{0, 2000, 0, 600}), std::vector<int>(limits, limits + 4));
	EXPECT_EQ("0 10 0 10", eval("_G.table.concat({native_getLevelLimits()}, ' ')"));
}

TEST_F(ObjectPropertiesTest, TheWorldIsNotChangedWhileItSteps)
{
	// The weld gives the wall a joint to refuse removing, and gravity drops the box until it makes
	// contact.
	run("createBox('floor', '', 0, 2, 10, 1, 0, 0.5, 0, true, false, 0)"
		" createJoint({type = 2, name = 'weld', end1 = 'wall', end2 = 'floor'})"
		" setWorldGravity(0, 10)");
	const std::vector<std::string> refused = {
		"createBox('new', '', 0, -5, 1, 1, 1, 0, 0, true, false, 0)",
		"createCircle('new', '', 0, -5, 1, 1, 0, 0, true, false, 0)",
		"createPolygon('new', '', 0, -5, 1, 1, 1, 0, 0, true, false, 0)",
		"createLineShape('new', '', 0, -5, 1, 1, 1, 0, 0, true, false, 0)",
		"removeObject('wall')",
		"setActive('wall', false)",
		"setCollisionEnabled('wall', false)",
		"setObjectParameter('wall', 2, 1)",
		"setObjectParameter('box', 21, 5)",
		"setPosition('wall', 5, 5)",
		"setRotation('wall', 1)",
		"native_resizeRadius('wall', 1, 1, 0, 0)",
		"setAsSensor('wall', true)",
		"setFixedRotation('box', true)",
		"createJoint({type = 3, name = 'hinge', end1 = 'box', end2 = 'wall'})",
		"createJoints({{type = 3, name = 'hinge', end1 = 'box', end2 = 'wall'}})",
		"destroyJoint('weld')",
		"removeJointsFromObject('wall')",
	};
	std::vector<std::string> calls = refused;
	// What only touches records and velocities is fine inside a step.
	calls.push_back("setObjectParameter('box', 8, 1) setObjectParameter('box', 21, 6) setVelocity('box', 0, 1)"
					" setMaterial('box', 'rock') removeBreakableJointsFromObject('wall', 10)");
	// The vertices let the polygon and line-shape calls reach the step-time check instead of
	// failing for lack of points.
	run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)");
	// Runs each call from inside the step and keeps one error text per call, or "no exception".
	ScriptInStep listener(*this, calls);
	listener.stepUntilContact(60);

	ASSERT_EQ(calls.size(), listener.errors.size());
	EXPECT_TRUE(listener.locked);
	for (std::size_t i = 0; i < refused.size(); ++i)
		EXPECT_NE(std::string::npos, listener.errors[i].find("cannot change the physics world while it steps"))
			<< refused[i] << ": " << listener.errors[i];
	// The permitted call ran, and its record changes took effect.
	EXPECT_EQ("no exception", listener.errors.back());
	EXPECT_TRUE(record("box").mirrored);
	EXPECT_EQ(6, record("box").objectType);

	// Nothing was made, moved or lost.
	EXPECT_EQ(nullptr, game->getRenderObject("new"));
	// The bodies are box, wall and floor, and the only joint is the weld.
	EXPECT_EQ(3, world()->GetBodyCount());
	EXPECT_EQ(1, world()->GetJointCount());
	EXPECT_TRUE(body("wall")->IsEnabled());
	EXPECT_EQ(b2_staticBody, body("wall")->GetType());
	EXPECT_EQ(b2Vec2(10, 0), body("wall")->GetPosition());
	EXPECT_FALSE(body("wall")->GetFixtureList()->IsSensor());
	EXPECT_FALSE(body("box")->IsFixedRotation());
	// The weld stays in the script table, and the refused hinge was never added.
	EXPECT_EQ("table nil", eval("_G.type(objects.joints.weld) .. ' ' .. _G.type(objects.joints.hinge)"));
	// Afterwards the same calls work.
	EXPECT_EQ("no exception", errorOf("removeObject('wall')"));
}

} // namespace
} // coretest
