#include "GameLua.h"

void GameLua::ClearSimulationTrajectory()
{
}

void GameLua::updateFlyerTrajectoryTable()
{
}

void GameLua::populateAimingAid()
{
}

void GameLua::setSelectedFlyerDuringSimulation(const std::string&)
{
}

void GameLua::enableAimingAid(bool)
{
}

float GameLua::getAimingTime()
{
	return 0;
}

void GameLua::clearAimingAid(float)
{
}

void GameLua::startNewTrajectory()
{
}

void GameLua::addToTrajectory(float, float, float)
{
}

void GameLua::addPuffToTrajectory(float, float, float)
{
}

void GameLua::setNormalTrailSprite(const std::string&)
{
}

void GameLua::setSpecialTrailSprite(const std::string&)
{
}

void GameLua::setAimingAidSprite(const std::string&)
{
}

void GameLua::drawTrajectories()
{
	// The trails do not draw yet; the scene calls this before its first flyer.
}

void GameLua::drawSimulationTrajectory()
{
	// The aiming preview does not draw yet; the scene calls this after its objects.
}

void GameLua::clearTrajectories()
{
	// The trails are not recorded yet: there is nothing to forget.
}
