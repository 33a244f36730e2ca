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
 * lua_rawset of a number or a boolean into the table at stack index t under
 * the key at stack index k (both positive, absolute), without pushing key
 * and value: the frame stores a few fields of hundreds of tables every
 * frame. As for lua_rawset, t must hold a table and the key must be
 * neither nil nor NaN.
 */
void quarry_lua_rawset_number(lua_State* L, int t, int k, lua_Number value);
void quarry_lua_rawset_boolean(lua_State* L, int t, int k, int value);

#endif
