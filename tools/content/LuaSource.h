#ifndef CONTENT_LUASOURCE_H
#define CONTENT_LUASOURCE_H

#include <lua/LuaTable.h>
#include <lua.h>

#include <map>
#include <string>

namespace lua
{
class LuaState;
}

namespace content
{

/**
 * A Lua source file, compiled on construction. Errors of Lua itself come
 * out as SourceError with Lua's "file:line: message".
 */
class LuaSource
{
public:
	/** Reads and compiles the file: a syntax error or a precompiled chunk throws SourceError. */
	LuaSource(lua::LuaState& lua, const std::string& path);
	~LuaSource();

	LuaSource(const LuaSource&) = delete;
	LuaSource& operator=(const LuaSource&) = delete;

	const std::string& path() const { return m_path; }
	const std::string& text() const { return m_text; }

	/**
	 * Runs the chunk as the engine runs a data file: in a fresh empty
	 * table, which is returned with the chunk's assignments. lines gets
	 * the line of the last assignment of each top-level name.
	 */
	lua::LuaTable runAsData(std::map<std::string, int>& lines) const;

	/** Runs the chunk with environment as its globals. */
	void runIn(const lua::LuaTable& environment) const;

	/** The line of the Lua code that called the running native function, 0 when unknown. */
	static int callerLine(lua_State* lua);

private:
	lua::LuaState& m_lua;
	std::string m_path;
	std::string m_text;
	/** Registry reference of the compiled chunk. */
	int m_chunk;

	void run() const;
	/** Lua's message with the source's whole path where Lua shortened it. */
	std::string placed(const std::string& message) const;
};

} // content

#endif
