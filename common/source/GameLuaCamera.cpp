#include "GameLua.h"

void GameLua::setTopLeft(float, float)
{
}

void GameLua::setMaxWorldScale(float)
{
}

void GameLua::setWorldScale(float)
{
}

void GameLua::resetMouseWheelScale(float)
{
}

void GameLua::setStartingCameraValue(bool)
{
}

void GameLua::setCameraLimits(float)
{
}
