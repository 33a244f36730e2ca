#include "TestApp.h"
#include <framework/OSInterface.h>
#include <lang/log.h>
#include <pf/LocalNotifications.h>
#include <pf/detail/RemoteNotifications.h>

// Logs at INFO level under the tag "TestApp" with the calling file, function and line, taking
// printf-style arguments.
#define TESTAPP_LOG(...) lang::log::log("TestApp", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, __VA_ARGS__)

namespace testapp
{

TestApp::TestApp(framework::OSInterface* os, gr::Context* context) :
	framework::App(os), m_context(context), m_frame(0), m_loopStopped(false)
{
	pf::LocalNotifications::addListener(this);
	pf::detail::addRemoteNotificationsListener(this);
	TESTAPP_LOG("init renderer %d size %dx%d orientation %d", int(context->platform()), context->width(),
		context->height(), int(context->orientation()));
}

TestApp::~TestApp()
{
	pf::detail::removeRemoteNotificationsListener(this);
	TESTAPP_LOG("terminate after %d frames", m_frame);
}

void TestApp::update(float step, gr::Context* context, int)
{
	// Counted before drawing, so the first frame is 1 and its bar starts at x = 10.
	++m_frame;
	TESTAPP_LOG("frame %d step %.6f", m_frame, double(step));
	gr::RenderState2D& state = context->getRenderState2D();
	// The clip rectangle found on entry is taken as the whole screen; each clear below is limited
	// by resetting clipRect first.
	const gr::Rect all = state.clipRect;
	context->clear(BACKGROUND, true, false, false);
	// One 16-pixel column per step while its left edge is inside the screen: a width of 1024 gives
	// columns 0 to 63, 64 in all.
	for (int i = 0; i * 16 < all.width(); ++i)
	{
		state.clipRect = gr::Rect(i * 16, RAMP_TOP, i * 16 + 16, RAMP_TOP + 32);
		context->clear(rampColour(i), true, false, false);
	}
	// Frame 3 clears x 30 to 130 and y 200 to 300, so the bar moves 10 pixels per frame.
	state.clipRect = gr::Rect(barLeft(m_frame), 200, barLeft(m_frame) + 100, 300);
	context->clear(BAR, true, false, false);
	// Restoring the full rectangle matters: the next update reads it as the screen size, and a
	// left-over bar rectangle would shrink the strip to it.
	state.clipRect = all;
	context->present();
}

uint32_t TestApp::rampColour(int column)
{
	// Scales value from 0..top to 0..255, rounding to nearest: column 5 gives red (1275 + 15) / 31
	// = 41, green (1275 + 31) / 63 = 20 and blue level(35 % 32 = 3, 31) = 25, so 0xFF291419.
	auto level = [](int value, int top) { return uint32_t((value * 255 + top / 2) / top); };
	return 0xFF000000u | level(column % 32, 31) << 16 | level(column % 64, 63) << 8 | level(column * 7 % 32, 31);
}

void TestApp::keyDown(KeyType key)
{
	TESTAPP_LOG("keyDown %s", toString(key));
	// Pause stops the frame loop and starts it again, as the game does
	// around a full-screen video.
	if (key == KEY_PAUSE)
	{
		// The flag records which of stopUpdate and startUpdate comes next, since each press flips
		// it.
		m_loopStopped = !m_loopStopped;
		if (m_loopStopped)
			getOSInterface()->stopUpdate();
		else
			getOSInterface()->startUpdate();
	}
}

void TestApp::keyUp(KeyType key)
{
	TESTAPP_LOG("keyUp %s", toString(key));
}

void TestApp::orientationChanged()
{
	TESTAPP_LOG("orientationChanged %d", int(m_context->orientation()));
}

void TestApp::resolutionChanged()
{
	TESTAPP_LOG("resolutionChanged %dx%d", m_context->width(), m_context->height());
}

void TestApp::mouseMove(int x, int y)
{
	TESTAPP_LOG("mouseMove %d %d", x, y);
}

void TestApp::touchBegan(const framework::TouchEvent& event)
{
	// App's handler runs first so whatever it does with the touch is kept; this override only adds
	// the log line.
	App::touchBegan(event);
	TESTAPP_LOG("touchBegan %d %d", event.x, event.y);
}

void TestApp::touchMoved(const framework::TouchEvent& event)
{
	App::touchMoved(event);
	TESTAPP_LOG("touchMoved %d %d", event.x, event.y);
}

void TestApp::touchEnded(const framework::TouchEvent& event)
{
	App::touchEnded(event);
	TESTAPP_LOG("touchEnded %d %d", event.x, event.y);
}

void TestApp::activate(bool active)
{
	App::activate(active);
	TESTAPP_LOG("activate %d", int(active));
}

bool TestApp::activateAudio(bool active)
{
	TESTAPP_LOG("activateAudio %d", int(active));
	return true;
}

void TestApp::loadFromUrl(const std::string& url)
{
	TESTAPP_LOG("loadFromUrl %s", url.c_str());
	const std::string webView = "testapp://webview/";
	if (url.compare(0, webView.size(), webView) == 0)
	{
		m_webView = new pf::WebView(WEBVIEW_X, WEBVIEW_Y, WEBVIEW_WIDTH, WEBVIEW_HEIGHT);
		m_webView->setListener(this);
		m_webView->loadLocalUrl(url.substr(webView.size()));
	}
	const std::string video = "testapp://video/";
	if (url.compare(0, video.size(), video) == 0)
	{
		m_video = new pf::VideoPlayer;
		m_video->addListener(this);
		m_video->setSource(url.substr(video.size()));
		m_video->play();
		m_video->show();
		// Stops the frame loop while the video plays, as Pause does.
		getOSInterface()->stopUpdate();
	}
}

void TestApp::onVideoStarted(pf::VideoPlayer&, pf::VideoPlayerPlayListItem item)
{
	TESTAPP_LOG("video started %s after frame %d", item.path.c_str(), m_frame);
}

void TestApp::onVideoPlaylistEnded(pf::VideoPlayer&, std::vector<pf::VideoPlayerPlayListItem>)
{
	TESTAPP_LOG("video playlist ended after frame %d", m_frame);
}

void TestApp::onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view)
{
	TESTAPP_LOG("webview loaded %d %s after frame %d", int(ok), title.c_str(), m_frame);
	// A page that failed to load stays hidden.
	if (ok)
		view.show();
}

void TestApp::notificationReceived(const std::string& eventName)
{
	TESTAPP_LOG("notification %s", eventName.c_str());
}

void TestApp::onRemoteNotification(const std::string& payloadJson)
{
	TESTAPP_LOG("remoteNotification %s", payloadJson.c_str());
}

} // testapp

namespace framework
{

void configure(App::Configuration& config, OSInterface&)
{
	config.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_LEFT);
	config.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_RIGHT);
	config.width = 768;
	config.height = 1024;
	config.renderer.push_back(gr::Context::PLATFORM_GLES2);
}

App* init(OSInterface* os, gr::Context* context)
{
	return new testapp::TestApp(os, context);
}

} // framework
