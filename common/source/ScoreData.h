#ifndef SCOREDATA_H
#define SCOREDATA_H

#include <cstdint>
#include <string>

/** One leaderboard entry as Game Center hands it to the game core. */
struct ScoreData
{
	std::string playerID;
	std::string alias;
	/** The place on the leaderboard; the first place is 1. */
	std::int32_t rank = 0;
	std::int32_t score = 0;
	std::string formattedValue;
	std::string category;
};

#endif
