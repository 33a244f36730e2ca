#ifndef BENCH_SUPPORT_PYRAMID_H
#define BENCH_SUPPORT_PYRAMID_H

// The pyramid the physics benchmarks step, on Box2D alone: the world set up
// as the game sets up its own (sleeping on, 10 velocity and 10 position
// iterations, forces cleared after each step, angular damping 1 on every
// box). Header only: each benchmark links its own build of Box2D.

#include <box2d/box2d.h>
#include <time.h>

namespace benchsupport
{

const int kPyramidSteps = 1000;
const float kPyramidStep = 1.0f / 30.0f;

/**
 * Seconds of CPU the process has used: the machine is shared, and time
 * spent waiting for a core is nobody's cost.
 */
inline double cpuSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/**
 * Calls box(x, y) for each box of the layout of Box2D's own pyramid test, y
 * growing downwards: rows of unit boxes, each row half a box in and a
 * quarter box above its gap.
 */
template <class F>
void forEachPyramidBox(int rows, F box)
{
	float rowX = -0.5625f * static_cast<float>(rows);
	float rowY = -0.75f;
	for (int i = 0; i < rows; ++i)
	{
		float x = rowX;
		for (int j = i; j < rows; ++j)
		{
			box(x, rowY);
			x += 1.125f;
		}
		rowX += 0.5625f;
		rowY -= 1.25f;
	}
}

inline void buildRawPyramid(b2World& world, int rows)
{
	world.SetAllowSleeping(true);
	world.SetAutoClearForces(false);
	{
		b2BodyDef def;
		def.position.Set(0.0f, 0.5f);
		b2Body* ground = world.CreateBody(&def);
		b2PolygonShape shape;
		shape.SetAsBox(200.0f, 0.5f);
		b2FixtureDef fixture;
		fixture.shape = &shape;
		fixture.friction = 0.6f;
		ground->CreateFixture(&fixture);
	}
	forEachPyramidBox(rows, [&](float x, float y) {
		b2BodyDef def;
		def.type = b2_dynamicBody;
		def.position.Set(x, y);
		def.angularDamping = 1.0f;
		b2Body* body = world.CreateBody(&def);
		b2PolygonShape shape;
		shape.SetAsBox(0.5f, 0.5f);
		b2FixtureDef fixture;
		fixture.shape = &shape;
		fixture.density = 1.0f;
		fixture.friction = 0.6f;
		body->CreateFixture(&fixture);
	});
}

/** One step as the game takes it. */
inline void stepRawWorld(b2World& world)
{
	world.Step(kPyramidStep, 10, 10);
	world.ClearForces();
}

/** True when no dynamic body is awake. */
inline bool everyBodySleeps(b2World& world)
{
	for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
		if (body->GetType() == b2_dynamicBody && body->IsAwake())
			return false;
	return true;
}

/**
 * The timed part: every step of a pyramid. Kept out of line under its own
 * name so that callgrind can count it alone (--toggle-collect).
 */
__attribute__((noinline)) inline double stepRawPyramid(b2World& world)
{
	const double start = cpuSeconds();
	for (int i = 0; i < kPyramidSteps; ++i)
		stepRawWorld(world);
	return cpuSeconds() - start;
}

/** Seconds for the steps of a fresh pyramid of the given rows. */
inline double rawPyramidSeconds(int rows)
{
	b2World world(b2Vec2(0.0f, 10.0f));
	buildRawPyramid(world, rows);
	return stepRawPyramid(world);
}

/** The step after which every body of a fresh pyramid sleeps; 0 when that never happens. */
inline int rawPyramidSleepStep(int rows)
{
	b2World world(b2Vec2(0.0f, 10.0f));
	buildRawPyramid(world, rows);
	for (int i = 1; i <= kPyramidSteps; ++i)
	{
		stepRawWorld(world);
		if (everyBodySleeps(world))
			return i;
	}
	return 0;
}

} // namespace benchsupport

#endif
