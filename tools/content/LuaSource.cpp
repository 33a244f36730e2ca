#include "LuaSource.h"
#include "Files.h"
#include "SourceError.h"

#include <lua/LuaState.h>
#include <lua/LuaStackRestore.h>
#include <lauxlib.h>

namespace content
{

namespace
{

// A source that runs this many instructions is taken to loop for ever.
const int HOOK_STEP = 1000000;
const int MAX_STEPS = 200;

int s_steps = 0;

void countSteps(lua_State* lua, lua_Debug* ar)
{
	if (++s_steps <= MAX_STEPS)
		return;
	// The hook runs in the chunk's frame: name its place as Lua's errors do.
	lua_getinfo(lua, "Sl", ar);
	luaL_error(lua, "%s:%d: the file runs too long (an endless loop?)", ar->short_src, ar->currentline);
}

// __newindex of the data environment: stores into the real table
// (upvalue 1) and notes the line in the line table (upvalue 2).
int recordAssignment(lua_State* lua)
{
	const int line = LuaSource::callerLine(lua);
	lua_pushvalue(lua, 2);
	lua_pushvalue(lua, 3);
	lua_rawset(lua, lua_upvalueindex(1));
	if (lua_type(lua, 2) == LUA_TSTRING)
	{
		lua_pushvalue(lua, 2);
		lua_pushinteger(lua, line);
		lua_rawset(lua, lua_upvalueindex(2));
	}
	return 0;
}

} // namespace

std::string LuaSource::placed(const std::string& message) const
{
	// Lua shortens long chunk names to "..." and their end; put the whole path back.
	if (message.compare(0, 3, "...") != 0)
		return message;
	const size_t colon = message.find(':');
	const std::string tail = message.substr(3, colon == std::string::npos ? std::string::npos : colon - 3);
	if (tail.empty() || m_path.size() < tail.size() ||
		m_path.compare(m_path.size() - tail.size(), tail.size(), tail) != 0)
		return message;
	return m_path + message.substr(3 + tail.size());
}

int LuaSource::callerLine(lua_State* lua)
{
	lua_Debug ar;
	if (!lua_getstack(lua, 1, &ar) || !lua_getinfo(lua, "l", &ar))
		return 0;
	return ar.currentline > 0 ? ar.currentline : 0;
}

LuaSource::LuaSource(lua::LuaState& lua, const std::string& path) :
	m_lua(lua),
	m_path(path),
	m_text(Files::read(path)),
	m_chunk(LUA_NOREF)
{
	if (!m_text.empty() && m_text[0] == LUA_SIGNATURE[0])
		throw SourceError(path, 0, "a precompiled chunk; sources must be Lua text");
	lua_State* L = m_lua.getLuaState();
	lua::LuaStackRestore restore(&m_lua);
	const std::string chunkName = "@" + path;
	if (luaL_loadbuffer(L, m_text.data(), m_text.size(), chunkName.c_str()) != 0)
		throw SourceError(lua_tostring(L, -1) ? placed(lua_tostring(L, -1)) : path + ": cannot load the file");
	m_chunk = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaSource::~LuaSource()
{
	luaL_unref(m_lua.getLuaState(), LUA_REGISTRYINDEX, m_chunk);
}

void LuaSource::run() const
{
	// Expects the function with its environment set on the top of the stack.
	lua_State* L = m_lua.getLuaState();
	s_steps = 0;
	lua_sethook(L, countSteps, LUA_MASKCOUNT, HOOK_STEP);
	const int status = lua_pcall(L, 0, 0, 0);
	lua_sethook(L, nullptr, 0, 0);
	if (status != 0)
	{
		const char* message = lua_tostring(L, -1);
		throw SourceError(message ? placed(message) : m_path + ": the file fails with an error that is not a text");
	}
}

void LuaSource::runIn(const lua::LuaTable& environment) const
{
	lua_State* L = m_lua.getLuaState();
	lua::LuaStackRestore restore(&m_lua);
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_chunk);
	lua::LuaState::pushTable(L, &environment);
	lua_setfenv(L, -2);
	run();
}

lua::LuaTable LuaSource::runAsData(std::map<std::string, int>& lines) const
{
	lua_State* L = m_lua.getLuaState();
	lua::LuaStackRestore restore(&m_lua);
	lua::LuaTable store(&m_lua);
	lua::LuaTable lineTable(&m_lua);

	// The environment stays empty: reads find nothing but what the file
	// assigned, as in the engine's fresh table, and every assignment
	// passes the recorder.
	lua::LuaTable environment(&m_lua);
	lua::LuaTable meta(&m_lua);
	lua::LuaState::pushTable(L, &environment);
	lua::LuaState::pushTable(L, &meta);
	lua_pushstring(L, "__newindex");
	lua::LuaState::pushTable(L, &store);
	lua::LuaState::pushTable(L, &lineTable);
	lua_pushcclosure(L, recordAssignment, 2);
	lua_rawset(L, -3);
	lua_pushstring(L, "__index");
	lua::LuaState::pushTable(L, &store);
	lua_rawset(L, -3);
	lua_setmetatable(L, -2);
	lua_pop(L, 1);

	runIn(environment);

	lines.clear();
	lua::LuaState::pushTable(L, &lineTable);
	lua_pushnil(L);
	while (lua_next(L, -2))
	{
		lines[lua_tostring(L, -2)] = static_cast<int>(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	return store;
}

} // content
