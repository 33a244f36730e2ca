/*
 * Script calls for local notifications, video playback and audio clip limits. Notification calls
 * go to the object given by setLocalNotifications, which must come first because they use it
 * unchecked; a notification that arrives is passed by event name to the stored script function.
 */
#include "GameLua.h"
#include <audio/AudioOutput.h>
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/VideoPlayer.h>

void GameLua::setLocalNotifications(lang::Ptr<pf::LocalNotifications> notifications)
{
	m_localNotifications = notifications;
}

bool GameLua::addNotificationAfter(const std::string& eventName, float seconds, const std::string& text)
{
	// Notifications are refused only when the setting exists as a boolean and is false; a missing
	// setting lets them through.
	if (m_appSettings->isBoolean("notifications") && !m_appSettings->getBoolean("notifications"))
		return false;
	return m_localNotifications->addNotificationAfter(eventName, seconds, text);
}

bool GameLua::removeNotification(const std::string& eventName)
{
	return m_localNotifications->removeNotification(eventName);
}

void GameLua::removeAllNotifications()
{
	m_localNotifications->removeAllNotifications();
}

void GameLua::setNotificationCallback(const std::string& functionName)
{
	m_notificationCallback = functionName;
}

void GameLua::notificationReceived(const std::string& eventName)
{
	if (m_notificationCallback.empty())
		return;
	// A copy, since the called script may replace the callback name while the call runs.
	const std::string callback = m_notificationCallback;
	call(callback.c_str(), eventName);
}

void GameLua::playVideo(const std::string& path)
{
	m_videoPlayer->addListener(this);
	m_videoPlayer->setSource(path);
	m_videoPlayer->play();
	m_videoPlayer->show();
	// No frame runs while the video plays; the player restarts the loop
	// through the shell when the video ends or the player cancels it.
	if (framework::OSInterface* os = m_app->getOSInterface())
		os->stopUpdate();
}

void GameLua::setChannelCountLimit(int track, int limit)
{
	// Without an audio output the limit is dropped silently.
	if (audio::AudioOutput* output = m_resources->getAudioOutput())
		output->setClipCountLimit(track, limit);
}
