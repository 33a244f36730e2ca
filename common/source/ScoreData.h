#ifndef SCOREDATA_H
#define SCOREDATA_H

#include "GameLua.h"

/** One leaderboard score waiting for its upload. */
struct GameLua::ScoreData
{
	std::string leaderboard;
};

#endif
