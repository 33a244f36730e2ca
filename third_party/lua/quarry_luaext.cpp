#include "quarry_luaext.h"

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

#include <cstdint>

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

void* quarry_lua_registry_table(lua_State* L, int ref)
{
	const TValue* o = luaH_getnum(hvalue(registry(L)), ref);
	return ttistable(o) ? hvalue(o) : nullptr;
}

// The value of the key at k in table, from the remembered slot when the
// table still holds that key there, else looked up or made as lua_rawset
// does; the slot is remembered for the next store. The remembered pointer
// is only compared as a number until it is known to lie on a node of the
// table's present node array: a table that grew since has new nodes, and
// the key is then found again.
static TValue* quarry_field(lua_State* L, Table* h, int k, void** slot)
{
	const TValue* key = L->base + (k - 1);
	api_check(L, k > 0 && key < L->top && ttisstring(key));
	// As luaH_set does: the table's cache of absent metamethods is void.
	h->flags = 0;
	const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(*slot);
	const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(h->node);
	const std::uintptr_t offset = at - first;
	if (at >= first && offset < sizenode(h) * sizeof(Node) && offset % sizeof(Node) == 0)
	{
		Node* n = h->node + offset / sizeof(Node);
		if (ttisstring(gkey(n)) && rawtsvalue(gkey(n)) == rawtsvalue(key))
			return gval(n);
	}
	TValue* value = luaH_setstr(L, h, rawtsvalue(key));
	// A string key lives in a node, whose value comes first.
	*slot = reinterpret_cast<Node*>(value);
	return value;
}

// Numbers and booleans are not collectable: unlike lua_rawset, no write
// barrier is needed for the value; a new key gets its barrier where the
// table makes room for it.
void quarry_lua_table_store_number(lua_State* L, void* table, int k, void** slot, lua_Number value)
{
	TValue* field = quarry_field(L, static_cast<Table*>(table), k, slot);
	setnvalue(field, value);
}

void quarry_lua_table_store_boolean(lua_State* L, void* table, int k, void** slot, int value)
{
	TValue* field = quarry_field(L, static_cast<Table*>(table), k, slot);
	setbvalue(field, value != 0);
}
