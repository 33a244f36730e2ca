// The raw pyramid of bench_physics on a Box2D built with the stock linear
// sleep tolerance of 0.01 m/s (bench/stock) instead of the game's 0.5 m/s:
// the yardstick for engines that bundle Box2D with the stock value, whose
// pyramids sleep much later. scripts/bench-physics.sh scales those by the
// ratio of the two raw figures.
#include "Pyramid.h"
#include <benchmark/benchmark.h>

namespace
{

void BM_StockPyramid(benchmark::State& state)
{
	static_assert(b2_linearSleepTolerance < 0.02f, "built with the stock sleep tolerance");
	const int rows = static_cast<int>(state.range(0));
	double seconds = 0.0;
	for (auto _ : state)
		seconds += benchsupport::rawPyramidSeconds(rows);
	const double steps = static_cast<double>(state.iterations()) * benchsupport::kPyramidSteps;
	state.counters["boxes"] = rows * (rows + 1) / 2;
	state.counters["stock_ms_per_step"] = seconds * 1000.0 / steps;
	state.counters["stock_sleep_step"] = benchsupport::rawPyramidSleepStep(rows);
}

} // namespace

BENCHMARK(BM_StockPyramid)->Arg(20)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);
