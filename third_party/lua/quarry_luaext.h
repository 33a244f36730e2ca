/*
 * Fast paths for the engine's native-call dispatch, compiled together with
 * the interpreter so that they can read its stack and closures directly.
 * Each replaces several calls of the public API on the hottest path of the
 * binding: a script calling a registered engine method.
 */
#ifndef QUARRY_LUAEXT_H
#define QUARRY_LUAEXT_H

#include <lua.h>

/*
 * For the running native closure: stores the light userdata of upvalues 1
 * to n in words (null for a missing upvalue or one of another type), and
 * returns the user pointer of the interpreter's allocator.
 */
void* quarry_lua_dispatch_words(lua_State* L, void** words, int n);

/*
 * The lua_type of the value at idx; when it is a number, *value receives it
 * (no conversion from strings).
 */
int quarry_lua_number_at(lua_State* L, int idx, lua_Number* value);

/*
 * The table the registry holds under ref (a luaL_ref reference), or null
 * when that is no table. It stays valid while the reference holds it.
 */
void* quarry_lua_registry_table(lua_State* L, int ref);

/*
 * lua_rawset of a number or a boolean into a table from
 * quarry_lua_registry_table under the string key at stack index k (positive,
 * absolute), without pushing key and value: the frame stores a few fields of
 * hundreds of tables every frame. *slot is the caller's memory of where the
 * field was last stored (null at first): while the table still holds the
 * key there, no lookup is needed; otherwise the field is looked up, or made,
 * as lua_rawset does, and *slot updated.
 */
void quarry_lua_table_store_number(lua_State* L, void* table, int k, void** slot, lua_Number value);
void quarry_lua_table_store_boolean(lua_State* L, void* table, int k, void** slot, int value);

#endif