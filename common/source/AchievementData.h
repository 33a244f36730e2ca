#ifndef ACHIEVEMENTDATA_H
#define ACHIEVEMENTDATA_H

#include <string>

/**
 * One achievement as Game Center hands it to the game core: a description
 * (id, title, achievedText) or the player's progress (id, completed,
 * hidden, percentComplete).
 */
struct AchievementData
{
	std::string id;
	std::string title;
	std::string achievedText;
	bool completed = false;
	bool hidden = false;
	float percentComplete = 0.0f;
};

#endif
