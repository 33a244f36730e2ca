#include "GameLua.h"

void GameLua::resetTimer()
{
}

void GameLua::logFlurryTimerEvent(const std::string&)
{
}

void GameLua::logFlurryEvent(const std::string&)
{
}

void GameLua::logFlurryEventWithParam(const std::string&, const std::string&, const std::string&)
{
}

void GameLua::logFlurryEventWithParams(const std::string&, const std::string&)
{
}
void GameLua::prepareFlurry(flurry::Flurry* flurry)
{
	m_flurry = flurry;
}

void GameLua::logAnalyticsEvent(const std::string&, const std::string&, const std::string&)
{
}
