// Cost of calling a registered engine method from a script, against a plain
// lua_CFunction doing the same reads.
#include <benchmark/benchmark.h>

#include <io/ByteArrayInputStream.h>
#include <lua/LuaObject.h>
#include <lua/LuaRawMethodDispatcher.h>
#include <lua/LuaState.h>

#include <string>

namespace
{

// Each benchmark gives a fresh Mover's table a function named move, either through a functor and
// the raw method dispatcher or as a bare C closure, then compiles the loop script with that table
// as its environment so the script's move resolves to it. Every iteration calls loop with this
// count, and the per_call counter, an inverted iteration-invariant rate, turns that into seconds
// per single move call.
const int CALLS_PER_LOOP = 1000;

const char* const LOOP_SCRIPT =
	"function loop(n)\n"
	"  for i = 1, n do move(i, 2, 3) end\n"
	"end\n";

// The plain closure adds into this global, which the benchmark then keeps alive with
// DoNotOptimize.
float g_sink = 0;

class Mover : public lua::LuaObject
{
public:
	explicit Mover(lua::LuaState* state) : lua::LuaObject(state), m_sum(0) {}

	void move(float x, float y, float z) { m_sum += x + y + z; }

	float sum() const { return m_sum; }

private:
	float m_sum;
};

int plainMove(lua_State* lua)
{
	g_sink += static_cast<float>(lua_tonumber(lua, 1) + lua_tonumber(lua, 2) + lua_tonumber(lua, 3));
	return 0;
}

void compileLoop(lua::LuaState& state, lua::LuaTable& env)
{
	std::string code(LOOP_SCRIPT);
	io::ByteArrayInputStream stream(code.data(), static_cast<int>(code.size()));
	state.compile(stream, "loop", &env);
}

void runLoops(benchmark::State& bench, Mover& object)
{
	for (auto _ : bench)
		object.call("loop", CALLS_PER_LOOP);
	bench.counters["per_call"] = benchmark::Counter(static_cast<double>(CALLS_PER_LOOP),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RegisteredMethod(benchmark::State& bench)
{
	lua::LuaState state;
	Mover object(&state);
	lua::LuaFunctor functor(&object, &Mover::move);
	object.registerClosure("move", &functor,
		&lua::LuaRawMethodDispatcher<Mover, void (Mover::*)(float, float, float)>::dispatch);
	compileLoop(state, object);
	runLoops(bench, object);
	benchmark::DoNotOptimize(object.sum());
}
BENCHMARK(BM_RegisteredMethod);

void BM_PlainCFunction(benchmark::State& bench)
{
	lua::LuaState state;
	Mover object(&state);
	{
		lua::LuaStackRestore restore(&state);
		lua::LuaState::pushTable(state.getLuaState(), &object);
		state.pushString("move");
		state.pushCClosure(plainMove, 0);
		// The object's table sits at -3, under the key and the closure; the restore drops whatever
		// is left when the block ends.
		state.setTable(-3);
	}
	compileLoop(state, object);
	runLoops(bench, object);
	benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_PlainCFunction);

} // namespace
