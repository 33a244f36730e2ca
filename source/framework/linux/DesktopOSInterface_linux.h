#ifndef FRAMEWORK_LINUX_DESKTOPOSINTERFACE_H
#define FRAMEWORK_LINUX_DESKTOPOSINTERFACE_H

#include <framework/OSInterface.h>

namespace framework
{

class AppController;

/** The OS interface of the desktop shell; the controller owns it. */
class DesktopOSInterface : public OSInterface
{
public:
	explicit DesktopOSInterface(AppController* controller);

	void loadShaders(const std::string& name, bool reload) override;
	std::string getDefaultDataPath() override;
	void setResolution(int width, int height) override;
	void setOrientation(gr::Context::OrientationType orientation) override;
	void allowSleep(bool allow) override;
	bool isSilentProfile() override;
	void startUpdate() override;
	void stopUpdate() override;
	void setFullscreen(bool fullscreen) override;
	bool isFullscreen() const override;
	bool captureMouse(bool capture) override;
	bool isMouseCaptured() const override;
	bool setMousePosition(int x, int y) override;
	void setCursor(const std::string& name) override;

	/** The game stopped the frame loop and has not started it again. */
	bool stoppedByGame() const { return m_stoppedByGame; }
	gr::Context::OrientationType orientation() const { return m_orientation; }

private:
	AppController* m_controller;
	gr::Context::OrientationType m_orientation;
	std::string m_defaultDataPath;
	bool m_stoppedByGame;
};

} // framework

#endif
