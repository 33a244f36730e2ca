#include "GameLua.h"
#include "PersistentFile.h"
#include <io/AppDataOutputStream.h>
#include <lua/LuaState.h>

lua::LuaTable GameLua::loadPersistentFile(const std::string& name)
{
	try
	{
		return readPersistentTable(*getState(), name);
	}
	catch (const lang::Exception&)
	{
		m_failedLuaFiles.push_back("File Created:" + name);
		return lua::LuaTable(getState());
	}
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
	io::AppDataOutputStream file(fileName);
	getTable(tableName).write(file, 0, false);
}

void GameLua::savePersistentLuaFile(const std::string& fileName, const std::string& tableName)
{
	saveLuaFile(fileName, tableName, true);
}

void GameLua::storePersistentData()
{
}
