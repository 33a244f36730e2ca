#ifndef TESTS_FRAMEWORK_APP_TESTAPP_H
#define TESTS_FRAMEWORK_APP_TESTAPP_H

#include <framework/App.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/RemoteNotificationsListener.h>
#include <pf/VideoPlayer.h>
#include <pf/WebView.h>
#include <pf/WebViewListener.h>
#include <cstdint>

namespace testapp
{

/**
 * Plays the game's part until the game core exists: logs everything the
 * shell tells it under the tag "TestApp" and draws a picture that says
 * which frame it is (the bar, see barLeft), over a strip of colour levels
 * for comparing pictures exactly (see RAMP_TOP).
 *
 * Opened with the URL "testapp://webview/FOLDER/NAME.html" it loads that
 * page of the bundle into a web view over the game (WEBVIEW_*), logs
 * "webview loaded" when it has loaded and shows it at once, as a game does.
 * With "testapp://video/NAME" it plays that movie of the bundle and stops
 * its frame loop meanwhile, as the game does; it logs "video started" and
 * "video playlist ended".
 * The Pause key stops its frame loop and starts it again.
 */
class TestApp : public framework::App, public pf::LocalNotificationsListener,
	public pf::RemoteNotificationsListener, public pf::WebViewListener, public pf::VideoPlayerListener
{
public:
	/** Background and moving-bar colours, 0xAARRGGBB. */
	static const uint32_t BACKGROUND = 0xFF2040C0;
	static const uint32_t BAR = 0xFFF0C020;

	/** The bar of frame n covers x from barLeft(n) to barLeft(n) + 100, y from 200 to 300 (screen pixels). */
	static int barLeft(int frame) { return 10 * frame; }
	/**
	 * The strip covers y from RAMP_TOP to RAMP_TOP + 32 across the screen in
	 * 16-pixel columns, 64 of them: column i has every level of a 6-bit
	 * channel in green, each level of a 5-bit one twice in red and in blue.
	 */
	static const int RAMP_TOP = 720;
	static uint32_t rampColour(int column);

	/** The web view's rectangle in screen pixels. */
	static const int WEBVIEW_X = 200;
	static const int WEBVIEW_Y = 400;
	static const int WEBVIEW_WIDTH = 400;
	static const int WEBVIEW_HEIGHT = 300;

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

	void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view) override;
	void onVideoStarted(pf::VideoPlayer& player, pf::VideoPlayerPlayListItem item) override;
	void onVideoPlaylistEnded(pf::VideoPlayer& player, std::vector<pf::VideoPlayerPlayListItem> playlist) override;

private:
	gr::Context* m_context;
	int m_frame;
	bool m_loopStopped;
	lang::Ptr<pf::WebView> m_webView;
	lang::Ptr<pf::VideoPlayer> m_video;
};

} // testapp

#endif
