// The particle system of the game core on a headless Mesa OpenGL ES 2.0
// context: N endless particles of one sheet, spread over the screen, moving,
// turning and wrapping at the level edges, updated and drawn once per frame
// (the in-game foreground layer through the camera), for N = 1,000, 3,000
// and 10,000.
//
// BM_ParticlesFrame is the whole frame up to glFinish, llvmpipe's
// rasterisation included; CPU is the main thread alone. BM_ParticlesUpdate
// is the update on its own. The counters give the sprites and draw calls
// of one frame.
#include "BenchGame.h"
#include "GLScreen.h"
#include "Particles.h"
#include "common/GameLuaInspector.h"
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <string>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const float FRAME = 1.0f / 60.0f;

struct Effects
{
	benchsupport::GLScreen screen{QUARRY_BENCH_DATA_DIR, WIDTH, HEIGHT, "data_ipad/shaders"};
	benchsupport::BenchGame core{screen.context};

	Effects()
	{
		core.addSheet("fx", 64, 0xC0FFC040u, {{"spark", 0, 0, 16, 16, 8, 8}, {"smoke", 16, 0, 32, 32, 16, 16}});

		// The level spans the screen: endless particles wrap at its edges.
		run("levelLeftEdgePhysics = 0 levelRightEdgePhysics = 51 levelTopEdgePhysics = 0 levelBottomEdgePhysics = 38"
			" setLevelLimits(0, 0, 51, 38) setTopLeft(0, 0) setWorldScale(1)"
			" particleTable = {particles = {drift = {sprites = {'spark', 'smoke'}, lifeTime = -1, ignoreLimits = true,"
			"   minVel = 20, maxVel = 120, minAngleEmitter = 0, maxAngleEmitter = 360,"
			"   minAngleVel = -2, maxAngleVel = 2,"
			"   minScaleBegin = 0.5, maxScaleBegin = 1.5, minScaleEnd = 0.5, maxScaleEnd = 1.5, gravityY = 5}}}");
	}

	void run(const std::string& code) { core.run(code); }

	Particles& particles() { return GameLuaInspector(core.game).particles(); }

	/** Exactly n live particles spread over the screen. */
	void populate(int n)
	{
		particles().clearAll();
		run("_G.particles.native_addParticlesWithMode({definitionName = 'drift', amount = " + std::to_string(n) +
			", x = 512, y = 384, w = 1024, h = 768})");
	}
};

Effects& effects()
{
	static Effects e;
	return e;
}

void BM_ParticlesFrame(benchmark::State& state)
{
	Effects& e = effects();
	e.populate(static_cast<int>(state.range(0)));
	Particles& particles = e.particles();
	particles.setCamera(0.0f, 0.0f, 1.0f);
	const int edges[4] = {0, 1020, -120, 880};
	particles.setLevelEdges(edges);
	e.screen.context->statistics().reset();
	for (auto _ : state)
	{
		e.screen.context->clear(0xFF000000u, true, true, false);
		particles.update(FRAME, true, e.screen.context);
		particles.draw(e.screen.context, ParticleData::DRAW_MODE_INGAME_FOREGROUND);
		e.screen.context->flush();
		glFinish();
	}
	const double frames = double(state.iterations());
	state.counters["spritesPerFrame"] = double(e.screen.context->statistics().sprites) / frames;
	state.counters["drawCallsPerFrame"] = double(e.screen.context->statistics().drawCalls) / frames;
	state.counters["live"] = double(particles.getParticles().size());
}
BENCHMARK(BM_ParticlesFrame)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ParticlesUpdate(benchmark::State& state)
{
	Effects& e = effects();
	e.populate(static_cast<int>(state.range(0)));
	Particles& particles = e.particles();
	const int edges[4] = {0, 1020, -120, 880};
	particles.setLevelEdges(edges);
	for (auto _ : state)
		particles.update(FRAME, true, e.screen.context);
}
BENCHMARK(BM_ParticlesUpdate)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
