#include "GameLua.h"
#include "PersistentFile.h"
#include <io/AppDataOutputStream.h>
#include <lang/log.h>
#include <lua/LuaState.h>

lua::LuaTable GameLua::loadPersistentFile(const std::string& name)
{
	PersistentFileLoad load = readPersistentFile(*getState(), name, m_keptSaves);
	switch (load.state)
	{
	case PersistentFileLoad::LOADED:
		break;
	case PersistentFileLoad::MISSING:
		m_failedLuaFiles.push_back("File Created:" + name);
		break;
	case PersistentFileLoad::UNREADABLE:
	case PersistentFileLoad::DAMAGED:
		// The file is kept aside by now, or where it is when it could not be
		// moved or read; the scripts learn that the table is not what was saved.
		m_failedLuaFiles.push_back("Load failed:" + name);
		logAnalyticsEvent("Load failed", "Filename", name, "Reason", load.reason);
		break;
	}
	return load.table;
}

bool GameLua::saveLuaFile(const std::string& fileName, const std::string& tableName, bool encrypted)
{
	// The script's own faults are raised to it: a name that leaves the
	// folder, a table that has no text.
	std::string text;
	if (!persistentTableText(*this, tableName, text))
		return false;
	if (m_keptSaves.refuses(fileName, "Saving " + fileName + " refused", "GameLua"))
		return false;

	// The disk's are not: the game goes on, and the old file stays whole.
	try
	{
		if (encrypted)
			writePersistentFile(fileName, text);
		else
		{
			io::AppDataOutputStream file(fileName);
			file.write(text.data(), static_cast<int>(text.size()));
			file.commit();
		}
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Saving %s failed: %s",
			fileName.c_str(), e.what());
		return false;
	}
	return true;
}

bool GameLua::savePersistentLuaFile(const std::string& fileName, const std::string& tableName)
{
	return saveLuaFile(fileName, tableName, true);
}

void GameLua::storePersistentData()
{
}
