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

// The value of the key in h, from the remembered node when h still holds
// that key there, else looked up or made as lua_rawset does; the node is
// remembered for the next store. A remembered node is an index into h's node
// array: the array may have grown or shrunk since, and a key may have been
// moved to another node to make room for a new one, so the index is trusted
// only when it lies in the present array and the node there holds the key.
static TValue* quarry_field(lua_State* L, Table* h, TString* key, int* slot)
{
	const unsigned index = static_cast<unsigned>(*slot);
	if (index < static_cast<unsigned>(sizenode(h)))
	{
		Node* n = gnode(h, index);
		if (ttisstring(gkey(n)) && rawtsvalue(gkey(n)) == key)
			return gval(n);
	}
	TValue* value = luaH_setstr(L, h, key);
	// A string key lives in a node, whose value comes first.
	*slot = static_cast<int>(reinterpret_cast<Node*>(value) - h->node);
	return value;
}

// Numbers and booleans are not collectable: unlike lua_rawset, no write
// barrier is needed for the value; a new key gets its barrier where the
// table makes room for it.
int quarry_lua_store_fields(lua_State* L, int ref, int keys, int* slots, const quarry_lua_field* fields, int n)
{
	const TValue* o = luaH_getnum(hvalue(registry(L)), ref);
	if (!ttistable(o))
		return 0;
	Table* h = hvalue(o);
	// As luaH_set does: the table's cache of absent metamethods is void.
	h->flags = 0;
	const TValue* first = L->base + (keys - 1);
	api_check(L, keys > 0);
	for (int i = 0; i < n; ++i)
	{
		const quarry_lua_field& field = fields[i];
		const TValue* key = first + field.key;
		api_check(L, key < L->top && ttisstring(key));
		TValue* value = quarry_field(L, h, rawtsvalue(key), &slots[field.key]);
		if (field.isBoolean)
		{
			setbvalue(value, field.value != 0);
		}
		else
		{
			setnvalue(value, field.value);
		}
	}
	return 1;
}
