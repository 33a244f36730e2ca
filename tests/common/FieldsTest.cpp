// Gravity fields and water bodies: the force and turn a volume gives an
// object, measured by what one step of the world makes of it.

#include "LevelFixture.h"
#include <cmath>
#include <functional>

namespace coretest
{
namespace
{

struct Push
{
	b2Vec2 force;
	float torque;
};

class FieldsTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		startFrames();
		// A radial field of radius 4 (minimum 0, maximum 10) at the origin,
		// and a box of mass 2 at half its radius; no gravity.
		run("function field(name, x, y, range, minimum, maximum)"
			"   createCircle(name, '', x, y, 0.1, 0, 0, 0, true, false, 0) setAsSensor(name, true)"
			"   setObjectParameter(name, 21, 2) setObjectParameter(name, 27, range)"
			"   setSensorMinimumAndMaximumForces(name, minimum, maximum) end"
			" field('field', 0, 0, 4, 0, 10)"
			" createBox('box', '', 2, 0, 1, 1, 2, 0, 0, true, false, 0)");
	}

	/** The force and torque on the object from the volume, from one step's change of its velocities. */
	Push push(const std::string& volume, const std::string& object)
	{
		b2Body* b = body(object);
		const b2Vec2 position = b->GetPosition();
		const b2Vec2 velocity = b->GetLinearVelocity();
		const float spin = b->GetAngularVelocity();
		inspect().applySensorForce(record(volume), record(object));
		const float h = GameLua::PHYSICS_STEP;
		world()->Step(h, 10, 10);
		world()->ClearForces();
		const b2Vec2 force = (b->GetMass() / h) * (b->GetLinearVelocity() - velocity);
		const float torque = b->GetInertia() / h * (b->GetAngularVelocity() * (1.0f + h * b->GetAngularDamping()) - spin);
		// Back to rest for the next measurement.
		b->SetLinearVelocity(velocity);
		b->SetAngularVelocity(spin);
		b->SetTransform(position, 0.0f);
		return {force, torque};
	}

	void place(const std::string& name, float x, float y) { run("setPosition('" + name + "', " + std::to_string(x) + ", " + std::to_string(y) + ")"); }
};

void expectForce(float x, float y, const Push& push)
{
	EXPECT_NEAR(x, push.force.x, 2e-4f);
	EXPECT_NEAR(y, push.force.y, 2e-4f);
}

TEST_F(FieldsTest, ARadialFieldPullsTowardsItsCentre)
{
	expectForce(-1.0f, 0.0f, push("field", "box"));
	// Three quarters out: (10 - 0.75 x 10) x 2 x 0.1.
	place("box", 0, -3);
	expectForce(0.0f, 0.5f, push("field", "box"));
	// Beyond the radius the pull turns into a push.
	place("box", 6, 0);
	expectForce(1.0f, 0.0f, push("field", "box"));
	// At the centre there is no direction to pull in.
	place("box", 0, 0);
	expectForce(0.0f, 0.0f, push("field", "box"));
}

TEST_F(FieldsTest, MasksAndCategoriesChooseWhatAFieldPulls)
{
	const struct
	{
		int mask;
		int category;
		bool pulled;
	} cases[] = {{2, 1, false}, {3, 1, true}, {-1, 1, true}, {2, -1, true}, {0, 0, false}, {-1, -1, true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.mask) + " & " + std::to_string(c.category));
		run("setSensorGravityMask('field', " + std::to_string(c.mask) + ") setObjectGravityCategory('box', "
			+ std::to_string(c.category) + ")");
		expectForce(c.pulled ? -1.0f : 0.0f, 0.0f, push("field", "box"));
	}
}

TEST_F(FieldsTest, OnlyGravityVolumesPullAndStaticBodiesStay)
{
	run("setObjectParameter('field', 21, 3)");
	expectForce(0.0f, 0.0f, push("field", "box"));
	run("setObjectParameter('field', 21, 2) createBox('fixed', '', 2, 0, 1, 1, 0, 0, 0, true, false, 0)");
	inspect().applySensorForce(record("field"), record("fixed"));
	EXPECT_EQ(b2Vec2(0.0f, 0.0f), body("fixed")->GetLinearVelocity());
}

TEST_F(FieldsTest, AFlyersExtraPullFadesAfterItsFirstHit)
{
	run("setPosition('box', 50, 50) createBox('shot', '', 2, 0, 1, 1, 2, 0, 0, true, true, 0) setActive('shot', true)");
	const struct
	{
		float sinceHit;
		float factor;
	} cases[] = {{-1.0f, 4.0f}, {0.0f, 4.0f}, {1.0f, 2.7f}, {2.3f, 1.01f}, {3.0f / 1.3f, 1.0f}, {2.4f, 1.0f}, {10.0f, 1.0f}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.sinceHit);
		record("shot").timeSinceCollision = c.sinceHit;
		expectForce(-c.factor, 0.0f, push("field", "shot"));
	}
	run("setGravityForceMultiplier(2)");
	record("shot").timeSinceCollision = -1.0f;
	expectForce(-2.0f, 0.0f, push("field", "shot"));
}

TEST_F(FieldsTest, RevertedGravityPushesAway)
{
	run("setRevertGravity('box', true)");
	expectForce(0.1f, 0.0f, push("field", "box"));
	// With a multiplier (stored negated) and only below a speed.
	run("setRevertGravity('box', false) setRevertGravityWithMultiplier('box', true, 3, 5)");
	expectForce(3.0f, 0.0f, push("field", "box"));
	run("setVelocity('box', 0, 6)");
	expectForce(0.0f, 0.0f, push("field", "box"));
}

TEST_F(FieldsTest, PlanarFieldsPullAlongTheirUpAxis)
{
	// Length 10, angle 0: the source line is 5 above the centre (y grows
	// downwards, so "above" is +y here) and the pull is along (0, 1).
	run("field('plane', 20, 0, -1, 0, 10) setObjectParameter('plane', 35, 10) setPosition('box', 20, 0)");
	expectForce(0.0f, 1.0f, push("plane", "box"));
	place("box", 20, 5);
	expectForce(0.0f, 2.0f, push("plane", "box"));
	run("setRotation('plane', _G.math.pi / 2)");
	place("box", 20, 0);
	expectForce(-1.0f, 0.0f, push("plane", "box"));
}

TEST_F(FieldsTest, VolumesWithoutExtentExertNoForce)
{
	run("field('point', 20, 0, 0, 0, 10) field('flat', 30, 0, -1, 0, 10)"
		" field('puddle', 40, 0, 0, 0, 10) native_setIsWater('puddle', true) native_setWaterDensity('puddle', 1)"
		" native_setWaterDensity('box', 3) setVelocity('box', 1, 1)");
	for (const char* volume : {"point", "flat", "puddle"})
	{
		SCOPED_TRACE(volume);
		const Push p = push(volume, "box");
		expectForce(0.0f, 0.0f, p);
		EXPECT_TRUE(body("box")->GetPosition().IsValid());
	}
	// In the frame too: objects inside them stay where numbers are.
	run("for i, v in _G.ipairs({'point', 'flat', 'puddle'}) do"
		"   createBox('in' .. i, '', 10 + 10 * i, 0, 1, 1, 1, 0, 0, true, false, 0) end");
	frames(30);
	for (const char* name : {"in1", "in2", "in3"})
	{
		EXPECT_EQ(1u, record(name).insideSensors.size()) << name;
		EXPECT_TRUE(body(name)->GetPosition().IsValid()) << name;
	}
}

TEST_F(FieldsTest, NumbersOutOfRangeNeverReachTheWorld)
{
	// Whatever the scripts set, a force that is not a number is not applied.
	const char* const settings[] = {
		"setObjectParameter('f', 27, 0/0)",
		"setObjectParameter('f', 27, 1/0)",
		"setObjectParameter('f', 27, -1/0) setObjectParameter('f', 35, 1/0)",
		"setSensorMinimumAndMaximumForces('f', 0/0, 1)",
		"setSensorMinimumAndMaximumForces('f', 0, 1/0)",
		"native_setIsWater('f', true) native_setWaterDensity('f', 0/0)",
		"native_setIsWater('f', true) setObjectParameter('f', 27, 1/0)",
		"setGravityForceMultiplier(0/0)",
	};
	for (const char* setting : settings)
	{
		SCOPED_TRACE(setting);
		run(std::string("field('f', 50, 0, 4, 0, 10) createBox('o', '', 50.5, 0, 1, 1, 1, 0, 0, true, false, 0)"
						" createBox('p', '', 50, 0.5, 1, 1, 1, 0, 0, true, true, 0) setActive('p', true)"
						" blockTable.damageFactors.d = {} blockTable.blocks.d = {}"
						" objects.world.p.damageFactors = 'd' objects.world.p.definition = 'd' ") + setting);
		frames(5);
		for (const char* name : {"o", "p"})
		{
			EXPECT_TRUE(body(name)->GetPosition().IsValid()) << name;
			EXPECT_TRUE(body(name)->GetLinearVelocity().IsValid()) << name;
		}
		run("removeObject('f') removeObject('o') removeObject('p') setGravityForceMultiplier(4)");
	}
}

class WaterTest : public FieldsTest
{
protected:
	void SetUp() override
	{
		FieldsTest::SetUp();
		// Water of radius 10 and density 1; objects three times as dense.
		run("field('water', 0, 0, 10, 0, 10) native_setIsWater('water', true) native_setWaterDensity('water', 1)"
			" native_setWaterDensity('box', 3) setPosition('box', 5, 0)"
			" createBox('shot', '', -5, 0, 1, 1, 2, 0, 0, true, true, 0) setActive('shot', true)"
			" native_setWaterDensity('shot', 3)");
	}
};

TEST_F(WaterTest, DenseObjectsSinkToTheMiddleAndAreSlowed)
{
	// Half way in: force 5, buoyancy 5 x (3 - 1) x 2 x 0.1 = 2 to the middle;
	// drag of the mass times the velocity.
	run("setVelocity('box', 0, 3)");
	expectForce(-2.0f, -6.0f, push("water", "box"));
	// A flyer in flight: buoyancy x the water multiplier (2), drag 0.4 x mass.
	run("setVelocity('shot', 0, 3)");
	expectForce(4.0f, -2.4f, push("water", "shot"));
	run("setWaterForceMultiplier(3)");
	expectForce(6.0f, -2.4f, push("water", "shot"));
	// Leaving the middle faster than 15: drag only.
	run("setVelocity('box', 16, 0)");
	expectForce(0.0f - 32.0f, 0.0f, push("water", "box"));
}

TEST_F(WaterTest, NearTheSurfaceALongBoxIsLiftedOffCentreAndTurns)
{
	// A 2 x 1 box 9 from the middle along the diagonal: in the band of 1.5
	// at depth t = 2/3 the lift is 1 x 2 x 2 x 0.1 x 2/3, applied
	// (dir . axis) x (1 - t) x 0.25 x 2 along the long axis off the centre.
	const float d = 9.0f / std::sqrt(2.0f);
	run("createBox('plank', '', 0, 0, 2, 1, 1, 0, 0, true, false, 0) native_setWaterDensity('plank', 3)");
	place("plank", d, d);
	const Push p = push("water", "plank");
	const float lift = 0.8f / 3.0f;
	const float diagonal = std::sqrt(0.5f);
	expectForce(-lift * diagonal, -lift * diagonal, p);
	const float offset = -diagonal * (1.0f / 3.0f) * 0.5f;
	EXPECT_NEAR(offset * (-lift * diagonal), p.torque, 1e-4f);
	EXPECT_GT(p.torque, 0.0f);
	// Upright-keeping moves the point below the centre instead.
	run("native_setKeepOrientation('plank', true)");
	const Push kept = push("water", "plank");
	EXPECT_NEAR(-0.25f * 0.5f * lift * diagonal, kept.torque, 1e-4f);
}

} // namespace
} // coretest
