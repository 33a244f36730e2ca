#include "GameLua.h"

bool GameLua::addNotificationAfter(const std::string&, float, const std::string&)
{
	return false;
}

bool GameLua::removeNotification(const std::string&)
{
	return false;
}

void GameLua::removeAllNotifications()
{
}

void GameLua::setNotificationCallback(const std::string&)
{
}

void GameLua::playVideo(const std::string&)
{
}

void GameLua::setChannelCountLimit(int, int)
{
}
void GameLua::notificationReceived(const std::string&)
{
}
