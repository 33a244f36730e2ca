// One frame of a level scene drawn by the game core on a headless Mesa
// OpenGL ES 2.0 context: two background layers with 1,800 theme sprites,
// 200 bodies on five draw layers made alternately from two sprite sheets,
// the ground and a tiled foreground layer, about 2,100 sprites in all,
// drawn by the scripts' calls drawBackgroundNative and drawGameNative.
//
// Time is the whole frame up to glFinish, llvmpipe's rasterisation
// included; CPU is the main thread alone: the scene code, the batcher and
// the driver's front end. The counters give the draw calls and the sprites
// (quads on screen) of one frame.
#include "BenchGame.h"
#include "GLScreen.h"
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <string>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const int THEME_SPRITES = 1800;
const int BODIES = 200;

struct Scene
{
	benchsupport::GLScreen screen{QUARRY_BENCH_DATA_DIR, WIDTH, HEIGHT, "data_ipad/shaders"};
	benchsupport::BenchGame core{screen.context};

	Scene()
	{
		core.addSheet("scenery", 512, 0xFF40A040u,
			{{"sky", 0, 0, 256, 192, 0, 0}, {"hills", 256, 0, 128, 64, 0, 0}, {"front", 0, 192, 64, 32, 0, 0},
				{"cloud", 128, 192, 32, 16, 16, 8}, {"bird", 160, 192, 16, 16, 8, 8}});
		core.addSheet("wood", 128, 0xFFA06020u, {{"plank", 0, 0, 64, 16, 32, 8}, {"crate", 64, 0, 32, 32, 16, 16}});
		core.addSheet("stone", 128, 0xFF808080u, {{"slab", 0, 0, 64, 16, 32, 8}, {"boulder", 64, 0, 32, 32, 16, 16}});

		run("objects.world = {} screen = {x = 0, y = 0}"
			"blockTable.themes = {level = {skyColor = {r = 90, g = 160, b = 255}, groundColor = {r = 60, g = 40, b = 20},"
			"  bgLayers = {{sprite = 'sky', bLoop = false, scale = 4, posX = 128, posY = -96},"
			"    {sprite = 'hills', zDistance = 0.2, posY = 200}},"
			"  fgLayers = {{0, 'front', 1, 1, 0}}}}"
			"setTheme('level') setCameraLimits(1000) setTopLeft(0, -600)");
		// Theme sprites of the hills spread over the screen, half of them turned.
		for (int i = 0; i < THEME_SPRITES; ++i)
		{
			const int x = (i * 37) % 1000;
			const int y = 30 + (i * 53) % 500;
			run("createThemeSprite('t" + std::to_string(i) + "', '" + (i % 3 ? "cloud" : "bird") + "', "
				+ std::to_string(x) + ", " + std::to_string(y) + ", 1, 1, " + (i % 2 ? "0.3" : "0") + ", "
				+ "1, 0, false, 0, 0)");
		}
		// Bodies in a 20 x 10 grid above the ground, alternating sheets in
		// creation order, on five draw layers.
		static const char* const sprites[] = {"plank", "slab", "crate", "boulder"};
		for (int i = 0; i < BODIES; ++i)
		{
			const float x = 1.5f + 2.4f * float(i % 20);
			const float y = -27.0f + 2.0f * float(i / 20);
			run("createBox('b" + std::to_string(i) + "', '" + sprites[i % 4] + "', " + std::to_string(x) + ", "
				+ std::to_string(y) + ", 1.5, 1.5, 1, 0.5, 0, true, false, " + std::to_string(i % 5) + ")"
				+ (i % 3 ? "" : " setSpriteRotation('b" + std::to_string(i) + "', 0.4)"));
		}
		run("function frame() drawBackgroundNative(-1) drawGameNative(3) end");
	}

	void run(const std::string& code) { core.run(code); }
};

Scene& scene()
{
	static Scene s;
	return s;
}

void reportCounters(benchmark::State& state, const gr::Context::Statistics& stats)
{
	const double frames = double(state.iterations());
	state.counters["drawCallsPerFrame"] = double(stats.drawCalls) / frames;
	state.counters["spritesPerFrame"] = double(stats.sprites) / frames;
}

void BM_SceneFrame(benchmark::State& state)
{
	Scene& s = scene();
	s.screen.context->statistics().reset();
	for (auto _ : state)
	{
		s.screen.context->clear(0xFF000000u, true, true, false);
		s.run("frame()");
		s.screen.context->flush();
		glFinish();
	}
	reportCounters(state, s.screen.context->statistics());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

} // namespace
