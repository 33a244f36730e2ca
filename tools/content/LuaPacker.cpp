/*
 * Checks Lua sources the way each kind is loaded and then packs the unchanged source text into a
 * bundle file whose entry is named like the output file. Each pack call makes its own Lua state
 * and compiles the source through LuaSource, which throws on syntax errors. Data and levels are
 * also run in an empty environment that records the line of each top-level assignment; levels then
 * have their filename and world entries validated, using those lines and lineOfKey to aim
 * SourceError at the right line.
 */
#include "LuaPacker.h"
#include "BlockCatalogue.h"
#include "Files.h"
#include "LuaSource.h"
#include "SourceError.h"

#include "BundleFile.h"
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <filesystem>

namespace content
{

namespace
{

bool isNameChar(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The first line that assigns the key ("key =" or ["key"] =), for messages
// about one object of a table; the fallback when none does.
int lineOfKey(const std::string& text, const std::string& key, int fallback)
{
	int line = 1;
	for (size_t i = 0; i < text.size(); ++i)
	{
		if (text[i] == '\n')
		{
			++line;
			continue;
		}
		size_t end = std::string::npos;
		// A bare key must stand alone as a name, so with key "box" the text "bigbox = 1" does not
		// match; the bracketed form is matched literally as ["box"].
		if (text.compare(i, key.size(), key) == 0 && (i == 0 || !isNameChar(text[i - 1])) &&
			(i + key.size() == text.size() || !isNameChar(text[i + key.size()])))
			end = i + key.size();
		else if (text.compare(i, key.size() + 4, "[\"" + key + "\"]") == 0)
			end = i + key.size() + 4;
		if (end == std::string::npos)
			continue;
		while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
			++end;
		// After spaces and tabs an '=' must follow that is not part of '==', so box == 1 is passed
		// over; the scan is purely textual and returns the first match.
		if (end < text.size() && text[end] == '=' && (end + 1 == text.size() || text[end + 1] != '='))
			return line;
	}
	return fallback;
}

} // namespace

void LuaPacker::write(const std::string& text, const std::string& output)
{
	// The entry name is the output's file name without its folders.
	const std::vector<unsigned char> packed =
		packBundleFile(text, std::filesystem::path(output).filename().string());
	Files::write(output, std::string(packed.begin(), packed.end()));
}

void LuaPacker::packScript(const std::string& source, const std::string& output)
{
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	const LuaSource script(*lua, source);
	write(script.text(), output);
}

void LuaPacker::packData(const std::string& source, const std::string& output)
{
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	const LuaSource data(*lua, source);
	std::map<std::string, int> lines;
	// Running the data surfaces runtime errors before packing; the recorded lines are not used
	// here.
	data.runAsData(lines);
	write(data.text(), output);
}

void LuaPacker::packLevel(const std::string& source, const std::string& output, const BlockCatalogue* blocks)
{
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	const LuaSource level(*lua, source);
	std::map<std::string, int> lines;
	const lua::LuaTable table = level.runAsData(lines);

	const std::string fileName = std::filesystem::path(output).filename().string();
	// lines holds only top-level names the file assigned, so its keys tell whether filename was
	// given at all; its value is checked next.
	if (!lines.count("filename"))
		throw SourceError(source, 0, lang::Format("the level has no filename = \"{0}\"", fileName).format());
	if (!table.isString("filename") || table.getString("filename") != fileName)
		throw SourceError(source, lines["filename"], lang::Format("filename must be \"{0}\", the name of the "
			"level file", fileName).format());

	if (lines.count("world"))
	{
		const int line = lines["world"];
		if (!table.isTable("world"))
			throw SourceError(source, line, "world must be a table of objects by name");
		const lua::LuaTable world = table.getTable("world");
		lua_State* L = lua->getLuaState();
		// The guard restores the Lua stack on every exit, including the throws inside the loop.
		lua::LuaStackRestore restore(lua.ptr());
		lua::LuaState::pushTable(L, &world);
		lua_pushnil(L);
		while (lua_next(L, -2))
		{
			// The key's type is checked before lua_tostring, which would turn a number key into a
			// string in place and break lua_next.
			if (lua_type(L, -2) != LUA_TSTRING)
				throw SourceError(source, line, "world must be keyed by object names");
			const std::string name = lua_tostring(L, -2);
			// Messages about one object point at the line naming it, or at the world line when the
			// text scan finds none.
			const int at = lineOfKey(level.text(), name, line);
			if (lua_type(L, -1) != LUA_TTABLE)
				throw SourceError(source, at, lang::Format("world.{0} must be a table", name).format());
			lua_getfield(L, -1, "definition");
			if (lua_type(L, -1) != LUA_TSTRING)
				throw SourceError(source, at, lang::Format("world.{0} has no definition name", name).format());
			const std::string definition = lua_tostring(L, -1);
			if (blocks && !blocks->hasDefinition(definition))
				throw SourceError(source, at, lang::Format("world.{0}: {1} is not a block definition", name,
					definition).format());
			// Pops the definition and the object table, leaving the key on top for the next
			// lua_next.
			lua_pop(L, 2);
		}
	}
	write(level.text(), output);
}

} // content
