#include "GameLua.h"

int GameLua::renderGravityVisualsNative(lua::LuaState* state)
{
	return 0;
}
