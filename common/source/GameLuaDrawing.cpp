#include "GameLua.h"

void GameLua::setBGColor(float, float, float)
{
}

int GameLua::getBGColorNative(lua::LuaState* state)
{
	return 0;
}

void GameLua::drawRubberband(float, float, float, float, float, const std::string&)
{
}

int GameLua::drawUITextNative(lua::LuaState* state)
{
	return 0;
}

void GameLua::renderMaskedImageNative(const std::string&, int, int, int, int, int, int, int, int, float)
{
}

void GameLua::drawString3D(const std::string&, const std::string&, float, float, float, float, float, float, float)
{
}

void GameLua::drawRect(float, float, float, float, float, float, float, float, bool)
{
}

void GameLua::drawTexturedRect(const std::string&, float, float, float, float, bool)
{
}

int GameLua::setRenderState(lua::LuaState* state)
{
	return 0;
}

void GameLua::native_setAlpha(float)
{
}

void GameLua::drawParticlesNative()
{
}

void GameLua::drawMenuParticlesNative()
{
}

void GameLua::updateMenuParticlesNative(float)
{
}

void GameLua::setMenuParticlesScale(float)
{
}

void GameLua::clearParticlesNative()
{
}

void GameLua::clearParticlesWithTagNative(const std::string&)
{
}

void GameLua::enableInGameParticlesNative(bool)
{
}

void GameLua::drawTexturedLine2D(const std::string&, float, float, float, float, float, float, float, float, float)
{
}

void GameLua::drawLine2D(float, float, float, float, float, float, float, float, float)
{
}

void GameLua::drawRectLines(float, float, float, float, float, float, float, float, float)
{
}

void GameLua::drawCompoSprite(const std::string&, float, float)
{
}

void GameLua::clipText(const std::string&, const std::string&, float)
{
}

void GameLua::particleLevelLimitsChanged(int, int, int, int, int, int, int, int)
{
	// The particle system does not keep level edges yet: it hears of them here.
}
