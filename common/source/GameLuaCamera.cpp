// The camera: the top-left corner and world scale that the scripts hand over
// every frame, the background's parallax reference switch, and the zoom
// values of the application that the scripts reset.

#include "GameLua.h"
#include "GameHost.h"
#include <lang/log.h>
#include <cmath>

void GameLua::setTopLeft(float x, float y)
{
	m_topLeftX = x;
	m_topLeftY = y;
}

void GameLua::setMaxWorldScale(float scale)
{
	if (GameHost* host = m_host)
		host->setMaxWorldScale(scale);
}

void GameLua::setWorldScale(float scale)
{
	// The drawing divides by the world scale and tiles the screen in steps
	// of it: a scale of 0 or less (or not a number) would give no picture or
	// a loop without end, so such a scale is refused and the old one kept.
	if (!(scale > 0.0f) || !std::isfinite(scale))
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"setWorldScale: the scale must be above 0, not %g\n", static_cast<double>(scale));
		return;
	}
	m_worldScale = scale;
	if (GameHost* host = m_host)
		host->setPinchBaseScale(scale);
}

void GameLua::resetMouseWheelScale(float value)
{
	if (GameHost* host = m_host)
		host->resetWheelZoom(value);
}

void GameLua::setStartingCameraValue(bool held)
{
	m_startingCameraValue = held;
}

void GameLua::setCameraLimits(float limits)
{
	m_cameraLimits = limits;
}
