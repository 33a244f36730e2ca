#ifndef PERSISTENTFILE_H
#define PERSISTENTFILE_H

#include <lua/LuaTable.h>
#include <cstddef>
#include <string>
#include <vector>

namespace io
{
class KeptFiles;
}

namespace lua
{
class LuaState;
}

// The persistent Lua file, the form of the player's saved tables in the
// app-data folder: one table as Lua-table text, encrypted with AES-256-CBC
// under the variable key.
//
// The text starts with a comment line of exactly CHECK_LINE_SIZE bytes that
// carries the SHA-256 of the rest of the text, because CBC alone lets a
// damaged byte garble one block into text that may still run. Being a
// comment, the line changes nothing for a reader that does not know it.
// The line opens and closes with a fixed tag, each in a cipher block of its
// own, far enough apart that one damaged spot cannot garble both: a file
// showing either tag is checked. Files written before the check existed
// show neither and are run unchecked.

/** The size of the check line, a whole number of cipher blocks. */
const int CHECK_LINE_SIZE = 96;

/**
 * The largest file a save can be: the check line and the largest table
 * text, padded to whole cipher blocks. A larger file is set aside unread.
 */
const size_t MAX_PERSISTENT_FILE_SIZE = CHECK_LINE_SIZE + lua::LuaTable::MAX_TEXT_SIZE + 16;

/** What reading a persistent file found. */
struct PersistentFileLoad
{
	enum State
	{
		/** The table holds the file's entries. */
		LOADED,
		/** There is no such file; the table is empty. */
		MISSING,
		/** The file exists but cannot be opened or read; the table is empty. */
		UNREADABLE,
		/**
		 * The bytes do not decrypt, fail their check, or the text does not
		 * compile or run into its end. The table is empty, except that an
		 * unchecked file keeps what its text assigned before a run-time error.
		 */
		DAMAGED,
	};

	PersistentFileLoad(State state, const lua::LuaTable& table) : state(state), table(table) {}

	State state;
	lua::LuaTable table;
	/** Why the file did not load (an exception's text); empty when it did. */
	std::string reason;
	/**
	 * The file did not load and could not be moved aside either: it is the
	 * only copy of what it holds, and nothing may be saved over it.
	 */
	bool keptInPlace = false;
};

/** The cipher of a save; null stands for encrypt() (Encryption.h). Tests put a failing one in. */
using SaveCipher = bool (*)(const std::vector<unsigned char>& key, const std::vector<unsigned char>& plain,
	std::vector<unsigned char>& out);

/** out becomes the bytes of a persistent file holding text; false when the encryption fails. */
bool encodePersistentFile(const std::string& text, std::vector<unsigned char>& out, SaveCipher cipher = nullptr);

/**
 * Decrypts, checks and runs the bytes of a persistent file into a fresh
 * table; name only names the Lua chunk. The state is LOADED or DAMAGED.
 * The text runs on a budget in proportion to its size (lua::LuaBudget):
 * text that runs on and on, or takes more and more memory, is DAMAGED.
 */
PersistentFileLoad decodePersistentFile(lua::LuaState& lua, const std::string& name,
	const std::vector<unsigned char>& bytes);

/**
 * The Lua-table text of the table held under tableName in owner; false
 * when that value is no table. Throws lua::LuaException for a table that
 * has no such text (nested too deeply, or text past LuaTable::MAX_TEXT_SIZE).
 */
bool persistentTableText(const lua::LuaTable& owner, const std::string& tableName, std::string& text);

/**
 * Saves text as fileName. The file is replaced only once the new content is
 * completely on disk, and the call returns only then. When the encryption
 * fails the old file stays and lang::Exception is thrown; io::IOException
 * when the file cannot be written, the old file staying as well.
 */
void writePersistentFile(const std::string& fileName, const std::string& text, SaveCipher cipher = nullptr);

/**
 * persistentTableText, then writePersistentFile. When the value is not a
 * table nothing is written and the file stays as it was.
 */
void writePersistentTable(const lua::LuaTable& owner, const std::string& tableName,
	const std::string& fileName, SaveCipher cipher = nullptr);

/**
 * Loads fileName from the app-data folder. A file that exists but did not
 * load (also a link, a FIFO or a folder in its place, or a file larger than
 * MAX_PERSISTENT_FILE_SIZE) is first moved aside to fileName + ".bad", or
 * the next free name after it (io::AppDataFolder::setAside), since the game
 * saves over it later, and the fact is logged. One that cannot be moved, or
 * cannot be read at all (no access, an I/O error), stays where it is:
 * keptInPlace says so, and kept records it. An empty file holds nothing
 * and stays where it is. Throws no lang::Exception.
 */
PersistentFileLoad readPersistentFile(lua::LuaState& lua, const std::string& fileName, io::KeptFiles& kept);

/** readPersistentFile, for a caller that saves nothing afterwards. */
PersistentFileLoad readPersistentFile(lua::LuaState& lua, const std::string& fileName);

#endif
