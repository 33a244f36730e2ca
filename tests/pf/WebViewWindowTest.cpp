// WebKitGTK under the test runner's X server: real pages, real scripts.
#include "FakeWebViewBackend.h"
#include "lang/RecordingListener.h"
#include "lua/LuaTestUtil.h"
#include "pf/detail/WebViewImpl.h"
#include "support/BoundedWait.h"

#include <lua/LuaState.h>
#include <lua/WebViewLuaInterface.h>
#include <pf/WebView.h>
#include <pf/WebViewListener.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace
{

class WebViewWindowTest : public ::testing::Test
{
protected:
	RecordingListener log;
	// The display is the test's own: the tests after it see the one from before.
	bool hadDisplay = false;
	std::string oldDisplay;

	void SetUp() override
	{
		if (const char* old = std::getenv("DISPLAY"))
		{
			hadDisplay = true;
			oldDisplay = old;
		}
		const char* display = std::getenv("QUARRY_TEST_DISPLAY");
		if (display == nullptr || *display == '\0')
			GTEST_SKIP() << "QUARRY_TEST_DISPLAY is not set";
		::setenv("DISPLAY", display, 1);
		ASSERT_TRUE(pf::WebView::isSupported());
	}

	void TearDown() override
	{
		if (hadDisplay)
			::setenv("DISPLAY", oldDisplay.c_str(), 1);
		else
			::unsetenv("DISPLAY");
	}

	// Runs the frame loop's part until done() or the time is up.
	static bool pumpUntil(const std::function<bool()>& done, double seconds = testsupport::HANG_BOUND.count())
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		while (!done())
		{
			if (std::chrono::steady_clock::now() > end)
				return false;
			pf::WebView::pollAll();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	static void pumpFor(double seconds)
	{
		pumpUntil([] { return false; }, seconds);
	}

	int refusals()
	{
		int n = 0;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
			n += e.message.find("Refused a call from JavaScript") != std::string::npos;
		return n;
	}
};

TEST_F(WebViewWindowTest, BundlePageCallsLuaAndScriptsReturnValues)
{
	pftest::ScratchBundle bundle;
	bundle.write("web/bridge.html",
		"<html><head><title>Bridge page</title></head><body>\n"
		"<script>\n"
		"var t = setInterval(function() {\n"
		"  if (typeof callNativeFunction != 'function') return;\n"
		"  clearInterval(t);\n"
		"  callNativeFunction(\"Bridge.f(10,'word')\");\n"
		"}, 20);\n"
		"</script></body></html>\n");

	lua::LuaState state;
	lang::Ptr<lua::WebViewLuaInterface> binding = new lua::WebViewLuaInterface(nullptr, &state);
	luatest::run(state,
		"Bridge = {}\n"
		"function Bridge.f(n, w) gotN = n; gotW = w end\n"
		"view = WebView.new(0, 0, 320, 240)\n"
		"view:setOnPageLoadedCallback(function(v, ok, title) loaded = tostring(ok) .. ' ' .. title end)\n"
		"view:allowCallsFromJavaScript('Bridge')\n"
		"view:loadLocalPage('web/bridge.html')\n");

	ASSERT_TRUE(pumpUntil([&] { return luatest::eval(state, "gotW") != "nil"; }));
	EXPECT_EQ("number 10", luatest::eval(state, "type(gotN) .. ' ' .. gotN"));
	EXPECT_EQ("word", luatest::eval(state, "gotW"));
	EXPECT_EQ("true Bridge page", luatest::eval(state, "loaded"));

	EXPECT_EQ("2", luatest::eval(state, "view:executeJavaScript('1 + 1')"));
	EXPECT_EQ("Bridge page", luatest::eval(state, "view:executeJavaScript('document.title')"));
	EXPECT_EQ("", luatest::eval(state, "view:executeJavaScript('undefined')"));

	// An async script runs later, in the page.
	luatest::run(state, "view:asyncExecuteJavaScript(\"document.title = 'later'\")");
	ASSERT_TRUE(pumpUntil([&] { return luatest::eval(state, "view:executeJavaScript('document.title')") == "later"; }));
	luatest::run(state, "view:delete()");
	EXPECT_EQ(0, refusals());
}

// A frame of another origin inside the game's page cannot reach Lua: it can
// neither use the page's function nor forge the page's calls.
TEST_F(WebViewWindowTest, ForeignFrameCannotReachLua)
{
	const std::string frame =
		"<html><body><script>"
		"try { parent.callNativeFunction(\"Bridge.f('parent')\"); } catch (e) {}"
		"function send(u) { var f = document.createElement('iframe'); f.src = u; document.body.appendChild(f); }"
		"send(\"js-call:Bridge.f('bare')\");"
		"send(\"js-call:00000000000000000000000000000000:Bridge.f('guess')\");"
		"</script></body></html>";
	pftest::ScratchBundle bundle;
	bundle.write("web/frames.html",
		"<html><body><script>\n"
		"var frameHtml = " + std::string("\"") + [&] {
			std::string escaped;
			for (char c : frame)
				escaped += c == '"' ? std::string("\\\"") : c == '/' ? std::string("\\/") : std::string(1, c);
			return escaped;
		}() + "\";\n"
		"var f = document.createElement('iframe');\n"
		"f.src = 'data:text/html,' + encodeURIComponent(frameHtml);\n"
		"document.body.appendChild(f);\n"
		"var t = setInterval(function() {\n"
		"  if (typeof callNativeFunction != 'function') return;\n"
		"  clearInterval(t);\n"
		"  setTimeout(function() { callNativeFunction('Bridge.done()'); }, 1000);\n"
		"}, 20);\n"
		"</script></body></html>\n");

	lua::LuaState state;
	lang::Ptr<lua::WebViewLuaInterface> binding = new lua::WebViewLuaInterface(nullptr, &state);
	luatest::run(state,
		"Bridge = { got = {} }\n"
		"function Bridge.f(w) Bridge.got[#Bridge.got + 1] = w end\n"
		"function Bridge.done() done = true end\n"
		"view = WebView.new(0, 0, 320, 240)\n"
		"view:allowCallsFromJavaScript('Bridge')\n"
		"view:loadLocalPage('web/frames.html')\n");

	ASSERT_TRUE(pumpUntil([&] { return luatest::eval(state, "done") == "true"; }));
	ASSERT_TRUE(pumpUntil([&] { return refusals() >= 2; })) << "refused " << refusals();
	// Time for a forged call that got through to reach Lua.
	pumpFor(0.3);
	EXPECT_EQ("0", luatest::eval(state, "#Bridge.got"));
	// Both forged calls reached the view and were turned away.
	EXPECT_GE(refusals(), 2);
}

// The page shows and hides its own view through its namespace; a frame of
// another origin inside it cannot, with or without a guessed token.
TEST_F(WebViewWindowTest, OnlyThePageShowsAndHidesItsView)
{
	const std::string frame =
		"<html><body><script>"
		"try { parent.Quarvel.Platform.WebView.hide(); } catch (e) {}"
		"function send(u) { var f = document.createElement('iframe'); f.src = u; document.body.appendChild(f); }"
		"send('wv-call:Quarvel.Platform.WebView.hide');"
		"send('wv-call:00000000000000000000000000000000:Quarvel.Platform.WebView.hide');"
		"</script></body></html>";
	pftest::ScratchBundle bundle;
	bundle.write("web/shows.html",
		"<html><body><script>\n"
		"var t = setInterval(function() {\n"
		"  if (typeof Quarvel == 'undefined') return;\n"
		"  clearInterval(t);\n"
		"  Quarvel.Platform.WebView.show();\n"
		"  var f = document.createElement('iframe');\n"
		"  f.src = 'data:text/html,' + encodeURIComponent(" + [&] {
			std::string quoted = "'";
			for (char c : frame)
				quoted += c == '\'' ? std::string("\\'") : c == '/' ? std::string("\\/") : std::string(1, c);
			return quoted + "'";
		}() + ");\n"
		"  document.body.appendChild(f);\n"
		"  setTimeout(function() { callNativeFunction('done'); }, 1000);\n"
		"}, 20);\n"
		"</script></body></html>\n");

	struct Listener : pf::WebViewListener
	{
		bool done = false;
		void onWebViewCallFromJavaScript(const std::string& message, pf::WebView&) override
		{
			done = message == "done";
		}
	} listener;
	lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
	view->setListener(&listener);
	view->loadLocalUrl("web/shows.html");
	ASSERT_TRUE(pumpUntil([&] { return listener.done; }));
	ASSERT_TRUE(pumpUntil([&] { return refusals() >= 2; })) << "refused " << refusals();
	// Time for a hide that got through to take effect.
	pumpFor(0.6);
	EXPECT_EQ(1.0f, view->impl().alpha()) << "the page showed its view and the frame could not hide it";
	EXPECT_GE(refusals(), 2);

	view->executeJavaScript("Quarvel.Platform.WebView.hide()");
	EXPECT_TRUE(pumpUntil([&] { return view->impl().alpha() == 0.0f; }));
}

TEST_F(WebViewWindowTest, PageShowsOverTheGameWindow)
{
	ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
	SDL_Window* game = SDL_CreateWindow("game", 100, 100, 640, 480, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
	ASSERT_NE(nullptr, game) << SDL_GetError();
	auto paintGame = [&] {
		SDL_Surface* surface = SDL_GetWindowSurface(game);
		SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
		SDL_UpdateWindowSurface(game);
	};
	paintGame();

	pftest::ScratchBundle bundle;
	bundle.write("web/green.html",
		"<html><head><title>Green</title></head><body style='margin:0;background:#00ff00'></body></html>");
	{
		bool loaded = false;
		struct Listener : pf::WebViewListener
		{
			bool* loaded;
			void onWebViewPageLoaded(bool ok, const std::string&, pf::WebView&) override { *loaded = ok; }
		} listener;
		listener.loaded = &loaded;
		lang::Ptr<pf::WebView> view = new pf::WebView(40, 30, 300, 200);
		view->setListener(&listener);
		view->loadLocalUrl("web/green.html");
		ASSERT_TRUE(pumpUntil([&] { return loaded; }));
		view->show();
		Display* x = XOpenDisplay(std::getenv("DISPLAY"));
		ASSERT_NE(nullptr, x);
		const int width = DisplayWidth(x, DefaultScreen(x));
		const int height = DisplayHeight(x, DefaultScreen(x));
		XImage* shot = nullptr;
		auto rgb = [&](int px, int py) { return XGetPixel(shot, px, py) & 0xffffff; };
		// The page at its rectangle relative to the game window, the game around it.
		auto pageOverGame = [&] {
			return rgb(100 + 40 + 150, 100 + 30 + 100) == 0x00ff00u && rgb(100 + 40 + 5, 100 + 30 + 5) == 0x00ff00u &&
				rgb(100 + 20, 100 + 20) == 0xff0000u && rgb(100 + 600, 100 + 400) == 0xff0000u;
		};
		// However long the web process takes to paint on a busy machine.
		pumpUntil([&] {
			SDL_PumpEvents();
			paintGame();
			if (shot)
				XDestroyImage(shot);
			shot = XGetImage(x, DefaultRootWindow(x), 0, 0, width, height, AllPlanes, ZPixmap);
			return shot && pageOverGame();
		});
		ASSERT_NE(nullptr, shot);
		std::ofstream ppm("webview-over-game.ppm", std::ios::binary);
		ppm << "P6\n" << width << " " << height << "\n255\n";
		for (int py = 0; py < height; ++py)
			for (int px = 0; px < width; ++px)
			{
				const unsigned long p = XGetPixel(shot, px, py);
				ppm.put(static_cast<char>((p >> 16) & 255)).put(static_cast<char>((p >> 8) & 255)).put(static_cast<char>(p & 255));
			}
		EXPECT_EQ(0x00ff00u, rgb(100 + 40 + 150, 100 + 30 + 100));
		EXPECT_EQ(0x00ff00u, rgb(100 + 40 + 5, 100 + 30 + 5));
		EXPECT_EQ(0xff0000u, rgb(100 + 20, 100 + 20));
		EXPECT_EQ(0xff0000u, rgb(100 + 600, 100 + 400));
		XDestroyImage(shot);
		XCloseDisplay(x);

		// Hidden, the game shows through again.
		view->hide();
		pumpUntil([&] {
			SDL_PumpEvents();
			paintGame();
			return false;
		}, 0.5);
	}
	SDL_DestroyWindow(game);
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
