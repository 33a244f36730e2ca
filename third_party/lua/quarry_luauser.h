/*
 * Configuration of the embedded Lua 5.1 interpreter. lua.h includes this
 * right after luaconf.h (through LUA_USER_H), so everything here overrides
 * the stock settings without touching Lua's own files.
 */
#ifndef QUARRY_LUAUSER_H
#define QUARRY_LUAUSER_H

/*
 * Numbers are single-precision floats: scripts, saves and levels were
 * written against float arithmetic (16777217 == 16777216 holds, 0.1 prints
 * as 0.100000001), so the engine keeps it.
 */
#undef LUA_NUMBER_DOUBLE
#undef LUA_NUMBER
#define LUA_NUMBER float

/* Variadic arguments promote float to double anyway. */
#undef LUAI_UACNUMBER
#define LUAI_UACNUMBER double

#undef LUA_NUMBER_SCAN
#define LUA_NUMBER_SCAN "%f"

/* Nine significant digits print every float so that it reads back exactly. */
#undef LUA_NUMBER_FMT
#define LUA_NUMBER_FMT "%.9g"

#undef lua_number2str
#define lua_number2str(s, n) sprintf((s), LUA_NUMBER_FMT, (LUAI_UACNUMBER)(n))

#undef lua_str2number
#define lua_str2number(s, p) strtof((s), (p))

/*
 * Scripts and data files hold numbers far outside the int range (3e9, 1/0):
 * a plain cast of those is undefined, so conversions saturate and NaN gives 0.
 */
static inline int quarry_lua_number2int(double d)
{
	if (!(d == d))
		return 0;
	if (d >= 2147483647.0)
		return 2147483647;
	if (d <= -2147483648.0)
		return -2147483647 - 1;
	return (int)d;
}

static inline long long quarry_lua_number2integer(double d)
{
	if (!(d == d))
		return 0;
	if (d >= 9223372036854775807.0)
		return 9223372036854775807LL;
	if (d <= -9223372036854775808.0)
		return -9223372036854775807LL - 1;
	return (long long)d;
}

#undef lua_number2int
#undef lua_number2integer
#define lua_number2int(i, d) ((i) = quarry_lua_number2int((double)(d)))
#define lua_number2integer(i, d) ((i) = (lua_Integer)quarry_lua_number2integer((double)(d)))

#if defined(__cplusplus)

/*
 * Error handling when Lua is compiled as C++.
 *
 * Lua raises its own errors by throwing a struct lua_longjmp*; those are
 * caught by the nearest protected runner as usual. Any other C++ exception
 * (thrown by an engine function called from a script) must not leave the
 * interpreter half unwound: the runner keeps it aside and reports a failure,
 * so Lua restores its call stack exactly as for one of its own errors. Whoever
 * started the protected call then rethrows the kept exception once the
 * interpreter is consistent again (see quarry_lua_rethrow_kept_exception).
 *
 * The failure is reported as LUA_ERRMEM because that status places Lua's
 * preallocated message as the error value, so nothing is allocated while
 * the interpreter recovers.
 */
extern "C++" {
void quarry_lua_keep_exception(lua_State* L) noexcept;
bool quarry_lua_has_kept_exception() noexcept;
void quarry_lua_rethrow_kept_exception();
void quarry_lua_drop_kept_exception() noexcept;
}

#undef LUAI_THROW
#undef LUAI_TRY
#undef luai_jmpbuf
#define LUAI_THROW(L, c) throw(c)
#define LUAI_TRY(L, c, a)                                                     \
	try                                                                       \
	{                                                                         \
		a                                                                     \
	}                                                                         \
	catch (struct lua_longjmp*)                                               \
	{                                                                         \
		if ((c)->status == 0)                                                 \
			(c)->status = -1;                                                 \
	}                                                                         \
	catch (...)                                                               \
	{                                                                         \
		quarry_lua_keep_exception(L);                                         \
		if ((c)->status == 0)                                                 \
			(c)->status = LUA_ERRMEM;                                         \
	}
#define luai_jmpbuf int

#endif /* __cplusplus */

#endif
