#ifndef TESTS_FRAMEWORK_APP_TESTAPP_H
#define TESTS_FRAMEWORK_APP_TESTAPP_H

#include <framework/App.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/RemoteNotificationsListener.h>
#include <cstdint>

namespace testapp
{

/**
 * Plays the game's part until the game core exists: logs everything the
 * shell tells it under the tag "TestApp" and draws a picture that says
 * which frame it is (see draw). The Pause key stops its frame loop and
 * starts it again.
 */
class TestApp : public framework::App, public pf::LocalNotificationsListener,
	public pf::RemoteNotificationsListener
{
public:
	/** Background and moving-bar colours, 0xAARRGGBB. */
	static const uint32_t BACKGROUND = 0xFF2040C0;
	static const uint32_t BAR = 0xFFF0C020;

	/** The bar of frame n covers x from barLeft(n) to barLeft(n) + 100, y from 200 to 300 (screen pixels). */
	static int barLeft(int frame) { return 10 * frame; }

	TestApp(framework::OSInterface* os, gr::Context* context);
	~TestApp() override;

	void update(float step, gr::Context* context, int flags) override;
	void keyDown(KeyType key) override;
	void keyUp(KeyType key) override;
	void orientationChanged() override;
	void resolutionChanged() override;
	void mouseMove(int x, int y) override;
	void touchBegan(const framework::TouchEvent& event) override;
	void touchMoved(const framework::TouchEvent& event) override;
	void touchEnded(const framework::TouchEvent& event) override;
	void activate(bool active) override;
	bool activateAudio(bool active) override;
	void loadFromUrl(const std::string& url) override;

	void notificationReceived(const std::string& eventName) override;
	void onRemoteNotification(const std::string& payloadJson) override;
	void onRemoteNotificationToken(const std::string&) override {}

private:
	gr::Context* m_context;
	int m_frame;
	bool m_loopStopped;
};

} // testapp

#endif
