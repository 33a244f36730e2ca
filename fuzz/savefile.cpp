// Loading a saved table (highscores, settings and the like): what the player's
// device holds is outside input. The first byte chooses what the rest is:
//   0  the file's bytes as they are on disk;
//   1  the text inside the cipher, encrypted here under the variable key;
//   2  Lua-table text, given a valid check line and encrypted here,
// so that mutations reach the decryption, the check and the Lua reader.
// Whatever loads must save and load back with the same entries.
#include "Encryption.h"
#include "EncryptionKeys.h"
#include "LimitedLuaState.h"
#include "PersistentFile.h"
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaTable.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string textOf(const lua::LuaTable& table)
{
	io::ByteArrayOutputStream out;
	table.write(out, 0, false);
	return std::string(out.data().begin(), out.data().end());
}

// Whether the table at index holds a string key with a NUL byte that reads
// as key up to it: saved, such a key loses the rest.
bool hasCutKey(lua_State* lua, int table, const char* key)
{
	bool found = false;
	lua_pushnil(lua);
	while (lua_next(lua, table) != 0)
	{
		size_t length = 0;
		const char* text = lua_type(lua, -2) == LUA_TSTRING ? lua_tolstring(lua, -2, &length) : nullptr;
		found = found || (text && std::strlen(text) < length && std::strcmp(text, key) == 0);
		lua_pop(lua, 1);
	}
	return found;
}

// Whether every entry of the reloaded table (at index reloaded) holds what
// the loaded one (at index loaded) holds under the same key. Strings are
// saved up to their first NUL byte; nested tables are compared the same way.
bool keptEntries(lua_State* lua, int loaded, int reloaded)
{
	if (!lua_checkstack(lua, 6))
		return true;
	bool same = true;
	lua_pushnil(lua);
	while (same && lua_next(lua, reloaded) != 0)
	{
		const int value = lua_gettop(lua);
		lua_pushvalue(lua, value - 1);
		lua_rawget(lua, loaded);
		const int original = lua_gettop(lua);
		if (lua_type(lua, original) != lua_type(lua, value))
			same = false;
		else if (lua_type(lua, value) == LUA_TNUMBER)
		{
			const double a = lua_tonumber(lua, original);
			const double b = lua_tonumber(lua, value);
			same = a == b || (a != a && b != b);
		}
		else if (lua_type(lua, value) == LUA_TSTRING)
			same = std::strcmp(lua_tostring(lua, original), lua_tostring(lua, value)) == 0;
		else if (lua_type(lua, value) == LUA_TBOOLEAN)
			same = lua_toboolean(lua, original) == lua_toboolean(lua, value);
		else if (lua_type(lua, value) == LUA_TTABLE)
			same = keptEntries(lua, original, value);
		// Keys cut short may meet another key of that name in the text.
		if (!same && lua_type(lua, value - 1) == LUA_TSTRING)
			same = hasCutKey(lua, loaded, lua_tostring(lua, value - 1));
		lua_pop(lua, 2);
	}
	if (!same)
		lua_pop(lua, 1);
	return same;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	const std::vector<unsigned char> rest(data + 1, data + size);
	std::vector<unsigned char> file;
	switch (data[0] % 3)
	{
	case 0:
		file = rest;
		break;
	case 1:
		if (!encrypt(getVariableKey(), rest, file))
			abort();
		break;
	default:
		if (!encodePersistentFile(std::string(rest.begin(), rest.end()), file))
			abort();
		break;
	}

	lua::LuaState& lua = fuzzsupport::limitedLuaState();
	PersistentFileLoad load = decodePersistentFile(lua, "fuzz.lua", file);
	if (load.state == PersistentFileLoad::DAMAGED)
	{
		if (load.reason.empty())
			abort();
	}
	else if (load.state == PersistentFileLoad::LOADED)
	{
		const std::string text = textOf(load.table);
		std::vector<unsigned char> saved;
		if (!encodePersistentFile(text, saved))
			abort();
		fuzzsupport::resetInstructionBudget(lua);
		PersistentFileLoad again = decodePersistentFile(lua, "fuzz.lua", saved);
		if (again.state != PersistentFileLoad::LOADED)
			abort();
		lua_State* L = lua.getLuaState();
		const int top = lua_gettop(L);
		lua::LuaState::pushTable(L, &load.table);
		lua::LuaState::pushTable(L, &again.table);
		if (!keptEntries(L, top + 1, top + 2))
			abort();
		lua_settop(L, top);
	}
	else
	{
		abort();
	}
	lua_gc(lua.getLuaState(), LUA_GCCOLLECT, 0);
	return 0;
}
