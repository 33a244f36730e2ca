#include "GameLua.h"

int GameLua::GetDate()
{
	return 0;
}

void GameLua::createDirectory(const std::string&)
{
}

bool GameLua::checkDirectory(const std::string&)
{
	return false;
}

float GameLua::performBitwiseAnd(float, float)
{
	return 0;
}

float GameLua::performBitwiseOr(float, float)
{
	return 0;
}

lua::LuaTable GameLua::getCurrentTime()
{
	return lua::LuaTable(getState());
}

int GameLua::getTimeDifference(lua::LuaState* state)
{
	return 0;
}

int GameLua::getTimeDifferenceInSeconds(lua::LuaState* state)
{
	return 0;
}

void GameLua::importJSONToLuaTable(const std::string&, const std::string&)
{
}

std::string GameLua::exportLuaTableAsJSON(const std::string&)
{
	return std::string();
}

std::string GameLua::GetJSONDiff(const std::string&, const std::string&)
{
	return std::string();
}

std::string GameLua::decodeBase64(const std::string&)
{
	return std::string();
}
