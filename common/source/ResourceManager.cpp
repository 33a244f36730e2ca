#include "ResourceManager.h"
#include "GameLua.h"

ResourceManager::ResourceManager(lua::LuaState* state, GameLua* game) : lua::LuaObject(state), m_game(game)
{
	m_game->setTable("ResourceManager", *this);
}

ResourceManager::~ResourceManager()
{
}
