// Box2D as the game builds it: its settings and the two operations the game
// adds to b2World for the flight prediction.
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

// The library and every user of its headers must agree on the settings: the
// target defines B2_USER_SETTINGS publicly, so these hold here as they do in
// Box2D's own sources.
static_assert(b2_linearSleepTolerance == 0.5f, "the game's sleep tolerance");
static_assert(b2_lengthUnitsPerMeter == 1.0f && b2_maxPolygonVertices == 8, "Box2D's defaults otherwise");
static_assert(b2_timeToSleep == 0.5f && b2_angularSleepTolerance == 2.0f / 180.0f * b2_pi, "Box2D's defaults otherwise");

namespace
{

const float kStep = 1.0f / 60.0f;

b2Body* makeBox(b2World& world, b2BodyType type, b2Vec2 position, float halfSize, float density = 1.0f,
	b2Vec2 shapeCentre = b2Vec2(0.0f, 0.0f))
{
	b2BodyDef def;
	def.type = type;
	def.position = position;
	b2Body* body = world.CreateBody(&def);
	b2PolygonShape box;
	box.SetAsBox(halfSize, halfSize, shapeCentre, 0.0f);
	body->CreateFixture(&box, density);
	return body;
}

struct ContactCounter : b2ContactListener
{
	int begun = 0;
	void BeginContact(b2Contact*) override { ++begun; }
};

struct BodyState
{
	b2Vec2 position, centre, velocity;
	float angle, angularVelocity;
	bool awake;

	explicit BodyState(const b2Body* body)
		: position(body->GetPosition()), centre(body->GetWorldCenter()), velocity(body->GetLinearVelocity()),
		  angle(body->GetAngle()), angularVelocity(body->GetAngularVelocity()), awake(body->IsAwake())
	{
	}

	bool operator==(const BodyState& o) const
	{
		return position == o.position && centre == o.centre && velocity == o.velocity && angle == o.angle
			&& angularVelocity == o.angularVelocity && awake == o.awake;
	}
};

// A lone body in a world without gravity keeps its velocity exactly: no
// contacts, no damping and no spin, so the only thing that can put it to
// sleep is the linear sleep tolerance. Box2D puts a body to sleep once it
// has stayed below that tolerance for b2_timeToSleep (0.5 s). At 0.3 m/s,
// Box2D's stock tolerance of 0.01 m/s would reset the body's sleep time on
// every step and it would slide for ever; with the game's 0.5 m/s it is
// asleep after 30 steps of 1/60 s. The 0.6 m/s case shows the cut lies
// between the two speeds and is not something else about the set-up.
TEST(PhysicsWorldTest, SlowBodiesFallAsleepAfterHalfASecond)
{
	const struct
	{
		float speed;
		bool sleeps;
	} cases[] = {{0.3f, true}, {0.45f, true}, {0.6f, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.speed);
		b2World world(b2Vec2(0.0f, 0.0f));
		b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f);
		body->SetLinearVelocity(b2Vec2(c.speed, 0.0f));
		int asleepAt = 0;
		for (int step = 1; step <= 120 && asleepAt == 0; ++step)
		{
			world.Step(kStep, 8, 3);
			if (!body->IsAwake())
				asleepAt = step;
		}
		if (c.sleeps)
		{
			EXPECT_GE(asleepAt, 29);
			EXPECT_LE(asleepAt, 31);
			EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
		}
		else
		{
			EXPECT_EQ(asleepAt, 0);
			EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, c.speed);
		}
	}
}

// The ordinary step still collides and settles with these settings.
TEST(PhysicsWorldTest, BoxDroppedOnGroundLandsAndSleeps)
{
	b2World world(b2Vec2(0.0f, -10.0f));
	ContactCounter contacts;
	world.SetContactListener(&contacts);
	makeBox(world, b2_staticBody, b2Vec2(0.0f, -5.0f), 5.0f);
	b2Body* box = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 2.0f), 0.5f);
	int step = 0;
	while (box->IsAwake() && step < 600)
	{
		world.Step(kStep, 8, 3);
		++step;
	}
	EXPECT_EQ(contacts.begun, 1);
	EXPECT_FALSE(box->IsAwake());
	EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.02f);
}

class StepForAimingTest : public ::testing::Test
{
protected:
	b2World world{b2Vec2(0.0f, 0.0f)};
};

// At most 2 units of travel per step, whatever the direction; the stored
// velocity is the limited one, so a body that would go 3 units keeps 2/3.
TEST_F(StepForAimingTest, TravelPerStepIsLimitedToTwoUnits)
{
	const struct
	{
		b2Vec2 velocity;
		float kept;
	} cases[] = {
		{b2Vec2(180.0f, 0.0f), 2.0f / 3.0f},
		{b2Vec2(0.0f, -180.0f), 2.0f / 3.0f},
		{b2Vec2(108.0f, 144.0f), 2.0f / 3.0f},
		{b2Vec2(-240.0f, 0.0f), 0.5f},
		{b2Vec2(60.0f, -60.0f), 1.0f},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.velocity.x << ", " << c.velocity.y);
		b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(1.0f, 1.0f), 0.5f);
		body->SetLinearVelocity(c.velocity);
		world.StepForAiming(kStep, 10, 10, body);
		const b2Vec2 v = body->GetLinearVelocity();
		EXPECT_NEAR(v.x, c.velocity.x * c.kept, 1e-3f);
		EXPECT_NEAR(v.y, c.velocity.y * c.kept, 1e-3f);
		const b2Vec2 moved = body->GetPosition() - b2Vec2(1.0f, 1.0f);
		EXPECT_NEAR(moved.Length(), kStep * c.velocity.Length() * c.kept, 1e-4f);
		EXPECT_LE(moved.Length(), 2.0f + 1e-5f);
		world.DestroyBody(body);
	}
}

// Gravity counts in full whatever the body's gravity scale; force and torque
// go through the inverse mass and inertia and are not used up by the step.
TEST_F(StepForAimingTest, IntegratesGravityForceAndTorque)
{
	world.SetGravity(b2Vec2(0.0f, -10.0f));
	for (float scale : {0.0f, 1.0f, 3.0f})
	{
		SCOPED_TRACE(scale);
		b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f, 2.0f);
		body->SetGravityScale(scale);
		world.StepForAiming(0.1f, 10, 10, body);
		EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -1.0f);
		EXPECT_FLOAT_EQ(body->GetPosition().y, -0.1f);
		world.DestroyBody(body);
	}

	world.SetGravity(b2Vec2(0.0f, 0.0f));
	// Mass 2 and inertia 2 * (1 + 1) / 12 = 1/3 about the centre.
	b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f, 2.0f);
	ASSERT_FLOAT_EQ(body->GetMass(), 2.0f);
	ASSERT_FLOAT_EQ(body->GetInertia(), 1.0f / 3.0f);
	body->ApplyForceToCenter(b2Vec2(4.0f, 0.0f), true);
	body->ApplyTorque(1.0f, true);
	world.StepForAiming(0.1f, 10, 10, body);
	EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 0.2f);
	EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 0.3f);
	world.StepForAiming(0.1f, 10, 10, body);
	EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 0.4f);
	EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 0.6f);
	EXPECT_FLOAT_EQ(body->GetPosition().x, 0.06f);
	EXPECT_FLOAT_EQ(body->GetAngle(), 0.09f);
}

// Damping multiplies by 1 - dt * damping, never below 0 nor above 1.
TEST_F(StepForAimingTest, DampingFactorIsClamped)
{
	const struct
	{
		float damping, factor;
	} cases[] = {{0.5f, 0.95f}, {10.0f, 0.0f}, {25.0f, 0.0f}, {-2.0f, 1.0f}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.damping);
		b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f);
		body->SetLinearVelocity(b2Vec2(4.0f, -2.0f));
		body->SetAngularVelocity(3.0f);
		body->SetLinearDamping(c.damping);
		body->SetAngularDamping(c.damping);
		world.StepForAiming(0.1f, 10, 10, body);
		EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 4.0f * c.factor);
		EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -2.0f * c.factor);
		EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 3.0f * c.factor);
		world.DestroyBody(body);
	}
}

// At most a quarter turn per step, in either direction; the transform
// follows the new angle, so a body whose centre of mass is off its origin
// swings its origin around the centre.
TEST_F(StepForAimingTest, TurnPerStepIsLimitedToAQuarterTurn)
{
	const float quarter = 1.5707964f;
	for (float w : {-120.0f, 60.0f, 240.0f})
	{
		SCOPED_TRACE(w);
		b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f, 1.0f, b2Vec2(1.0f, 0.0f));
		ASSERT_EQ(body->GetWorldCenter(), b2Vec2(1.0f, 0.0f));
		body->SetAngularVelocity(w);
		world.StepForAiming(kStep, 10, 10, body);
		const float turn = std::fabs(kStep * w) > quarter ? std::copysign(quarter, w) : kStep * w;
		EXPECT_NEAR(body->GetAngle(), turn, 1e-6f);
		EXPECT_NEAR(body->GetAngularVelocity(), turn / kStep, 1e-4f);
		EXPECT_EQ(body->GetWorldCenter(), b2Vec2(1.0f, 0.0f));
		EXPECT_NEAR(body->GetPosition().x, 1.0f - std::cos(turn), 1e-6f);
		EXPECT_NEAR(body->GetPosition().y, -std::sin(turn), 1e-6f);
		EXPECT_FLOAT_EQ(body->GetTransform().q.s, std::sin(turn));
		world.DestroyBody(body);
	}
}

TEST_F(StepForAimingTest, NonPositiveOrNanStepDoesNothing)
{
	world.SetGravity(b2Vec2(0.0f, -10.0f));
	b2Body* body = makeBox(world, b2_dynamicBody, b2Vec2(2.0f, 3.0f), 0.5f);
	body->SetTransform(b2Vec2(2.0f, 3.0f), 0.25f);
	body->SetLinearVelocity(b2Vec2(500.0f, 1.0f));
	body->SetAngularVelocity(400.0f);
	body->SetLinearDamping(1.0f);
	body->ApplyForceToCenter(b2Vec2(7.0f, 0.0f), true);
	const BodyState before(body);
	for (float dt : {0.0f, -kStep, -std::numeric_limits<float>::infinity(), std::nanf("")})
	{
		SCOPED_TRACE(dt);
		world.StepForAiming(dt, 10, 10, body);
		EXPECT_TRUE(BodyState(body) == before);
	}
	// The force is still there for the next real step.
	world.SetGravity(b2Vec2(0.0f, 0.0f));
	body->SetLinearDamping(0.0f);
	body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
	world.StepForAiming(0.5f, 10, 10, body);
	EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 3.5f);
}

// ClearBodyForces empties the one body's force and torque; the prediction
// calls it after every step so that field forces do not pile up.
TEST_F(StepForAimingTest, ClearBodyForcesZeroesForceAndTorqueOfThatBodyOnly)
{
	b2Body* cleared = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f);
	b2Body* other = makeBox(world, b2_dynamicBody, b2Vec2(5.0f, 0.0f), 0.5f);
	for (b2Body* body : {cleared, other})
	{
		body->ApplyForceToCenter(b2Vec2(3.0f, -4.0f), true);
		body->ApplyTorque(2.0f, true);
	}
	world.ClearBodyForces(cleared);
	for (b2Body* body : {cleared, other})
		world.StepForAiming(0.5f, 10, 10, body);
	EXPECT_EQ(cleared->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
	EXPECT_EQ(cleared->GetAngularVelocity(), 0.0f);
	EXPECT_EQ(cleared->GetPosition(), b2Vec2(0.0f, 0.0f));
	EXPECT_NE(other->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
	EXPECT_NE(other->GetAngularVelocity(), 0.0f);
}

// The predicted body passes through the world as if alone: stepping it into
// another body makes no contact, calls no listener, leaves the other body as
// it was and leaves its broad-phase proxy where it was. The world's own step
// afterwards does find the overlap, so the set-up is a real one.
TEST_F(StepForAimingTest, LeavesOtherBodiesContactsAndBroadPhaseAlone)
{
	ContactCounter contacts;
	world.SetContactListener(&contacts);
	b2Body* flyer = makeBox(world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f);
	b2Body* target = makeBox(world, b2_dynamicBody, b2Vec2(2.0f, 0.0f), 0.5f);
	b2Body* ground = makeBox(world, b2_staticBody, b2Vec2(2.0f, -3.0f), 0.5f);
	world.Step(kStep, 8, 3);
	ASSERT_EQ(world.GetContactCount(), 0);
	const BodyState targetBefore(target), groundBefore(ground);
	const b2AABB proxyBefore = flyer->GetFixtureList()->GetAABB(0);

	// One step of 1.5 units puts the flyer half into the target.
	flyer->SetLinearVelocity(b2Vec2(90.0f, 0.0f));
	world.StepForAiming(kStep, 10, 10, flyer);
	ASSERT_NEAR(flyer->GetPosition().x, 1.5f, 1e-5f);

	EXPECT_EQ(world.GetContactCount(), 0);
	EXPECT_EQ(contacts.begun, 0);
	EXPECT_TRUE(BodyState(target) == targetBefore);
	EXPECT_TRUE(BodyState(ground) == groundBefore);
	const b2AABB proxyAfter = flyer->GetFixtureList()->GetAABB(0);
	EXPECT_EQ(proxyAfter.lowerBound, proxyBefore.lowerBound);
	EXPECT_EQ(proxyAfter.upperBound, proxyBefore.upperBound);

	flyer->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
	world.Step(kStep, 8, 3);
	world.Step(kStep, 8, 3);
	EXPECT_EQ(contacts.begun, 1);
}

} // namespace
