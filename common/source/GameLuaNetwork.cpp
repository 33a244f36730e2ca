#include "GameLua.h"

void GameLua::checkMainMenuAd(const std::string&)
{
}

void GameLua::native_startURLThread(const std::string&)
{
}

void GameLua::checkInstalledAppsOnline(const std::string&)
{
}

void GameLua::checkInstalledAppsOffline(const std::string&)
{
}
