// A pyramid of boxes on the ground, stepped 1,000 times at 1/30 s:
//   raw     - Box2D alone, as the game builds and sets it up (support/Pyramid.h);
//   gamelua - the same pyramid built by a Lua script through the game's API
//             and run by GameLua's frame: the scripts' per-step callbacks,
//             the contact rules, interpolation and the objects' state written
//             back to Lua every frame (one frame of 1/30 s is one step).
// Each iteration runs both in turn, so a busy machine slows both alike; the
// counters give milliseconds of CPU per step of each, their ratio, and the step
// after which every box sleeps on each side (from runs of their own, not
// timed). Building the pyramid is not timed. scripts/bench-physics.sh puts
// these next to a Box2D with the stock sleep tolerance and LOVE's.
#include "BenchGame.h"
#include "Pyramid.h"
#include "gr/FakeContext.h"
#include "support/TempBundle.h"
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <functional>
#include <string>

namespace
{

using benchsupport::kPyramidStep;
using benchsupport::kPyramidSteps;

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

/** Runs body(game) over a fresh pyramid built by the game's scripts. */
template <class F>
auto withGamePyramid(int rows, F body)
{
	testsupport::TempBundle bundle;
	grtest::FakeContext context;
	benchsupport::BenchGame core(&context);
	core.run(kScript);
	std::string pyramid;
	int count = 0;
	benchsupport::forEachPyramidBox(rows, [&](float x, float y) {
		pyramid += "box('b" + std::to_string(count++) + "', " + std::to_string(x) + ", " + std::to_string(y) + ")\n";
	});
	core.run(pyramid + "setPhysicsEnabled(true)");
	return body(core.game);
}

// The timed part, out of line under its own name for callgrind's
// --toggle-collect.
__attribute__((noinline)) double stepGamePyramid(GameLua& game)
{
	const double start = benchsupport::cpuSeconds();
	for (int i = 0; i < kPyramidSteps; ++i)
		game.update(kPyramidStep);
	return benchsupport::cpuSeconds() - start;
}

double gameLuaSeconds(int rows)
{
	return withGamePyramid(rows, stepGamePyramid);
}

int gameLuaSleepStep(int rows)
{
	return withGamePyramid(rows, [](GameLua& game) {
		for (int i = 1; i <= kPyramidSteps; ++i)
		{
			game.update(kPyramidStep);
			if (benchsupport::everyBodySleeps(*game.getWorld()))
				return i;
		}
		return 0;
	});
}

void BM_Pyramid(benchmark::State& state)
{
	const int rows = static_cast<int>(state.range(0));
	double raw = 0.0;
	double lua = 0.0;
	for (auto _ : state)
	{
		raw += benchsupport::rawPyramidSeconds(rows);
		lua += gameLuaSeconds(rows);
	}
	const double steps = static_cast<double>(state.iterations()) * kPyramidSteps;
	state.counters["boxes"] = rows * (rows + 1) / 2;
	state.counters["raw_ms_per_step"] = raw * 1000.0 / steps;
	state.counters["gamelua_ms_per_step"] = lua * 1000.0 / steps;
	state.counters["ratio"] = lua / raw;
	state.counters["raw_sleep_step"] = benchsupport::rawPyramidSleepStep(rows);
	state.counters["gamelua_sleep_step"] = gameLuaSleepStep(rows);
}

} // namespace

BENCHMARK(BM_Pyramid)->Arg(20)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);
