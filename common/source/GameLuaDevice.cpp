/*
 * Device-level calls that the scripts make. They reach the operating system through the app's OS
 * interface and reach the host for input settings, and several of them do nothing. Each OS call
 * fetches the interface through osOf first, so without an app a setter has no effect and a query
 * answers false.
 */
#include "GameLua.h"
#include "GameHost.h"
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <lang/Exception.h>
#include <lang/Math.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

namespace
{

// Returns null when there is no app; each caller in this file checks for that before using the
// result.
framework::OSInterface* osOf(framework::App* app)
{
	return app ? app->getOSInterface() : nullptr;
}

} // namespace

void GameLua::openBarnesAndNobleShop(const std::string&)
{
}

void GameLua::requestExit()
{
	// Exits with status 0, and unlike the OS calls it does not check m_app for null.
	m_app->quit(0);
}

void GameLua::print(const std::string&)
{
}

void GameLua::checkForUpdates()
{
}

void GameLua::callVersionUpdater()
{
}

void GameLua::captureMouse(bool capture)
{
	if (framework::OSInterface* os = osOf(m_app))
		os->captureMouse(capture);
}

bool GameLua::isMouseCaptured()
{
	framework::OSInterface* os = osOf(m_app);
	// Answers false both when there is no app and when the interface reports no capture.
	return os && os->isMouseCaptured();
}

void GameLua::setFullScreenMode(bool fullscreen)
{
	if (framework::OSInterface* os = osOf(m_app))
		os->setFullscreen(fullscreen);
}

void GameLua::setResolution(float width, float height)
{
	if (framework::OSInterface* os = osOf(m_app))
		os->setResolution(lang::Math::toInt32(width), lang::Math::toInt32(height));
}

bool GameLua::isInFullScreenMode()
{
	framework::OSInterface* os = osOf(m_app);
	return os && os->isFullscreen();
}

std::string GameLua::getClipboardText()
{
	return std::string();
}

void GameLua::setIsMultitouchMouseWheelSimulationEnabled(bool enabled)
{
	if (GameHost* host = m_host)
		host->setMultitouchMouseWheelSimulationEnabled(enabled);
}

bool GameLua::doesMouseClickSetsTouchCount()
{
	return false;
}

void GameLua::enableSmoothZooming(bool smooth)
{
	if (GameHost* host = m_host)
		host->setSmoothZooming(smooth);
}

void GameLua::throwException(const std::string&)
{
	// The text is not part of the exception: the crash report carries an
	// empty message, and, as for error(""), where in the scripts it came from.
	throw lua::LuaException(std::string(), lua::LuaState::getStackTrace(getState()->getLuaState()));
}

void GameLua::goToTaskSwitcherLua()
{
}

void GameLua::setGameOn(bool on)
{
	// Sleep is allowed only while the game is off: setGameOn(true) keeps the device awake and
	// setGameOn(false) lets it sleep.
	if (framework::OSInterface* os = osOf(m_app))
		os->allowSleep(!on);
}

void GameLua::printGlobals()
{
	// Walks the table as a debugging aid would; there is nowhere to print to.
	lua::LuaState* state = getState();
	// Pops the table and key pushed below when the method returns, so the walk leaves the stack as
	// it found it.
	lua::LuaStackRestore restore(state);
	pushMember("this");
	state->pushNil();
	// Each next pops the key and pushes the following key and its value; popping the value leaves
	// the key for the next step, and next returns false once the last entry is passed.
	while (state->next(-2))
		state->pop(1);
}
