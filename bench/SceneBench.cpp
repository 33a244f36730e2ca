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
#include "EGLTestContext.h"
#include "GameLua.h"
#include "pf/TempAppData.h"
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/RenderBatcher.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_State.h>
#include <io/ByteArrayInputStream.h>
#include <io/detail/Roots.h>
#include <lua/LuaState.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace gr::gles2;

const int WIDTH = 1024;
const int HEIGHT = 768;
const int THEME_SPRITES = 1800;
const int BODIES = 200;

class NullOS : public framework::OSInterface
{
public:
	void loadShaders(const std::string&, bool) override {}
	std::string getDefaultDataPath() override { return ""; }
	void setResolution(int, int) override {}
	void setOrientation(gr::Context::OrientationType) override {}
	void allowSleep(bool) override {}
	bool isSilentProfile() override { return false; }
	void startUpdate() override {}
	void stopUpdate() override {}
	void setFullscreen(bool) override {}
	bool isFullscreen() const override { return false; }
	bool captureMouse(bool) override { return false; }
	bool isMouseCaptured() const override { return false; }
	bool setMousePosition(int, int) override { return true; }
	void setCursor(const std::string&) override {}
};

class NullApp : public framework::App
{
public:
	explicit NullApp(framework::OSInterface* os) : framework::App(os) {}
	void update(float, gr::Context*, int) override {}
};

struct SpriteRect
{
	const char* name;
	int x, y, width, height, pivotX, pivotY;
};

struct Scene
{
	std::unique_ptr<gltest::EGLTestContext> egl;
	lang::Ptr<GL_Context> context;
	pftest::TempAppData appData;
	NullOS os;
	NullApp app{&os};
	std::unique_ptr<lua::LuaState> lua;
	std::unique_ptr<game::Resources> resources;
	std::unique_ptr<GameLua> game;

	Scene()
	{
		egl.reset(new gltest::EGLTestContext(2, WIDTH, HEIGHT));
		GL_State::reset();
		io::detail::setBundlePath(QUARRY_BENCH_DATA_DIR);
		lang::Ptr<gr::Context> created = GL_createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_PORTRAIT, nullptr);
		context = static_cast<GL_Context*>(created.ptr());
		context->setShaderPath("data_ipad/shaders");
		lua.reset(new lua::LuaState);
		resources.reset(new game::Resources(context));
		game.reset(new GameLua(&app, resources.get(), lua.get(), context));

		addSheet("scenery", 512, 0xFF40A040u,
			{{"sky", 0, 0, 256, 192, 0, 0}, {"hills", 256, 0, 128, 64, 0, 0}, {"front", 0, 192, 64, 32, 0, 0},
				{"cloud", 128, 192, 32, 16, 16, 8}, {"bird", 160, 192, 16, 16, 8, 8}});
		addSheet("wood", 128, 0xFFA06020u, {{"plank", 0, 0, 64, 16, 32, 8}, {"crate", 64, 0, 32, 32, 16, 16}});
		addSheet("stone", 128, 0xFF808080u, {{"slab", 0, 0, 64, 16, 32, 8}, {"boulder", 64, 0, 32, 32, 16, 16}});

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

	~Scene()
	{
		game.reset();
		resources.reset();
		lua.reset();
		context = nullptr;
	}

	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		lua->compile(in, "bench", game.get());
	}

	/** A sheet over an image of one colour. */
	void addSheet(const std::string& key, int size, uint32_t argb, std::initializer_list<SpriteRect> sprites)
	{
		lang::Ptr<gr::Image> image = context->createImage(size, size, 0, gr::SurfaceFormat::SURFACE_A8R8G8B8, 0);
		std::vector<uint32_t> pixels(size_t(size) * size_t(size), argb);
		image->blt(0, 0, pixels.data(), size * 4, 0, size, size, gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8R8G8B8));
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
		for (const SpriteRect& s : sprites)
			sheet->createSprite(s.name, s.x, s.y, s.width, s.height, s.pivotX, s.pivotY);
		resources->addSpriteSheet(key, sheet);
	}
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
	s.context->statistics().reset();
	for (auto _ : state)
	{
		s.context->clear(0xFF000000u, true, true, false);
		s.run("frame()");
		s.context->flush();
		glFinish();
	}
	reportCounters(state, s.context->statistics());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

} // namespace
