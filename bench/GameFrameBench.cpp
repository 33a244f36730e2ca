// Frames of the sample game at its busiest: the application as the shell
// starts it, over the data tree the build makes, on a headless Mesa OpenGL
// ES 2.0 context. The game is driven as a player drives it (a tap on Play,
// a level chosen, a drag back from the launcher and a release); the measured
// frames are the 4 seconds after the release: the rock in flight, the fort
// breaking, blocks tumbling, debris and dust flying. Every level is measured
// (the argument is the level), so the busiest one shows whichever it is.
//
// Time is one whole frame up to glFinish, llvmpipe's rasterisation included.
// Its split, per frame: physicsUs is the fixed physics steps (b2World::Step,
// as the game core times it for the scripts); updateUs the rest of the
// game core's update (the scripts' callbacks, contacts' Lua work, particles,
// the object states written to Lua); drawUs the scripts' draw with the
// scene, the HUD and the particles, the clear and the present up to glFinish.
// The counters also give the bodies, sprites and draw calls of a frame.
#include "GLScreen.h"
#include "GameApp.h"
#include "GameLua.h"
#include "pf/TempAppData.h"
#include "support/NullOS.h"
#include <framework/App.h>
#include <io/ByteArrayInputStream.h>
#include <lang/System.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const float STEP = 1.0f / 60.0f;
const int MEASURED_FRAMES = 240;

struct Game
{
	// The size as the screen shows it (the landscape screen of the shell).
	benchsupport::GLScreen screen{QUARRY_GAME_DATA, WIDTH, HEIGHT};
	pftest::TempAppData appData;
	testsupport::NullOS os;
	std::unique_ptr<GameApp> app;

	Game()
	{
		// No sound card here: the sound library's null driver, unless the caller chose one.
		setenv("ALSOFT_DRIVERS", "null", 0);
		framework::App::Configuration config;
		framework::configure(config, os);
		app.reset(static_cast<GameApp*>(framework::init(&os, screen.context.ptr())));
		app->activate(true);
	}

	GameLua& game() { return *app->getGameLua(); }

	void frames(int count)
	{
		for (int i = 0; i < count; ++i)
			app->update(STEP, screen.context.ptr(), 0);
	}

	// As the shell's view controller turns a finger into a touch, the cursor and the left button.
	void press(int x, int y)
	{
		app->touchBegan(framework::TouchEvent(&finger, x, y));
		app->mouseMove(x, y);
		app->keyDown(framework::App::KEY_LBUTTON);
		app->setKeyDown(framework::App::KEY_LBUTTON, true);
	}

	void move(int x, int y)
	{
		app->touchMoved(framework::TouchEvent(&finger, x, y));
		app->mouseMove(x, y);
	}

	void release(int x, int y)
	{
		app->touchEnded(framework::TouchEvent(&finger, x, y));
		app->mouseMove(x, y);
		app->keyUp(framework::App::KEY_LBUTTON);
		app->setKeyDown(framework::App::KEY_LBUTTON, false);
	}

	void tap(int x, int y)
	{
		press(x, y);
		frames(2);
		release(x, y);
		frames(2);
	}

	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		game().getState()->compile(in, "bench", &game());
	}

	/** The level objects alive now (bodies of the level, the launcher's parts and the flyer). */
	int objectCount()
	{
		run("benchObjectCount = 0 for _ in _G.pairs(objects.world) do benchObjectCount = benchObjectCount + 1 end");
		return int(game().getNumber("benchObjectCount"));
	}

	/** The two values of a Lua expression of the game: a point on this screen of one pixel a point. */
	std::pair<int, int> screenPoint(const std::string& expression)
	{
		run("benchX, benchY = " + expression);
		return {int(game().getNumber("benchX")), int(game().getNumber("benchY"))};
	}

	int finger = 0;
};

// A level with its first flyer pulled back fully and low: it flies into the fort.
void BM_GameFrameInFlight(benchmark::State& state)
{
	const int level = int(state.range(0));
	Game g;
	g.frames(20);
	// A level is open once the one before it is won.
	if (level > 1)
	{
		lua::LuaTable records = g.game().getTable("highscores").getTable("levels");
		lua::LuaTable won(g.game().getState());
		won.setNumber("score", 1);
		won.setNumber("stars", 1);
		records.setTable("level" + std::to_string(level - 1), won);
	}
	g.tap(512, 440);
	g.frames(20);
	const auto tile = g.screenPoint("Game.ui.levelTilePosition(" + std::to_string(level) + ")");
	g.tap(tile.first, tile.second);
	g.frames(30);
	const auto pouch = g.screenPoint("Game.play.pouchOnScreen()");
	const int pouchX = pouch.first, pouchY = pouch.second;
	g.press(pouchX, pouchY);
	for (int i = 1; i <= 5; ++i)
	{
		g.frames(2);
		g.move(pouchX - 21 * i, pouchY + 6 * i);
	}
	g.frames(10);
	g.release(pouchX - 105, pouchY + 30);
	g.frames(40);

	GameLua& game = g.game();
	double physics = 0, update = 0, draw = 0, objects = 0;
	g.screen.context->statistics().reset();
	for (auto _ : state)
	{
		const long long start = lang::System::currentTimeMicros();
		game.update(STEP);
		const long long updated = lang::System::currentTimeMicros();
		g.screen.context->clear(game.getBGColor(), true, true, true);
		game.draw();
		g.screen.context->present();
		glFinish();
		const long long drawn = lang::System::currentTimeMicros();
		const double stepMicros = game.getNumber("g_physicsUpdateMillis") * 1000.0;
		physics += stepMicros;
		update += double(updated - start) - stepMicros;
		draw += double(drawn - updated);
		objects += g.objectCount();
	}
	const double frames = double(state.iterations());
	state.counters["physicsUs"] = physics / frames;
	state.counters["updateUs"] = update / frames;
	state.counters["drawUs"] = draw / frames;
	const gr::Context::Statistics& stats = g.screen.context->statistics();
	state.counters["drawCallsPerFrame"] = double(stats.drawCalls) / frames;
	state.counters["spritesPerFrame"] = double(stats.sprites) / frames;
	state.counters["objectsPerFrame"] = objects / frames;
}
BENCHMARK(BM_GameFrameInFlight)->ArgName("level")->DenseRange(1, 10)->Unit(benchmark::kMicrosecond)->Iterations(MEASURED_FRAMES);

} // namespace
