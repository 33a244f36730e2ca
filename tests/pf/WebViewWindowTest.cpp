// WebKitGTK under the test runner's X server: real pages, real scripts.
#include "FakeWebViewBackend.h"
#include "TempAppData.h"
#include "WebViewWindowHarness.h"
#include "lang/RecordingListener.h"
#include "lua/LuaTestUtil.h"
#include "pf/detail/WebViewImpl.h"
#include "pf/detail/WebViewScripts.h"
#include "pf/linux/WebProcessWatch_linux.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/LoopbackServer.h"
#include "support/ResidentMemory.h"
#include "support/SmallDisk.h"

#include <lua/LuaState.h>
#include <lua/WebViewLuaInterface.h>
#include <pf/WebView.h>
#include <pf/WebViewListener.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace pftest;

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
	// Time for a forged call that got through to reach Lua.
	pumpFor(0.3);
	EXPECT_EQ("0", luatest::eval(state, "#Bridge.got"));
	// Both forged calls reached the view and were turned away: the view
	// that goes tells the count.
	luatest::run(state, "view:delete()");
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
	ASSERT_TRUE(pumpUntil([&] { return view->impl().refusedCalls() >= 2; })) << "refused " << view->impl().refusedCalls();
	// Time for a hide that got through to take effect.
	pumpFor(0.6);
	EXPECT_EQ(1.0f, view->impl().alpha()) << "the page showed its view and the frame could not hide it";
	EXPECT_GE(view->impl().refusedCalls(), 2);

	view->executeJavaScript("Quarvel.Platform.WebView.hide()");
	EXPECT_TRUE(pumpUntil([&] { return view->impl().alpha() == 0.0f; }));
}

// Nothing the page does stops a frame: not a script busy right after the
// load, not a page that reloads itself and is busy again each time. Each
// load is reported as loaded, with its title, and the bridge was there
// before the page's own script ran.
TEST_F(WebViewWindowTest, BusyPagesNeverStopTheFrames)
{
	// A busy page used to hold the frame 5 s for each of three scripts.
	const double BUSY_SECONDS = 5;
	struct Case
	{
		const char* what;
		const char* onLoad;
		size_t loads;
	};
	const Case cases[] = {
		{"busy after its load", "setTimeout(busy, 0);", 1},
		{"reloads itself", "setTimeout(function() { busy(); location.reload(); }, 0);", 3},
	};
	for (const Case& c : cases)
	{
		pftest::ScratchBundle bundle;
		bundle.write("web/busy.html",
			"<html><head><title>Busy</title><script>\n"
			"try { callNativeFunction('started'); } catch (e) {}\n"
			"function busy() { var end = Date.now() + " + std::to_string(int(BUSY_SECONDS * 1000)) + "; while (Date.now() < end) {} }\n"
			"window.onload = function() { " + c.onLoad + " };\n"
			"</script></head><body></body></html>\n");
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadLocalUrl("web/busy.html");
		double longest = 0;
		// Until the page has been busy after the last load counted for as long as it is.
		ASSERT_TRUE(pumpUntil([&] {
			return listener.loads.size() >= c.loads && secondsNow() - listener.loadTimes[c.loads - 1] > BUSY_SECONDS + 0.5;
		}, testsupport::HANG_BOUND.count(), &longest)) << c.what << ": " << listener.loads.size() << " loads";
		std::cout << c.what << ": the longest frame took " << longest << " s" << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		for (const LoadListener::Load& load : listener.loads)
		{
			EXPECT_TRUE(load.ok) << c.what;
			EXPECT_EQ("Busy", load.title) << c.what;
		}
		EXPECT_GE(listener.count("started"), static_cast<int>(listener.loads.size())) << c.what;
	}
}

// A page that floods the view with forged calls for seconds does not fill
// the log: each refusal is counted, few are told. (Its frames are printed,
// not bounded: a line a call cost them little, the log's reader much more.)
TEST_F(WebViewWindowTest, FloodOfRefusedCallsIsCountedNotLogged)
{
	pftest::ScratchBundle bundle;
	bundle.write("web/flood.html",
		"<html><head><title>Flood</title></head><body><script>\n"
		"var end = Date.now() + 3000, sent = 0;\n"
		"function burst() {\n"
		"  for (var i = 0; i < 200; ++i, ++sent) {\n"
		"    var f = document.createElement('iframe');\n"
		"    f.src = 'js-call:00000000000000000000000000000000:Bridge.f(1)';\n"
		"    document.body.appendChild(f);\n"
		"    f.parentNode.removeChild(f);\n"
		"  }\n"
		// For seconds, and twice what the test looks for however slow the machine.
		"  if (Date.now() < end || sent < 2000) setTimeout(burst, 1); else callNativeFunction('done');\n"
		"}\n"
		"window.onload = burst;\n"
		"</script></body></html>\n");
	LoadListener listener;
	lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
	view->setListener(&listener);
	view->loadLocalUrl("web/flood.html");
	double longest = 0;
	ASSERT_TRUE(pumpUntil([&] { return listener.count("done") > 0; }, testsupport::HANG_BOUND.count(), &longest));
	// Time for the last of the flood to reach the view.
	pumpFor(0.5);
	int lines = 0;
	for (const lang::log::Event& e : log.eventsWithTag("WebView"))
		lines += e.message.find("Refused") == 0;
	view.reset();
	const int refused = refusals();
	std::cout << refused << " refused calls, " << lines << " log lines, longest frame during the flood "
			  << longest << " s" << std::endl;
	EXPECT_GT(refused, 1000) << "the flood did not reach the view";
	EXPECT_LE(lines, 3);
}

// A call longer than the bridge's bound is refused before it is read, from
// the game's own page too, while one of the bound's length still reaches the
// game. The page engine does not tell which frame made a call: a refused one
// is logged with the origin of the page and those of the frames in it, here
// of the frame of another origin that sent it. The frames are printed, not
// bounded: the page engine itself reads and converts each call on the game's
// thread before the view can refuse it, a second and more for one of 50 MB.
TEST_F(WebViewWindowTest, OversizedCallsAreRefusedUnread)
{
	const size_t bound = pf::WebViewScripts::MAX_CALL_BYTES;
	// "js-call:", the token and ":" before the message, "Bridge.f('" and "')" around the text.
	const size_t around = std::strlen("js-call:") + 32 + 1 + std::strlen("Bridge.f('')");
	const int FOREIGN_CALLS = 3;
	const std::string sender =
		"function send(u) { var f = document.createElement('iframe'); f.src = u;"
		" document.documentElement.appendChild(f); f.parentNode.removeChild(f); }\n";
	nettest::LoopbackServer server([&](const nettest::Request&) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		reply.body = "<html><body><script>" + sender +
			"var text = 'x'.repeat(4000000);\n"
			"for (var i = 0; i < " + std::to_string(FOREIGN_CALLS) + "; ++i)\n"
			"  send(\"js-call:00000000000000000000000000000000:Bridge.f('\" + text + \"')\");\n"
			"parent.postMessage('sent', '*');\n"
			"</script></body></html>";
		return reply;
	});
	pftest::ScratchBundle bundle;
	bundle.write("web/calls.html",
		"<html><body><script>\n"
		"function go() {\n"
		"  callNativeFunction(\"Bridge.f('\" + 'x'.repeat(" + std::to_string(bound - around) + ") + \"')\");\n"
		"  callNativeFunction(\"Bridge.f('\" + 'x'.repeat(" + std::to_string(bound - around + 1) + ") + \"')\");\n"
		"  callNativeFunction(\"Bridge.f('\" + 'x'.repeat(4000000) + \"')\");\n"
		"  window.addEventListener('message', function() { callNativeFunction('done'); });\n"
		"  var f = document.createElement('iframe');\n"
		"  f.src = '" + server.url("/frame.html") + "';\n"
		"  document.body.appendChild(f);\n"
		"}\n"
		"var t = setInterval(function() {\n"
		"  if (typeof callNativeFunction != 'function') return;\n"
		"  clearInterval(t);\n"
		"  go();\n"
		"}, 20);\n"
		"</script></body></html>\n");
	LoadListener listener;
	lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
	view->setListener(&listener);
	view->loadLocalUrl("web/calls.html");
	// Until every call got its answer: taken or refused.
	auto answered = [&] { return listener.messages.size() + view->impl().refusedCalls(); };
	double longest = 0;
	ASSERT_TRUE(pumpUntil([&] { return listener.count("done") > 0 && answered() >= 4u + FOREIGN_CALLS; },
		testsupport::HANG_BOUND.count(), &longest))
		<< view->impl().refusedCalls() << " calls refused";
	// Time for a call that got through to reach the game.
	pumpFor(0.3);
	std::cout << "the longest frame took " << longest << " s" << std::endl;
	std::vector<size_t> heard;
	for (const std::string& message : listener.messages)
		if (message != "done")
			heard.push_back(message.size());
	EXPECT_EQ(std::vector<size_t>{bound - around + std::strlen("Bridge.f('')")}, heard)
		<< "the call of the bound's length, and no longer one, reaches the game";
	EXPECT_EQ(2 + FOREIGN_CALLS, view->impl().refusedCalls());

	const std::string frameOrigin = "http://127.0.0.1:" + std::to_string(server.port());
	int fromPage = 0, fromFrame = 0;
	for (const lang::log::Event& e : log.eventsWithTag("WebView"))
		if (e.message.find("Refused a call from JavaScript longer than " + std::to_string(bound) + " bytes") == 0)
		{
			fromPage += e.message.find("(file://)") != std::string::npos;
			fromFrame += e.message.find("or a frame in it of " + frameOrigin) != std::string::npos;
		}
	EXPECT_EQ(1, fromPage) << "the page's own calls over the bound, logged once";
	EXPECT_EQ(1, fromFrame) << "the frame's calls over the bound, logged once with its origin";
	view.reset();
	EXPECT_EQ(2 + FOREIGN_CALLS, refusals());
}

// A page that never lets go: its process ends with its view, not when the
// script would.
TEST_F(WebViewWindowTest, BusyPageEndsWithItsView)
{
	pftest::ScratchBundle bundle;
	bundle.write("web/forever.html",
		"<html><head><title>Forever</title><script>\n"
		"window.onload = function() { setTimeout(function() { while (true) {} }, 0); };\n"
		"</script></head><body></body></html>\n");
	const std::set<pid_t> before = webProcesses();
	LoadListener listener;
	lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
	view->setListener(&listener);
	view->loadLocalUrl("web/forever.html");
	ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty(); }));
	// The page's endless loop has begun.
	pumpFor(0.5);
	std::set<pid_t> pages;
	for (pid_t pid : webProcesses())
		if (before.count(pid) == 0)
			pages.insert(pid);
	ASSERT_FALSE(pages.empty()) << "no web process of the page found";

	view.reset();
	auto pagesLeft = [&] {
		int n = 0;
		for (pid_t pid : webProcesses())
			n += static_cast<int>(pages.count(pid));
		return n;
	};
	// Ending a process takes milliseconds; the page's would run for ever.
	EXPECT_TRUE(pumpUntil([&] { return pagesLeft() == 0; }, 10)) << pagesLeft() << " web processes outlived the view";
}

// A load that ends without a page is reported as failed, whatever ended it.
TEST_F(WebViewWindowTest, LoadsThatEndWithoutAPageAreReported)
{
	nettest::LoopbackServer server([](const nettest::Request& request) {
		nettest::Reply reply;
		if (request.target == "/to-file")
		{
			reply.status = 302;
			reply.reason = "Found";
			reply.headers.push_back("Location: file:///etc/passwd");
		}
		else
		{
			reply.headers.push_back("Content-Type: text/html");
			reply.body = "<html><head><title>Served</title></head><body>served</body></html>";
		}
		return reply;
	});
	nettest::RefusingPort refusing;
	struct Case
	{
		const char* what;
		std::string url;
		bool ok;
		const char* title;
	};
	const Case cases[] = {
		{"a page", server.url("/page"), true, "Served"},
		{"a redirect to a file", server.url("/to-file"), false, ""},
		{"a refused connection", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/", false, ""},
	};
	for (const Case& c : cases)
	{
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadUrl(c.url);
		ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty(); })) << c.what << ": nothing reported";
		// Time for a second report, which must not come.
		pumpFor(0.3);
		ASSERT_EQ(1u, listener.loads.size()) << c.what;
		EXPECT_EQ(c.ok, listener.loads[0].ok) << c.what;
		EXPECT_EQ(c.title, listener.loads[0].title) << c.what;
	}
}

// Nothing a page asks of the player is shown or waited for: not a print
// dialog (from the page or from a frame of another origin inside it), not
// a script dialog (nor a request to stay on the page when the game loads
// another), not an authentication dialog. Each page goes on, its load is
// reported, the frames keep turning, and the log tells once a page what was
// answered for the player.
TEST_F(WebViewWindowTest, PagesThatAskThePlayerAreAnsweredWithoutWaiting)
{
	nettest::LoopbackServer other([](const nettest::Request&) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		reply.body = "<html><body><script>window.onload = function() { window.print(); };</script></body></html>";
		return reply;
	});
	nettest::LoopbackServer server([&](const nettest::Request& request) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		auto page = [](const std::string& title, const std::string& body) {
			return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
		};
		if (request.target == "/secret")
		{
			reply.status = 401;
			reply.reason = "Unauthorized";
			reply.headers.push_back("WWW-Authenticate: Basic realm=\"Members\"");
			reply.body = page("Members only", "no entry");
		}
		else if (request.target == "/print")
			reply.body = page("Print", "<script>window.onload = function() { window.print(); };</script>");
		else if (request.target == "/print-command")
			reply.body = page("Print command", "<script>window.onload = function() {"
				" document.execCommand('print'); };</script>");
		else if (request.target == "/foreign-print")
			reply.body = page("Foreign print", "<iframe src='" + other.url("/frame") + "'></iframe>");
		else if (request.target == "/dialogs")
			reply.body = page("Dialogs", "<script>window.onload = function() {\n"
				"  for (var i = 0; i < 50; ++i) alert('alert ' + i);\n"
				"  var confirmed = confirm('confirm');\n"
				"  var text = prompt('prompt', 'default');\n"
				"  document.title = 'confirm ' + confirmed + ', prompt ' + text;\n"
				"};</script>");
		else if (request.target == "/secret-frame")
			reply.body = page("Secret frame", "<iframe src='/secret'></iframe>");
		else if (request.target == "/stay")
			reply.body = page("Stay", "<script>window.onbeforeunload = function(e) {"
				" e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };</script>");
		else
			reply.body = page("Plain", "plain");
		return reply;
	});
	struct Case
	{
		const char* what;
		const char* path;
		const char* title;
		// What the log tells of the page, once; null: nothing.
		const char* logged;
		// Once loaded the player clicks into the page, and the game loads the next one.
		bool leave;
	};
	const Case cases[] = {
		{"a small page", "/plain", "Plain", nullptr, false},
		{"print at load", "/print", "Print", "asked to print", false},
		{"the print command at load", "/print-command", "Print command", "asked to print", false},
		{"print from a frame of another origin", "/foreign-print", "Foreign print", "asked to print", false},
		{"alert, confirm and prompt at load", "/dialogs", "confirm false, prompt null", "script dialog", false},
		{"an authentication challenge in a frame", "/secret-frame", "Secret frame", "authentication", false},
		{"an authentication challenge of the page", "/secret", "Members only", "authentication", false},
		{"a page that asks to be stayed on", "/stay", "Stay", "script dialog", true},
	};
	for (const Case& c : cases)
	{
		log.clear();
		auto linesLogged = [&](const char* what) {
			int n = 0;
			for (const lang::log::Event& e : log.eventsWithTag("WebView"))
				n += e.message.find(what) != std::string::npos;
			return n;
		};
		const Cost cost;
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadUrl(server.url(c.path));
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty(); }, testsupport::HANG_BOUND.count(), &longest))
			<< c.what << ": never reported";
		if (c.leave)
		{
			// A script run by the game counts as the player's doing: the
			// page may now ask to be stayed on.
			view->executeJavaScript("document.body.click()");
			view->loadUrl(server.url("/plain"));
			ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > 1; }, testsupport::HANG_BOUND.count(), &longest))
				<< c.what << ": the next page never reported";
			EXPECT_TRUE(listener.loads.back().ok) << c.what << ": the next page";
			EXPECT_EQ("Plain", listener.loads.back().title) << c.what << ": the next page";
		}
		// A print asked for at load waits for the load's end: until it has
		// come, and then a while, the frames must keep turning.
		if (c.logged != nullptr)
		{
			EXPECT_TRUE(pumpUntil([&] { return linesLogged(c.logged) > 0; }, testsupport::HANG_BOUND.count(), &longest))
				<< c.what << ": nothing logged";
		}
		const double after = secondsNow();
		pumpUntil([&] { return secondsNow() - after > 1.5; }, testsupport::HANG_BOUND.count(), &longest);
		std::cout << c.what << ": " << cost.describe(longest) << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		ASSERT_EQ(c.leave ? 2u : 1u, listener.loads.size()) << c.what;
		EXPECT_TRUE(listener.loads[0].ok) << c.what;
		EXPECT_EQ(c.title, listener.loads[0].title) << c.what;
		int lines = 0;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
			lines += e.message.find("asked to print") != std::string::npos ||
				e.message.find("script dialog") != std::string::npos ||
				e.message.find("authentication") != std::string::npos;
		EXPECT_EQ(c.logged != nullptr ? 1 : 0, lines) << c.what;
	}
}

// Pages that set location.hash thousands of times without a pause (short
// of what a page may send, PAGE_ACTION_BOUND; past it the page is stopped,
// see PagesSendingWithoutEndAreStoppedAtTheirBound) leave the frames
// turning: the page engine's work on them goes on over later frames.
// Several pages at once bring it faster than it is done: one frame used to
// take all of it (15 s for four pages of 30,000).
TEST_F(WebViewWindowTest, NavigationFloodsLeaveTheFramesTurning)
{
	struct Case
	{
		const char* what;
		int views;
		int navigations;
	};
	const int most = pf::WebViewImpl::PAGE_ACTION_BOUND - 10;
	const Case cases[] = {
		{"one page", 1, most},
		{"four pages at once", 4, most},
	};
	for (const Case& c : cases)
	{
		pftest::ScratchBundle bundle;
		bundle.write("web/hashes.html",
			"<html><head><title>Hashes</title></head><body><script>\n"
			"window.onload = function() { setTimeout(function() {\n"
			"  for (var i = 0; i < " + std::to_string(c.navigations) + "; ++i) location.hash = 'h' + i;\n"
			"  callNativeFunction('done');\n"
			"}, 0); };\n"
			"</script></body></html>\n");
		const Cost cost;
		LoadListener listener;
		std::vector<lang::Ptr<pf::WebView>> views;
		for (int i = 0; i < c.views; ++i)
		{
			views.push_back(new pf::WebView(0, 0, 320, 240));
			views.back()->setListener(&listener);
			views.back()->loadLocalUrl("web/hashes.html");
		}
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] { return listener.count("done") == c.views; }, testsupport::HANG_BOUND.count(),
			&longest)) << c.what;
		std::cout << "location.hash flood, " << c.what << ": " << cost.describe(longest) << std::endl;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		ASSERT_EQ(static_cast<size_t>(c.views), listener.loads.size()) << c.what;
		for (const LoadListener::Load& load : listener.loads)
			EXPECT_TRUE(load.ok) << c.what;
	}
}

// A page still loading past its bound is stopped and reported as not
// loaded: one that streams a file for ever, one whose load handler never
// returns. What it was doing ends with it. A page that loads in time is
// reported once, as loaded.
TEST_F(WebViewWindowTest, PagesNotLoadedInTimeAreStoppedAndReported)
{
	// Short for the test. A small page loads in well under a second, also
	// under the sanitizers on a busy machine, once its process has started;
	// a process that started too slowly to take the request within its bound
	// (5 s) is ended, and the request then loads in a new one.
	const double BOUND_SECONDS = 15;
	const double previous = pf::WebViewBackend::setLoadBound(BOUND_SECONDS);
	struct RestoreBound
	{
		double seconds;
		~RestoreBound() { pf::WebViewBackend::setLoadBound(seconds); }
	} restore{previous};

	auto paced = [](std::string bytes) {
		return [bytes] {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			return bytes;
		};
	};
	nettest::LoopbackServer server([&](const nettest::Request& request) {
		nettest::Reply reply;
		auto page = [](const std::string& title, const std::string& body) {
			return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
		};
		if (request.target == "/endless.svg")
		{
			reply.headers.push_back("Content-Type: image/svg+xml");
			reply.body = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>";
			reply.endless = paced(std::string(4096, ' '));
			return reply;
		}
		if (request.target == "/endless.wav")
		{
			// 8-bit mono at 8 kHz, its data "as long as it goes".
			const unsigned char header[44] = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'f',
				'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x40, 0x1f, 0, 0, 1, 0, 8, 0, 'd', 'a', 't',
				'a', 0xff, 0xff, 0xff, 0xff};
			reply.headers.push_back("Content-Type: audio/wav");
			reply.body.assign(reinterpret_cast<const char*>(header), sizeof(header));
			reply.endless = paced(std::string(4096, '\x80'));
			return reply;
		}
		reply.headers.push_back("Content-Type: text/html");
		if (request.target == "/image")
			reply.body = page("Image", "<img src='/endless.svg'>");
		else if (request.target == "/audio")
			reply.body = page("Audio", "<audio src='/endless.wav' preload='auto'></audio>");
		else if (request.target == "/busy")
			reply.body = page("Busy", "<script>window.onload = function() { while (true) {} };</script>");
		else
			reply.body = page("Plain", "plain");
		return reply;
	});
	struct Case
	{
		const char* what;
		const char* path;
		bool ok;
	};
	const Case cases[] = {
		{"a small page", "/plain", true},
		{"an endless image", "/image", false},
		{"an endless sound", "/audio", false},
		{"a load handler that never returns", "/busy", false},
	};
	for (const Case& c : cases)
	{
		const Cost cost;
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		const double start = secondsNow();
		view->loadUrl(server.url(c.path));
		double longest = 0;
		ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty(); }, testsupport::HANG_BOUND.count(), &longest))
			<< c.what << ": never reported";
		const double reported = listener.loadTimes[0] - start;
		EXPECT_EQ(c.ok, listener.loads[0].ok) << c.what;
		if (!c.ok)
		{
			EXPECT_GE(reported, BOUND_SECONDS) << c.what << ": stopped before its bound";
		}
		// The time for a second report, which must not come, runs past the bound.
		pumpUntil([&] { return secondsNow() - start > BOUND_SECONDS + 1; }, testsupport::HANG_BOUND.count(), &longest);
		std::cout << c.what << " (reported after " << reported << " s): " << cost.describe(longest) << std::endl;
		// What the page did stops within seconds: its streams close, and no
		// web process keeps working (half its time for a second).
		EXPECT_TRUE(pumpUntil([&] { return server.openStreams() == 0; }, 10, &longest))
			<< c.what << ": " << server.openStreams() << " streams still sent";
		std::map<pid_t, double> cpu;
		double sampled = -1;
		EXPECT_TRUE(pumpUntil([&] {
			const double now = secondsNow();
			if (sampled >= 0 && now - sampled < 1)
				return false;
			bool quiet = sampled >= 0;
			std::map<pid_t, double> next;
			for (pid_t pid : webProcesses())
			{
				next[pid] = cpuSecondsOf(pid);
				quiet = quiet && (cpu.count(pid) == 0 || next[pid] - cpu[pid] < 0.5 * (now - sampled));
			}
			cpu = next;
			sampled = now;
			return quiet;
		}, 10, &longest)) << c.what << ": a web process still works for the page";
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		EXPECT_EQ(1u, listener.loads.size()) << c.what;

		// The view goes on: the game's next page loads.
		const size_t before = listener.loads.size();
		view->loadUrl(server.url("/plain"));
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > before; })) << c.what << ": the next page never reported";
		EXPECT_TRUE(listener.loads.back().ok) << c.what << ": the next page";
		EXPECT_EQ("Plain", listener.loads.back().title) << c.what << ": the next page";
	}
}

// Every file under the folder, by its path in it. The path is cut from the
// one listed, never looked up again: the page engine's helper processes may
// still be ending beside the test and take a file of theirs away between the
// listing and a look-up (which then gave an empty name).
std::set<std::string> filesUnder(const std::string& dir)
{
	std::set<std::string> files;
	std::error_code ignored;
	for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
		 it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
		if (!it->is_directory(ignored))
			files.insert(it->path().lexically_relative(dir).string());
	return files;
}

// The server of the pages that keep something: each stores what it can
// (local storage, a database, a cache of its own, the disk cache of what it
// was served) and tells "kept"; /blank.html keeps nothing.
nettest::LoopbackServer::Handler keepingPages()
{
	return [](const nettest::Request& request) {
		nettest::Reply reply;
		reply.headers.push_back("Content-Type: text/html");
		if (request.target == "/blank.html")
		{
			reply.headers.push_back("Cache-Control: no-store");
			reply.body = "<html><head><title>Blank</title></head><body></body></html>";
			return reply;
		}
		reply.headers.push_back("Cache-Control: max-age=3600");
		reply.body =
			"<html><head><title>Keeps</title></head><body><script>\n"
			"localStorage.setItem('kept', 'yes');\n"
			"var db = indexedDB.open('kept', 1);\n"
			"db.onupgradeneeded = function() { db.result.createObjectStore('things'); };\n"
			"caches.open('kept').then(function(c) { return c.put('/kept', new Response('kept')); })\n"
			"  .then(function() { callNativeFunction('kept'); }, function() { callNativeFunction('kept'); });\n"
			"</script></body></html>";
		return reply;
	};
}

// What a page keeps goes to the folder "webkit" of the data root and nowhere
// else: not to the home folder's caches and data, as the view's default
// context once did, and not through whatever stands at "webkit" instead of a
// folder: a link would lead out of the root (root's run writing its files
// where the player's link points), a file or a FIFO had the page keep
// nothing without a word. There the page still loads, keeps its data for the
// run only, and the log says why, once. Each run is a child process of its
// own, with a home of its own; another child whose view shows a served page
// that keeps nothing shows what the libraries (GTK, GIO, Mesa) write there
// whatever the page.
TEST_F(WebViewWindowTest, PagesKeepTheirFilesInTheDataRoot)
{
	nettest::LoopbackServer server(keepingPages());
	const std::filesystem::path dir = appData.path("run");
	// The child's output: its log lines of the web view among them.
	auto runChild = [&](const std::string& name, const std::string& root, const std::string& page) {
		const std::string home = (dir / name).string();
		std::filesystem::create_directories(home);
		std::filesystem::create_directories(root);
		std::vector<std::string> env;
		for (char** e = environ; *e != nullptr; ++e)
			if (std::string(*e).rfind("HOME=", 0) != 0 && std::string(*e).rfind("XDG_", 0) != 0)
				env.push_back(*e);
		env.push_back("HOME=" + home);
		env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
		env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
		env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
		env.push_back("XDG_STATE_HOME=" + home + "/.local/state");
		env.push_back("QUARRY_WEBVIEW_CHILD_ROOT=" + root);
		env.push_back("QUARRY_WEBVIEW_CHILD_PAGE=" + page);
		const std::string output = (dir / (name + ".log")).string();
		testsupport::ChildProcess child =
			testsupport::ChildProcess::startTest("WebViewWindowChild.DISABLED_LoadsThePage", env, output);
		std::ifstream in(output);
		std::stringstream text;
		int status = 0;
		const bool ended = child.running() && child.wait(testsupport::HANG_BOUND, &status);
		text << in.rdbuf();
		EXPECT_TRUE(ended) << name << " did not end";
		EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
			<< name << ": " << testsupport::describeStatus(status) << "\n" << text.str();
		return text.str();
	};
	runChild("home-blank", (dir / "blank-root").string(), server.url("/blank.html"));
	const std::set<std::string> libraries = filesUnder((dir / "home-blank").string());

	const std::string outside = (dir / "outside").string();
	std::filesystem::create_directories(outside);
	// A folder the run may not write, for root too.
	testsupport::SmallDisk disk;
	const std::string readOnly = disk.dir() + "/root";
	struct Case
	{
		const char* what;
		// The root, when not one of the test's own.
		std::string root;
		std::function<void(const std::string& at)> put;
		// What stands at "webkit" afterwards, as a file type.
		std::filesystem::file_type after;
		bool kept;
	};
	const Case cases[] = {
		{"no folder yet", "", [](const std::string&) {}, std::filesystem::file_type::directory, true},
		{"a link to a folder outside the root", "",
			[&](const std::string& at) { std::filesystem::create_directory_symlink(outside, at); },
			std::filesystem::file_type::symlink, false},
		{"a file", "", [](const std::string& at) { std::ofstream(at) << "mine"; },
			std::filesystem::file_type::regular, false},
		{"a FIFO", "", [](const std::string& at) { ASSERT_EQ(0, ::mkfifo(at.c_str(), 0600)); },
			std::filesystem::file_type::fifo, false},
		{"a folder on a read-only disk", readOnly,
			[&](const std::string& at) {
				std::filesystem::create_directories(at);
				ASSERT_TRUE(disk.setReadOnly(true));
			},
			std::filesystem::file_type::directory, false},
	};
	int n = 0;
	for (const Case& c : cases)
	{
		if (!c.root.empty() && !disk.mounted())
		{
			std::cout << c.what << ": not run, " << disk.whyNot() << std::endl;
			continue;
		}
		const std::string name = "page-" + std::to_string(n++);
		const std::string root = c.root.empty() ? (dir / (name + "-root")).string() : c.root;
		std::filesystem::create_directories(root);
		c.put(root + "/webkit");
		const std::string output = runChild(name, root, server.url("/keeps.html"));

		for (const std::string& file : filesUnder((dir / name).string()))
			EXPECT_EQ(1u, libraries.count(file)) << c.what << ": written outside the data root: ~/" << file;
		for (const std::string& file : filesUnder(root))
			EXPECT_TRUE(file == "webkit" || file.rfind("webkit/", 0) == 0) << c.what << ": written in the root: " << file;
		EXPECT_EQ(c.after, std::filesystem::symlink_status(root + "/webkit").type()) << c.what;
		size_t warnings = 0;
		for (size_t at = 0; (at = output.find("last for this run only", at)) != std::string::npos; ++at)
			++warnings;
		if (c.kept)
		{
			EXPECT_FALSE(filesUnder(root + "/webkit").empty()) << c.what << ": the page kept nothing in the data root";
			EXPECT_EQ(0u, warnings) << c.what << "\n" << output;
		}
		else
			EXPECT_EQ(1u, warnings) << c.what << ": the log does not say once why nothing is kept\n" << output;
	}
	EXPECT_TRUE(filesUnder(outside).empty()) << "written through the link: " << *filesUnder(outside).begin();
	std::ifstream file((dir / "page-2-root" / "webkit").string());
	EXPECT_EQ("mine", std::string(std::istreambuf_iterator<char>(file), {}));
}

// Disabled: run only as the child of the test above, which asks for it. Its
// output has the view's log lines.
TEST(WebViewWindowChild, DISABLED_LoadsThePage)
{
	const char* root = std::getenv("QUARRY_WEBVIEW_CHILD_ROOT");
	const char* page = std::getenv("QUARRY_WEBVIEW_CHILD_PAGE");
	const char* display = std::getenv("QUARRY_TEST_DISPLAY");
	if (root == nullptr || page == nullptr || display == nullptr)
		GTEST_SKIP() << "runs as the child of WebViewWindowTest.PagesKeepTheirFilesInTheDataRoot";
	::setenv("DISPLAY", display, 1);
	io::detail::setAppdataPath(root);
	ASSERT_TRUE(pf::WebView::isSupported());
	RecordingListener log;
	{
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadUrl(page);
		const bool blank = std::string(page).find("/blank.html") != std::string::npos;
		ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty() && (blank || listener.count("kept") > 0); }));
		EXPECT_TRUE(listener.loads[0].ok);
		view.reset();
	}
	// Time for what is written late, as at the end of a game.
	pumpFor(1.0);
	for (const lang::log::Event& e : log.eventsWithTag("WebView"))
		std::cout << "log: " << e.message << std::endl;
}

// The folder "webkit" is the one in the root the run holds: when the root is
// moved during the run, the pages keep their data in it where it is now, and
// nothing is made at the old path again (where a second run, started on a
// folder put back there, would share it).
TEST_F(WebViewWindowTest, PagesKeepTheirFilesInTheRootTheRunHolds)
{
	// Two origins: each keeps its storage in folders of its own.
	nettest::LoopbackServer first(keepingPages());
	nettest::LoopbackServer second(keepingPages());
	const std::string root = appData.dir();
	const std::string moved = root + ".moved";
	const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(folder, 0);
	ASSERT_TRUE(io::detail::holdAppdataFolder(folder));
	::close(folder);
	{
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadUrl(first.url("/keeps.html"));
		ASSERT_TRUE(pumpUntil([&] { return listener.count("kept") > 0; }));
		ASSERT_EQ(0, ::rename(root.c_str(), moved.c_str()));
		view->loadUrl(second.url("/keeps.html"));
		EXPECT_TRUE(pumpUntil([&] { return listener.count("kept") > 1; }));
		view.reset();
	}
	// Time for what is written late, as at the end of a game.
	pumpFor(1.0);
	std::set<std::string> remade;
	if (std::filesystem::exists(root))
		remade = filesUnder(root);
	EXPECT_FALSE(std::filesystem::exists(root)) << "made again at the old path, " << remade.size() << " files";
	EXPECT_FALSE(filesUnder(moved + "/webkit").empty());
	// Back where the test's root goes when it ends.
	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
	std::filesystem::rename(moved, root, ignored);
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

// A page that allocates without end is stopped, whether it gives its thread
// back between allocations (so the page engine's own limit can act) or
// never does, and so is a page whose process crashes: the log says so
// once, the game hears of a page that did not load, no frame waits, and the
// view shows the next page. A page that holds a few hundred MB stays. The
// test kills a web process whose own memory passes twice the view's bound,
// far below what would trouble the machine, and fails.
TEST_F(WebViewWindowTest, PagesPastTheirMemoryOrCrashedAreToldAndTheViewGoesOn)
{
	const long HARD_BOUND_MB = 2 * pf::WebProcessWatch::BOUND_MB;
	// As in BusyPagesNeverStopTheFrames: far above a turn of the loop on a
	// loaded machine under the sanitizers, far below the seconds a page
	// takes to fill its memory.
	const double FRAME_BOUND_SECONDS = 3.5;
	// WebKit reads a web process's memory twice a second: a page that
	// outlives this many readings was let be.
	const double STAYS_SECONDS = 3;
	struct Case
	{
		const char* what;
		// Runs after the load; tells "ready" when the test is to end its web process.
		const char* script;
		// What the log says of its end; none when the page stays.
		const char* told;
		// The script runs as the page loads, not after.
		bool whileLoading;
	};
	const Case cases[] = {
		{"typed arrays, in one task", "var a = []; for (;;) a.push(new Uint8Array(1 << 20).fill(1));", "memory", false},
		{"typed arrays, before its load ends", "var a = []; for (;;) a.push(new Uint8Array(1 << 20).fill(1));",
			"memory", true},
		{"typed arrays, task by task",
			"var a = []; (function more() { for (var i = 0; i < 16; ++i) a.push(new Uint8Array(1 << 20).fill(1)); "
			"setTimeout(more, 0); })();",
			"memory", false},
		{"strings", "var a = []; for (var i = 0;; ++i) a.push(('s' + i).repeat(1 << 18));", "memory", false},
		{"DOM nodes",
			"for (var i = 0;; ++i) { var d = document.createElement('div'); d.textContent = ('n' + i).repeat(1000); "
			"document.body.appendChild(d); }",
			"memory", false},
		{"a crash (kill -9)", "callNativeFunction('ready');", "crashed", false},
		{"a page that holds 200 MB",
			"window.held = []; for (var i = 0; i < 200; ++i) window.held.push(new Uint8Array(1 << 20).fill(1)); "
			"callNativeFunction('held');",
			nullptr, false},
	};
	pftest::ScratchBundle bundle;
	bundle.write("web/small.html", "<html><head><title>Small</title></head><body>small</body></html>");
	for (const Case& c : cases)
	{
		bundle.write("web/grows.html",
			std::string("<html><head><title>Grows</title><script>\n") +
				(c.whileLoading ? std::string(c.script)
								: "window.onload = function() { setTimeout(function() { " + std::string(c.script) +
						 " }, 0); };") +
				"\n</script></head><body></body></html>\n");
		// The page loads, then ends; or it ends before its load does; or it stays.
		const std::vector<bool> expected = c.told == nullptr ? std::vector<bool>{true}
			: c.whileLoading                                 ? std::vector<bool>{false}
															 : std::vector<bool>{true, false};
		log.clear();
		const std::set<pid_t> before = webProcesses();
		WebProcessMemoryWatch watch(HARD_BOUND_MB);
		testsupport::resetResidentPeak();
		const double cpuBefore = ownCpuSeconds();
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadLocalUrl("web/grows.html");
		const double start = secondsNow();
		double longest = 0;
		double stays = 0;
		const bool done = pumpUntil([&] {
			if (listener.count("ready") == 1)
			{
				// The page's process, started for it, ends as a crash would end it.
				for (pid_t pid : webProcesses())
					if (before.count(pid) == 0)
						::kill(pid, SIGKILL);
				listener.messages.clear();
			}
			if (listener.count("held") > 0 && stays == 0)
				stays = secondsNow() + STAYS_SECONDS;
			return (c.told != nullptr && listener.loads.size() >= expected.size()) || watch.killed() ||
				(stays > 0 && secondsNow() > stays);
		}, testsupport::HANG_BOUND.count(), &longest);
		EXPECT_FALSE(watch.killed()) << c.what << ": the page's web process passed " << HARD_BOUND_MB << " MB";
		EXPECT_TRUE(done) << c.what << ": " << listener.loads.size() << " loads reported";
		// Time for a second report of the end, which must not come.
		pumpFor(0.5);
		std::cout << c.what << ": ";
		if (listener.loadTimes.size() == expected.size() && c.told != nullptr)
			std::cout << "stopped " << listener.loadTimes.back() - start << " s after the view was asked to load it, ";
		else if (watch.killed())
			std::cout << "killed by the test " << watch.killedAt() - start << " s after the view was asked to load it, ";
		std::cout << "web process peak " << watch.peakMegabytes() << " MB (own " << watch.ownPeakMegabytes()
				  << " MB), longest frame " << longest << " s, here processor "
				  << ownCpuSeconds() - cpuBefore - watch.ownCpuSeconds() << " s and peak "
				  << testsupport::residentPeakBytes() / (1024 * 1024) << " MB, web processes' processor "
				  << watch.cpuSeconds() << " s" << std::endl;
		int lines = 0;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
		{
			std::cout << "  log: " << e.message << std::endl;
			lines += c.told != nullptr && e.message.find(c.told) != std::string::npos;
		}
		EXPECT_EQ(c.told != nullptr ? 1 : 0, static_cast<int>(viewLines(log).size())) << c.what;
		EXPECT_EQ(c.told != nullptr ? 1 : 0, lines) << c.what;
		EXPECT_LT(longest, FRAME_BOUND_SECONDS) << c.what;
		std::vector<bool> loads;
		for (const LoadListener::Load& load : listener.loads)
			loads.push_back(load.ok);
		EXPECT_EQ(expected, loads) << c.what;
		if (loads != expected)
			continue;
		if (loads[0])
		{
			EXPECT_EQ("Grows", listener.loads[0].title) << c.what;
		}

		// The view goes on: the next page has a web process of its own.
		view->loadLocalUrl("web/small.html");
		ASSERT_TRUE(pumpUntil([&] { return listener.loads.size() > expected.size(); })) << c.what;
		EXPECT_TRUE(listener.loads.back().ok) << c.what;
		EXPECT_EQ("Small", listener.loads.back().title) << c.what;
	}
}

// What the server of the downloads test sends begins with this.
const char* const SERVED_MARK = "QUARRY-SERVED-BYTES";

// Nothing a page is sent is ever saved: not a response served as an
// attachment (named to climb out of the folder, or not), nor one the view
// cannot show, whether the main frame goes to it, a link, a link with
// "download" or for a new window, a frame or a script. The run is a child
// process with a home, a download folder, a data root and a working folder
// of its own, two folders down in the test's: after it, no file anywhere in
// the test's folder has a name or the bytes of what was served.
TEST_F(WebViewWindowTest, PagesNeverSaveWhatTheyAreSent)
{
	const std::filesystem::path top = appData.path("saves");
	const std::filesystem::path dir = top / "a" / "b";
	for (const char* folder : {"home/.config", "downloads", "root", "cwd"})
		std::filesystem::create_directories(dir / folder);
	const std::string home = (dir / "home").string();
	const std::string downloads = (dir / "downloads").string();
	std::ofstream(dir / "home/.config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads << "\"\n";
	runChildTest("WebViewWindowChild.DISABLED_RefusesDownloads",
		{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
			"XDG_DATA_HOME=" + home + "/.local/share", "XDG_STATE_HOME=" + home + "/.local/state",
			"XDG_DOWNLOAD_DIR=" + downloads, "QUARRY_WEBVIEW_CHILD_ROOT=" + (dir / "root").string(),
			"QUARRY_WEBVIEW_CHILD_CWD=" + (dir / "cwd").string()},
		// Each of its waits is bounded: it ends well within this.
		appData.path("saves.log"), testsupport::HANG_BOUND * 2);

	for (const std::string& file : filesUnder(top.string()))
	{
		for (const char* name : {"notes", "evil", "blob.sh", "served.bin", "page.html"})
			EXPECT_EQ(std::string::npos, file.find(name)) << "saved: " << file;
		std::ifstream in(top / file, std::ios::binary);
		std::stringstream bytes;
		bytes << in.rdbuf();
		EXPECT_EQ(std::string::npos, bytes.str().find(SERVED_MARK)) << "what a page was sent is in " << file;
	}
}

// Disabled: run only as the child of the test above, which asks for it.
TEST(WebViewWindowChild, DISABLED_RefusesDownloads)
{
	const char* root = std::getenv("QUARRY_WEBVIEW_CHILD_ROOT");
	const char* cwd = std::getenv("QUARRY_WEBVIEW_CHILD_CWD");
	const char* display = std::getenv("QUARRY_TEST_DISPLAY");
	if (root == nullptr || cwd == nullptr || display == nullptr)
		GTEST_SKIP() << "runs as the child of WebViewWindowTest.PagesNeverSaveWhatTheyAreSent";
	ASSERT_EQ(0, ::chdir(cwd));
	::setenv("DISPLAY", display, 1);
	io::detail::setAppdataPath(root);
	ASSERT_TRUE(pf::WebView::isSupported());
	RecordingListener log;

	// A megabyte each, so that a download begun shows in its file.
	const std::string bytes = std::string(SERVED_MARK) + std::string(1 << 20, 'x');
	auto page = [](const std::string& body) {
		return "<html><head><title>Start</title></head><body>" + body + "</body></html>";
	};
	auto onLoad = [](const std::string& script) {
		return "<script>window.onload = function() { setTimeout(function() { " + script + " }, 0); };</script>";
	};
	const std::string clickIt = onLoad("document.getElementById('go').click();");
	const std::map<std::string, nettest::Reply> replies = [&] {
		std::map<std::string, nettest::Reply> r;
		r["/notes"].headers = {"Content-Type: application/octet-stream",
			"Content-Disposition: attachment; filename=\"notes.txt\""};
		r["/evil"].headers = {"Content-Type: text/html", "Content-Disposition: ATTACHMENT ; filename=\"../../evil.sh\""};
		r["/served.bin"].headers = {"Content-Type: application/octet-stream"};
		r["/page.html"].headers = {"Content-Type: text/html"};
		for (auto& reply : r)
			reply.second.body = bytes;
		// A page shown, which the page engine may keep in its cache.
		r["/shown.html"].headers = {"Content-Type: text/html"};
		r["/shown.html"].body = page("shown");
		const std::vector<std::pair<std::string, std::string>> starts = {
			{"/click", "<a id='go' href='/notes'>go</a>" + clickIt},
			{"/download", "<a id='go' download href='/page.html'>go</a>" + clickIt},
			// The page makes the bytes: its own text does not have them.
			{"/download-blob",
				"<a id='go' download='blob.sh'>go</a>" +
					onLoad("var a = document.getElementById('go');"
						   "a.href = URL.createObjectURL(new Blob(['" + std::string(SERVED_MARK).insert(3, "' + '") +
						   "']));"
						   "a.click();")},
			// Only a click of the player's opens a new window.
			{"/new-window",
				"<a target='_blank' href='/notes' style='position:fixed;left:0;top:0;width:100%;height:100%'>go</a>"},
			{"/frame", "<iframe src='/evil'></iframe>"},
			{"/script", onLoad("window.location = '/evil';")},
			{"/many",
				[] {
					std::string frames;
					for (int i = 0; i < 20; ++i)
						frames += "<iframe src='/notes?" + std::to_string(i) + "'></iframe>";
					return frames;
				}()},
		};
		for (const auto& start : starts)
		{
			r[start.first].headers = {"Content-Type: text/html"};
			r[start.first].body = page(start.second);
		}
		return r;
	}();
	std::mutex servedLock;
	std::set<std::string> served;
	nettest::LoopbackServer server([&](const nettest::Request& request) {
		{
			std::lock_guard<std::mutex> lock(servedLock);
			served.insert(request.target);
		}
		auto reply = replies.find(request.target.substr(0, request.target.find('?')));
		if (reply != replies.end())
			return reply->second;
		nettest::Reply missing;
		missing.status = 404;
		missing.reason = "Not Found";
		return missing;
	});

	struct Case
	{
		const char* what;
		const char* start;
		// What the page engine fetches last; empty when nothing.
		const char* last;
		std::vector<bool> loads;
		// The player clicks the page once it is shown.
		bool click;
		// The responses and downloads refused.
		int refused;
	};
	const Case cases[] = {
		{"a page", "/shown.html", "/shown.html", {true}, false, 0},
		{"the main frame goes to an attachment", "/notes", "/notes", {false}, false, 1},
		{"an attachment of a type the view shows, named out of the folder", "/evil", "/evil", {false}, false, 1},
		{"a type the view cannot show", "/served.bin", "/served.bin", {false}, false, 1},
		{"a clicked link", "/click", "/notes", {true, false}, false, 1},
		{"a link with download", "/download", "/page.html", {true}, false, 1},
		{"a link with download, to a blob", "/download-blob", "", {true}, false, 1},
		{"a link for a new window", "/new-window", "/notes", {true, false}, true, 1},
		{"a frame", "/frame", "/evil", {true}, false, 1},
		{"a script", "/script", "/evil", {true, false}, false, 1},
		{"twenty frames", "/many", "", {true}, false, 20},
	};
	// The report comes in the turn the response arrives; this covers a
	// turn of a loaded machine under the sanitizers many times over.
	const double REPORT_SECONDS = 20;
	for (const Case& c : cases)
	{
		{
			std::lock_guard<std::mutex> lock(servedLock);
			served.clear();
		}
		log.clear();
		auto wasServed = [&](const std::string& target) {
			std::lock_guard<std::mutex> lock(servedLock);
			return served.count(target) > 0;
		};
		auto refusals = [&] {
			int n = 0;
			for (const lang::log::Event& e : log.eventsWithTag("WebView"))
				n += e.message.find("Refused") == 0;
			return n;
		};
		WebProcessMemoryWatch watch(2 * pf::WebProcessWatch::BOUND_MB);
		testsupport::resetResidentPeak();
		const double cpuBefore = ownCpuSeconds();
		LoadListener listener;
		lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 240);
		view->setListener(&listener);
		view->loadUrl(server.url(c.start));
		double longest = 0;
		if (c.click)
		{
			view->show();
			ASSERT_TRUE(pumpUntil([&] { return !listener.loads.empty() && view->impl().alpha() == 1.0f; }))
				<< c.what;
			ASSERT_TRUE(clickShownPage(50, 50)) << c.what << ": no page shown";
		}
		// Whatever a web process takes to start on a busy machine.
		ASSERT_TRUE(pumpUntil([&] { return *c.last != '\0' ? wasServed(c.last) : !listener.loads.empty(); },
			testsupport::HANG_BOUND.count(), &longest))
			<< c.what << ": " << listener.loads.size() << " loads, served " << [&] {
				   std::lock_guard<std::mutex> lock(servedLock);
				   std::string list;
				   for (const std::string& target : served)
					   list += target + " ";
				   return list;
			   }();
		EXPECT_TRUE(pumpUntil([&] { return listener.loads.size() >= c.loads.size() && refusals() >= std::min(c.refused, 1); },
			REPORT_SECONDS, &longest))
			<< c.what << ": " << listener.loads.size() << " loads, " << refusals() << " refusals logged";
		// Time for a download to be written, and a second report, which must not come.
		pumpUntil([] { return false; }, 1.0, &longest);
		std::cout << c.what << ": longest frame " << longest << " s, here processor "
				  << ownCpuSeconds() - cpuBefore - watch.ownCpuSeconds() << " s and peak "
				  << testsupport::residentPeakBytes() / (1024 * 1024) << " MB, web process peak "
				  << watch.peakMegabytes() << " MB and processor " << watch.cpuSeconds() << " s" << std::endl;
		std::vector<bool> loads;
		for (const LoadListener::Load& load : listener.loads)
			loads.push_back(load.ok);
		EXPECT_EQ(c.loads, loads) << c.what;
		// Once, however many; the rest are counted as the view goes.
		EXPECT_EQ(std::min(c.refused, 1), refusals()) << c.what;
		view.reset();
		const std::vector<std::string> lines = viewLines(log);
		EXPECT_EQ(static_cast<size_t>(std::min(c.refused, 2)), lines.size()) << c.what;
		if (c.refused > 1 && lines.size() == 2)
		{
			EXPECT_EQ("Refused " + std::to_string(c.refused - 1) + " more downloads", lines[1]) << c.what;
		}
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
			std::cout << "  log: " << e.message << std::endl;
	}
}

} // namespace
