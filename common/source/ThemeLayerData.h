#ifndef THEMELAYERDATA_H
#define THEMELAYERDATA_H

#include "GameLua.h"

/** One background or foreground layer of the theme. */
struct GameLua::ThemeLayerData
{
	std::string name;
};

#endif
