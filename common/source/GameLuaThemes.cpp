#include "GameLua.h"

void GameLua::createThemeSprite(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, float, float)
{
}

void GameLua::removeThemeSprite(const std::string&, float)
{
}

void GameLua::modifyThemeSprite(const std::string&, float, float, float, float, float, float)
{
}

void GameLua::rotateThemeSprites(float)
{
}

void GameLua::setThemeSprite(const std::string&, const std::string&, float)
{
}

void GameLua::setThemeOffsetY(const std::string&, float)
{
}

void GameLua::setSpriteRotation(const std::string&, float)
{
}

void GameLua::setDecorationObjects(const std::string&)
{
}

void GameLua::setPivotOffset(const std::string&, float, float)
{
}

void GameLua::setScale(const std::string&, float, float)
{
}

void GameLua::native_refreshThemeSystem()
{
}

void GameLua::setSprite(const std::string&, const std::string&)
{
}

void GameLua::setVisible(const std::string&, bool)
{
}

void GameLua::setTexture(const std::string&, const std::string&)
{
}

void GameLua::setTextureScale(const std::string&, float)
{
}

void GameLua::setTheme(const std::string&)
{
}

void GameLua::createThemeAnimation(const lua::LuaTable&)
{
}

void GameLua::releaseDecorations(RenderObjectData&)
{
	// Nothing makes decoration records yet: setDecorationObjects frees them here.
}
