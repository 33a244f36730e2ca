#include "GameLua.h"

bool GameLua::checkForLuaFile(const std::string&)
{
	return false;
}

void GameLua::onLoadLuaFileFail(const std::string&)
{
}

int GameLua::loadLuaFileToObject(lua::LuaState* state)
{
	return 0;
}

void GameLua::loadLuaFile(const std::string&, const std::string&, bool, bool)
{
}
