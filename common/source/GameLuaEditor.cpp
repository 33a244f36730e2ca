// The level editor's side of the game core: the editing switch and the block
// catalogue for its palette. Its writer is saveLevel (GameLuaLevels.cpp).

#include "GameLua.h"
#include "Particles.h"
#include <framework/App.h>
#include <io/BundleInputStream.h>
#include <lang/log.h>
#include <lua/LuaException.h>

void GameLua::setEditing(bool editing)
{
	m_editing = editing;
	// The editor changes particle definitions while it runs: the next effect
	// must read them afresh.
	particlesClearCache();
}

void GameLua::loadBlocksForEditing()
{
	// The catalogue files, each stored under its own name.
	static const char* const kCatalogue[] = {
		"blocks_levelgoals",
		"blocks_scoreobjects",
		"flyers",
		"blocks_hazard",
		"blocks_wood",
		"blocks_stone",
		"blocks_glass",
		"blocks_gameElements",
		"blocks_static",
		"blocks_planets",
		"blocks_asteroids",
		"blocks_decorations",
		"blocks_sensors",
		"groups",
	};

	MutedContacts muted(*this);
	setTable("blockEditorTable", m_editorBlocks);
	for (const char* entry : kCatalogue)
	{
		const std::string scriptPath = isString("scriptPath") ? getString("scriptPath") : std::string();
		loadLuaFileToObjectEditor(scriptPath + "/" + entry + ".lua", entry);
	}
}

void GameLua::loadLuaFileToObjectEditor(const std::string& fileName, const std::string& tableName)
{
	try
	{
		// The catalogue ships as plain Lua text: no cipher, no archive.
		io::BundleInputStream file(m_app->path(fileName));
		if (tableName.empty())
		{
			read(file);
			return;
		}
		lua::LuaTable table(getState());
		table.read(file);
		m_editorBlocks.setTable(tableName, table);
	}
	catch (lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"Unable to load lua file %s to object editor: %s\n", fileName.c_str(), lua::LuaException::reasonOf(e).c_str());
		e.showExceptionDialog();
	}
}

void GameLua::particlesClearCache()
{
	m_particles->clearParticleCache();
}
