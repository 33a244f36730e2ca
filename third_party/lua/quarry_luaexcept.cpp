// Storage for a C++ exception that crossed the interpreter (see
// quarry_luauser.h). Lua runs on one thread at a time and nothing runs
// between keeping an exception and the check of the protected call that
// caught it, so one slot per thread is enough.
#include <lua.h>

#include <exception>
#include <utility>

namespace
{
thread_local std::exception_ptr t_kept;
}

void quarry_lua_keep_exception(lua_State*) noexcept
{
	t_kept = std::current_exception();
}

bool quarry_lua_has_kept_exception() noexcept
{
	return static_cast<bool>(t_kept);
}

void quarry_lua_rethrow_kept_exception()
{
	if (t_kept)
	{
		std::exception_ptr e = std::move(t_kept);
		t_kept = nullptr;
		std::rethrow_exception(e);
	}
}

void quarry_lua_drop_kept_exception() noexcept
{
	t_kept = nullptr;
}
