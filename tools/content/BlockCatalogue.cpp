/*
 * Runs the block source in a restricted Lua environment whose group and block functions record
 * each definition into per-group arrays, then checks and writes them out. The two C functions
 * reach a Recorder through a light-userdata upvalue; it holds the current group, the shared group
 * table and each block with its source line, and lives only while the constructor runs the source.
 * Duplicate names are found after the run, from the recorded lines. checkSprites, the text methods
 * and build then work from the stored tables, all owned by the catalogue's own interpreter.
 */
#include "BlockCatalogue.h"
#include "Files.h"
#include "LuaSource.h"
#include "SourceError.h"

#include "BundleFile.h"
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lauxlib.h>
#include <filesystem>
#include <set>

namespace content
{

namespace
{

// State shared by the group and block closures during one run; group stays empty until the first
// group call, which blockCall relies on to reject early blocks.
struct Recorder
{
	lua::LuaState* lua;
	lua::LuaTable* groups;
	std::string group;
	std::vector<std::pair<int, lua::LuaTable>> blocks;
};

// The size test comes first so the compare offset cannot wrap below zero for a text shorter than
// the ending.
bool endsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Recorder& recorderOf(lua_State* L)
{
	return *static_cast<Recorder*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Definitions are data: whatever else they held would not survive the
// trip through the Lua-table writer.
void checkData(lua_State* L, int index, const std::string& where, std::set<const void*>& open)
{
	const void* table = lua_topointer(L, index);
	if (!open.insert(table).second)
		luaL_error(L, "%s holds itself", where.c_str());
	lua_pushnil(L);
	while (lua_next(L, index))
	{
		const int keyType = lua_type(L, -2);
		if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER)
			luaL_error(L, "%s has a key of type %s; keys must be names or numbers", where.c_str(),
				lua_typename(L, keyType));
		// The key is converted from a copy because lua_tostring turns a number key into a string
		// in place, which would break the following lua_next.
		lua_pushvalue(L, -2);
		const std::string key = where + "." + lua_tostring(L, -1);
		lua_pop(L, 1);
		const int type = lua_type(L, -1);
		if (type == LUA_TTABLE)
			checkData(L, lua_gettop(L), key, open);
		else if (type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN)
			luaL_error(L, "%s is a %s; definitions hold strings, numbers, booleans and tables", key.c_str(),
				lua_typename(L, type));
		lua_pop(L, 1);
	}
	open.erase(table);
}

// Checks the name against groups() while building the comma list used only by the error, then
// makes it the group that later blocks join.
int groupCall(lua_State* L)
{
	Recorder& recorder = recorderOf(L);
	if (lua_type(L, 1) != LUA_TSTRING)
		return luaL_error(L, "group needs a catalogue name: group \"blocks_wood\"");
	const std::string name = lua_tostring(L, 1);
	bool known = false;
	std::string list;
	for (const std::string& group : BlockCatalogue::groups())
	{
		known = known || group == name;
		list += (list.empty() ? "" : ", ") + group;
	}
	if (!known)
		return luaL_error(L, "group \"%s\" is not a catalogue entry (one of %s)", name.c_str(), list.c_str());
	recorder.group = name;
	return 0;
}

// A block needs a table, a preceding group and a non-empty string definition; the whole table is
// then checked to hold only data before it is converted.
int blockCall(lua_State* L)
{
	Recorder& recorder = recorderOf(L);
	if (lua_type(L, 1) != LUA_TTABLE)
		return luaL_error(L, "block needs a table: block { definition = \"NAME\", ... }");
	if (recorder.group.empty())
		return luaL_error(L, "a block before the first group line");
	lua_getfield(L, 1, "definition");
	if (lua_type(L, -1) != LUA_TSTRING || lua_objlen(L, -1) == 0)
		return luaL_error(L, "the block has no definition name (definition = \"NAME\")");
	lua_pop(L, 1);
	std::set<const void*> open;
	checkData(L, 1, "the block", open);

	lua::LuaTable table = recorder.lua->toTable(1);
	lua::LuaTable group = recorder.groups->isTable(recorder.group.c_str())
		? recorder.groups->getTable(recorder.group.c_str()) : lua::LuaTable(recorder.lua);
	// Appends at size + 1 so the group stays a Lua array in call order; a first block starts a new
	// table, which the next line stores under the group name.
	group.setTable(group.size() + 1, table);
	recorder.groups->setTable(recorder.group.c_str(), group);
	recorder.blocks.emplace_back(LuaSource::callerLine(L), table);
	return 0;
}

std::string textOf(const lua::LuaTable& table)
{
	io::ByteArrayOutputStream out;
	table.write(out, 0, false);
	return std::string(out.data().begin(), out.data().end());
}

} // namespace

const std::vector<std::string>& BlockCatalogue::groups()
{
	static const std::vector<std::string> GROUPS = {"blocks_levelgoals", "blocks_scoreobjects", "flyers",
		"blocks_hazard", "blocks_wood", "blocks_stone", "blocks_glass", "blocks_gameElements", "blocks_static",
		"blocks_planets", "blocks_asteroids", "blocks_decorations", "blocks_sensors", "groups"};
	return GROUPS;
}

BlockCatalogue::BlockCatalogue(const std::string& path) :
	m_path(path),
	m_lua(new lua::LuaState)
{
	m_groups = lua::LuaTable(m_lua.ptr());
	Recorder recorder{m_lua.ptr(), &m_groups, "", {}};
	// Starts empty, so the source sees only the names copied into it below.
	lua::LuaTable environment(m_lua.ptr());
	{
		lua_State* L = m_lua->getLuaState();
		lua::LuaStackRestore restore(m_lua.ptr());
		lua::LuaState::pushTable(L, &environment);
		lua_pushlightuserdata(L, &recorder);
		lua_pushcclosure(L, groupCall, 1);
		lua_setfield(L, -2, "group");
		lua_pushlightuserdata(L, &recorder);
		lua_pushcclosure(L, blockCall, 1);
		lua_setfield(L, -2, "block");
		// Helpers for building definitions in loops; nothing that reaches
		// files or the process.
		lua::LuaState::pushTable(L, &m_lua->globals());
		// The stack holds the environment under the globals here, so each value fetched from the
		// globals sits at -1 and the environment at -3.
		for (const char* name : {"pairs", "ipairs", "next", "type", "tostring", "tonumber", "select", "unpack",
			"string", "math", "table"})
		{
			lua_getfield(L, -1, name);
			lua_setfield(L, -3, name);
		}
		lua_pop(L, 1);
	}
	{
		const LuaSource source(*m_lua, path);
		source.runIn(environment);
	}
	for (auto& block : recorder.blocks)
	{
		const std::string name = block.second.getString("definition");
		auto first = m_lines.emplace(name, block.first);
		if (!first.second)
			throw SourceError(path, block.first, lang::Format("definition {0} is already given on line {1}", name,
				first.first->second).format());
		m_definitions.push_back({name, block.first, block.second});
	}
	// Every group gets at least an empty table, so catalogueText and the block-group file cover
	// all of them.
	for (const std::string& group : groups())
	{
		if (!m_groups.isTable(group.c_str()))
			m_groups.setTable(group.c_str(), lua::LuaTable(m_lua.ptr()));
	}
}

BlockCatalogue::~BlockCatalogue()
{
	// The tables go before their interpreter.
	m_definitions.clear();
	m_groups = lua::LuaTable();
}

// Only top-level fields with string keys are looked at; nested tables and other keys are left
// alone.
void BlockCatalogue::checkSprites(const std::map<std::string, std::string>& sprites) const
{
	lua_State* L = m_lua->getLuaState();
	for (const Definition& d : m_definitions)
	{
		auto fail = [&](const std::string& message) {
			throw SourceError(m_path, d.line, lang::Format("{0}: {1}", d.name, message).format());
		};
		auto check = [&](const std::string& key, const std::string& sprite) {
			if (!sprites.count(sprite))
				fail(lang::Format("{0} names {1}, which no sheet or compo has", key, sprite).format());
		};
		lua::LuaStackRestore restore(m_lua.ptr());
		lua::LuaState::pushTable(L, &d.table);
		lua_pushnil(L);
		while (lua_next(L, -2))
		{
			if (lua_type(L, -2) != LUA_TSTRING)
			{
				lua_pop(L, 1);
				continue;
			}
			const std::string key = lua_tostring(L, -2);
			// A name ending in "Sprites" does not end in "Sprite", so "frameSprites" is a list and
			// "brokenSprite" a single name.
			const bool one = key == "sprite" || endsWith(key, "Sprite");
			const bool list = endsWith(key, "Sprites");
			if (one)
			{
				if (lua_type(L, -1) != LUA_TSTRING)
					fail(lang::Format("{0} must be a sprite name", key).format());
				check(key, lua_tostring(L, -1));
			}
			else if (list)
			{
				// A value that is not a table gives -1, which skips the loop and fails below; a
				// non-string element sets n to -1, ending the loop after its pop.
				int n = lua_type(L, -1) == LUA_TTABLE ? static_cast<int>(lua_objlen(L, -1)) : -1;
				for (int i = 1; i <= n; ++i)
				{
					lua_rawgeti(L, -1, i);
					if (lua_type(L, -1) != LUA_TSTRING)
						n = -1;
					else
						check(key, lua_tostring(L, -1));
					lua_pop(L, 1);
				}
				if (n < 0)
					fail(lang::Format("{0} must be a list of sprite names", key).format());
			}
			lua_pop(L, 1);
		}
	}
}

// Wrapping the group in a one-field table makes its name the outer key of the written text.
std::string BlockCatalogue::catalogueText(const std::string& group) const
{
	lua::LuaTable top(m_lua.ptr());
	top.setTable(group.c_str(), m_groups.getTable(group.c_str()));
	return textOf(top);
}

std::string BlockCatalogue::blockGroupText() const
{
	return textOf(m_groups);
}

void BlockCatalogue::build(const std::string& outputFolder) const
{
	const std::filesystem::path out(outputFolder);
	for (const std::string& group : groups())
		Files::write((out / (group + ".lua")).string(), catalogueText(group));
	// All groups go into one packed file named blocks.lua, after the plain per-group files.
	const std::vector<unsigned char> packed = packBundleFile(blockGroupText(), "blocks.lua");
	Files::write((out / "blocks.lua").string(), std::string(packed.begin(), packed.end()));
}

} // content
