#include "quarry_luaext.h"

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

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

// The slot of the key at k in the table at t, made when missing, as
// lua_rawset finds it; string keys go straight to the string lookup.
static TValue* quarry_slot(lua_State* L, int t, int k)
{
	const TValue* table = L->base + (t - 1);
	const TValue* key = L->base + (k - 1);
	api_check(L, t > 0 && table < L->top && ttistable(table));
	api_check(L, k > 0 && key < L->top);
	Table* h = hvalue(table);
	if (!ttisstring(key))
		return luaH_set(L, h, key);
	/* as luaH_set does: the table's cache of absent metamethods is void */
	h->flags = 0;
	return luaH_setstr(L, h, rawtsvalue(key));
}

// Numbers and booleans are not collectable: unlike lua_rawset, no write
// barrier is needed for the value; a new key gets its barrier where the
// table makes room for it.
void quarry_lua_rawset_number(lua_State* L, int t, int k, lua_Number value)
{
	TValue* slot = quarry_slot(L, t, k);
	setnvalue(slot, value);
}

void quarry_lua_rawset_boolean(lua_State* L, int t, int k, int value)
{
	TValue* slot = quarry_slot(L, t, k);
	setbvalue(slot, value != 0);
}
