/*
 * Tests the Lua binding for web views against a fake page backend. The fixture builds a Lua state,
 * registers the WebView table through a WebViewLuaInterface and creates one view, then drives page
 * events through the fake's client hooks. Messages from a page travel as "js-call:" navigations
 * that carry a token taken from the bridge script the binding evaluated in the page. Results are
 * read from the Lua table Bridge.calls and from error events logged under the "WebView Lua" tag.
 * Tests expect FakeWebViewBackend::last to be null once a view is deleted or collected.
 */
#include "FakeWebViewBackend.h"
#include "lang/RecordingListener.h"
#include "lua/LuaTestUtil.h"

#include <lua/LuaState.h>
#include <lua/WebViewLuaInterface.h>
#include <lua/WebViewLuaListener.h>
#include <pf/WebView.h>

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <cstdlib>
#include <memory>

using pftest::FakeWebViewBackend;

namespace
{

// Lua C function that tells a callback whether a fake page still exists, so a callback can check
// from inside Lua whether deleting its view took effect at once.
int pageEngineAlive(lua_State* L)
{
	lua_pushboolean(L, FakeWebViewBackend::last != nullptr);
	return 1;
}

class WebViewLuaTest : public ::testing::Test
{
protected:
	// Declared first, so it is constructed before the state and binding below and destroyed after
	// them.
	pftest::UseFakeWebViews fakes;
	RecordingListener log;
	lua::LuaState state;
	// Built with a null first argument; the first test checks that it registers WebView in this
	// state and becomes s_instance.
	lang::Ptr<lua::WebViewLuaInterface> binding = new lua::WebViewLuaInterface(nullptr, &state);

	void SetUp() override
	{
		// Registered before the setup script runs, because the callbacks in later tests call it.
		lua_register(state.getLuaState(), "pageEngineAlive", pageEngineAlive);
		// Bridge.f stores each call's arguments together with n from select('#'), so a call with
		// no arguments is still counted. The view is made at x 5, y 6, 320 by 240, which the first
		// test checks.
		run("Bridge = { calls = {} }\n"
			"function Bridge.f(...) Bridge.calls[#Bridge.calls + 1] = {n = select('#', ...), ...} end\n"
			"view = WebView.new(5, 6, 320, 240)\n");
	}

	void run(const std::string& code) { luatest::run(state, code); }
	std::string eval(const std::string& expr) { return luatest::eval(state, expr); }

	// Dereferences last without a check, so it is only usable while a view exists.
	FakeWebViewBackend& page() { return *FakeWebViewBackend::last; }

	// The page of the game's own site finished loading and sends a message.
	void sendFromPage(const std::string& message)
	{
		// On the first message, a page is loaded and its load reported finished, so the page has a
		// URI before any message is sent.
		if (page().uri.empty())
		{
			run("view:loadPage('https://game.example/index.html')");
			page().client->loadFinished();
		}
		// The stack top is recorded so the check after the call catches values the listener leaves
		// on the Lua stack.
		const int top = lua_gettop(state.getLuaState());
		std::string token;
		// Scripts are searched newest first for the one that starts with "function
		// callNativeFunction", and the 32 characters after its "js-call:" are the token. If no
		// such script is found, the token stays empty.
		for (auto it = page().evaluated.rbegin(); it != page().evaluated.rend() && token.empty(); ++it)
			if (it->find("function callNativeFunction") == 0)
				token = it->substr(it->find("js-call:") + 8, 32);
		// A js-call navigation must be refused (false), so the page does not try to load it.
		EXPECT_FALSE(page().client->decideNavigation("js-call:" + token + ":" + message, false));
		EXPECT_EQ(top, lua_gettop(state.getLuaState())) << message;
	}

	// Keeps only ERROR events with the "WebView Lua" tag; other priorities and tags are ignored.
	std::vector<std::string> errors()
	{
		std::vector<std::string> messages;
		for (const lang::log::Event& e : log.eventsWithTag("WebView Lua"))
			if (e.priority == lang::log::ERROR)
				messages.push_back(e.message);
		return messages;
	}
};

TEST_F(WebViewLuaTest, RegistersTheTableTheConstantsAndTheMethods)
{
	// The constants hold the digits 0, 1 and 2 but are Lua strings, as the type check below shows.
	EXPECT_EQ("0", eval("WebView.DONT_LOAD_PAGE"));
	EXPECT_EQ("1", eval("WebView.LOAD_PAGE_INTO_WEBVIEW"));
	EXPECT_EQ("2", eval("WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER"));
	EXPECT_EQ("string", eval("type(WebView.DONT_LOAD_PAGE)"));
	EXPECT_EQ("userdata", eval("type(view)"));
	for (const char* method : {"delete", "show", "hide", "loadPage", "loadLocalPage", "reloadPage",
			 "setOnLinkClickedCallback", "setOnPageLoadedCallback", "allowCallsFromJavaScript",
			 "executeJavaScript", "asyncExecuteJavaScript"})
		EXPECT_EQ("function", eval(std::string("type(view.") + method + ")")) << method;
	EXPECT_EQ(5, page().x);
	EXPECT_EQ(240, page().height);
	EXPECT_EQ(binding.ptr(), lua::WebViewLuaInterface::s_instance);

	// A second interface on the same state changes nothing; one on a new
	// state (a restart) registers there too.
	run("first = WebView");
	// A second interface on the same state leaves the existing WebView table in place, checked
	// with rawequal.
	lang::Ptr<lua::WebViewLuaInterface> again = new lua::WebViewLuaInterface(nullptr, &state);
	EXPECT_EQ("true", eval("rawequal(first, WebView)"));
	lua::LuaState restarted;
	// A fresh state gets its own table and working view methods.
	lang::Ptr<lua::WebViewLuaInterface> fresh = new lua::WebViewLuaInterface(nullptr, &restarted);
	EXPECT_EQ("function", luatest::eval(restarted, "type(WebView.new)"));
	EXPECT_EQ("function", luatest::eval(restarted, "type(WebView.new(0, 0, 1, 1).show)"));
}

TEST_F(WebViewLuaTest, MethodsReachTheView)
{
	// Expressions listed in values answer executeJavaScript; an unlisted one gives the empty
	// string.
	page().values["1+1"] = "2";
	run("view:loadPage('https://game.example/a')\n"
		"view:reloadPage()\n"
		"two = view:executeJavaScript('1+1')\n"
		"none = view:executeJavaScript('nothing')\n"
		"view:asyncExecuteJavaScript('go()')\n"
		"view:show()\n");
	EXPECT_EQ(std::vector<std::string>{"https://game.example/a"}, page().uris);
	EXPECT_EQ(1, page().reloads);
	EXPECT_EQ("2", eval("two"));
	EXPECT_EQ("", eval("none"));
	// Async code is wrapped in a function asyncExec that setTimeout runs with a delay of 0.
	EXPECT_EQ("function asyncExec() {go()}setTimeout(asyncExec, 0);", page().evaluatedAsync.at(0));
	pf::WebView::pollAll();
	run("view:hide()");
	EXPECT_EQ(0.0f, page().opacity);

	// The scratch bundle supplies the file that loadLocalPage reads by its relative path, and html
	// receives the file's text.
	pftest::ScratchBundle bundle;
	bundle.write("web/p.html", "<p>hi</p>");
	run("view:loadLocalPage('web/p.html')");
	EXPECT_EQ("<p>hi</p>", page().html);

	// Missing text arguments are argument errors, not undefined behaviour.
	for (const char* call : {"view:loadPage()", "view:loadLocalPage(nil)", "view:allowCallsFromJavaScript()",
			 "view:executeJavaScript()", "view:asyncExecuteJavaScript({})"})
		EXPECT_THROW(run(call), lua::LuaException) << call;
}

TEST_F(WebViewLuaTest, ParseCall)
{
	struct Case
	{
		const char* message;
		bool valid;
		const char* name;
		std::vector<std::string> arguments;
		std::vector<bool> numeric;
	};
	// Quoted arguments are not numeric, unquoted ones are, even a bare word. A comma splits an
	// argument even inside quotes, and a blank before "(" stays in the name. Any text after the
	// closing ")" or a missing parenthesis makes the call invalid.
	const Case cases[] = {
		{"f(10,'word')", true, "f", {"10", "word"}, {true, false}},
		{"Bridge.f( 10 , \"two words\" )", true, "Bridge.f", {"10", "two words"}, {true, false}},
		{"f()", true, "f", {}, {}},
		{"f(word)", true, "f", {"word"}, {true}},
		{"f('a,b')", true, "f", {"a", "b"}, {false, true}},
		{"f(' x ')", true, "f", {" x "}, {false}},
		{"f (1)", true, "f ", {"1"}, {true}},
		{"f(\t2\n)", true, "f", {"2"}, {true}},
		{"f(1) ", false, "", {}, {}},
		{"f(1)x)", false, "", {}, {}},
		{"(1)", false, "", {}, {}},
		{"f", false, "", {}, {}},
		{"f(1", false, "", {}, {}},
	};
	for (const Case& c : cases)
	{
		const lua::WebViewLuaListener::Call call = lua::WebViewLuaListener::parseCall(c.message);
		EXPECT_EQ(c.valid, call.valid) << c.message;
		if (!c.valid)
			continue;
		EXPECT_EQ(c.name, call.functionName) << c.message;
		EXPECT_EQ(c.arguments, call.arguments) << c.message;
		EXPECT_EQ(c.numeric, call.numeric) << c.message;
	}
}

TEST_F(WebViewLuaTest, PageMessagesCallFunctionsUnderTheAllowedPath)
{
	// Ignored while no path is allowed.
	sendFromPage("f(1)");
	EXPECT_EQ("0", eval("#Bridge.calls"));

	run("view:allowCallsFromJavaScript('Bridge')");
	// %27 is a URL-encoded quote, so "word" arrives as a string and 10 as a number.
	sendFromPage("Bridge.f(10,%27word%27)");
	sendFromPage("f()");
	// The unquoted word is numeric, so it reaches Lua as the number 0.
	sendFromPage("f(word)");
	sendFromPage("f('a,b')");
	ASSERT_EQ("4", eval("#Bridge.calls"));
	EXPECT_EQ("2 10 number word string", eval("Bridge.calls[1].n .. ' ' .. Bridge.calls[1][1] .. ' ' .. "
											  "type(Bridge.calls[1][1]) .. ' ' .. Bridge.calls[1][2] .. ' ' .. "
											  "type(Bridge.calls[1][2])"));
	EXPECT_EQ("0", eval("Bridge.calls[2].n"));
	EXPECT_EQ("0 number", eval("Bridge.calls[3][1] .. ' ' .. type(Bridge.calls[3][1])"));
	// The quoted 'a,b' arrives split, as "a" and the number 0.
	EXPECT_EQ("a 0", eval("Bridge.calls[4][1] .. ' ' .. Bridge.calls[4][2]"));
	EXPECT_TRUE(errors().empty());

	// A blank before "(" names nothing: the failed call is logged. A blank
	// after ")" is no message at all.
	sendFromPage("f (1)");
	sendFromPage("f(1) ");
	EXPECT_EQ("4", eval("#Bridge.calls"));
	ASSERT_EQ(1u, errors().size());
	EXPECT_EQ(0u, errors()[0].find("Error: "));

	// Deeper paths work the same.
	run("Bridge.menu = { g = Bridge.f }\nview:allowCallsFromJavaScript('Bridge.menu')");
	sendFromPage("g(3)");
	EXPECT_EQ("5", eval("#Bridge.calls"));
}

// Messages reach nothing outside the tables of the allowed path: no raw
// global, no metamethod, no path that is not made of tables.
TEST_F(WebViewLuaTest, PageMessagesCannotLeaveTheAllowedTables)
{
	// dofile and require are replaced with recorders, so any message that escaped to the globals
	// would show in reached. Open's __index points to _G, so a lookup that follows metamethods
	// would find them.
	run("reached = {}\n"
		"function dofile(x) reached[#reached + 1] = 'dofile' end\n"
		"function require(x) reached[#reached + 1] = 'require' end\n"
		"Bridge.number = 5\n"
		"Open = setmetatable({}, {__index = _G})\n");
	struct Case
	{
		const char* path;
		const char* message;
		bool logged;
	};
	// Every case must log one failed call. The paths cover a table with a metatable, a path
	// through _G, dotted and empty segments, a path ending in a number and a missing global.
	const Case cases[] = {
		{"Open", "dofile('x')", true},
		{"Open", "require('x')", true},
		{"Bridge", "_G.dofile('x')", true},
		{"Bridge", "dofile('x')", true},
		{".", "dofile('x')", true},
		{"..", "require('x')", true},
		{"Bridge.number", "f(1)", true},
		{"Missing", "f(1)", true},
		{"Bridge..", "dofile('x')", true},
	};
	for (const Case& c : cases)
	{
		log.clear();
		run(std::string("view:allowCallsFromJavaScript('") + c.path + "')");
		sendFromPage(c.message);
		EXPECT_EQ(c.logged ? 1u : 0u, errors().size()) << c.path << " " << c.message;
	}
	// Neither the replaced globals nor Bridge.f were reached by any case.
	EXPECT_EQ("0", eval("#reached"));
	EXPECT_EQ("0", eval("#Bridge.calls"));
}

TEST_F(WebViewLuaTest, LinkCallbackDecides)
{
	struct Case
	{
		const char* body;
		int decision;
		const char* logged;
	};
	// A non-number result or no result gives 0 (don't load). Errors and codes outside 0 to 2 are
	// logged and give 1, so the link loads.
	const Case cases[] = {
		{"return WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER", 2, nullptr},
		{"return WebView.DONT_LOAD_PAGE", 0, nullptr},
		{"return 1", 1, nullptr},
		{"", 0, nullptr},
		{"return true", 0, nullptr},
		{"error('no links today')", 1, "Error: "},
		{"local x = nil; return x.y", 1, "Error: "},
		{"return 5", 1, "Unknown return code from onLinkClicked()"},
		{"return -1", 1, "Unknown return code from onLinkClicked()"},
	};
	pf::WebView view(0, 0, 10, 10);
	// The listener is called directly on a plain view, and the callback is stored straight into
	// m_linkClickedRef as a registry reference.
	lang::Ptr<lua::WebViewLuaListener> listener = new lua::WebViewLuaListener(&view, &state);
	lua_State* L = state.getLuaState();
	for (const Case& c : cases)
	{
		log.clear();
		run(std::string("function onLink(view, url) seen = url; ") + c.body + " end");
		lua_getglobal(L, "onLink");
		view.m_linkClickedRef = luaL_ref(L, LUA_REGISTRYINDEX);
		const int top = lua_gettop(L);
		EXPECT_EQ(c.decision, listener->onWebViewLinkClicked("https://x.example/", view)) << c.body;
		EXPECT_EQ(top, lua_gettop(L)) << c.body;
		const std::vector<std::string> logged = errors();
		if (c.logged == nullptr)
			EXPECT_TRUE(logged.empty()) << c.body;
		else
		{
			ASSERT_EQ(1u, logged.size()) << c.body;
			EXPECT_EQ(0u, logged[0].find(c.logged)) << logged[0];
		}
		// Each round releases its reference so the registry does not keep every onLink.
		luaL_unref(L, LUA_REGISTRYINDEX, view.m_linkClickedRef);
	}

	// Long URLs reach the callback cut to 150 bytes.
	run("function onLink(view, url) seen = url; return 1 end");
	lua_getglobal(L, "onLink");
	view.m_linkClickedRef = luaL_ref(L, LUA_REGISTRYINDEX);
	// 18 prefix bytes plus 182 gives 200, which is cut to the first 150 before it reaches Lua.
	const std::string url = "https://x.example/" + std::string(182, 'a');
	ASSERT_EQ(200u, url.size());
	EXPECT_EQ(1, listener->onWebViewLinkClicked(url, view));
	EXPECT_EQ(url.substr(0, 150), eval("seen"));

	// No callback: links load.
	view.m_linkClickedRef = -1;
	EXPECT_EQ(1, listener->onWebViewLinkClicked(url, view));
}

TEST_F(WebViewLuaTest, PageLoadedCallback)
{
	run("loads = {}\n"
		"view:setOnPageLoadedCallback(function(v, ok, title) loads[#loads + 1] = {same = rawequal(v, view), ok = ok, title = title} end)");
	page().pageTitle = "Menu";
	// The fake commits the load and then reports it finished. The callback gets the view, true and
	// the page title; after loadFailed it gets false and an empty title.
	page().commit();
	page().client->loadFinished();
	page().client->loadFailed(pf::WebViewBackend::LOAD_FAILED);
	ASSERT_EQ("2", eval("#loads"));
	EXPECT_EQ("true true Menu", eval("tostring(loads[1].same) .. ' ' .. tostring(loads[1].ok) .. ' ' .. loads[1].title"));
	EXPECT_EQ("false ", eval("tostring(loads[2].ok) .. ' ' .. loads[2].title"));

	// An error in the callback is logged and goes no further.
	run("view:setOnPageLoadedCallback(function() error('bad page') end)");
	const int top = lua_gettop(state.getLuaState());
	page().commit();
	page().client->loadFinished();
	EXPECT_EQ(top, lua_gettop(state.getLuaState()));
	ASSERT_EQ(1u, errors().size());
	EXPECT_NE(std::string::npos, errors()[0].find("bad page"));

	// Setting nil removes the callback: no new entry in loads and no new error.
	run("view:setOnPageLoadedCallback(nil)");
	page().commit();
	page().client->loadFinished();
	EXPECT_EQ("2", eval("#loads"));
	EXPECT_EQ(1u, errors().size());
}

TEST_F(WebViewLuaTest, ViewObjectsAreCheckedUserdata)
{
	// The methods answer only view objects: not other userdata, not tables.
	lua_State* L = state.getLuaState();
	// Light userdata has no metatable, so it must be rejected like a table, io.stdout (full
	// userdata of another kind) or a missing argument.
	lua_pushlightuserdata(L, &state);
	lua_setglobal(L, "someLightUserdata");
	EXPECT_EQ("nil", eval("getmetatable(someLightUserdata)"));
	for (const char* call : {"view.show(someLightUserdata)", "view.delete(someLightUserdata)", "view.hide({})",
			 "view.delete(io.stdout)", "view.show()"})
		EXPECT_THROW(run(call), lua::LuaException) << call;

	// After delete the object refuses every method but delete.
	run("view:delete()");
	EXPECT_EQ(nullptr, FakeWebViewBackend::last);
	// A second delete is accepted, while the other methods raise errors on a deleted object.
	run("view:delete()");
	for (const char* call : {"view:show()", "view:loadPage('https://x.example/')", "view:executeJavaScript('1')"})
		EXPECT_THROW(run(call), lua::LuaException) << call;

	// An object the scripts let go of is collected with its view.
	run("other = WebView.new(0, 0, 1, 1)");
	ASSERT_NE(nullptr, FakeWebViewBackend::last);
	// Once the last reference is gone, collection frees the view and the fake page disappears.
	run("other = nil; collectgarbage(); collectgarbage()");
	EXPECT_EQ(nullptr, FakeWebViewBackend::last);
}

// A callback that deletes its own view: the view goes when the callback
// returns, and tells nothing more.
TEST_F(WebViewLuaTest, DeletingTheViewInsideItsCallback)
{
	run("view:allowCallsFromJavaScript('Bridge')\n"
		"function Bridge.close() view:delete(); aliveAfterDelete = pageEngineAlive() end\n"
		"view:setOnLinkClickedCallback(function(v) v:delete(); aliveInLink = pageEngineAlive(); return 0 end)\n");
	// Inside the callback the page still exists; it is gone only after the message has been
	// handled.
	sendFromPage("close()");
	EXPECT_EQ("true", eval("aliveAfterDelete"));
	EXPECT_EQ(nullptr, FakeWebViewBackend::last);

	struct Case
	{
		const char* setup;
		bool link;
	};
	const Case cases[] = {
		{"view:setOnLinkClickedCallback(function(v) v:delete(); alive = pageEngineAlive(); return 0 end)", true},
		{"view:setOnPageLoadedCallback(function(v) v:delete(); alive = pageEngineAlive() end)", false},
	};
	for (const Case& c : cases)
	{
		run(std::string("alive = nil; view = WebView.new(0, 0, 1, 1)\n") + c.setup);
		// The client pointer is kept because page() cannot be used once the callback deletes the
		// view.
		pf::WebViewBackend::Client* client = page().client;
		if (c.link)
			EXPECT_FALSE(client->decideNavigation("https://x.example/", true));
		else
		{
			page().commit();
			client->loadFinished();
		}
		EXPECT_EQ("true", eval("alive")) << c.setup;
		EXPECT_EQ(nullptr, FakeWebViewBackend::last) << c.setup;
	}

	// Three requests of one frame, reported together once the last loaded:
	// the view deleted in the second report hears no third.
	run("heard = 0; alive = nil; view = WebView.new(0, 0, 1, 1)\n"
		"view:setOnPageLoadedCallback(function(v)\n"
		"  heard = heard + 1\n"
		"  if heard == 2 then v:delete(); alive = pageEngineAlive() end\n"
		"end)\n");
	// With commitsAtOnce off, the three loads wait until commitPending, and loadFinished then
	// reports them together. Deletion in the second report stops the third, so heard stays 2.
	page().commitsAtOnce = false;
	run("for i = 1, 3 do view:loadPage('https://x.example/' .. i) end");
	pf::WebViewBackend::Client* client = page().client;
	page().commitPending();
	client->loadFinished();
	EXPECT_EQ("2", eval("heard"));
	EXPECT_EQ("true", eval("alive"));
	EXPECT_EQ(nullptr, FakeWebViewBackend::last);
}

TEST(WebViewLuaHeadlessTest, RegistersNothingWithoutWebViews)
{
	// The check only means something without a display, so it is skipped when DISPLAY is set.
	if (std::getenv("DISPLAY") != nullptr)
		GTEST_SKIP() << "a display is set";
	lua::LuaState state;
	lang::Ptr<lua::WebViewLuaInterface> binding = new lua::WebViewLuaInterface(nullptr, &state);
	// Without web views, no WebView global is set and s_instance stays null.
	EXPECT_EQ("nil", luatest::eval(state, "WebView"));
	EXPECT_EQ(nullptr, lua::WebViewLuaInterface::s_instance);
}

} // namespace
