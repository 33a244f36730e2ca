#include "GameLua.h"

void GameLua::drawSelectedTexturizedObject(const std::string&, const std::string&, float, float, float, float)
{
}

void GameLua::drawGameNative(int)
{
}

void GameLua::drawBackgroundNative(float)
{
}

void GameLua::drawLayer(float)
{
}

void GameLua::drawForegroundNative()
{
}

void GameLua::drawForeground()
{
}

int GameLua::drawBoxNative(lua::LuaState* state)
{
	return 0;
}
