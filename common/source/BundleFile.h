#ifndef BUNDLEFILE_H
#define BUNDLEFILE_H

#include <io/ZipEntryInputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaTable.h>
#include <string>
#include <vector>

namespace io
{
class InputStream;
}

namespace lua
{
class LuaState;
}

// The encrypted bundle file, the form of every shipped level, data table and
// script: AES-256-CBC under the static key around a 7z archive whose entry 0
// is Lua text.
//
// A file that does not decrypt throws lang::Exception "Cannot decrypt NAME:
// WHY"; one that decrypts to something other than a 7z archive throws "Error
// opening 7zip file. Error {0}"; a damaged entry throws io::IOException.

/** Entry 0 of the bundle file read whole from file (from its current position). */
lang::Ptr<io::ZipEntryInputStream> openBundleEntry(io::InputStream& file);

/** As above for the named file under the bundle root. */
lang::Ptr<io::ZipEntryInputStream> openBundleEntry(const std::string& name);

/**
 * The read chain of levels and data tables: runs entry 0 as Lua text with
 * destination as its environment, so that the file's assignments become its
 * fields (those made before a run-time error stay). The chunk is named after
 * the entry. An archive without entries throws lang::Exception.
 */
void readBundleFile(io::InputStream& file, lua::LuaTable& destination);
/** As above for the named file under the bundle root. */
void readBundleFile(const std::string& name, lua::LuaTable& destination);

/** readBundleFile into a fresh table. */
lua::LuaTable readBundleTable(lua::LuaState& lua, io::InputStream& file);
lua::LuaTable readBundleTable(lua::LuaState& lua, const std::string& name);

// The writing side, for the content tool and the tests. Both throw
// lang::Exception when libarchive or the cipher fails.

/** The plaintext of a bundle file: a 7z archive (LZMA) whose one entry holds the text. */
std::vector<unsigned char> packBundleArchive(const std::string& text, const std::string& entryName = "file.lua");

/** The bundle file of the text: packBundleArchive encrypted under the static key. */
std::vector<unsigned char> packBundleFile(const std::string& text, const std::string& entryName = "file.lua");

#endif
