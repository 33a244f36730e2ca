#ifndef JOINTDATA_H
#define JOINTDATA_H

#include "GameLua.h"

/** One named joint. */
struct GameLua::jointData
{
	std::string name;
	b2Joint* joint = nullptr;
};

#endif
