// The two recorded trails and the flight prediction that feeds the aiming
// aid: a body called "FlyerSimulation" stepped on its own through the fields
// it would fly through, every few steps a point kept.

#include "AimingFixture.h"
#include <cmath>
#include <cstring>

namespace coretest
{
namespace
{

const float kDefaultStep = 1.0f / 35.0f;

class AimingTest : public AimingFixture
{
protected:
	void SetUp() override
	{
		AimingFixture::SetUp();
		run("worldAttributes = {} deadBlocks = {} setPhysicsEnabled(true)");
		inspect().bindLevelTables();
	}

	/** The flyer the prediction moves: a switched-off flyer circle of radius 0.5 and density 1. */
	void makeFlyerSimulation(float x, float y, float vx, float vy)
	{
		run("createCircle('FlyerSimulation', '', " + std::to_string(x) + ", " + std::to_string(y)
			+ ", 0.5, 1, 0, 0, true, true, 0) setVelocity('FlyerSimulation', " + std::to_string(vx) + ", "
			+ std::to_string(vy) + ")");
	}

	std::vector<math::float2>& path() { return inspect().simulationTrajectory(); }
};

std::vector<std::pair<float, float>> pointsOf(const GameLua::TrajectoryData& trail)
{
	std::vector<std::pair<float, float>> points;
	for (const math::float2& p : trail.points)
		points.emplace_back(p.x, p.y);
	return points;
}

typedef std::vector<std::pair<float, float>> Points;

TEST_F(AimingTest, TrailsAlternateAndTheNewOneStartsEmpty)
{
	// Before any level the trails are made on first use.
	run("setNormalTrailSprite('dot') setSpecialTrailSprite('puff')"
		" addToTrajectory(7, 100, 200) addToTrajectory(0, 110, 210) addPuffToTrajectory(3, 120, 220)");
	const std::vector<GameLua::TrajectoryData>& trails = inspect().trajectories();
	ASSERT_EQ(2u, trails.size());
	EXPECT_EQ(0, inspect().currentTrajectoryIndex());
	EXPECT_EQ((Points{{100.0f, 200.0f}, {110.0f, 210.0f}}), pointsOf(trails[0]));
	EXPECT_TRUE(trails[0].hasPuff);
	EXPECT_EQ(120.0f, trails[0].puff.x);
	EXPECT_EQ(220.0f, trails[0].puff.y);
	EXPECT_EQ("dot", trails[0].normalSprite);
	EXPECT_EQ("puff", trails[0].specialSprite);

	run("startNewTrajectory() setNormalTrailSprite('line') addToTrajectory(0, 1, 2)");
	EXPECT_EQ(1, inspect().currentTrajectoryIndex());
	EXPECT_EQ((Points{{1.0f, 2.0f}}), pointsOf(trails[1]));
	EXPECT_EQ((Points{{100.0f, 200.0f}, {110.0f, 210.0f}}), pointsOf(trails[0]));

	// Back to the first: emptied, puff and sprites gone; the other stays.
	run("startNewTrajectory()");
	EXPECT_EQ(0, inspect().currentTrajectoryIndex());
	EXPECT_TRUE(trails[0].points.empty());
	EXPECT_FALSE(trails[0].hasPuff);
	EXPECT_EQ("", trails[0].normalSprite);
	EXPECT_EQ("", trails[0].specialSprite);
	EXPECT_EQ((Points{{1.0f, 2.0f}}), pointsOf(trails[1]));
	EXPECT_EQ("line", trails[1].normalSprite);

	// A level load starts over.
	inspect().clearTrajectories();
	ASSERT_EQ(2u, trails.size());
	EXPECT_EQ(0, inspect().currentTrajectoryIndex());
	EXPECT_TRUE(trails[1].points.empty());
	EXPECT_EQ("", trails[1].normalSprite);
}

TEST_F(AimingTest, TrailsDrawTheFirstThenTheSecondAtTheSpritesPivots)
{
	addSprite("dot", 4, 4, 2, 2);
	addSprite("puff", 10, 8, 5, 3);
	// Nothing recorded yet: nothing to draw.
	inspect().drawTrajectories();
	EXPECT_TRUE(context.draws.empty());

	run("setNormalTrailSprite('dot') setSpecialTrailSprite('puff')"
		" addToTrajectory(0, 10, 20) addToTrajectory(0, 30, 40) addPuffToTrajectory(0, 50, 60)"
		" startNewTrajectory() setNormalTrailSprite('dot') setSpecialTrailSprite('missing')"
		" addToTrajectory(0, 70, 80) addPuffToTrajectory(0, 90, 100)"
		// The first trail again, now the current one: still drawn first.
		" startNewTrajectory() setNormalTrailSprite('dot') addToTrajectory(0, 1, 1)");
	context.getRenderState2D().translation[0] = -7.0f;
	inspect().drawTrajectories();
	struct Expected
	{
		const char* sprite;
		float x, y;
	};
	// The pivot of each sprite lands on the point; a missing sprite draws nothing.
	const Expected expected[] = {{"dot", -1, -1}, {"dot", 68, 78}};
	const std::vector<Draw> draws = imageDraws();
	ASSERT_EQ(2u, draws.size());
	for (std::size_t i = 0; i < draws.size(); ++i)
	{
		EXPECT_EQ(expected[i].sprite, draws[i].image);
		EXPECT_EQ(expected[i].x, draws[i].x);
		EXPECT_EQ(expected[i].y, draws[i].y);
		// The caller's render state applies.
		EXPECT_EQ(-7.0f, draws[i].state.translation[0]);
	}

	// Both trails full, with their puffs.
	context.draws.clear();
	inspect().clearTrajectories();
	run("setNormalTrailSprite('dot') setSpecialTrailSprite('puff')"
		" addToTrajectory(0, 10, 20) addToTrajectory(0, 30, 40) addPuffToTrajectory(0, 50, 60)"
		" startNewTrajectory() setNormalTrailSprite('puff') setSpecialTrailSprite('dot')"
		" addToTrajectory(0, 70, 80) addPuffToTrajectory(0, 90, 100)");
	inspect().drawTrajectories();
	const Expected full[] = {{"dot", 8, 18}, {"dot", 28, 38}, {"puff", 45, 57}, {"puff", 65, 77}, {"dot", 88, 98}};
	const std::vector<Draw> fullDraws = imageDraws();
	ASSERT_EQ(5u, fullDraws.size());
	for (std::size_t i = 0; i < fullDraws.size(); ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(full[i].sprite, fullDraws[i].image);
		EXPECT_EQ(full[i].x, fullDraws[i].x);
		EXPECT_EQ(full[i].y, fullDraws[i].y);
	}
}

TEST_F(AimingTest, AimingTimeIsTheStepTimesTheWholeIterations)
{
	const struct
	{
		const char* setting;
		float expected;
	} cases[] = {
		{"worldAttributes.simulationIterations = 70", 2.0f},
		{"worldAttributes.simulationIterations = 12.9 objects.currentTimeStep = 0.05", 0.6f},
		{"worldAttributes.simulationIterations = -2.5 objects.currentTimeStep = 0.5", -1.0f},
		{"worldAttributes.simulationIterations = 7 objects.currentTimeStep = 'fast'", 7.0f * kDefaultStep},
		{"worldAttributes.simulationIterations = nil objects.currentTimeStep = 0.5", 0.0f},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.setting);
		run(std::string("objects.currentTimeStep = nil ") + c.setting);
		run("__time = getAimingTime()");
		EXPECT_FLOAT_EQ(c.expected, game->getNumber("__time"));
	}
}

TEST_F(AimingTest, PredictionKeepsEverySamplerthPointAndHandsThePathOn)
{
	// Gravity down the screen, a flyer thrown up and to the right.
	makeFlyerSimulation(1, 2, 3, -6);
	run("setWorldGravity(0, 10) setSelectedFlyerDuringSimulation('FlyerSimulation')");
	EXPECT_EQ(body("FlyerSimulation"), inspect().selectedFlyerBody());
	inspect().setSimulation(60, 1.0f, 4);

	run("updateFlyerTrajectoryTable()");
	ASSERT_EQ(15u, path().size());
	// The points after steps 1, 5, ..., 57 of semi-implicit Euler.
	b2Vec2 position(1.0f, 2.0f);
	b2Vec2 velocity(3.0f, -6.0f);
	std::vector<b2Vec2> expected;
	for (int i = 0; i < 60; ++i)
	{
		velocity += kDefaultStep * b2Vec2(0.0f, 10.0f);
		position += kDefaultStep * velocity;
		if (i % 4 == 0)
			expected.push_back(position);
	}
	for (std::size_t i = 0; i < expected.size(); ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_NEAR(expected[i].x, path()[i].x, 1e-4f);
		EXPECT_NEAR(expected[i].y, path()[i].y, 1e-4f);
	}
	// The flyer is left where the prediction ends, the aiming aid has the
	// path (its ends doubled), and no flyer is selected any more.
	EXPECT_NEAR(position.x, body("FlyerSimulation")->GetPosition().x, 1e-4f);
	EXPECT_NEAR(position.y, body("FlyerSimulation")->GetPosition().y, 1e-4f);
	EXPECT_TRUE(inspect().aimStream().isStreamReady());
	EXPECT_EQ(17u, stream().points().size());
	EXPECT_EQ(nullptr, inspect().selectedFlyerBody());

	// The path grows from where the flyer is until the scripts clear it.
	run("updateFlyerTrajectoryTable()");
	EXPECT_EQ(30u, path().size());
	EXPECT_EQ(32u, stream().points().size());
	run("ClearSimulationTrajectory()");
	EXPECT_TRUE(path().empty());

	// The time step multiplier scales the step.
	run("setPosition('FlyerSimulation', 0, 0) setVelocity('FlyerSimulation', 2, 0) setWorldGravity(0, 0)"
		" objects.currentTimeStep = 0.1");
	inspect().setSimulation(3, 0.5f, 1);
	run("updateFlyerTrajectoryTable()");
	ASSERT_EQ(3u, path().size());
	EXPECT_NEAR(0.1f, path()[0].x, 1e-6f);
	EXPECT_NEAR(0.3f, path()[2].x, 1e-6f);
}

TEST_F(AimingTest, PredictionTravelsAtMostTwoUnitsAStep)
{
	makeFlyerSimulation(0, 0, 300, 0);
	inspect().setSimulation(3, 1.0f, 1);
	run("updateFlyerTrajectoryTable()");
	ASSERT_EQ(3u, path().size());
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(2.0f * static_cast<float>(i + 1), path()[static_cast<std::size_t>(i)].x, 1e-4f);
	// The velocity kept is the limited one: 2 units per step of 1/35 s.
	EXPECT_NEAR(70.0f, body("FlyerSimulation")->GetLinearVelocity().x, 1e-3f);
}

TEST_F(AimingTest, FieldsMarkedForThePredictionPullTheFlyerWhereTheyOverlapIt)
{
	// A radial field of radius 4 (minimum 0, maximum 10) at (5, 0) whose
	// shape covers the flyer at (2, 0): three quarters out, a flyer in flight
	// feels (10 - 7.5) x 0.1 x 4 = 1 times its mass.
	run("function field(name, x, range)"
		"   createCircle(name, '', x, 0, range, 0, 0, 0, true, false, 0) setAsSensor(name, true)"
		"   setObjectParameter(name, 21, 2) setObjectParameter(name, 27, range)"
		"   setSensorMinimumAndMaximumForces(name, 0, 10) end"
		" field('near', 5, 4) field('far', 50, 4)");
	makeFlyerSimulation(2, 0, 0, 0);
	inspect().setSimulation(1, 1.0f, 1);
	const struct
	{
		const char* marked;
		float velocity;
	} cases[] = {
		// Not marked: no pull.
		{"", 0.0f},
		// A marked field whose shape misses the flyer: no pull.
		{"setObjectParameter('far', 32, 1)", 0.0f},
		{"setObjectParameter('near', 32, 1)", kDefaultStep},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.marked);
		run(std::string(c.marked) + " setPosition('FlyerSimulation', 2, 0) setVelocity('FlyerSimulation', 0, 0)");
		run("updateFlyerTrajectoryTable()");
		EXPECT_NEAR(c.velocity, body("FlyerSimulation")->GetLinearVelocity().x, 1e-6f);
		EXPECT_NEAR(0.0f, body("FlyerSimulation")->GetLinearVelocity().y, 1e-6f);
	}
	// The field's force does not stay on the flyer for the next step.
	run("updateFlyerTrajectoryTable()");
	EXPECT_NEAR(2.0f * kDefaultStep, body("FlyerSimulation")->GetLinearVelocity().x, 1e-3f);
	run("removeObject('near') setPosition('FlyerSimulation', 2, 0) setVelocity('FlyerSimulation', 0, 0)");
	run("updateFlyerTrajectoryTable()");
	EXPECT_EQ(0.0f, body("FlyerSimulation")->GetLinearVelocity().x);
}

TEST_F(AimingTest, PredictionThatCannotRunIsRefusedAndChangesNothing)
{
	makeFlyerSimulation(0, 0, 1, 0);
	inspect().setSimulation(16, 1.0f, 4);
	run("updateFlyerTrajectoryTable()");
	ASSERT_EQ(4u, path().size());
	ASSERT_EQ(6u, stream().points().size());
	const b2Vec2 end = body("FlyerSimulation")->GetPosition();

	const struct
	{
		const char* setting;
		int sampler;
		const char* error; // empty: no error, and nothing happens
	} cases[] = {
		// Level data without a sampler would divide by 0.
		{"", 0, "updateFlyerTrajectoryTable: the level's simulationStorePointsSampler must be 1 or more, not 0"},
		{"", -4, "updateFlyerTrajectoryTable: the level's simulationStorePointsSampler must be 1 or more, not -4"},
		{"objects.currentTimeStep = 1/0", 4, "updateFlyerTrajectoryTable: numbers must be finite"},
		{"objects.currentTimeStep = 0/0", 4, "updateFlyerTrajectoryTable: numbers must be finite"},
		// Physics switched off: the prediction does nothing.
		{"setPhysicsEnabled(false)", 4, ""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.setting);
		run(c.setting);
		inspect().setSimulation(16, 1.0f, c.sampler);
		const std::string error = errorOf("updateFlyerTrajectoryTable()");
		if (*c.error)
			EXPECT_NE(std::string::npos, error.find(c.error)) << error;
		else
			EXPECT_EQ("no exception", error);
		EXPECT_EQ(4u, path().size());
		EXPECT_EQ(6u, stream().points().size());
		EXPECT_EQ(end, body("FlyerSimulation")->GetPosition());
		run("objects.currentTimeStep = nil setPhysicsEnabled(true)");
	}

	run("removeObject('FlyerSimulation')");
	const std::string error = errorOf("updateFlyerTrajectoryTable()");
	EXPECT_NE(std::string::npos, error.find("updateFlyerTrajectoryTable: there is no object named FlyerSimulation"))
		<< error;
	EXPECT_EQ(4u, path().size());
}

TEST_F(AimingTest, PredictionIsRefusedWhileTheWorldSteps)
{
	makeFlyerSimulation(0, 0, 1, 0);
	inspect().setSimulation(8, 1.0f, 4);
	run("createBox('ground', '', 0, -3, 10, 1, 0, 0, 0, true, false, 0)"
		" createBox('crate', '', 0, -2.2, 1, 1, 1, 0, 0, true, false, 0)");
	ScriptInStep inStep(*this, {"updateFlyerTrajectoryTable()"});
	inStep.stepUntilContact(60);
	ASSERT_EQ(1u, inStep.errors.size());
	EXPECT_TRUE(inStep.locked);
	EXPECT_NE(std::string::npos, inStep.errors[0].find("updateFlyerTrajectoryTable cannot change the physics world"))
		<< inStep.errors[0];
	EXPECT_TRUE(path().empty());
}

/** The bytes of an object, to tell that nothing in it changed. */
template <class T>
std::string bytesOf(const T* object)
{
	return std::string(reinterpret_cast<const char*>(object), sizeof(T));
}

/** Every proxy of a broad phase: its fat box and what its fixture proxy holds. */
class ProxyCollector
{
public:
	explicit ProxyCollector(const b2BroadPhase& broadPhase) : m_broadPhase(broadPhase) {}

	std::vector<std::string> proxies;

	bool QueryCallback(int32 proxyId)
	{
		const auto* proxy = static_cast<const b2FixtureProxy*>(m_broadPhase.GetUserData(proxyId));
		proxies.push_back(std::to_string(proxyId) + bytesOf(&m_broadPhase.GetFatAABB(proxyId)) + bytesOf(proxy));
		return true;
	}

private:
	const b2BroadPhase& m_broadPhase;
};

/**
 * Everything of the world that the prediction must leave alone: every body
 * but the predicted one (pose, velocities, forces, sleep and flags), every
 * contact, the broad phase and every proxy with its boxes, the predicted
 * body's own included.
 */
std::vector<std::string> worldSnapshot(b2World* world, const b2Body* predicted)
{
	std::vector<std::string> parts;
	const b2BroadPhase& broadPhase = world->GetContactManager().m_broadPhase;
	parts.push_back(bytesOf(&broadPhase));
	ProxyCollector collector(broadPhase);
	b2AABB everywhere;
	everywhere.lowerBound.Set(-1e30f, -1e30f);
	everywhere.upperBound.Set(1e30f, 1e30f);
	broadPhase.Query(&collector, everywhere);
	parts.insert(parts.end(), collector.proxies.begin(), collector.proxies.end());
	for (const b2Body* b = world->GetBodyList(); b; b = b->GetNext())
		if (b != predicted)
			parts.push_back(bytesOf(b));
	for (const b2Contact* c = world->GetContactList(); c; c = c->GetNext())
		parts.push_back(bytesOf(c));
	parts.push_back(std::to_string(world->GetContactCount()) + " contacts " + std::to_string(world->GetProxyCount())
		+ " proxies " + std::to_string(collector.proxies.size()) + " found");
	return parts;
}

TEST_F(AimingTest, PredictionLeavesTheRestOfTheWorldAsItWas)
{
	startFrames();
	// A pile of crates on the ground, a field with a crate inside it, and the
	// predicted flyer as a solid body in the broad phase, resting on a crate
	// and inside the field.
	run("setWorldGravity(0, -10)"
		" createBox('ground', '', 0, -1, 40, 1, 0, 0.5, 0, true, false, 0)"
		" for i = 1, 6 do"
		"   createBox('crate' .. i, '', i * 1.5 - 5, 0.5 + (i % 2) * 1.01, 1, 1, 1, 0.5, 0, true, false, 0)"
		" end"
		" createCircle('field', '', 4, 1, 4, 0, 0, 0, true, false, 0) setAsSensor('field', true)"
		" setObjectParameter('field', 21, 2) setObjectParameter('field', 27, 4)"
		" setSensorMinimumAndMaximumForces('field', 0, 10) setObjectParameter('field', 32, 1)"
		" createBox('inField', '', 6, 0.5, 1, 1, 1, 0.5, 0, true, false, 0)"
		" createCircle('FlyerSimulation', '', 2.5, 0.5, 0.5, 1, 0.5, 0, true, false, 0)");
	frames(20);
	ASSERT_GT(world()->GetContactCount(), 0);
	// Forces the scripts have applied and the next step will use; a crate moving.
	run("applyForceNative('crate2', 30, 5, -2, 1) applyForceNative('inField', -4, 0, 6, 0.5)"
		" setVelocity('crate6', 1, 2) setVelocity('FlyerSimulation', 4, 7)");
	b2Body* flyer = body("FlyerSimulation");
	const std::vector<std::string> before = worldSnapshot(world(), flyer);
	const b2Vec2 start = flyer->GetPosition();

	inspect().setSimulation(60, 1.0f, 4);
	run("updateFlyerTrajectoryTable()");
	ASSERT_EQ(15u, path().size());
	EXPECT_GT((flyer->GetPosition() - start).Length(), 1.0f);

	const std::vector<std::string> after = worldSnapshot(world(), flyer);
	ASSERT_EQ(before.size(), after.size());
	for (std::size_t i = 0; i < before.size(); ++i)
		EXPECT_TRUE(before[i] == after[i]) << "part " << i;

	// The world steps on from there.
	frames(5);
}

} // namespace
} // coretest
