// Cost of one flight prediction as the scripts ask for it while the player
// aims: 60 steps of the "FlyerSimulation" body through a level of 200 bodies
// with four gravity fields marked for the prediction, every fourth point
// kept and the path handed to the aiming aid.
#include <benchmark/benchmark.h>

#include "BenchGame.h"
#include "common/GameLuaInspector.h"
#include "gr/FakeContext.h"
#include "support/TempBundle.h"

#include <string>

namespace
{

class Level
{
public:
	explicit Level(int bodies)
	{
		// A pile of crates and stones on the ground, bodies in all; four
		// radial fields, two of them across the flight path; the flyer.
		m_core.run("objects.world, objects.joints = {}, {}\n"
			"setPhysicsEnabled(true) setWorldGravity(0, 10)\n"
			"createBox('ground', '', 0, 20, 200, 1, 0, 0.5, 0, true, false, 0)\n"
			"for i = 1, " + std::to_string(bodies - 6) + " do\n"
			"  local x, y = 10 + (i % 20) * 1.1, 19 - _G.math.floor(i / 20) * 1.1\n"
			"  if i % 3 == 0 then createCircle('stone' .. i, '', x, y, 0.5, 1, 0.5, 0, true, false, 1)\n"
			"  else createBox('crate' .. i, '', x, y, 1, 1, 1, 0.5, 0, true, false, 1) end\n"
			"end\n"
			"for i, x in _G.ipairs({-8, 0, 30, 45}) do\n"
			"  local name = 'field' .. i\n"
			"  createCircle(name, '', x, 5, 4, 0, 0, 0, true, false, 0) setAsSensor(name, true)\n"
			"  setObjectParameter(name, 21, 2) setObjectParameter(name, 27, 4)\n"
			"  setSensorMinimumAndMaximumForces(name, 0, 10) setObjectParameter(name, 32, 1)\n"
			"end\n"
			"createCircle('FlyerSimulation', '', -10, 10, 0.5, 1, 0.5, 0, true, true, 2)\n"
			"function preview() ClearSimulationTrajectory() updateFlyerTrajectoryTable() end\n");
		GameLuaInspector(m_core.game).setSimulation(60, 1.0f, 4);
		m_flyer = m_core.game.getBody("FlyerSimulation");
	}

	/** One prediction from the same throw. */
	void preview()
	{
		m_flyer->SetTransform(b2Vec2(-10.0f, 10.0f), 0.0f);
		m_flyer->SetLinearVelocity(b2Vec2(9.0f, -8.0f));
		m_flyer->SetAngularVelocity(0.0f);
		m_core.game.call("preview");
	}

	int bodyCount() const { return m_core.game.getWorld()->GetBodyCount(); }
	std::size_t pathLength() { return GameLuaInspector(m_core.game).simulationTrajectory().size(); }

private:
	testsupport::TempBundle m_bundle;
	grtest::FakeContext m_context;
	benchsupport::BenchGame m_core{&m_context};
	b2Body* m_flyer = nullptr;
};

void BM_TrajectoryPreview(benchmark::State& bench)
{
	Level level(static_cast<int>(bench.range(0)));
	for (auto _ : bench)
		level.preview();
	bench.counters["bodies"] = level.bodyCount();
	bench.counters["points"] = static_cast<double>(level.pathLength());
}
BENCHMARK(BM_TrajectoryPreview)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
