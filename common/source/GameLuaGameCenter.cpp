#include "GameLua.h"

void GameLua::initGameCenter()
{
}

void GameLua::getLeaderboardScoresForPlayers()
{
}

void GameLua::getLeaderboardScoresForRange(const std::string&, float, float)
{
}

void GameLua::showLeaderboards()
{
}

void GameLua::showAchievements()
{
}

void GameLua::postHighscore(const std::string&, float)
{
}

void GameLua::unlockAchievement(const std::string&, const std::string&)
{
}

void GameLua::setStat(const std::string&, int)
{
}

void GameLua::setStatFloat(const std::string&, float)
{
}

void GameLua::activateGameOverlayToStore()
{
}
void GameLua::prepareGameCenter(GameCenter* gameCenter, const std::string&, const std::string&)
{
	m_gameCenter = gameCenter;
}
