#include "GameLua.h"
#include "PersistentFile.h"
#include <io/AppDataOutputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaState.h>

lua::LuaTable GameLua::loadPersistentFile(const std::string& name)
{
	PersistentFileLoad load = readPersistentFile(*getState(), name);
	switch (load.state)
	{
	case PersistentFileLoad::LOADED:
		break;
	case PersistentFileLoad::MISSING:
		m_failedLuaFiles.push_back("File Created:" + name);
		break;
	case PersistentFileLoad::UNREADABLE:
	case PersistentFileLoad::DAMAGED:
		// The file is kept aside by now; the scripts learn that the table is
		// not what was saved.
		m_failedLuaFiles.push_back("Load failed:" + name);
		logAnalyticsEvent("Load failed", "Filename", name, "Reason", load.reason);
		break;
	}
	return load.table;
}

void GameLua::saveLuaFile(const std::string& fileName, const std::string& tableName, bool encrypted)
{
	if (encrypted)
	{
		writePersistentTable(*this, tableName, fileName);
		return;
	}
	if (!isTable(tableName))
		return;
	// The whole text first: the stream puts whatever it holds in place of
	// the old file when it goes away.
	io::ByteArrayOutputStream text;
	getTable(tableName).write(text, 0, false);
	io::AppDataOutputStream file(fileName);
	file.write(text.data().data(), static_cast<int>(text.data().size()));
}

void GameLua::savePersistentLuaFile(const std::string& fileName, const std::string& tableName)
{
	saveLuaFile(fileName, tableName, true);
}

void GameLua::storePersistentData()
{
}
