// How the collector calls a finaliser (a __gc metamethod). lgc.c is compiled
// with luaD_call renamed to quarry_lua_call_finaliser, and finalisers are
// its only call (see lua.cmake).
//
// The collector runs inside any allocation, also one that the engine makes
// outside every protected call (pushing a string, filling a table). A
// finaliser that fails there would throw straight through the collector and
// the API function to the engine: Lua's call frames, its C-call depth and
// the hook flag would stay as they were inside the finaliser, and the
// collector would keep the threshold it set for the finaliser's run (twice
// the memory in use) instead of the one its step sets at the end. Here the
// finaliser runs protected instead; once Lua has unwound it, its error goes
// on to the engine as any other error would.
#include "ldo.h"
#include "lgc.h"
#include "lobject.h"
#include "lstate.h"

LUAI_FUNC void quarry_lua_call_finaliser(lua_State* L, StkId func, int nResults);

namespace
{

// The collector's step size (GCSTEPSIZE, private to lgc.c).
const lu_mem STEP_BYTES = 1024u;

struct FinaliserCall
{
	ptrdiff_t func;
	int nResults;
};

void runFinaliser(lua_State* L, void* ud)
{
	const FinaliserCall* call = static_cast<const FinaliserCall*>(ud);
	luaD_call(L, restorestack(L, call->func), call->nResults);
}

// The threshold that the interrupted collector step would have set when it
// ended (luaC_step in lgc.c).
void settleThreshold(global_State* g)
{
	if (g->gcstate == GCSpause)
		g->GCthreshold = (g->estimate / 100) * g->gcpause;
	else
		g->GCthreshold = g->totalbytes + STEP_BYTES;
}

} // namespace

void quarry_lua_call_finaliser(lua_State* L, StkId func, int nResults)
{
	if (L->errorJmp != nullptr)
	{
		// Inside a protected call: that call unwinds Lua's state, as it does
		// for every other error raised in it.
		try
		{
			luaD_call(L, func, nResults);
		}
		catch (...)
		{
			settleThreshold(G(L));
			throw;
		}
		return;
	}

	FinaliserCall call = {savestack(L, func), nResults};
	const int status = luaD_pcall(L, runFinaliser, &call, call.func, L->errfunc);
	if (status == 0)
		return;
	settleThreshold(G(L));
	// Hooks run inside protected calls only, so outside of them none is
	// running and hooks are allowed again.
	L->allowhook = 1;
	const StkId errorValue = restorestack(L, call.func);
	if (quarry_lua_has_kept_exception())
	{
		L->top = errorValue;
		quarry_lua_rethrow_kept_exception();
	}
	// A Lua error outside a protected call goes to the panic function, as
	// luaD_throw would send it, but the caller's stack stays as it was.
	if (G(L)->panic != nullptr)
	{
		try
		{
			G(L)->panic(L);
		}
		catch (...)
		{
			L->top = errorValue;
			throw;
		}
	}
	luaD_throw(L, status);
}
