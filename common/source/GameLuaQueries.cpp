#include "GameLua.h"

int GameLua::getIntersectingObjects(lua::LuaState* state)
{
	return 0;
}

int GameLua::getRayCastedObjects(lua::LuaState* state)
{
	return 0;
}
