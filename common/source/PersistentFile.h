#ifndef PERSISTENTFILE_H
#define PERSISTENTFILE_H

#include <lua/LuaTable.h>
#include <string>

namespace lua
{
class LuaState;
}

// The persistent Lua file, the form of the player's saved tables in the
// app-data folder: one table as Lua-table text, encrypted with AES-256-CBC
// under the variable key (or the plain text, should encryption ever fail).

/**
 * Saves the table held under tableName in owner to fileName. When that value
 * is not a table nothing is written and the file stays as it was. The file
 * is replaced only once the new content is completely on disk.
 */
void writePersistentTable(const lua::LuaTable& owner, const std::string& tableName,
	const std::string& fileName);

/**
 * A fresh table filled from fileName. A file that does not decrypt reads as
 * an empty table; as the game saves over it later, its bytes are first kept
 * as fileName + ".bad" (replacing an older copy) and the fact is logged.
 * Stream failures and errors in the Lua text throw.
 */
lua::LuaTable readPersistentTable(lua::LuaState& lua, const std::string& fileName);

#endif
