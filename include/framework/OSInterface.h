#ifndef FRAMEWORK_OSINTERFACE_H
#define FRAMEWORK_OSINTERFACE_H

#include <gr/Context.h>
#include <string>
#include <vector>

namespace framework
{

/** What the application and the game may ask of the platform. */
class OSInterface
{
public:
	virtual ~OSInterface();

	virtual void loadShaders(const std::string& name, bool reload) = 0;
	/** The folder that App::path puts first. */
	virtual std::string getDefaultDataPath() = 0;
	virtual void setResolution(int width, int height) = 0;
	virtual void setOrientation(gr::Context::OrientationType orientation) = 0;
	virtual void allowSleep(bool allow) = 0;
	virtual bool isSilentProfile() = 0;
	/** Lets the frame loop run again after stopUpdate. */
	virtual void startUpdate() = 0;
	/** Stops the frame loop until startUpdate; activation does not restart it meanwhile. */
	virtual void stopUpdate() = 0;
	virtual void setFullscreen(bool fullscreen) = 0;
	virtual bool isFullscreen() const = 0;
	virtual bool captureMouse(bool capture) = 0;
	virtual bool isMouseCaptured() const = 0;
	virtual bool setMousePosition(int x, int y) = 0;
	virtual void setCursor(const std::string& name) = 0;

protected:
	std::vector<std::string> m_texts;
};

} // framework

#endif
