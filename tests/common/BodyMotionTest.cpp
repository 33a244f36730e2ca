// How bodies weigh, slow down, fall asleep and wake, as the game's levels
// were tuned for: a dynamic body always has a mass, damping takes 1 - c dt of
// the velocity per step, waking an awake body leaves its sleep time alone,
// joint motor setters wake their bodies, and broad-phase boxes reach two
// steps ahead of a moving body.

#include "LevelFixture.h"
#include <cmath>

namespace coretest
{
namespace
{

class BodyMotionTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		startFrames();
		run("setLevelLimits(-1000, -1000, 1000, 1000) setWorldGravity(0, 0)");
	}

	float number(const std::string& expression) { return std::stof(eval(expression)); }

	/** Frames of one step each until the object's entry reports it asleep; 0 when it never does. */
	int framesUntilAsleep(const std::string& name, int limit, const std::string& everyFrame = "")
	{
		for (int frame = 1; frame <= limit; ++frame)
		{
			if (!everyFrame.empty())
				run(everyFrame);
			frames(1);
			if (eval("_G.tostring(objects.world." + name + ".sleeping)") == "true")
				return frame;
		}
		return 0;
	}
};

// A line made dynamic (density 100) beside a box and a polygon: it weighs 1
// about its origin, without rotational inertia, and falls with them.
TEST_F(BodyMotionTest, ALineBodyWeighsOneAndFallsWithTheOthers)
{
	run("setWorldGravity(0, 10)"
		" createBox('box', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)"
		" clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)"
		" createPolygon('polygon', '', 5, 0, 1, 1, 100, 0.5, 0, true, false, 0)"
		" clearVertices() addVertex(0, 0) addVertex(2, 0.5)"
		" createLineShape('line', '', 10, 0, 2, 1, 100, 0.5, 0, true, false, 0)");
	ASSERT_EQ(b2_dynamicBody, body("line")->GetType());
	EXPECT_EQ(1.0f, body("line")->GetMass());
	EXPECT_EQ(b2Vec2(0.0f, 0.0f), body("line")->GetLocalCenter());
	EXPECT_EQ(0.0f, body("line")->GetInertia());
	EXPECT_EQ("1", eval("objects.world.line.mass"));

	frames(60, 1.0f / 60.0f);
	const float fallen = number("objects.world.box.y");
	EXPECT_GT(fallen, 4.5f);
	EXPECT_FLOAT_EQ(fallen, number("objects.world.polygon.y"));
	EXPECT_FLOAT_EQ(fallen, number("objects.world.line.y"));
	EXPECT_FLOAT_EQ(10.0f, number("objects.world.line.x"));
}

// Everything that weighs a body anew keeps the mass of a body whose shapes
// give it none.
TEST_F(BodyMotionTest, AMasslessDynamicBodyKeepsItsMassWhenWeighedAgain)
{
	const char* const changes[] = {
		"setFixedRotation('o', true)",
		"setFixedRotation('o', true) setFixedRotation('o', false)",
		"setObjectParameter('o', 21, 5)",
		"setObjectParameter('o', 2, 0) setObjectParameter('o', 2, 1)",
		"native_resizeRadius('o', 0.5, 0, 0.5, 0)",
		"setObjectParameter('o', 2, 0) native_resizeRadius('o', 0.5, 0, 0.5, 0) setObjectParameter('o', 2, 1)",
	};
	for (const char* change : changes)
	{
		SCOPED_TRACE(change);
		run("clearVertices() addVertex(0, 0) addVertex(2, 0.5)"
			" createLineShape('o', '', 3, 4, 2, 1, 100, 0.5, 0, true, false, 0)");
		run(change);
		ASSERT_EQ(b2_dynamicBody, body("o")->GetType());
		EXPECT_EQ(1.0f, body("o")->GetMass());
		EXPECT_EQ(b2Vec2(0.0f, 0.0f), body("o")->GetLocalCenter());
		EXPECT_EQ(0.0f, body("o")->GetInertia());
	}
}

// Damping c takes c dt of the velocity away each step, never more than all of
// it; the flight prediction damps the same way, so a damped flyer flies where
// it was shown to.
TEST_F(BodyMotionTest, DampingTakesItsShareOfTheVelocityEachStep)
{
	const struct
	{
		float damping;
		float speed;
	} cases[] = {{0.3f, 29.7f}, {3.0f, 27.0f}, {10.0f, 20.0f}, {30.0f, 0.0f}, {100.0f, 0.0f}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.damping);
		run("createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)"
			" setLinearDamping('o', " + std::to_string(c.damping) + ") setVelocity('o', 30, 0)");
		frames(1);
		EXPECT_NEAR(c.speed, number("objects.world.o.velocity"), 1e-4f);
		EXPECT_NEAR(c.speed, body("o")->GetLinearVelocity().x, 1e-4f);
	}

	// The prediction and the flight agree step by step.
	run("createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0) setLinearDamping('o', 6)");
	b2Body* flown = body("o");
	b2World elsewhere(b2Vec2(0.0f, 0.0f));
	b2BodyDef def;
	def.type = b2_dynamicBody;
	def.linearDamping = 6.0f;
	b2Body* predicted = elsewhere.CreateBody(&def);
	flown->SetLinearVelocity(b2Vec2(20.0f, 0.0f));
	predicted->SetLinearVelocity(b2Vec2(20.0f, 0.0f));
	for (int i = 0; i < 5; ++i)
	{
		SCOPED_TRACE(i);
		elsewhere.StepForAiming(GameLua::PHYSICS_STEP, 10, 10, predicted);
		frames(1);
		EXPECT_FLOAT_EQ(predicted->GetLinearVelocity().x, flown->GetLinearVelocity().x);
	}
}

// A script that keeps giving a body a speed below the sleep tolerance does
// not keep it awake: only a sleeping body's sleep time starts again.
TEST_F(BodyMotionTest, WakingAnAwakeBodyLeavesItsSleepTime)
{
	run("createBox('slow', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)");
	const int asleepAt = framesUntilAsleep("slow", 60, "setVelocity('slow', 0.2, 0)");
	EXPECT_GE(asleepAt, 14);
	EXPECT_LE(asleepAt, 17);
	// Told again, it wakes.
	run("setVelocity('slow', 0.2, 0)");
	EXPECT_TRUE(body("slow")->IsAwake());

	// A body that moves fast enough stays awake however it is told.
	run("createBox('fast', '', 0, 5, 1, 1, 1, 0.5, 0, true, false, 0)");
	EXPECT_EQ(0, framesUntilAsleep("fast", 30, "setVelocity('fast', 0.6, 0)"));
}

// Setting a motor or its limits wakes both ends of the joint even when the
// value does not change, so a stalled motor told to go on tries again.
TEST_F(BodyMotionTest, MotorSettersWakeTheJointsBodies)
{
	const char* const calls[] = {
		"setRevoluteJointSpeed('hinge', 0)",
		"setJointParameters({name = 'hinge', motorSpeed = 0})",
		"setJointParameters({name = 'hinge', motor = true})",
		"setJointParameters({name = 'hinge', maxTorque = 10})",
		"setJointParameters({name = 'slider', motorSpeed = 0})",
		"setJointParameters({name = 'slider', motor = true})",
		"setJointParameters({name = 'slider', maxTorque = 10})",
	};
	for (const char* call : calls)
	{
		SCOPED_TRACE(call);
		run("createBox('anchor', '', 0, 0, 1, 1, 0, 0.5, 0, true, false, 0)"
			" createBox('arm', '', 2, 0, 1, 1, 1, 0.5, 0, true, false, 0)"
			" createBox('car', '', 0, 5, 1, 1, 1, 0.5, 0, true, false, 0)"
			" createJoint({type = 3, name = 'hinge', end1 = 'anchor', end2 = 'arm', motor = true, motorSpeed = 0,"
			"   maxTorque = 10})"
			" createJoint({type = 4, name = 'slider', end1 = 'anchor', end2 = 'car', motor = true, motorSpeed = 0,"
			"   maxTorque = 10})");
		ASSERT_NE(0, framesUntilAsleep("arm", 60));
		ASSERT_NE(0, framesUntilAsleep("car", 60));
		const std::string moved = std::string(call).find("hinge") != std::string::npos ? "arm" : "car";
		const std::string other = moved == "arm" ? "car" : "arm";
		run(call);
		EXPECT_TRUE(body(moved)->IsAwake());
		EXPECT_FALSE(body(other)->IsAwake());
	}
}

// The box the broad phase keeps around a moving body reaches twice its last
// step's travel ahead of it, and the box query reports every object whose
// broad-phase box it overlaps.
TEST_F(BodyMotionTest, ABoxQuerySeesAMoverUpToTwoStepsAhead)
{
	run("createBox('mover', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0) setVelocity('mover', 30, 0)");
	frames(1);
	ASSERT_NEAR(1.0f, body("mover")->GetPosition().x, 1e-5f);
	// The step swept the body from -0.5 to 1.5; its box is 0.1 wider and
	// reaches twice the travel of 1 further ahead: -0.6 to 3.6.
	const struct
	{
		float from;
		float to;
		bool seen;
	} cases[] = {{0.45f, 0.48f, true}, {3.0f, 3.5f, true}, {3.7f, 4.0f, false}, {4.0f, 5.5f, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
		const std::string query = "getIntersectingObjects({x = 0, y = 0, left = " + std::to_string(c.from)
			+ ", right = " + std::to_string(c.to) + ", down = -0.1, up = 0.1})";
		EXPECT_EQ(c.seen ? "mover" : "nil", eval("_G.tostring(" + query + "[1])"));
	}
}

} // namespace
} // namespace coretest
