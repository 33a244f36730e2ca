#ifndef GAMECENTERBRIDGE_H
#define GAMECENTERBRIDGE_H

#include "AchievementData.h"
#include "ScoreData.h"
#include <lua/LuaTable.h>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GameCenter;

/**
 * The game core's end of the Game Center bridge: the glue (GameCenter)
 * reads the game's leaderboard and achievement definitions through it and
 * hands its answers over through it, on the main thread. GameLua puts each
 * answer into the scripts' table "gameCenter" and calls the scripts.
 */
class GameCenterBridge
{
public:
	virtual ~GameCenterBridge() {}

	/** The pairs of "leaderboards" whose key and value are strings (name, category), in table order. */
	virtual std::vector<std::pair<std::string, std::string>> getLeaderboardDefinitions() = 0;
	/** The pairs of "achievements" with a string key and a table value, in table order. */
	virtual std::vector<std::pair<std::string, lua::LuaTable>> getAchievementDefinitions() = 0;

	/** The scripts' "gameCenterSupported". */
	virtual void setGameCenterSupported(bool supported) = 0;
	/** The player signed in: keeps the glue, builds "gameCenter", starts the loads, calls "enableGameCenter". */
	virtual void prepareGameCenter(GameCenter* gameCenter, const std::string& playerID, const std::string& alias) = 0;
	/** The player signed out. */
	virtual void removeGameCenter() = 0;
	/** Game Center is not supported: as signed out, and "gameCenterSupported" false. */
	virtual void removeSupport() = 0;
	virtual void hideLoadingInitGameCenter() = 0;
	/** Category identifier to title. */
	virtual void setLeaderboardCategories(const std::map<std::string, std::string>& categories) = 0;
	virtual void setLeaderboardScores(const std::vector<ScoreData>& scores, const std::string& category, int range,
		int localRank, int localScore) = 0;
	virtual void setAchievementMetaData(const std::vector<AchievementData>& descriptions) = 0;
	virtual void setAchievements(const std::vector<AchievementData>& progress) = 0;
	virtual void setAchievementsLoading(bool loading) = 0;
	virtual void highScoresPosted(const std::string& category) = 0;
	virtual void achievementRegistered(const std::string& id) = 0;
	/** "leaderboard" or "achievement": the request before that screen came back. */
	virtual void stopMainMenuAnimation(const std::string& which) = 0;
};

#endif
