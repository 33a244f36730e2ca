// The aiming aid: particles along the predicted path, spawned at its start,
// moving and shrinking towards its end, drawn on the curve through it.

#include "AimingFixture.h"
#include <cmath>
#include <limits>

namespace coretest
{
namespace
{

// A path of count points along y = 10, two units apart in x.
std::vector<math::float2> straightPath(int count)
{
	std::vector<math::float2> path;
	for (int i = 0; i < count; ++i)
		path.push_back(math::float2(2.0f * static_cast<float>(i), 10.0f));
	return path;
}

std::vector<float> positions(AimStreamInspector stream)
{
	std::vector<float> result;
	for (const AimStream::StreamParticle& p : stream.particles())
		result.push_back(p.position);
	return result;
}

void expectPositions(const std::vector<float>& expected, AimStreamInspector stream)
{
	const std::vector<float> actual = positions(stream);
	ASSERT_EQ(expected.size(), actual.size());
	for (std::size_t i = 0; i < expected.size(); ++i)
		EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "particle " << i;
}

/** A stream of its own, not drawn. */
class AimStreamTest : public ::testing::Test
{
protected:
	lang::Ptr<AimStream> aim = new AimStream(nullptr, nullptr);
	AimStreamInspector stream{*aim};
};

TEST_F(AimStreamTest, PathsAreStoredWithDoubledEndsAndFilledEvenly)
{
	const struct
	{
		int points;
		std::vector<float> positions;
	} cases[] = {
		// c = 3: 3 / 2.4 truncates to one particle.
		{4, {0.0f}},
		// c = 24: ten particles 2.4 apart.
		{25, {0.0f, 2.4f, 4.8f, 7.2f, 9.6f, 12.0f, 14.4f, 16.8f, 19.2f, 21.6f}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.points);
		const std::vector<math::float2> path = straightPath(c.points);
		aim->setStream(path, AimStream::STREAMTYPE_PARTICLES);
		ASSERT_TRUE(aim->isStreamReady());
		ASSERT_EQ(path.size() + 2, stream.points().size());
		EXPECT_EQ(path.front().x, stream.points().front().x);
		EXPECT_EQ(path.front().x, stream.points()[1].x);
		EXPECT_EQ(path.back().x, stream.points()[path.size()].x);
		EXPECT_EQ(path.back().x, stream.points().back().x);

		aim->populateStream();
		expectPositions(c.positions, stream);
		const float length = static_cast<float>(c.points - 1);
		for (const AimStream::StreamParticle& p : stream.particles())
		{
			EXPECT_NEAR(1.2f - p.position / length, p.scale, 1e-6f);
			EXPECT_EQ(0.0f, p.angle);
		}
		EXPECT_FLOAT_EQ(0.6f, stream.spawnCountdown());
	}
	EXPECT_FLOAT_EQ(1.2f, stream.particles().front().scale);
	EXPECT_FLOAT_EQ(0.3f, stream.particles().back().scale);

	// Fewer than four points: the last path stays.
	aim->setStream(straightPath(3), AimStream::STREAMTYPE_PARTICLES);
	EXPECT_EQ(27u, stream.points().size());
	EXPECT_EQ(10u, stream.particles().size());

	// A shorter path takes the particles past its end with it at once.
	aim->setStream(straightPath(10), AimStream::STREAMTYPE_PARTICLES);
	EXPECT_EQ(12u, stream.points().size());
	expectPositions({0.0f, 2.4f, 4.8f, 7.2f}, stream);
	EXPECT_NEAR(1.2f - 7.2f / 9.0f, stream.particles().back().scale, 1e-6f);

	aim->disableStream();
	EXPECT_FALSE(aim->isStreamReady());
	EXPECT_TRUE(stream.particles().empty());
	EXPECT_FALSE(stream.spawningEnabled());
}

TEST_F(AimStreamTest, CountdownSpawnsAtTheStartAndTheEndTakesParticles)
{
	aim->setStream(straightPath(25), AimStream::STREAMTYPE_PARTICLES);
	aim->setSpawningEnabled(true);
	// Switching spawning on fills the path.
	ASSERT_EQ(10u, stream.particles().size());

	// 0.1 - 0.3 = -0.2: one spawn, 0.4 left; the others moved 1.2 on.
	stream.spawnCountdown() = 0.1f;
	aim->update(0.3f);
	EXPECT_NEAR(0.4f, stream.spawnCountdown(), 1e-6f);
	ASSERT_EQ(11u, stream.particles().size());
	EXPECT_EQ(0.0f, stream.particles()[0].position);
	EXPECT_EQ(1.2f, stream.particles()[0].scale);
	EXPECT_NEAR(1.2f, stream.particles()[1].position, 1e-6f);
	EXPECT_NEAR(22.8f, stream.particles()[10].position, 1e-5f);

	// 0.1 - 0.8 = -0.7: two spawns, 0.5 left; 22.8 + 3.2 passed the end.
	stream.spawnCountdown() = 0.1f;
	aim->update(0.8f);
	EXPECT_NEAR(0.5f, stream.spawnCountdown(), 1e-6f);
	ASSERT_EQ(12u, stream.particles().size());
	EXPECT_EQ(0.0f, stream.particles()[0].position);
	EXPECT_EQ(0.0f, stream.particles()[1].position);
	EXPECT_NEAR(3.2f, stream.particles()[2].position, 1e-6f);
	EXPECT_NEAR(1.2f - 3.2f / 24.0f, stream.particles()[2].scale, 1e-6f);
	EXPECT_NEAR(23.6f, stream.particles().back().position, 1e-5f);

	// Without spawning only the countdown runs; 25.2 and 27.6 are past the end.
	aim->setSpawningEnabled(false);
	aim->update(1.0f);
	EXPECT_NEAR(-0.5f, stream.spawnCountdown(), 1e-6f);
	EXPECT_EQ(10u, stream.particles().size());
	EXPECT_NEAR(22.8f, stream.particles().back().position, 1e-5f);
	// Switching on again fills only when it was off.
	stream.particles().resize(3);
	aim->setSpawningEnabled(true);
	EXPECT_EQ(10u, stream.particles().size());
	stream.particles().pop_back();
	aim->setSpawningEnabled(true);
	EXPECT_EQ(9u, stream.particles().size());
}

TEST_F(AimStreamTest, ClearingTakesTheNewestWithinTheFraction)
{
	aim->setStream(straightPath(25), AimStream::STREAMTYPE_PARTICLES);
	aim->populateStream();
	aim->clearParticlesFromStream(0.5f);
	expectPositions({12.0f, 14.4f, 16.8f, 19.2f, 21.6f}, stream);
	aim->clearParticlesFromStream(0.0f);
	EXPECT_EQ(5u, stream.particles().size());
	aim->clearParticlesFromStream(1.0f);
	EXPECT_TRUE(stream.particles().empty());
}

// Level data without a spawn time or speed reads 0; with it the stream
// would never stop spawning (and populating would divide by 0).
TEST_F(AimStreamTest, IntervalAndSpeedStayAboveZero)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct
	{
		float given, interval, speed;
	} cases[] = {
		{0.0f, AimStream::DEFAULT_SPAWN_INTERVAL, AimStream::DEFAULT_SPEED},
		{-2.0f, AimStream::DEFAULT_SPAWN_INTERVAL, AimStream::DEFAULT_SPEED},
		{nan, AimStream::DEFAULT_SPAWN_INTERVAL, AimStream::DEFAULT_SPEED},
		{inf, AimStream::DEFAULT_SPAWN_INTERVAL, AimStream::DEFAULT_SPEED},
		{1e-9f, AimStream::MIN_SPAWN_INTERVAL, AimStream::MIN_SPEED},
		{0.25f, 0.25f, 0.25f},
		{8.0f, 8.0f, 8.0f},
	};
	aim->setStream(straightPath(25), AimStream::STREAMTYPE_PARTICLES);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.given);
		aim->setSpawnInterval(c.given);
		aim->setSpeed(c.given);
		EXPECT_EQ(c.interval, stream.spawnInterval());
		EXPECT_EQ(c.speed, stream.speed());
		aim->setSpawningEnabled(false);
		aim->setSpawningEnabled(true);
		EXPECT_LE(stream.particles().size(), 24u * 600u);
		for (int frame = 0; frame < 3; ++frame)
			aim->update(1.0f / 30.0f);
		EXPECT_GE(stream.spawnCountdown(), 0.0f);
	}

	// A step far longer than the interval (a huge time multiplier) spawns a
	// bounded number at the start and keeps only the countdown's phase.
	aim->setSpawnInterval(AimStream::MIN_SPAWN_INTERVAL);
	aim->setSpeed(4.0f);
	aim->populateStream();
	aim->update(1e30f);
	EXPECT_EQ(64u, stream.particles().size());
	EXPECT_GT(stream.spawnCountdown(), 0.0f);
	EXPECT_LE(stream.spawnCountdown(), AimStream::MIN_SPAWN_INTERVAL);
}

class AimStreamDrawTest : public AimingFixture
{
protected:
	void SetUp() override
	{
		AimingFixture::SetUp();
		addSprite("aim", 8, 6, 3, 2);
		run("setPhysicsSimulationScale(20)");
		inspect().setCamera(5.0f, 7.0f, 2.0f);
	}

	AimStream& aim() { return inspect().aimStream(); }
	/** Draws the stream as the game core does, with its camera. */
	void draw() { inspect().drawSimulationTrajectory(); }
};

TEST_F(AimStreamDrawTest, ParticlesAreDrawnOnTheCurveScaledByTheirSize)
{
	aim().setStream(straightPath(25), AimStream::STREAMTYPE_PARTICLES);
	aim().populateStream();
	run("setAimingAidSprite('aim')");
	draw();
	const std::vector<Draw> draws = imageDraws();
	ASSERT_EQ(10u, draws.size());
	for (std::size_t i = 0; i < draws.size(); ++i)
	{
		SCOPED_TRACE(i);
		const float position = 2.4f * static_cast<float>(i);
		const float s = 1.2f - position / 24.0f;
		const Draw& d = draws[i];
		EXPECT_EQ("aim", d.image);
		EXPECT_NEAR(-5.0f / s, d.state.translation[0], 1e-4f);
		EXPECT_NEAR(-7.0f / s, d.state.translation[1], 1e-4f);
		EXPECT_NEAR(2.0f * s, d.state.scale[0], 1e-5f);
		EXPECT_NEAR(2.0f * s, d.state.scale[1], 1e-5f);
		EXPECT_EQ(10.0f, d.state.pivot[0]);
		EXPECT_EQ(10.0f, d.state.pivot[1]);
		EXPECT_EQ(0.0f, d.state.angle);
		// Along the straight part of the path the curve is the line itself:
		// x = 2 x position, y = 10; the sprite's pivot on the point.
		EXPECT_NEAR(2.0f * position * 20.0f / s - 3.0f, d.x, 1e-2f);
		EXPECT_NEAR(10.0f * 20.0f / s - 2.0f, d.y, 1e-2f);
	}

	// A step backwards (a negative time multiplier) leaves particles before
	// the start, where the curve has no points: they are not drawn.
	context.draws.clear();
	aim().update(-1.0f);
	draw();
	EXPECT_EQ(8u, imageDraws().size());
	context.draws.clear();
	aim().update(std::numeric_limits<float>::quiet_NaN());
	draw();
	EXPECT_TRUE(imageDraws().empty());
}

TEST_F(AimStreamDrawTest, WithoutASpriteNothingIsDrawnAndThatIsLogged)
{
	aim().setStream(straightPath(25), AimStream::STREAMTYPE_PARTICLES);
	aim().populateStream();
	RecordingListener log;
	draw();
	EXPECT_TRUE(context.draws.empty());
	EXPECT_EQ(std::vector<std::string>{"NO AIMSTREAMSPRITE SET!\n"}, messages(log, "", lang::log::WARNING));

	// An empty name is the script's mistake.
	const std::string error = errorOf("setAimingAidSprite('')");
	EXPECT_NE(std::string::npos, error.find("setAimingAidSprite: the sprite name is empty")) << error;
	EXPECT_EQ("", stream().spriteName());
}

TEST_F(AimStreamDrawTest, TheScriptsDriveTheAidThroughTheGame)
{
	startFrames();
	run("setAimingAidSprite('aim')");
	// No path yet: the preview draws nothing and leaves spawning alone.
	run("enableAimingAid(true)");
	inspect().drawSimulationTrajectory();
	EXPECT_TRUE(context.draws.empty());
	EXPECT_FALSE(stream().spawningEnabled());

	aim().setStream(straightPath(25), AimStream::STREAMTYPE_PARTICLES);
	// Drawn as it is (empty), then spawning goes on and fills the path.
	inspect().drawSimulationTrajectory();
	EXPECT_TRUE(context.draws.empty());
	EXPECT_TRUE(stream().spawningEnabled());
	EXPECT_EQ(10u, stream().particles().size());
	inspect().drawSimulationTrajectory();
	EXPECT_EQ(10u, imageDraws().size());

	// The frame moves the particles while physics runs.
	frames(1, 0.25f);
	EXPECT_NEAR(1.0f, stream().particles()[0].position, 1e-6f);
	run("setPhysicsEnabled(false)");
	frames(1, 0.25f);
	EXPECT_NEAR(1.0f, stream().particles()[0].position, 1e-6f);

	// Clearing the aid takes the newest half and stops spawning.
	run("clearAimingAid(0.5)");
	EXPECT_FALSE(stream().spawningEnabled());
	EXPECT_EQ(5u, stream().particles().size());
	run("populateAimingAid()");
	EXPECT_EQ(10u, stream().particles().size());

	// The aid switched off: the next draw stops spawning.
	inspect().drawSimulationTrajectory();
	EXPECT_TRUE(stream().spawningEnabled());
	run("enableAimingAid(false)");
	EXPECT_FALSE(inspect().aimingAidEnabled());
	inspect().drawSimulationTrajectory();
	EXPECT_FALSE(stream().spawningEnabled());
}

} // namespace
} // coretest
