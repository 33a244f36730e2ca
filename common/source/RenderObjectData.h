#ifndef RENDEROBJECTDATA_H
#define RENDEROBJECTDATA_H

#include "GameLua.h"

/** One named level object: its body, drawing and game state. */
struct GameLua::RenderObjectData
{
	std::string name;
	b2Body* body = nullptr;
};

#endif
