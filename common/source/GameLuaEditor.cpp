#include "GameLua.h"

void GameLua::setEditing(bool)
{
}

void GameLua::loadBlocksForEditing()
{
}
