#ifndef ACHIEVEMENTDATA_H
#define ACHIEVEMENTDATA_H

#include "GameLua.h"

/** One achievement waiting for its report. */
struct GameLua::AchievementData
{
	std::string id;
};

#endif
