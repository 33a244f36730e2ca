#include "quarry_luaext.h"

#include "lobject.h"
#include "lstate.h"

void* quarry_lua_dispatch_words(lua_State* L, void** words, int n)
{
	const Closure* f = clvalue(L->ci->func);
	int count = f->c.isC ? f->c.nupvalues : 0;
	for (int i = 0; i < n; ++i)
	{
		const TValue* o = i < count ? &f->c.upvalue[i] : nullptr;
		words[i] = (o != nullptr && ttislightuserdata(o)) ? pvalue(o) : nullptr;
	}
	return G(L)->ud;
}

int quarry_lua_number_at(lua_State* L, int idx, lua_Number* value)
{
	const TValue* o;
	if (idx > 0)
	{
		o = L->base + (idx - 1);
		if (o >= L->top)
			return LUA_TNONE;
	}
	else if (idx > LUA_REGISTRYINDEX)
		o = L->top + idx;
	else
	{
		// Pseudo-indices are rare here: the public API handles them.
		int type = lua_type(L, idx);
		if (type == LUA_TNUMBER)
			*value = lua_tonumber(L, idx);
		return type;
	}
	if (ttisnumber(o))
		*value = nvalue(o);
	return ttype(o);
}
