// A page is the game's guest, tried with WebKitGTK under the test runner's
// X server: what it does without the player stays in the view, nothing it
// causes waits in the frame, what it sends the game is bounded, the game's
// requests of a view are always answered, and the page engine's processes
// are held to their bounds.
#include "FakeWebViewBackend.h"
#include "TempAppData.h"
#include "WebViewWindowHarness.h"
#include "pf/detail/WebViewImpl.h"
#include "pf/linux/LauncherImpl.h"
#include "pf/linux/WebProcessWatch_linux.h"
#include "support/LoopbackServer.h"
#include "support/PrivateXServer.h"

#include <pf/Launcher.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <sys/stat.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

using namespace pftest;

// Records the link clicks the game hears, and answers each as the game's
// link callback set to open links in the system browser does.
struct BrowserLinkListener : LoadListener
{
	std::vector<std::string> links;

	int onWebViewLinkClicked(const std::string& url, pf::WebView&) override
	{
		links.push_back(url);
		return LOAD_PAGE_INTO_EXTERNAL_BROWSER;
	}
};

// The lines of a file; none when it is missing.
std::vector<std::string> linesOf(const std::string& path)
{
	std::vector<std::string> lines;
	std::ifstream in(path);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// A link to the shop that the page's script clicks, in a frame of the page,
// so that the page stays to click the next one.
std::string linksScript(const std::string& shop)
{
	return "function clickLink(n) {\n"
		   "  var a = document.createElement('a');\n"
		   "  a.href = '" + shop + "' + n; a.target = 'f';\n"
		   "  document.body.appendChild(a); a.click();\n"
		   "}\n";
}

// Sets the bound of a press of the player's for a case, and puts the one
// before back after it.
struct PressBound
{
	double previous;
	explicit PressBound(double seconds) :
		previous(pf::WebViewBackend::setPressBound(seconds > 0 ? seconds : pf::WebViewBackend::PRESS_BOUND_SECONDS))
	{
	}
	~PressBound() { pf::WebViewBackend::setPressBound(previous); }
};

// Sets the bound on what one process of a page may send for a test, and
// puts the one before back after it.
struct PageActionBound
{
	int previous;
	explicit PageActionBound(int bound) : previous(pf::WebViewImpl::setPageActionBound(bound)) {}
	~PageActionBound() { pf::WebViewImpl::setPageActionBound(previous); }
};

// A bound no wait of a busy machine comes near, and one a test waits past.
const double LONG_PRESS_BOUND = testsupport::HANG_BOUND.count();
const double SHORT_PRESS_BOUND = 0.2;

// A page's script clicking links needs the player: without a press of the
// player's, not one of them reaches the game's link callback or the system
// browser; a press lets one link through, the first the page follows from
// it, until a short while after its release, and every click of the
// player's on a link reaches the callback, however many come in one frame.
// The browser's opener takes seconds to answer, as a desktop's may: the
// frames never wait for it, and an opener that fails is logged.
TEST_F(WebViewWindowTest, PagesOpenNothingWithoutThePlayerAndNeverHoldTheFrame)
{
	pftest::TempAppData scratch;
	const std::string opened = scratch.path("opened");
	scratch.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\nsleep \"$QUARRY_OPENER_SECONDS\"\n"
		"exit \"$QUARRY_OPENER_EXIT\"\n");
	::chmod(scratch.path("opener").c_str(), 0755);

	// The link for a new window goes to /item; the page's own go to /item0 on.
	std::atomic<int> itemLoads(0);
	nettest::LoopbackServer shop([&](const nettest::Request& request) {
		itemLoads += request.target == "/item";
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		reply.body = "<html><body>item</body></html>";
		return reply;
	});
	const std::string item = shop.url("/item");
	pftest::ScratchBundle bundle;
	bundle.write("web/auto.html",
		"<html><head><title>Auto</title></head><body><iframe name='f'></iframe><script>\n" + linksScript(item) +
		"var n = 0;\n"
		"window.onload = function() { var t = setInterval(function() {\n"
		"  clickLink(n);\n"
		"  if (++n == 40) { clearInterval(t); callNativeFunction('clicked'); }\n"
		"}, 50); };\n"
		"</script></body></html>\n");
	// A click anywhere runs onClick; tick() is the game's to run.
	auto playerPage = [&](const std::string& onClick) {
		return "<html><head><title>Player</title></head><body style='margin:0'><iframe name='f'></iframe>\n"
			   "<div id='all' style='position:fixed;left:0;top:0;width:100%;height:100%'></div><script>\n" +
			linksScript(item) +
			"function tick() { clickLink(0); setTimeout(function() { callNativeFunction('clicked'); }, 0); }\n"
			"document.getElementById('all').addEventListener('click', function() {\n" + onClick + "\n});\n"
			"</script></body></html>\n";
	};
	bundle.write("web/player.html", playerPage("for (var i = 0; i < 5; ++i) clickLink(i); callNativeFunction('clicked');"));
	bundle.write("web/blank.html", playerPage(""));
	bundle.write("web/later.html", playerPage("setTimeout(tick, 500);"));
	// What the link's own click asks for comes before the call, made a turn later.
	bundle.write("web/new-window.html",
		"<html><head><title>New window</title></head><body style='margin:0'>\n"
		"<a id='go' target='_blank' href='" + item + "' style='position:fixed;left:0;top:0;width:100%;height:100%'>go</a>"
		"<script>\nvar n = 0;\n"
		"document.getElementById('go').addEventListener('click', function() {\n"
		"  if (++n == 20) setTimeout(function() { callNativeFunction('clicked'); }, 0);\n"
		"});\n"
		"</script></body></html>\n");
	const auto click = [](pf::WebView&) { return clickShownPage(50, 50); };
	struct Case
	{
		const char* what;
		const char* page;
		// What the player (and the game) do once the page is shown; null: nothing.
		std::function<bool(pf::WebView&)> player;
		// The press's bound; 0: the view's own.
		double pressBound;
		const char* openerExit;
		size_t links;
		// What the first link heard ends with, after /item.
		const char* firstLink;
	};
	const Case cases[] = {
		{"forty links clicked by the page's script", "web/auto.html", nullptr, 0, "0", 0, ""},
		{"five links clicked from one click of the player's", "web/player.html", click, 0, "0", 1, "0"},
		{"a link clicked by the player, an opener that fails", "web/player.html", click, 0, "3", 1, "0"},
		// Clicks that came while a frame was busy are handed over together,
		// before the page has answered the first.
		{"twenty clicks on a link for a new window, in one frame", "web/new-window.html",
			[](pf::WebView&) {
				for (int i = 0; i < 20; ++i)
					if (!clickShownPage(50, 50))
						return false;
				return true;
			},
			LONG_PRESS_BOUND, "0", 20, ""},
		{"a click, then a script of the game's clicking a link within the bound", "web/blank.html",
			[](pf::WebView& view) {
				if (!clickShownPage(50, 50))
					return false;
				view.executeJavaScript("tick()");
				return true;
			},
			LONG_PRESS_BOUND, "0", 1, "0"},
		{"a click, then a script of the game's clicking a link past the bound", "web/blank.html",
			[](pf::WebView& view) {
				if (!clickShownPage(50, 50))
					return false;
				const double released = secondsNow();
				pumpUntil([&] { return secondsNow() - released > 2 * SHORT_PRESS_BOUND; });
				view.executeJavaScript("tick()");
				return true;
			},
			SHORT_PRESS_BOUND, "0", 0, ""},
		{"a click, then a timer of the page's clicking a link past the bound", "web/later.html", click,
			SHORT_PRESS_BOUND, "0", 0, ""},
	};
	for (const Case& c : cases)
	{
		log.clear();
		std::remove(opened.c_str());
		itemLoads = 0;
		const PressBound bound(c.pressBound);
		::setenv("QUARRY_OPENER_EXIT", c.openerExit, 1);
		// A failing opener ends after a second, so that its failure is seen soon.
		::setenv("QUARRY_OPENER_SECONDS", c.openerExit[0] == '0' ? "8" : "1", 1);
		const Cost cost;
		const double caseStart = secondsNow();
		BrowserLinkListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->impl().setLauncher(new pf::Launcher(new pf::Launcher::Impl(scratch.path("opener"), "false")));
		view->loadLocalUrl(c.page);
		double longest = 0;
		// Shown, as a page of the game is: the page engine slows the timers of a hidden one.
		view->show();
		if (c.player)
		{
			ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty() && view->impl().alpha() == 1.0f; })) << c.what;
			ASSERT_TRUE(c.player(*view)) << c.what << ": no page shown";
		}
		// A link that took the view took the page's last call with it.
		ASSERT_TRUE(pumpUntil([&] { return listener.count("clicked") > 0 || itemLoads > 0 || listener.loads.size() > 1; },
			testsupport::HANG_BOUND.count(), &longest))
			<< c.what;
		// Time for the openers to start, and for a failing one to end.
		const double after = secondsNow();
		pumpUntil([&] {
			return secondsNow() - after > 2 &&
				(c.openerExit[0] == '0' || !log.eventsWithTag("pf").empty() || secondsNow() - after > 20);
		}, testsupport::HANG_BOUND.count(), &longest);
		std::cout << c.what << " (" << secondsNow() - caseStart << " s): " << listener.links.size() << " links heard, "
				  << linesOf(opened).size() << " opened, " << itemLoads << " loaded in the view; " << cost.describe(longest)
				  << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		EXPECT_EQ(c.links, listener.links.size()) << c.what << [&] {
			std::string all;
			for (const std::string& link : listener.links)
				all += " " + link;
			return all;
		}();
		EXPECT_EQ(c.links, linesOf(opened).size()) << c.what;
		if (c.links > 0)
		{
			EXPECT_EQ(item + c.firstLink, listener.links[0]) << c.what;
		}
		// The page stays: no link of it took the view.
		EXPECT_EQ(0, itemLoads) << c.what;
		EXPECT_EQ(1u, listener.loads.size()) << c.what;
		int failures = 0;
		for (const lang::log::Event& e : log.eventsWithTag("pf"))
			failures += e.message.find("failed to open a URL (exit status 3)") != std::string::npos;
		EXPECT_EQ(c.openerExit[0] == '0' ? 0 : 1, failures) << c.what;
	}
	::unsetenv("QUARRY_OPENER_SECONDS");
	::unsetenv("QUARRY_OPENER_EXIT");
}

// Runs a disabled test of this program as a child process on an X server
// of its own, with a home of its own; the lines of the cases' figures
// (" s): ") are printed. Skipped when the child skipped.
void runOnAServerOfItsOwn(const std::string& test, const std::string& flag)
{
	if (!testsupport::PrivateXServer::available())
		GTEST_SKIP() << "Xvfb is not installed";
	testsupport::PrivateXServer server({});
	ASSERT_FALSE(server.display().empty()) << server.error();
	pftest::TempAppData scratch;
	const std::string home = scratch.path("home");
	std::filesystem::create_directories(home);
	const std::string output = scratch.path("child.log");
	runChildTest(test,
		{"QUARRY_TEST_DISPLAY=" + server.display(), flag + "=1", "HOME=" + home,
			"XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
			"XDG_DATA_HOME=" + home + "/.local/share", "XDG_STATE_HOME=" + home + "/.local/state"},
		// Each of its waits is bounded: it ends well within this.
		output, testsupport::HANG_BOUND * 2);
	bool skipped = false;
	std::string all;
	for (const std::string& line : linesOf(output))
	{
		skipped = skipped || line.find("[  SKIPPED ]") == 0;
		all += line + "\n";
		if (line.find(" s): ") != std::string::npos)
			std::cout << line << std::endl;
	}
	if (skipped)
		GTEST_SKIP() << "the child skipped its cases:\n" << all;
}

// A child's connection to its server, whose test extension presses keys
// and buttons and moves the pointer as the player's hands do.
struct ServerInput
{
	Display* x = XOpenDisplay(std::getenv("QUARRY_TEST_DISPLAY"));
	ServerInput() = default;
	ServerInput(const ServerInput&) = delete;
	ServerInput& operator=(const ServerInput&) = delete;
	~ServerInput()
	{
		if (x != nullptr)
			XCloseDisplay(x);
	}
	bool hasTestExtension() const
	{
		int event = 0, error = 0, major = 0, minor = 0;
		return XTestQueryExtension(x, &event, &error, &major, &minor);
	}
};

// The window of the view shown; null when none is.
GtkWidget* shownViewWindow()
{
	GtkWidget* shown = nullptr;
	GList* windows = gtk_window_list_toplevels();
	for (GList* w = windows; w != nullptr; w = w->next)
	{
		GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
		if (child != nullptr && gtk_widget_get_mapped(child) && std::string(G_OBJECT_TYPE_NAME(child)) == "WebKitWebView")
			shown = GTK_WIDGET(w->data);
	}
	g_list_free(windows);
	return shown;
}

// Counts the key presses from the server a view's widget has, for as long
// as it lives. The page engine hands the view back a copy of each press the
// page did not take, with the time of the first: copies are not counted.
struct ViewKeyPresses
{
	GtkWidget* widget;
	gulong handler;
	int count = 0;
	guint32 latest = 0;
	explicit ViewKeyPresses(GtkWidget* view) :
		widget(GTK_WIDGET(g_object_ref(view))),
		handler(g_signal_connect(view, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer data) {
			ViewKeyPresses* self = static_cast<ViewKeyPresses*>(data);
			if (key->time > self->latest)
			{
				self->latest = key->time;
				++self->count;
			}
			return FALSE;
		}), this))
	{
	}
	ViewKeyPresses(const ViewKeyPresses&) = delete;
	ViewKeyPresses& operator=(const ViewKeyPresses&) = delete;
	~ViewKeyPresses()
	{
		g_signal_handler_disconnect(widget, handler);
		g_object_unref(widget);
	}
};

// The keyboard goes to another program's window, made for it on the
// connection x; false when that window was never shown.
bool focusAnotherWindow(Display* x)
{
	const Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 400, 300, 50, 50, 0, 0, 0);
	XMapWindow(x, other);
	XSync(x, False);
	const bool viewable = testsupport::waitUntil([&] {
		XWindowAttributes attributes;
		return XGetWindowAttributes(x, other, &attributes) && attributes.map_state == IsViewable;
	}, testsupport::HANG_BOUND);
	XSetInputFocus(x, other, RevertToParent, CurrentTime);
	XSync(x, False);
	return viewable;
}

// Keys sent through the X server go to the window that has the keyboard,
// which the windows of the other tests on the shared server take now and
// then: the keys' cases run in a child process, on a server of their own,
// whose test extension presses and holds keys as a keyboard does (with the
// server's autorepeat).
TEST(WebViewKeysTest, AKeyHeldDownIsOnePressAndTheKeyboardLeavingEndsIt)
{
	runOnAServerOfItsOwn("WebViewWindowTest.DISABLED_KeysOnAServerOfTheirOwn", "QUARRY_WEBVIEW_KEYS_CHILD");
}

// Run only as the child of the test above, on its server.
TEST_F(WebViewWindowTest, DISABLED_KeysOnAServerOfTheirOwn)
{
	if (std::getenv("QUARRY_WEBVIEW_KEYS_CHILD") == nullptr)
		GTEST_SKIP() << "runs as the child of WebViewKeysTest.AKeyHeldDownIsOnePressAndTheKeyboardLeavingEndsIt";
	// A connection of the test's own, as a keyboard and another program.
	const ServerInput input;
	ASSERT_NE(nullptr, input.x);
	if (!input.hasTestExtension())
		GTEST_SKIP() << "the X server has no test extension";
	Display* x = input.x;
	const KeyCode key = XKeysymToKeycode(x, XK_a);
	auto press = [&](bool down) {
		XTestFakeKeyEvent(x, key, down ? True : False, CurrentTime);
		XSync(x, False);
	};

	pftest::TempAppData scratch;
	const std::string opened = scratch.path("opened");
	scratch.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
	::chmod(scratch.path("opener").c_str(), 0755);
	// A page busy in its key handler answers the page engine late: "/hold"
	// is answered once the test lets it go.
	std::mutex holding;
	std::condition_variable letGo;
	bool held = false, free = false;
	nettest::LoopbackServer shop([&](const nettest::Request& request) {
		nettest::Reply reply;
		if (request.target == "/hold")
		{
			std::unique_lock<std::mutex> lock(holding);
			held = true;
			letGo.wait_for(lock, testsupport::HANG_BOUND, [&] { return free; });
			reply.headers.push_back("Access-Control-Allow-Origin: *");
			return reply;
		}
		reply.headers.push_back("Content-Type: text/html");
		reply.body = "<html><body>item</body></html>";
		return reply;
	});
	auto release = [&] {
		std::lock_guard<std::mutex> lock(holding);
		free = true;
		letGo.notify_all();
	};
	struct Release
	{
		std::function<void()> release;
		~Release() { release(); }
	} releaseAtEnd{release};
	const std::string item = shop.url("/item");
	pftest::ScratchBundle bundle;
	auto keysPage = [&](const std::string& onKey) {
		return "<html><head><title>Keys</title></head><body><iframe name='f'></iframe><script>\n" + linksScript(item) +
			"var n = 0;\n"
			"function tick() { clickLink(0); setTimeout(function() { callNativeFunction('ticked'); }, 0); }\n"
			"document.addEventListener('keydown', function() {\n" + onKey + "\n  ++n; callNativeFunction('key'); });\n"
			"document.addEventListener('keyup', function() {\n"
			"  setTimeout(function() { callNativeFunction('up'); }, 0); });\n"
			"</script></body></html>\n";
	};
	bundle.write("web/links.html", keysPage("clickLink(n);"));
	// Its handler waits for the test: the page engine hands the press back
	// to the view only after the keyboard went elsewhere.
	bundle.write("web/keys.html",
		keysPage("if (n == 0) { var r = new XMLHttpRequest(); r.open('GET', '" + shop.url("/hold") +
			"', false); try { r.send(); } catch (e) {} }"));

	const auto shownWindow = shownViewWindow;
	auto focusElsewhere = [&] { return focusAnotherWindow(x); };
	struct Case
	{
		const char* what;
		const char* page;
		double pressBound;
		// Whether the keyboard goes to another window while the key is
		// held, and then the game's script clicks a link.
		bool leave;
		size_t links;
		// How often the keyboard goes to another window and comes back to
		// the view while the player goes on pressing the key, and whether
		// the key is let go before each time and pressed again after it.
		int trips;
		bool letGoEachTrip;
	};
	const Case cases[] = {
		{"a key held down, the page clicking a link at each of its presses", "web/links.html", 0, false, 1, 0, false},
		{"a key held down as the keyboard goes to another window, let go there, the page answering the press "
		 "only then; then a script of the game's clicking a link past the bound",
			"web/keys.html", SHORT_PRESS_BOUND, true, 0, 0, false},
		// The view hears the press once; after each return only the server's
		// repeats of it.
		{"a key held down 5.4 s as the keyboard goes to another window and back three times, the page clicking a "
		 "link at each of its presses", "web/links.html", 0, false, 1, 3, false},
		{"a key pressed and let go in the view four times, the keyboard going to another window and back between, "
		 "the page clicking a link at each of its presses", "web/links.html", 0, false, 4, 3, true},
	};
	for (const Case& c : cases)
	{
		std::remove(opened.c_str());
		const PressBound bound(c.pressBound);
		const Cost cost;
		const double caseStart = secondsNow();
		BrowserLinkListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->impl().setLauncher(new pf::Launcher(new pf::Launcher::Impl(scratch.path("opener"), "false")));
		view->loadLocalUrl(c.page);
		view->show();
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] {
			return !listener.loads.empty() && view->impl().alpha() == 1.0f && shownWindow() != nullptr;
		})) << c.what;
		// The player gives the view the keyboard, as a click on it does with a
		// window manager.
		XSetInputFocus(x, gdk_x11_window_get_xid(gtk_widget_get_window(shownWindow())), RevertToParent, CurrentTime);
		XSync(x, False);
		ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(shownWindow())); })) << c.what
			<< ": the view never had the keyboard";
		auto wait = [&](double seconds) {
			const double start = secondsNow();
			pumpUntil([&] { return secondsNow() - start > seconds; }, testsupport::HANG_BOUND.count(), &longest);
		};
		if (c.trips > 0)
		{
			press(true);
			wait(0.9);
			for (int trip = 0; trip < c.trips; ++trip)
			{
				if (c.letGoEachTrip)
					press(false);
				ASSERT_TRUE(focusElsewhere()) << c.what;
				ASSERT_TRUE(pumpUntil([&] { return !gtk_window_is_active(GTK_WINDOW(shownWindow())); },
					testsupport::HANG_BOUND.count(), &longest))
					<< c.what << ": the view kept the keyboard";
				wait(0.6);
				XSetInputFocus(x, gdk_x11_window_get_xid(gtk_widget_get_window(shownWindow())), RevertToParent,
					CurrentTime);
				XSync(x, False);
				ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(shownWindow())); },
					testsupport::HANG_BOUND.count(), &longest))
					<< c.what << ": the view never had the keyboard back";
				if (c.letGoEachTrip)
					press(true);
				const int heard = listener.count("key");
				wait(0.9);
				EXPECT_GT(listener.count("key"), heard) << c.what << ": the page heard nothing of the key after "
					<< trip + 1 << " returns";
			}
			press(false);
			ASSERT_TRUE(pumpUntil([&] { return listener.count("up") >= (c.letGoEachTrip ? c.trips + 1 : 1); },
				testsupport::HANG_BOUND.count(), &longest))
				<< c.what;
			wait(1);
			std::cout << c.what << " (" << secondsNow() - caseStart << " s): " << listener.count("key")
					  << " presses heard by the page, " << listener.links.size() << " links heard, "
					  << linesOf(opened).size() << " opened; " << cost.describe(longest) << std::endl;
			EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
			EXPECT_EQ(c.links, listener.links.size()) << c.what;
			EXPECT_EQ(c.links, linesOf(opened).size()) << c.what;
			continue;
		}
		// Held until the view has had many of the server's repeats, or until
		// the page is busy with the press. A busy page's process is handed
		// them one at a time: counted where they come, not where the page
		// takes them, the release is not left behind more than it can take.
		const ViewKeyPresses heardByView(gtk_bin_get_child(GTK_BIN(shownWindow())));
		press(true);
		const bool repeated = pumpUntil([&] {
			std::lock_guard<std::mutex> lock(holding);
			return c.leave ? held : heardByView.count >= 60;
		}, testsupport::HANG_BOUND.count(), &longest);
		if (c.leave)
		{
			ASSERT_TRUE(focusElsewhere()) << c.what;
			EXPECT_TRUE(pumpUntil([&] { return !gtk_window_is_active(GTK_WINDOW(shownWindow())); },
				testsupport::HANG_BOUND.count(), &longest))
				<< c.what << ": the view kept the keyboard";
		}
		press(false);
		ASSERT_TRUE(repeated) << c.what << ": the view heard " << heardByView.count << " presses";
		if (c.leave)
		{
			// The page answers the press now, and the page engine hands
			// it back to the view.
			release();
			ASSERT_TRUE(pumpUntil([&] { return listener.count("key") > 0; }, testsupport::HANG_BOUND.count(),
				&longest))
				<< c.what;
			const double left = secondsNow();
			pumpUntil([&] { return secondsNow() - left > 2 * SHORT_PRESS_BOUND; }, testsupport::HANG_BOUND.count(),
				&longest);
			view->executeJavaScript("tick()");
			ASSERT_TRUE(pumpUntil([&] { return listener.count("ticked") > 0; }, testsupport::HANG_BOUND.count(),
				&longest))
				<< c.what;
		}
		else
		{
			ASSERT_TRUE(pumpUntil([&] { return listener.count("up") > 0; }, testsupport::HANG_BOUND.count(), &longest))
				<< c.what;
		}
		// Time for the openers to start.
		const double after = secondsNow();
		pumpUntil([&] { return secondsNow() - after > 1; }, testsupport::HANG_BOUND.count(), &longest);
		std::cout << c.what << " (" << secondsNow() - caseStart << " s): " << listener.count("key")
				  << " presses heard by the page, " << listener.links.size() << " links heard, " << linesOf(opened).size()
				  << " opened; " << cost.describe(longest) << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		EXPECT_EQ(c.links, listener.links.size()) << c.what;
		EXPECT_EQ(c.links, linesOf(opened).size()) << c.what;
	}
}

// The pointer's button, pressed and moved through the X server as a mouse
// does, on a server of its own: what the player drags goes to the
// toolkit's drag and drop, which takes the pointer until the button is let
// go, and the view never hears that release.
TEST(WebViewPointerTest, APressEndsWhenTheViewCanNoLongerHearItsRelease)
{
	runOnAServerOfItsOwn("WebViewWindowTest.DISABLED_PointerOnAServerOfItsOwn", "QUARRY_WEBVIEW_POINTER_CHILD");
}

// Run only as the child of the test above, on its server.
TEST_F(WebViewWindowTest, DISABLED_PointerOnAServerOfItsOwn)
{
	if (std::getenv("QUARRY_WEBVIEW_POINTER_CHILD") == nullptr)
		GTEST_SKIP() << "runs as the child of WebViewPointerTest.APressEndsWhenTheViewCanNoLongerHearItsRelease";
	// A connection of the test's own, as a mouse.
	const ServerInput input;
	ASSERT_NE(nullptr, input.x);
	if (!input.hasTestExtension())
		GTEST_SKIP() << "the X server has no test extension";
	Display* x = input.x;

	pftest::TempAppData scratch;
	const std::string opened = scratch.path("opened");
	scratch.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
	::chmod(scratch.path("opener").c_str(), 0755);
	nettest::LoopbackServer shop([&](const nettest::Request&) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		reply.body = "<html><head><title>Item</title></head><body>item</body></html>";
		return reply;
	});
	const std::string item = shop.url("/item");
	pftest::ScratchBundle bundle;
	// An element to drag, a link, a line of text; tick() is the game's to
	// run, and clicks a link toward a new window, which loads in the view
	// when no press of the player's is left. The page takes what is dropped
	// on it, as a page with things to drag does.
	bundle.write("web/pointer.html",
		"<html><head><title>Pointer</title></head><body style='margin:0'>\n"
		"<div id='drag' draggable='true' style='position:absolute;left:10px;top:10px;width:100px;height:40px;"
		"background:#ccc'>drag</div>\n"
		"<a id='link' href='" + item + "' style='position:absolute;left:10px;top:70px;width:100px;height:40px;"
		"display:block;background:#cfc'>link</a>\n"
		"<p id='text' style='position:absolute;left:10px;top:130px;width:300px;margin:0;font-size:20px'>"
		"words to select words to select words</p>\n"
		"<script>\n"
		"function tick() {\n"
		"  var a = document.createElement('a'); a.href = '" + item + "?tick'; a.target = '_blank';\n"
		"  document.body.appendChild(a); a.click();\n"
		"  setTimeout(function() { callNativeFunction('ticked'); }, 0);\n"
		"}\n"
		"document.addEventListener('mousemove', function(e) { callNativeFunction('at:' + e.target.id); });\n"
		"document.addEventListener('dragstart', function() { callNativeFunction('dragstart'); });\n"
		"document.addEventListener('dragend', function() { callNativeFunction('dragend'); });\n"
		"document.addEventListener('dragover', function(e) { e.preventDefault(); });\n"
		"document.addEventListener('drop', function(e) { e.preventDefault(); });\n"
		"document.addEventListener('mouseup', function() {\n"
		"  if (String(window.getSelection()).length > 0) callNativeFunction('selected');\n"
		"});\n"
		"</script></body></html>\n");

	// What the page told, for a case's failure.
	auto told = [](const LoadListener& page) {
		std::string all;
		for (const std::string& m : page.messages)
			all += (all.empty() ? "" : " ") + m;
		return all;
	};
	// Where the view's page is on the screen.
	int left = 0, top = 0;
	auto moveTo = [&](int px, int py) {
		XTestFakeMotionEvent(x, -1, left + px, top + py, CurrentTime);
		XSync(x, False);
	};
	// The pointer moved to (px, py) on the page, until the page tells it is
	// over the element named: the view's window may still be moving to its
	// place over the game's when the case starts, on a busy machine.
	auto pointAt = [&](int px, int py, const LoadListener& page, const std::string& element) {
		const std::string at = "at:" + element;
		const double start = secondsNow();
		for (int nudge = 0; secondsNow() - start < testsupport::HANG_BOUND.count(); nudge ^= 1)
		{
			GtkWidget* shown = shownViewWindow();
			if (shown != nullptr)
				gdk_window_get_origin(gtk_widget_get_window(gtk_bin_get_child(GTK_BIN(shown))), &left, &top);
			const int heard = page.count(at);
			// A move of one pixel more or less each time, so that each is
			// one the page hears.
			moveTo(px + nudge, py);
			if (pumpUntil([&] { return page.count(at) > heard; }, 2))
				return true;
		}
		return false;
	};
	auto button = [&](bool down) {
		XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
		XSync(x, False);
	};
	// A press at (px, py), moved 150 px to the right in steps, as a hand
	// moves a mouse, then let go. A drag of the page's starts once the
	// page has had the moves, which a busy machine may hand it late: the
	// release waits for the page to tell it started (within a bound).
	auto drag = [&](int px, int py, const LoadListener& page, const std::string& element, bool dragging) {
		ASSERT_TRUE(pointAt(px, py, page, element)) << "the page never had the pointer over '" << element << "'";
		button(true);
		pumpFor(0.1);
		for (int step = 1; step <= 15; ++step)
		{
			moveTo(px + 10 * step, py);
			pumpFor(0.03);
		}
		if (dragging)
		{
			EXPECT_TRUE(pumpUntil([&] { return page.count("dragstart") > 0; }, testsupport::HANG_BOUND.count()))
				<< "no drag started; the page told: " << told(page);
		}
		pumpFor(0.2);
		moveTo(px + 155, py);
		pumpFor(0.1);
		button(false);
	};
	struct Case
	{
		const char* what;
		std::function<void(pf::WebView&, const LoadListener&)> player;
		// What the page tells once the player is done; null: nothing.
		const char* told;
		// Whether the game's script clicks a link afterwards, past the press's bound.
		bool tick;
		size_t links;
		// The bound of a press: short where the game's script clicks past
		// it; long where the player's own click is let through, which a busy
		// page may follow long after the release.
		double pressBound;
	};
	const Case cases[] = {
		{"an element dragged 150 px and let go on the page, then a script of the game's clicking a link past the "
		 "bound", [&](pf::WebView&, const LoadListener& page) { drag(60, 30, page, "drag", true); }, "dragend", true, 0,
			SHORT_PRESS_BOUND},
		{"a link dragged 150 px and let go on the page, then a script of the game's clicking a link past the bound",
			[&](pf::WebView&, const LoadListener& page) { drag(60, 90, page, "link", true); }, "dragend", true, 0,
			SHORT_PRESS_BOUND},
		{"text selected by a drag of 150 px, then a script of the game's clicking a link past the bound",
			[&](pf::WebView&, const LoadListener& page) { drag(15, 140, page, "text", false); }, "selected", true, 0,
			SHORT_PRESS_BOUND},
		{"the button held 5 s on a link, then let go on it",
			[&](pf::WebView&, const LoadListener& page) {
				ASSERT_TRUE(pointAt(60, 90, page, "link"));
				button(true);
				pumpFor(5);
				button(false);
			},
			nullptr, false, 1, LONG_PRESS_BOUND},
		{"the button held on the page as the game hides the view, let go, the view shown again; then a script of the "
		 "game's clicking a link past the bound",
			[&](pf::WebView& view, const LoadListener& page) {
				ASSERT_TRUE(pointAt(250, 200, page, ""));
				button(true);
				pumpFor(0.3);
				view.hide();
				pumpFor(0.3);
				button(false);
				pumpFor(0.3);
				view.show();
			},
			nullptr, true, 0, SHORT_PRESS_BOUND},
		{"the button held on the page as another program (a window manager) unmaps the view's window, let go, the "
		 "window mapped again; then a script of the game's clicking a link past the bound",
			[&](pf::WebView&, const LoadListener& page) {
				const Window window = gdk_x11_window_get_xid(gtk_widget_get_window(shownViewWindow()));
				ASSERT_TRUE(pointAt(250, 200, page, ""));
				button(true);
				pumpFor(0.3);
				XUnmapWindow(x, window);
				XSync(x, False);
				pumpFor(0.3);
				button(false);
				pumpFor(0.3);
				XMapWindow(x, window);
				XSync(x, False);
			},
			nullptr, true, 0, SHORT_PRESS_BOUND},
	};
	for (const Case& c : cases)
	{
		std::remove(opened.c_str());
		const PressBound bound(c.pressBound);
		const Cost cost;
		const double caseStart = secondsNow();
		BrowserLinkListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->impl().setLauncher(new pf::Launcher(new pf::Launcher::Impl(scratch.path("opener"), "false")));
		view->loadLocalUrl("web/pointer.html");
		view->show();
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] {
			return !listener.loads.empty() && view->impl().alpha() == 1.0f && shownViewWindow() != nullptr;
		})) << c.what;
		// The keyboard is the game's window's, as when the player has not
		// clicked the view yet or no window manager hands it over: the view
		// has no keyboard to lose.
		ASSERT_TRUE(focusAnotherWindow(x)) << c.what;
		ASSERT_TRUE(pumpUntil([&] { return !gtk_window_is_active(GTK_WINDOW(shownViewWindow())); })) << c.what
			<< ": the view kept the keyboard";
		c.player(*view, listener);
		if (c.told != nullptr)
		{
			EXPECT_TRUE(pumpUntil([&] { return listener.count(c.told) > 0; }, testsupport::HANG_BOUND.count(), &longest))
				<< c.what << ": the page never told '" << c.told << "'; it told: " << told(listener);
		}
		const double done = secondsNow();
		pumpUntil([&] { return secondsNow() - done > 5 * SHORT_PRESS_BOUND; }, testsupport::HANG_BOUND.count(), &longest);
		const size_t loadsBefore = listener.loads.size();
		if (c.tick)
		{
			view->executeJavaScript("tick()");
			// A link the view took for its own loads there instead.
			ASSERT_TRUE(pumpUntil([&] {
				return listener.count("ticked") > 0 || !listener.links.empty() || listener.loads.size() > loadsBefore;
			}, testsupport::HANG_BOUND.count(), &longest)) << c.what;
		}
		// Time for the openers to start.
		const double after = secondsNow();
		pumpUntil([&] { return secondsNow() - after > 1; }, testsupport::HANG_BOUND.count(), &longest);
		std::cout << c.what << " (" << secondsNow() - caseStart << " s): " << listener.links.size() << " links heard, "
				  << linesOf(opened).size() << " opened, " << listener.loads.size() - loadsBefore
				  << " loads after; " << cost.describe(longest) << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		EXPECT_EQ(c.links, listener.links.size()) << c.what;
		EXPECT_EQ(c.links, linesOf(opened).size()) << c.what;
		// The game's link, when no press let it through, took the view.
		EXPECT_EQ(c.tick && c.links == 0 ? 1u : 0u, listener.loads.size() - loadsBefore) << c.what;
	}
}

// The game's own process: its peak memory since the last reset, in MB.
long gamePeakMegabytes()
{
	return static_cast<long>(testsupport::residentPeakBytes() >> 20);
}

// A page sending without end (calls of the bridge, frames made and dropped,
// changes of location.hash) is stopped once it sent the game its bound: its
// process ends, the game hears of a page that did not load, the log says so
// once, the frames keep turning, and the game's memory stays within 150 MB
// of what a small page takes. Each kind keeps some of each thing sent in
// the game's process until then.
TEST_F(WebViewWindowTest, PagesSendingWithoutEndAreStoppedAtTheirBound)
{
	// The frame loop takes a few hundred a second from a page that sends
	// without end: the real bound takes a minute or more to reach, and the
	// game's memory grows with each (68 MB at most at the real bound, for
	// calls of the bridge, where it grew without end before). The test's
	// bound is smaller, its memory check scaled to it.
	const int bound = 2000;
	const PageActionBound restore(bound);
	const double scale = double(bound) / pf::WebViewImpl::PAGE_ACTION_BOUND;
	struct Case
	{
		const char* what;
		// Run every millisecond from the page's load on.
		const char* flood;
	};
	const Case cases[] = {
		{"a small page", nullptr},
		{"calls of the bridge", "for (var i = 0; i < 200; ++i) callNativeFunction('flood');"},
		{"frames made and dropped", "for (var i = 0; i < 200; ++i) {"
			" var f = document.createElement('iframe'); document.body.appendChild(f); f.remove(); }"},
		{"changes of location.hash", "for (var i = 0; i < 200; ++i) location.hash = 'h' + (n++);"},
	};
	long smallPageGrowth = -1;
	for (const Case& c : cases)
	{
		log.clear();
		pftest::ScratchBundle bundle;
		bundle.write("web/flood.html",
			"<html><head><title>Flood</title></head><body><script>\nvar n = 0;\n"
			"window.onload = function() { callNativeFunction('loaded');" +
			(c.flood != nullptr ? std::string(" setInterval(function() { ") + c.flood + " }, 1);" : std::string()) +
			" };\n</script></body></html>\n");
		const Cost cost;
		const long residentBefore = static_cast<long>(testsupport::residentBytes() >> 20);
		const double start = secondsNow();
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadLocalUrl("web/flood.html");
		double longest = 0;
		auto stopped = [&] {
			int n = 0;
			for (const lang::log::Event& e : log.eventsWithTag("WebView"))
				n += e.message.find("sent the game more than " + std::to_string(bound)) != std::string::npos;
			return n;
		};
		if (c.flood == nullptr)
		{
			ASSERT_TRUE(pumpUntil([&] { return listener.count("loaded") > 0; })) << c.what;
			pumpFor(3);
			smallPageGrowth = gamePeakMegabytes() - residentBefore;
		}
		else
		{
			ASSERT_TRUE(pumpUntil([&] { return stopped() > 0; }, testsupport::HANG_BOUND.count(), &longest))
				<< c.what << ": never stopped; " << listener.messages.size() << " calls heard";
			const size_t callsAtStop = listener.messages.size();
			// What the page sent after is dropped: no more calls, no more reports.
			pumpUntil([] { return false; }, 3, &longest);
			EXPECT_EQ(callsAtStop, listener.messages.size()) << c.what;
			EXPECT_EQ(1, stopped()) << c.what;
			ASSERT_EQ(2u, listener.loads.size()) << c.what;
			EXPECT_TRUE(listener.loads[0].ok) << c.what;
			EXPECT_FALSE(listener.loads[1].ok) << c.what;
		}
		const long growth = gamePeakMegabytes() - residentBefore;
		std::cout << c.what << ": " << listener.messages.size() << " calls heard, stopped after "
				  << secondsNow() - start << " s, the game grew by " << growth << " MB at its peak; "
				  << cost.describe(longest) << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
#if !defined(__SANITIZE_ADDRESS__)
		// The sanitizer's own memory (its quarantine of freed blocks) would be counted.
		if (c.flood != nullptr && smallPageGrowth >= 0)
		{
			EXPECT_LT(growth - smallPageGrowth, 150 * scale + 10) << c.what << ": " << growth << " MB against " << smallPageGrowth
													 << " MB for a small page";
		}
#endif
		// The view goes on: the game's next page loads.
		bundle.write("web/next.html", "<html><head><title>Next</title></head><body></body></html>\n");
		const size_t before = listener.loads.size();
		view->loadLocalUrl("web/next.html");
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > before; })) << c.what << ": the next page";
		EXPECT_TRUE(listener.loads.back().ok) << c.what;
		EXPECT_EQ("Next", listener.loads.back().title) << c.what;
	}
}

// What a page may send the game is counted from the end of the process
// that showed it before: the page engine keeps it in the game's process
// until then, and gives it all back then. However that process ended (a
// crash, the network process's end, the bound on taking the game's
// request), a page in a new one may send its whole bound before it is
// stopped. A move of the page to a new process (to a page isolated from
// other origins, and back) gives nothing back: what was sent before it
// still counts.
TEST_F(WebViewWindowTest, APageMaySendItsWholeBoundAgainOnlyOnceWhatItSentIsGivenBack)
{
	const int bound = 1000;
	const PageActionBound restore(bound);
	// What the first process sends before it goes: most of the bound.
	const int sentBefore = 700;
	const std::string flood = "<html><head><title>Flood</title></head><body><script>\n"
		"window.onload = function() { setInterval(function() {"
		" for (var i = 0; i < 50; ++i) callNativeFunction('flood'); }, 1); };\n</script></body></html>";
	nettest::LoopbackServer server([&](const nettest::Request& request) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		if (request.target == "/first")
			reply.body = "<html><head><title>First</title></head><body><script>\n"
				"window.onload = function() { for (var i = 0; i < " + std::to_string(sentBefore) + "; ++i)"
				" callNativeFunction('first'); callNativeFunction('sent'); };\n</script></body></html>";
		else if (request.target == "/isolated-and-back")
			reply.body = "<html><head><title>Isolated</title></head><body><script>\n"
				"window.onload = function() { location.href = '/flood'; };\n</script></body></html>";
		else
			reply.body = flood;
		if (request.target.rfind("/isolated", 0) == 0)
		{
			reply.headers.push_back("Cross-Origin-Opener-Policy: same-origin");
			reply.headers.push_back("Cross-Origin-Embedder-Policy: require-corp");
		}
		return reply;
	});
	struct Case
	{
		const char* what;
		// Ends the first page's process, or leaves it, once it sent what it sends.
		std::function<void(pf::WebView& view, LoadListener& listener, const std::set<pid_t>& before)> end;
		// Whether the page engine gave back what the first process sent.
		bool givenBack;
	};
	auto killNew = [](const std::set<pid_t>& before) {
		for (pid_t pid : webProcesses())
			if (before.count(pid) == 0)
				::kill(pid, SIGKILL);
	};
	auto lost = [](LoadListener& listener) {
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() >= 2; })) << "the lost page was never reported";
		EXPECT_FALSE(listener.loads.back().ok);
	};
	const Case cases[] = {
		{"a crash (kill -9)", [&](pf::WebView& view, LoadListener& listener, const std::set<pid_t>& before) {
			killNew(before);
			lost(listener);
			view.loadUrl(server.url("/flood"));
		}, true},
		{"the network process's end", [&](pf::WebView& view, LoadListener& listener, const std::set<pid_t>&) {
			for (pid_t pid : engineProcesses("WebKitNetwork"))
				::kill(pid, SIGKILL);
			lost(listener);
			view.loadUrl(server.url("/flood"));
		}, true},
		{"a process that did not take the game's request", [&](pf::WebView& view, LoadListener& listener,
			const std::set<pid_t>&) {
			view.asyncExecuteJavaScript("callNativeFunction('busy'); while (true) {}");
			ASSERT_TRUE(pumpUntil([&] { return listener.count("busy") > 0; })) << "the page never got busy";
			view.loadUrl(server.url("/flood"));
		}, true},
		{"a page isolated from other origins", [&](pf::WebView& view, LoadListener&, const std::set<pid_t>&) {
			view.asyncExecuteJavaScript("location.href = '/isolated';");
		}, false},
		{"a page isolated from other origins and back", [&](pf::WebView& view, LoadListener&, const std::set<pid_t>&) {
			view.asyncExecuteJavaScript("location.href = '/isolated-and-back';");
		}, false},
	};
	for (const Case& c : cases)
	{
		log.clear();
		const Cost cost;
		const std::set<pid_t> before = webProcesses();
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		// Shown, as a page of the game is: the page engine slows the timers of a hidden one.
		view->show();
		view->loadUrl(server.url("/first"));
		ASSERT_TRUE(pumpUntil([&] { return listener.count("sent") > 0; })) << c.what;
		ASSERT_EQ(sentBefore, listener.count("first")) << c.what;
		c.end(*view, listener, before);
		if (HasFatalFailure())
			return;
		auto stopped = [&] {
			for (const lang::log::Event& e : log.eventsWithTag("WebView"))
				if (e.message.find("sent the game more than " + std::to_string(bound)) != std::string::npos)
					return true;
			return false;
		};
		const double start = secondsNow();
		double longest = 0;
		ASSERT_TRUE(pumpUntil(stopped, testsupport::HANG_BOUND.count(), &longest))
			<< c.what << ": never stopped; " << listener.count("flood") << " calls heard from the new process";
		const int heard = listener.count("flood");
		std::cout << c.what << ": the new process sent " << heard << " calls before it was stopped, "
				  << secondsNow() - start << " s; " << cost.describe(longest) << std::endl;
		// The loads' navigations count too.
		const int left = c.givenBack ? bound : bound - sentBefore;
		EXPECT_GE(heard, left - 5) << c.what;
		EXPECT_LE(heard, left) << c.what;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
	}
}

// The game's request of a view is taken whatever the page shown does: once
// the game asks, none of that page's calls reaches it, and a page busy for
// good in a script of its own (or sending in a loop that never yields) has
// its process ended after a short bound, so that the request loads in a new
// one. Each is logged once, the calls dropped under the name of the page
// left.
TEST_F(WebViewWindowTest, TheGamesRequestsOfAViewAreTakenWhateverThePageDoes)
{
	pftest::ScratchBundle bundle;
	bundle.write("web/next.html",
		"<html><head><title>Next</title></head><body><script>callNativeFunction('next');</script></body></html>\n");
	nettest::LoopbackServer server([](const nettest::Request&) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		reply.body = "<html><head><title>Served</title></head><body></body></html>";
		return reply;
	});
	struct Case
	{
		const char* what;
		// Started once the page loaded.
		const char* script;
		// How the game asks: "url", "local" or "reload".
		const char* ask;
		const char* title;
		// Whether the process is ended for not taking the request: 1 yes, 0
		// no, -1 either (a page that makes frames in a loop that never
		// yields may pass its memory bound first, which sends the request
		// to a new process all the same).
		int ended;
		// Whether calls of the page are sure to come after the ask.
		bool callsAfterAsk;
	};
	const Case cases[] = {
		{"calls without a pause, then another page", "setInterval(function() {"
			" for (var i = 0; i < 20; ++i) callNativeFunction('old ' + (n++)); }, 5);", "local", "Next", 0, false},
		{"busy for good, then another page", "while (true) {}", "url", "Served", 1, false},
		{"busy for good, then a page of the bundle", "while (true) {}", "local", "Next", 1, false},
		{"busy for good, then a reload", "while (true) {}", "reload", "Busy", 1, false},
		{"calls in a loop that never yields, then another page", "while (true) callNativeFunction('old ' + (n++));",
			"url", "Served", -1, true},
	};
	for (const Case& c : cases)
	{
		log.clear();
		bundle.write("web/busy.html",
			"<html><head><title>Busy</title></head><body><script>\nvar n = 0;\n"
			"window.onload = function() { callNativeFunction('loaded'); setTimeout(function() { " +
			std::string(c.script) + " }, 100); };\n</script></body></html>\n");
		const Cost cost;
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadLocalUrl("web/busy.html");
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] { return listener.count("loaded") > 0; })) << c.what;
		pumpFor(1.5);
		const size_t loadsBefore = listener.loads.size();
		const size_t callsBefore = listener.messages.size();
		// The page's own load, sent on to a new process on a loaded machine,
		// is not the request asked about.
		const size_t linesBefore = log.eventsWithTag("WebView").size();
		const double asked = secondsNow();
		if (std::string(c.ask) == "url")
			view->loadUrl(server.url("/served"));
		else if (std::string(c.ask) == "local")
			view->loadLocalUrl("web/next.html");
		else
			view->reload();
		const bool answeredAtAll = pumpUntil([&] { return listener.loads.size() > loadsBefore; }, 40, &longest);
		// Checked as a failure, and the next case tried all the same.
		EXPECT_TRUE(answeredAtAll) << c.what << ": the request was never answered";
		const double answered = answeredAtAll ? listener.loadTimes.back() - asked : -1;
		pumpFor(1);
		// Nothing the old page sent after the ask reached the game.
		int oldAfterAsk = 0;
		for (size_t i = callsBefore; i < listener.messages.size(); ++i)
			oldAfterAsk += listener.messages[i].rfind("old", 0) == 0;
		EXPECT_EQ(0, oldAfterAsk) << c.what << ": calls of the page left";
		// The page engine names the page asked for from the ask on; the
		// calls come from the page of the bundle.
		int dropped = 0;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
			if (e.message.find("Dropped a call from JavaScript of the page the game left") != std::string::npos)
			{
				++dropped;
				EXPECT_NE(std::string::npos, e.message.find("left for another (file://)"))
					<< c.what << ": " << e.message;
			}
		if (c.callsAfterAsk)
		{
			EXPECT_EQ(1, dropped) << c.what;
		}
		std::cout << c.what << ": answered after " << answered << " s; " << cost.describe(longest) << std::endl;
		if (!answeredAtAll)
			continue;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		ASSERT_EQ(loadsBefore + 1, listener.loads.size()) << c.what;
		EXPECT_TRUE(listener.loads.back().ok) << c.what << [&] {
			std::string lines;
			for (const lang::log::Event& e : log.eventsWithTag("WebView"))
				lines += "\n  " + e.message;
			return lines;
		}();
		EXPECT_EQ(c.title, listener.loads.back().title) << c.what;
		int ended = 0;
		const std::vector<lang::log::Event> lines = log.eventsWithTag("WebView");
		for (size_t i = linesBefore; i < lines.size(); ++i)
			ended += lines[i].message.find("did not take the game's request") != std::string::npos;
		if (c.ended >= 0)
		{
			EXPECT_EQ(c.ended, ended) << c.what;
		}
		if (c.ended == 1)
		{
			EXPECT_GE(answered, pf::WebViewBackend::TAKE_BOUND_SECONDS) << c.what;
		}
	}
}

// Each request of the game's is reported once, however and whenever its
// page is lost: the page engine's network process killed or stopped, the
// page's web process killed, before that process took the request or while
// the page loads; a load given up on whose page then sends past its bound.
// Several requests in one frame are each reported: the page engine starts
// only the last, and the ones before it are told as loads cancelled by a
// newer one are, loaded with the title of the page shown, before the last
// one's end. The view goes on, and its next request is reported once too.
TEST_F(WebViewWindowTest, EachRequestOfTheGameIsReportedOnce)
{
	const int actionBound = 1000;
	const PageActionBound restoreActions(actionBound);
	struct RestoreLoadBound
	{
		double previous;
		~RestoreLoadBound() { pf::WebViewBackend::setLoadBound(previous); }
	} restoreLoad{pf::WebViewBackend::loadBound()};
	std::atomic<bool> release(false);
	std::mutex seenLock;
	std::vector<std::string> seen;
	nettest::LoopbackServer server([&](const nettest::Request& request) {
		{
			std::lock_guard<std::mutex> lock(seenLock);
			seen.push_back(request.target);
		}
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		if (request.target == "/slow")
			// Answered once the case is over: the page loads until then.
			testsupport::waitUntil([&] { return release.load(); }, std::chrono::seconds(60));
		if (request.target == "/image")
		{
			reply.headers.back() = "Content-Type: image/png";
			reply.endless = [] {
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
				return std::string(64, 'x');
			};
			return reply;
		}
		std::string title = request.target == "/next" ? "Next" : request.target == "/slow" ? "Slow" : "Shown";
		// Pages the game asks for before another in the same frame.
		if (request.target == "/first" || request.target == "/second")
			title = request.target.substr(1);
		reply.body = "<html><head><title>" + title + "</title></head><body>" +
			(request.target == "/endless" ? "<img src='/image'>" : "") + "</body></html>";
		return reply;
	});
	std::vector<pid_t> stopped;
	auto resume = [&] {
		for (pid_t pid : stopped)
			::kill(pid, SIGCONT);
		stopped.clear();
	};
	// Whatever ends the test, the stopped processes go on and the server's
	// answers end.
	struct Resume
	{
		std::function<void()> resume;
		std::atomic<bool>& release;
		~Resume()
		{
			resume();
			release = true;
		}
	} resumeAtEnd{resume, release};
	auto killNetwork = [](pf::WebView&) {
		for (pid_t pid : engineProcesses("WebKitNetwork"))
			::kill(pid, SIGKILL);
	};
	auto stopNetwork = [&](pf::WebView&) {
		for (pid_t pid : engineProcesses("WebKitNetwork"))
			if (::kill(pid, SIGSTOP) == 0)
				stopped.push_back(pid);
	};
	std::set<pid_t> before;
	auto killWeb = [&](pf::WebView&) {
		for (pid_t pid : webProcesses())
			if (before.count(pid) == 0)
				::kill(pid, SIGKILL);
	};
	auto flood = [](pf::WebView& view) {
		view.asyncExecuteJavaScript(
			"setInterval(function() { for (var i = 0; i < 50; ++i) callNativeFunction('flood'); }, 1);");
	};
	struct Case
	{
		const char* what;
		// The page shown is busy for good: its process never takes the request.
		bool busy;
		const char* ask;
		// The bound of the request's load; 0 leaves the usual one.
		double loadBound;
		// Run once the request is waiting for the busy process, or once its
		// load reached the server; then once the request was reported.
		std::function<void(pf::WebView&)> lose;
		std::function<void(pf::WebView&)> afterReport;
		bool ok;
		const char* title;
		// The requests the game makes in the same frame before the last one
		// (ask); how many.
		std::function<int(pf::WebView&)> askedBefore = nullptr;
	};
	pftest::ScratchBundle bundle;
	bundle.write("web/local.html", "<html><head><title>local</title></head><body></body></html>");
	auto twoPages = [&](pf::WebView& view) {
		view.loadUrl(server.url("/first"));
		view.loadUrl(server.url("/second"));
		return 2;
	};
	auto eachKind = [&](pf::WebView& view) {
		view.loadUrl(server.url("/first"));
		view.loadLocalUrl("web/local.html");
		view.reload();
		return 3;
	};
	const Case cases[] = {
		{"the network process killed while the page loads", false, "/slow", 0, killNetwork, nullptr, false, ""},
		{"the network process killed before the page's process took the request", true, "/next", 0, killNetwork,
			nullptr, true, "Next"},
		{"the network process stopped while the page loads", false, "/slow", 4, stopNetwork, nullptr, false, ""},
		// Past the 5 s the busy process has to take it, the request goes to a
		// new one, which the stopped network process never serves.
		{"the network process stopped before the page's process took the request", true, "/next", 8, stopNetwork,
			nullptr, false, ""},
		{"the web process killed while the page loads", false, "/slow", 0, killWeb, nullptr, false, ""},
		{"the web process killed before it took the request", true, "/next", 0, killWeb, nullptr, true, "Next"},
		{"a load given up on, whose page then sends past its bound", false, "/endless", 3, nullptr, flood, false, ""},
		{"three requests in one frame", false, "/next", 0, nullptr, nullptr, true, "Next", twoPages},
		{"a page, a local page, a reload and a page in one frame", false, "/next", 0, nullptr, nullptr, true, "Next",
			eachKind},
		{"three requests in one frame, the last given up on", false, "/slow", 3, nullptr, nullptr, false, "", twoPages},
		{"three requests in one frame, the network process killed while the last loads", false, "/slow", 0,
			killNetwork, nullptr, false, "", twoPages},
		{"three requests in one frame, the web process killed before it took them", true, "/next", 0, killWeb,
			nullptr, true, "Next", twoPages},
		{"three requests in one frame, to a process that never takes them", true, "/next", 3, nullptr, nullptr,
			false, "", twoPages},
	};
	for (const Case& c : cases)
	{
		log.clear();
		release = false;
		const Cost cost;
		before = webProcesses();
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		// Shown, as a page of the game is: the page engine slows the timers of a hidden one.
		view->show();
		view->loadUrl(server.url("/shown"));
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty(); })) << c.what;
		ASSERT_TRUE(listener.loads[0].ok) << c.what;
		if (c.busy)
		{
			view->asyncExecuteJavaScript("callNativeFunction('busy'); while (true) {}");
			ASSERT_TRUE(pumpUntil([&] { return listener.count("busy") > 0; })) << c.what << ": never busy";
		}
		server.resetCounts();
		{
			std::lock_guard<std::mutex> lock(seenLock);
			seen.clear();
		}
		if (c.loadBound > 0)
			pf::WebViewBackend::setLoadBound(c.loadBound);
		const double asked = secondsNow();
		const int earlier = c.askedBefore ? c.askedBefore(*view) : 0;
		view->loadUrl(server.url(c.ask));
		pf::WebViewBackend::setLoadBound(restoreLoad.previous);
		if (c.busy)
			pumpFor(0.5);
		else
			ASSERT_TRUE(pumpUntil([&] { return server.requestCount() > 0; })) << c.what << ": never asked the server";
		if (c.lose)
			c.lose(*view);
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > 1; }, testsupport::HANG_BOUND.count(), &longest))
			<< c.what << ": the request was never reported";
		if (c.afterReport)
		{
			c.afterReport(*view);
			ASSERT_TRUE(pumpUntil([&] {
				for (const lang::log::Event& e : log.eventsWithTag("WebView"))
					if (e.message.find("sent the game more than") != std::string::npos)
						return true;
				return false;
			}, testsupport::HANG_BOUND.count(), &longest)) << c.what << ": never stopped";
		}
		// Time for a second report, which must not come; a stopped process
		// goes on meanwhile.
		pumpUntil([] { return false; }, 2, &longest);
		resume();
		pumpUntil([] { return false; }, 2, &longest);
		std::string times;
		for (size_t i = 1; i < listener.loadTimes.size(); ++i)
			times += " " + std::to_string(listener.loadTimes[i] - asked);
		std::string served;
		{
			std::lock_guard<std::mutex> lock(seenLock);
			for (const std::string& target : seen)
				served += " " + target;
		}
		std::cout << c.what << ": " << listener.loads.size() - 1 << " reports, at" << times
				  << " s after the ask; the server was asked for" << served << "; " << cost.describe(longest)
				  << std::endl;
		EXPECT_EQ(static_cast<size_t>(earlier + 2), listener.loads.size()) << c.what;
		for (size_t i = 1; i + 1 < listener.loads.size(); ++i)
		{
			EXPECT_TRUE(listener.loads[i].ok) << c.what << ": request " << i;
			EXPECT_EQ("Shown", listener.loads[i].title) << c.what << ": request " << i;
		}
		EXPECT_EQ(c.ok, listener.loads.back().ok) << c.what;
		EXPECT_EQ(c.title, listener.loads.back().title) << c.what;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;

		// The view goes on.
		release = true;
		const size_t reported = listener.loads.size();
		view->loadUrl(server.url("/next"));
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > reported; })) << c.what << ": the next page";
		pumpFor(1);
		EXPECT_EQ(reported + 1, listener.loads.size()) << c.what;
		EXPECT_TRUE(listener.loads.back().ok) << c.what;
		EXPECT_EQ("Next", listener.loads.back().title) << c.what;
	}
}

// A page that keeps handing the page engine's network process blobs to hold
// is stopped there too: the network process is held to the memory bound of
// the web processes, and when it ends the pages it served (every page of
// the run) are ended and reported as not loaded, the log says why, and the
// views go on. The test kills a network process past twice the bound, far
// below what would trouble the machine, and fails.
TEST_F(WebViewWindowTest, TheNetworkProcessIsHeldToItsBound)
{
	const long HARD_BOUND_MB = 2 * pf::WebProcessWatch::BOUND_MB;
	std::atomic<bool> stop(false);
	std::atomic<long> peak(0);
	std::atomic<bool> killed(false);
	std::thread watch([&] {
		while (!stop)
		{
			for (pid_t pid : engineProcesses("WebKitNetwork"))
			{
				const long own = ownMegabytes(pid);
				peak = std::max(peak.load(), own);
				if (own > HARD_BOUND_MB && ::kill(pid, SIGKILL) == 0)
					killed = true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	});
	struct StopWatch
	{
		std::atomic<bool>& stop;
		std::thread& watch;
		~StopWatch()
		{
			stop = true;
			watch.join();
		}
	} stopWatch{stop, watch};

	pftest::ScratchBundle bundle;
	bundle.write("web/quiet.html", "<html><head><title>Quiet</title></head><body></body></html>\n");
	bundle.write("web/blobs.html",
		"<html><head><title>Blobs</title></head><body><script>\n"
		"var kept = [];\n"
		"window.onload = function() { setInterval(function() {\n"
		"  var bytes = new Uint8Array(16 * 1024 * 1024);\n"
		"  for (var i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;\n"
		"  kept.push(new Blob([bytes]));\n"
		"}, 100); };\n"
		"</script></body></html>\n");
	const Cost cost;
	const double start = secondsNow();
	LoadListener quietListener, hogListener;
	lang::Ptr<pf::WebView> quiet = new pf::WebView(0, 0, 320, 240);
	quiet->setListener(&quietListener);
	quiet->loadLocalUrl("web/quiet.html");
	double longest = 0;
	ASSERT_TRUE(pumpUntil([&] { return !quietListener.loads.empty(); }));
	lang::Ptr<pf::WebView> hog = new pf::WebView(0, 0, 320, 240);
	hog->setListener(&hogListener);
	// Shown, as a page of the game is: the page engine slows the timers of a hidden one.
	hog->show();
	hog->loadLocalUrl("web/blobs.html");
	ASSERT_TRUE(pumpUntil([&] { return hogListener.loads.size() >= 2; }, testsupport::HANG_BOUND.count(), &longest))
		<< "the page keeping blobs was never stopped; the network process reached " << peak << " MB";
	EXPECT_TRUE(hogListener.loads[0].ok);
	EXPECT_FALSE(hogListener.loads[1].ok);
	// Once stopped, nothing more grows.
	const double stoppedAt = secondsNow();
	pumpUntil([] { return false; }, 4, &longest);
	std::cout << "a page keeping a 16 MB blob every 100 ms: stopped after " << stoppedAt - start
			  << " s, network process peak " << peak << " MB; " << cost.describe(longest) << std::endl;
	// What the view told, for each failure below.
	int ends = 0, pages = 0;
	std::string told;
	for (const lang::log::Event& e : log.eventsWithTag("WebView"))
	{
		ends += e.message.find("The page engine's network process") == 0;
		pages += e.message.find("lost the page engine's network process") != std::string::npos;
		told += "\n  log: " + e.message;
	}
	EXPECT_FALSE(killed) << "the network process reached " << peak << " MB" << told;
	EXPECT_LT(longest, FRAME_BOUND_SECONDS) << told;
	EXPECT_EQ(2u, hogListener.loads.size()) << told;
	ASSERT_EQ(2u, quietListener.loads.size()) << told;
	EXPECT_FALSE(quietListener.loads[1].ok);
	EXPECT_GE(ends, 1) << told;
	EXPECT_EQ(2, pages) << told;
	for (pid_t pid : engineProcesses("WebKitNetwork"))
		EXPECT_LT(ownMegabytes(pid), pf::WebProcessWatch::BOUND_MB / 2);

	// The views go on.
	for (auto* view : {&quiet, &hog})
	{
		LoadListener& listener = view == &quiet ? quietListener : hogListener;
		const size_t before = listener.loads.size();
		(*view)->loadLocalUrl("web/quiet.html");
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > before; }));
		EXPECT_TRUE(listener.loads.back().ok);
		EXPECT_EQ("Quiet", listener.loads.back().title);
	}
}

} // namespace
