#ifndef RESOURCEMANAGER_H
#define RESOURCEMANAGER_H

#include <lua/LuaObject.h>

class GameLua;

/** The scripts' resource manager, published in the game's table as "ResourceManager". */
class ResourceManager : public lua::LuaObject
{
public:
	ResourceManager(lua::LuaState* state, GameLua* game);
	~ResourceManager() override;

private:
	GameLua* m_game;
};

#endif
