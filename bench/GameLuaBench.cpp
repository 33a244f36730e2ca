// Cost of a script's call into the game core through GameLua's typed
// dispatcher, against a bare lua_CFunction doing the same work: look the
// object up by name and set its body's velocity.
#include <benchmark/benchmark.h>

#include "GameLua.h"
#include "gr/FakeContext.h"
#include "pf/TempAppData.h"
#include "support/TempBundle.h"
#include <framework/App.h>
#include <game/Resources.h>
#include <io/ByteArrayInputStream.h>
#include <lua/LuaState.h>

#include <memory>
#include <string>

namespace
{

const int CALLS_PER_LOOP = 1000;

class BenchApp : public framework::App
{
public:
	BenchApp() : framework::App(nullptr) {}
	void update(float, gr::Context*, int) override {}
};

GameLua* g_game = nullptr;

// The same reads as the typed dispatcher, without its strict type checks.
int bareSetVelocity(lua_State* lua)
{
	b2Body* body = g_game->getBody(lua_tostring(lua, 1));
	const float vx = static_cast<float>(lua_tonumber(lua, 2));
	const float vy = static_cast<float>(lua_tonumber(lua, 3));
	if (body && body->GetType() != b2_staticBody)
		body->SetLinearVelocity(b2Vec2(vx, vy));
	return 0;
}

class Scene
{
public:
	Scene()
	{
		m_resources.reset(new game::Resources(&m_context));
		m_game.reset(new GameLua(&m_app, m_resources.get(), &m_lua, &m_context));
		g_game = m_game.get();
		run("objects.world, objects.joints = {}, {}\n"
			"createBox('block', '', 10, 10, 1, 1, 1, 0.5, 0.1, true, false, 1)\n"
			"function typedLoop(n) for i = 1, n do setVelocity('block', i, 2) end end\n"
			"function bareLoop(n) for i = 1, n do bareSetVelocity('block', i, 2) end end\n");
		lua::LuaStackRestore restore(&m_lua);
		lua::LuaState::pushTable(m_lua.getLuaState(), m_game.get());
		m_lua.pushString("bareSetVelocity");
		m_lua.pushCClosure(bareSetVelocity, 0);
		m_lua.setTable(-3);
	}

	~Scene() { g_game = nullptr; }

	void loop(benchmark::State& bench, const char* function)
	{
		for (auto _ : bench)
			m_game->call(function, CALLS_PER_LOOP);
		bench.counters["per_call"] = benchmark::Counter(static_cast<double>(CALLS_PER_LOOP),
			benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	}

private:
	testsupport::TempBundle m_bundle;
	pftest::TempAppData m_appData;
	grtest::FakeContext m_context;
	BenchApp m_app;
	lua::LuaState m_lua;
	std::unique_ptr<game::Resources> m_resources;
	std::unique_ptr<GameLua> m_game;

	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		m_lua.compile(in, "bench", m_game.get());
	}
};

void BM_TypedDispatcher(benchmark::State& bench)
{
	Scene scene;
	scene.loop(bench, "typedLoop");
}
BENCHMARK(BM_TypedDispatcher);

void BM_BareCFunction(benchmark::State& bench)
{
	Scene scene;
	scene.loop(bench, "bareLoop");
}
BENCHMARK(BM_BareCFunction);

} // namespace
