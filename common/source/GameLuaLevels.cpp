#include "GameLua.h"

void GameLua::loadLevel(const std::string&)
{
}

void GameLua::saveLevel(const std::string&)
{
}
