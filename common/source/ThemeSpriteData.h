#ifndef THEMESPRITEDATA_H
#define THEMESPRITEDATA_H

#include "GameLua.h"

/** One sprite of a theme layer. */
struct GameLua::ThemeSpriteData
{
	std::string name;
};

#endif
