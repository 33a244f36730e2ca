// Cost of a script's call into the game core through GameLua's typed
// dispatcher, against a bare lua_CFunction doing the same work: look the
// object up by name and set its body's velocity.
#include <benchmark/benchmark.h>

#include "BenchGame.h"
#include "gr/FakeContext.h"
#include "support/TempBundle.h"

namespace
{

const int CALLS_PER_LOOP = 1000;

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
		g_game = &m_core.game;
		m_core.run("objects.world, objects.joints = {}, {}\n"
			"createBox('block', '', 10, 10, 1, 1, 1, 0.5, 0.1, true, false, 1)\n"
			"function typedLoop(n) for i = 1, n do setVelocity('block', i, 2) end end\n"
			"function bareLoop(n) for i = 1, n do bareSetVelocity('block', i, 2) end end\n");
		lua::LuaState& lua = m_core.lua;
		lua::LuaStackRestore restore(&lua);
		lua::LuaState::pushTable(lua.getLuaState(), &m_core.game);
		lua.pushString("bareSetVelocity");
		lua.pushCClosure(bareSetVelocity, 0);
		lua.setTable(-3);
	}

	~Scene() { g_game = nullptr; }

	void loop(benchmark::State& bench, const char* function)
	{
		for (auto _ : bench)
			m_core.game.call(function, CALLS_PER_LOOP);
		bench.counters["per_call"] = benchmark::Counter(static_cast<double>(CALLS_PER_LOOP),
			benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	}

private:
	testsupport::TempBundle m_bundle;
	grtest::FakeContext m_context;
	benchsupport::BenchGame m_core{&m_context};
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
