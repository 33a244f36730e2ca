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
#include "EGLTestContext.h"
#include "GameLua.h"
#include "Particles.h"
#include "common/GameLuaInspector.h"
#include "pf/TempAppData.h"
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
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
const float FRAME = 1.0f / 60.0f;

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

struct Effects
{
	std::unique_ptr<gltest::EGLTestContext> egl;
	lang::Ptr<GL_Context> context;
	pftest::TempAppData appData;
	NullOS os;
	NullApp app{&os};
	std::unique_ptr<lua::LuaState> lua;
	std::unique_ptr<game::Resources> resources;
	std::unique_ptr<GameLua> game;

	Effects()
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

		lang::Ptr<gr::Image> image = context->createImage(64, 64, 0, gr::SurfaceFormat::SURFACE_A8R8G8B8, 0);
		std::vector<uint32_t> pixels(64 * 64, 0xC0FFC040u);
		image->blt(0, 0, pixels.data(), 64 * 4, 0, 64, 64, gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8R8G8B8));
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
		sheet->createSprite("spark", 0, 0, 16, 16, 8, 8);
		sheet->createSprite("smoke", 16, 0, 32, 32, 16, 16);
		resources->addSpriteSheet("fx", sheet);

		// The level spans the screen: endless particles wrap at its edges.
		run("levelLeftEdgePhysics = 0 levelRightEdgePhysics = 51 levelTopEdgePhysics = 0 levelBottomEdgePhysics = 38"
			" setLevelLimits(0, 0, 51, 38) setTopLeft(0, 0) setWorldScale(1)"
			" particleTable = {particles = {drift = {sprites = {'spark', 'smoke'}, lifeTime = -1, ignoreLimits = true,"
			"   minVel = 20, maxVel = 120, minAngleEmitter = 0, maxAngleEmitter = 360,"
			"   minAngleVel = -2, maxAngleVel = 2,"
			"   minScaleBegin = 0.5, maxScaleBegin = 1.5, minScaleEnd = 0.5, maxScaleEnd = 1.5, gravityY = 5}}}");
	}

	~Effects()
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

	Particles& particles() { return GameLuaInspector(*game).particles(); }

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
	e.context->statistics().reset();
	for (auto _ : state)
	{
		e.context->clear(0xFF000000u, true, true, false);
		particles.update(FRAME, true, e.context);
		particles.draw(e.context, ParticleData::DRAW_MODE_INGAME_FOREGROUND);
		e.context->flush();
		glFinish();
	}
	const double frames = double(state.iterations());
	state.counters["spritesPerFrame"] = double(e.context->statistics().sprites) / frames;
	state.counters["drawCallsPerFrame"] = double(e.context->statistics().drawCalls) / frames;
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
		particles.update(FRAME, true, e.context);
}
BENCHMARK(BM_ParticlesUpdate)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
