#ifndef TESTS_SUPPORT_NULLOS_H
#define TESTS_SUPPORT_NULLOS_H

#include <framework/OSInterface.h>
#include <string>

namespace testsupport
{

/** A platform that does what it is asked without a trace: no data folder, no window, no mouse. */
class NullOS : public framework::OSInterface
{
public:
	void loadShaders(const std::string&, bool) override {}
	std::string getDefaultDataPath() override { return ""; }
	void setResolution(int, int) override {}
	void setOrientation(gr::Context::OrientationType) override {}
	void allowSleep(bool) override {}
	bool isSilentProfile() override { return false; }
	void startUpdate() override {}
	void stopUpdate() override {}
	void setFullscreen(bool) override {}
	bool isFullscreen() const override { return false; }
	bool captureMouse(bool) override { return false; }
	bool isMouseCaptured() const override { return false; }
	bool setMousePosition(int, int) override { return true; }
	void setCursor(const std::string&) override {}
};

} // namespace testsupport

#endif
