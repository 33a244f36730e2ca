/*
 * Reads Lua data files from the application bundle into tables, tests whether a file exists, and
 * passes load failures to the scripts' onLoadLuaFileFail handler. loadLuaFile and
 * loadLuaFileToObject both go through readDataFile, which resolves the name with the app's path
 * before reading. A lang::Exception raised while loading is logged and shown in a dialog instead
 * of being passed on. Block-group files are flattened by addToBlocksTable into m_blockTable's
 * "blocks" table, and queued messages in m_failedLuaFiles are handed out oldest first by
 * reportFailedLuaFiles.
 */
#include "GameLua.h"
#include "BundleFile.h"
#include <framework/App.h>
#include <io/BundleInputStream.h>
#include <lang/log.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

void GameLua::readDataFile(const std::string& name, lua::LuaTable& destination)
{
	readBundleFile(m_app->path(name), destination);
}

// Only opening the stream is tried and nothing is read from it: success means true, and any
// lang::Exception means false.
bool GameLua::checkForLuaFile(const std::string& name)
{
	try
	{
		io::BundleInputStream file(m_app->path(name));
		return true;
	}
	catch (const lang::Exception&)
	{
		return false;
	}
}

void GameLua::onLoadLuaFileFail(const std::string& message)
{
	// Without a handler of the script's own, the field still holds this
	// function: calling it again would only recurse.
	if (m_reportingLoadFailure)
		return;
	// The guard is cleared on every exit, including when the script call throws, so a later
	// failure can be reported again.
	struct Reporting
	{
		bool& flag;
		~Reporting() { flag = false; }
	} reporting{m_reportingLoadFailure};
	// This is set before the call so that a re-entry from inside the script returns at the check
	// above.
	m_reportingLoadFailure = true;
	call("onLoadLuaFileFail", message);
}

void GameLua::reportFailedLuaFiles()
{
	while (!m_failedLuaFiles.empty())
	{
		// The message is copied before it is erased, because erasing would leave a reference to
		// the front dangling; messages queued during a report are drained by this same loop.
		const std::string message = m_failedLuaFiles.front();
		m_failedLuaFiles.erase(m_failedLuaFiles.begin());
		onLoadLuaFileFail(message);
	}
}

int GameLua::loadLuaFileToObject(lua::LuaState* state)
{
	// The arguments must be exactly these: the file name, the target table and a key (an empty key
	// means merge).
	if (state->top() != 3)
		throw lua::LuaException(lang::Format("loadLuaFileToObject takes 3 arguments, not {0}", state->top()));
	const std::string name = state->toString(1);
	const std::string key = state->toString(3);
	lua::LuaTable target = state->toTable(2);

	try
	{
		// With an empty key, the file's fields land directly in the target table.
		if (key.empty())
		{
			readDataFile(name, target);
		}
		else
		{
			lua::LuaObject object(getState());
			// The object's own address, which nothing of this table needs and
			// which would outlive it.
			object.remove(0);
			// The new object holds the game core under "gamelua" before the file is read into it.
			object.setTable("gamelua", *this);
			readDataFile(name, object);
			target.setTable(key, object);
		}
	}
	catch (lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"Unable to load lua file %s to object: %s\n", name.c_str(), lua::LuaException::reasonOf(e).c_str());
		e.showExceptionDialog();
	}
	// Nothing is returned to Lua, even after a failure.
	return 0;
}

void GameLua::loadLuaFile(const std::string& name, const std::string& tableName, bool intoBlockTable,
	bool asBlockGroups)
{
	try
	{
		if (tableName.empty())
		{
			readDataFile(name, *this);
			return;
		}
		lua::LuaTable table(getState());
		readDataFile(name, table);
		// A loaded table goes to one of three places: a global field of the scripts, a field of
		// m_blockTable, or, for group files, each definition flattened into m_blockTable.blocks.
		if (!intoBlockTable)
			setTable(tableName, table);
		else if (!asBlockGroups)
			m_blockTable.setTable(tableName, table);
		else
			addToBlocksTable(table);
	}
	catch (lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Unable to load lua file %s: %s\n",
			name.c_str(), lua::LuaException::reasonOf(e).c_str());
		e.showExceptionDialog();
	}
}

// groups maps a group name to an array of definition tables. For example, {wood = {[1] = d}} sets
// d.index = 1 and d.group = "wood", and stores d in blocks under d.definition; a later definition
// with the same name replaces an earlier one.
void GameLua::addToBlocksTable(lua::LuaTable& groups)
{
	struct Definition
	{
		lua::LuaTable table;
		float index;
		std::string group;
	};
	// Collected first: the definitions are changed below, and a group may
	// well list itself.
	std::vector<Definition> definitions;
	lua::LuaState* state = getState();
	lua_State* lua = state->getLuaState();
	{
		// The Lua stack is put back at the end of this scope, including the groups table that is
		// pushed next.
		lua::LuaStackRestore restore(state);
		lua::LuaState::pushTable(lua, &groups);
		lua_pushnil(lua);
		while (lua_next(lua, -2) != 0)
		{
			// Entries without a string key, or whose value is not a table, are skipped, and so are
			// their contents.
			if (lua_type(lua, -2) == LUA_TSTRING && lua_type(lua, -1) == LUA_TTABLE)
			{
				const std::string group = lua_tostring(lua, -2);
				lua_pushnil(lua);
				while (lua_next(lua, -2) != 0)
				{
					if (lua_type(lua, -2) == LUA_TNUMBER && lua_type(lua, -1) == LUA_TTABLE)
						definitions.push_back({state->toTable(-1), static_cast<float>(lua_tonumber(lua, -2)), group});
					// Only the value is popped; the key stays on the stack for the next lua_next.
					lua_pop(lua, 1);
				}
			}
			lua_pop(lua, 1);
		}
	}

	for (Definition& d : definitions)
	{
		d.table.setNumber("index", d.index);
		d.table.setString("group", d.group);
		m_blockTable.getTable("blocks").setTable(d.table.getString("definition"), d.table);
	}
}
