/*
 * Passes the game's OS requests to the AppController that owns this object. Resolution and
 * orientation changes reset the controller's graphics context and then notify the App, sleep
 * control goes to the host's idle timer, and frame-loop start and stop go to the controller while
 * a flag records whether the game stopped the loop. The fullscreen, mouse, cursor and shader calls
 * change nothing and return fixed answers.
 */
#include "DesktopOSInterface_linux.h"
#include "AppController_linux.h"

namespace framework
{

DesktopOSInterface::DesktopOSInterface(AppController* controller) :
	m_controller(controller), m_orientation(gr::Context::ORIENTATION_PORTRAIT), m_stoppedByGame(false)
{
}

void DesktopOSInterface::loadShaders(const std::string&, bool)
{
}

std::string DesktopOSInterface::getDefaultDataPath()
{
	return m_defaultDataPath;
}

void DesktopOSInterface::setResolution(int width, int height)
{
	// Either step is skipped when its target does not exist yet, so this is harmless before
	// launch.
	if (gr::Context* context = m_controller->context())
		context->reset(width, height);
	if (App* app = App::get())
		app->resolutionChanged();
}

void DesktopOSInterface::setOrientation(gr::Context::OrientationType orientation)
{
	// Stored before the early return, so orientation() reports the request even without a context
	// or when nothing changes.
	m_orientation = orientation;
	gr::Context* context = m_controller->context();
	if (!context || context->orientation() == orientation)
		return;
	context->setOrientation(orientation);
	const AppController::Screen& screen = m_controller->screen();
	// Pixel size is the screen's point size times its scale, truncated: 320 x 2.5 gives 800.
	setResolution(int(screen.width * screen.scale), int(screen.height * screen.scale));
	if (App* app = App::get())
		app->orientationChanged();
}

void DesktopOSInterface::allowSleep(bool allow)
{
	m_controller->host().setIdleTimerDisabled(!allow);
}

bool DesktopOSInterface::isSilentProfile()
{
	return false;
}

void DesktopOSInterface::startUpdate()
{
	// Cleared before the allowUpdate check, so a start the controller refuses still no longer
	// counts as stopped by the game.
	m_stoppedByGame = false;
	if (m_controller->allowUpdate())
		m_controller->startUpdate();
}

void DesktopOSInterface::stopUpdate()
{
	m_stoppedByGame = true;
	m_controller->stopUpdate();
}

void DesktopOSInterface::setFullscreen(bool)
{
}

bool DesktopOSInterface::isFullscreen() const
{
	return true;
}

bool DesktopOSInterface::captureMouse(bool)
{
	return true;
}

bool DesktopOSInterface::isMouseCaptured() const
{
	return false;
}

bool DesktopOSInterface::setMousePosition(int, int)
{
	return false;
}

void DesktopOSInterface::setCursor(const std::string&)
{
}

} // framework
