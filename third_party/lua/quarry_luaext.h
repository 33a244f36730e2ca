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

/* A field for quarry_lua_store_fields: a number, or a boolean (0 or 1). */
typedef struct quarry_lua_field
{
	int key;          /* which key: an offset from the first key's stack index */
	int isBoolean;
	lua_Number value; /* the number, or the boolean as 0 or 1 */
} quarry_lua_field;

/*
 * lua_rawset of each of n numbers or booleans, in order, into the table the
 * registry holds under ref (a luaL_ref reference), without pushing table,
 * keys or values: the frame stores a few fields of hundreds of tables every
 * frame. The keys are strings on the stack from index keys (positive,
 * absolute) on. slots holds the caller's memory of where each key's field
 * was last stored (-1 at first), indexed like the keys: while the table
 * still holds the key there, no lookup is needed; otherwise the field is
 * looked up, or made, as lua_rawset does, and the slot updated. Returns 0,
 * storing nothing, when the reference holds no table.
 */
int quarry_lua_store_fields(lua_State* L, int ref, int keys, int* slots, const quarry_lua_field* fields, int n);

#endif
