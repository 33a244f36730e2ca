// A pyramid of boxes on the ground, stepped 1,000 times at 1/30 s:
//   raw     - Box2D alone, as the game builds and sets it up (sleeping on,
//             10 velocity and 10 position iterations, forces cleared after
//             each step, angular damping 1 on every box);
//   gamelua - the same pyramid built by a Lua script through the game's API
//             and run by GameLua's frame: the scripts' per-step callbacks,
//             the contact rules, interpolation and the objects' state written
//             back to Lua every frame (one frame of 1/30 s is one step).
// Each iteration runs both in turn, so a busy machine slows both alike; the
// counters give milliseconds per step of each and their ratio. Building the
// pyramid is not timed. scripts/bench-physics.sh puts these next to LOVE's.
#include "BenchGame.h"
#include "gr/FakeContext.h"
#include "support/TempBundle.h"
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <chrono>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

const int kSteps = 1000;
const float kStep = 1.0f / 30.0f;

// The layout of Box2D's own pyramid test, y growing downwards: rows of unit
// boxes, each row half a box in and a quarter box above its gap.
template <class F>
void forEachBox(int rows, F box)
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

double rawBox2D(int rows)
{
	b2World world(b2Vec2(0.0f, 10.0f));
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
	forEachBox(rows, [&](float x, float y) {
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
	const Clock::time_point start = Clock::now();
	for (int i = 0; i < kSteps; ++i)
	{
		world.Step(kStep, 10, 10);
		world.ClearForces();
	}
	return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a game script keeps around the physics: the tables the rules read,
// and callbacks that do what little a level's do per step.
const char* const kScript = R"(
objects.world = {} objects.joints = {}
deadBlocks = {} worldAttributes = {scoreDamageMultiplier = 1}
scoreTable = {blocks = {score = 0}}
blockTable.damageFactors = {}
collisions = 0
function applyForcesAtPhysicsStep() end
function clearLuaForceFunctions() end
function removeBlocks()
  for name in _G.pairs(deadBlocks) do removeObject(name) objects.world[name] = nil deadBlocks[name] = nil end
end
function enterCollision(a, b) end
function exitCollision(a, b) end
function flyerCollision(a, b, impact, damage) end
function blockCollision(a, b, impact, damaged, unused, damage) collisions = collisions + 1 end
function update(step, raw) end
function box(name, x, y) createBox(name, '', x, y, 1, 1, 1, 0.6, 0, true, false, 1) end
createBox('ground', '', 0, 0.5, 400, 1, 0, 0.6, 0, true, false, 0)
setWorldGravity(0, 10)
setLevelLimits(-1000, -1000, 1000, 1000)
)";

double gameLua(int rows)
{
	testsupport::TempBundle bundle;
	grtest::FakeContext context;
	benchsupport::BenchGame core(&context);
	core.run(kScript);
	std::string pyramid;
	int count = 0;
	forEachBox(rows, [&](float x, float y) {
		pyramid += "box('b" + std::to_string(count++) + "', " + std::to_string(x) + ", " + std::to_string(y) + ")\n";
	});
	core.run(pyramid + "setPhysicsEnabled(true)");

	const Clock::time_point start = Clock::now();
	for (int i = 0; i < kSteps; ++i)
		core.game.update(kStep);
	return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Pyramid(benchmark::State& state)
{
	const int rows = static_cast<int>(state.range(0));
	double raw = 0.0;
	double lua = 0.0;
	for (auto _ : state)
	{
		raw += rawBox2D(rows);
		lua += gameLua(rows);
	}
	const double steps = static_cast<double>(state.iterations()) * kSteps;
	state.counters["boxes"] = rows * (rows + 1) / 2;
	state.counters["raw_ms_per_step"] = raw * 1000.0 / steps;
	state.counters["gamelua_ms_per_step"] = lua * 1000.0 / steps;
	state.counters["ratio"] = lua / raw;
}

} // namespace

BENCHMARK(BM_Pyramid)->Arg(20)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);
