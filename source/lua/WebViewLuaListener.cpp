/*
 * Forwards web view events to Lua. Page-loaded and link-clicked events run the functions stored in
 * the view's registry references; calls from JavaScript are parsed as "name(arguments)" and run a
 * function found under the dotted allowed path. Each handler holds a reference to itself and, when
 * the view is reference counted, to the view, so a callback that deletes the view cannot free
 * either during the call. A lang::Exception thrown by the call is logged instead of propagated,
 * and LuaStackRestore removes everything the handler pushed.
 */
#include <lua/WebViewLuaInterface.h>
#include <lua/WebViewLuaListener.h>

#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/log.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/WebView.h>

#include <cstdlib>

namespace lua
{

const char* const WebViewLuaListener::LOG_TAG = "WebView Lua";

namespace
{

bool isQuote(char c)
{
	return c == '\'' || c == '"';
}

// Keeps the view alive while its callback runs, when someone holds it.
lang::Ptr<pf::WebView> keep(pf::WebView& view)
{
	return view.referenceCount() > 0 ? lang::Ptr<pf::WebView>(&view) : lang::Ptr<pf::WebView>();
}

} // namespace

WebViewLuaListener::WebViewLuaListener(pf::WebView* view, LuaState* state) : m_view(view), m_state(state)
{
}

WebViewLuaListener::~WebViewLuaListener()
{
}

void WebViewLuaListener::logError(const char* text)
{
	lang::log::log(LOG_TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Error: %s", text);
}

// The results are on the stack only when this returns true.
bool WebViewLuaListener::callLogged(int nargs, int nresults)
{
	try
	{
		m_state->call(nargs, nresults);
		return true;
	}
	catch (const lang::Exception& e)
	{
		logError(e.what());
		return false;
	}
}

void WebViewLuaListener::onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view)
{
	// Nothing runs until a Lua function has been set as the callback.
	if (m_state == nullptr || view.m_pageLoadedRef == -1)
		return;
	lang::Ptr<WebViewLuaListener> self(this);
	lang::Ptr<pf::WebView> keepView = keep(view);
	lua_State* L = m_state->getLuaState();
	LuaStackRestore restore(L);
	lua_checkstack(L, 6);
	lua_rawgeti(L, LUA_REGISTRYINDEX, view.m_pageLoadedRef);
	// The callback receives the view's Lua object (nil after deletion), the ok flag and the title.
	WebViewLuaInterface::pushObject(L, &view);
	lua_pushboolean(L, ok ? 1 : 0);
	lua_pushlstring(L, title.data(), title.size());
	callLogged(3, 0);
}

int WebViewLuaListener::onWebViewLinkClicked(const std::string& url, pf::WebView& view)
{
	// Without a callback, or when the call fails, the link opens in the view itself.
	if (m_state == nullptr || view.m_linkClickedRef == -1)
		return pf::WebViewListener::LOAD_PAGE_INTO_WEBVIEW;
	lang::Ptr<WebViewLuaListener> self(this);
	lang::Ptr<pf::WebView> keepView = keep(view);
	lua_State* L = m_state->getLuaState();
	LuaStackRestore restore(L);
	lua_checkstack(L, 5);
	lua_rawgeti(L, LUA_REGISTRYINDEX, view.m_linkClickedRef);
	WebViewLuaInterface::pushObject(L, &view);
	// Lua sees at most MAX_URL_BYTES bytes of the URL.
	const std::string shown = url.substr(0, MAX_URL_BYTES);
	lua_pushlstring(L, shown.data(), shown.size());
	if (!callLogged(2, 1))
		return pf::WebViewListener::LOAD_PAGE_INTO_WEBVIEW;
	// The text constants convert to their numbers; nil and other values read as 0.
	const lua_Integer decision = lua_tointeger(L, -1);
	lua_pop(L, 1);
	// Only 0, 1 or 2 pass: returning WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER gives 2, while
	// returning 7 logs the error below and loads into the view.
	if (decision >= 0 && decision <= 2)
		return static_cast<int>(decision);
	lang::log::log(LOG_TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
		"Unknown return code from onLinkClicked()");
	return pf::WebViewListener::LOAD_PAGE_INTO_WEBVIEW;
}

void WebViewLuaListener::onWebViewCallFromJavaScript(const std::string& message, pf::WebView& view)
{
	// Calls from the page are refused until allowCallsFromJavaScript has set a path.
	if (m_state == nullptr || m_allowedPath.empty())
		return;
	const Call call = parseCall(message);
	if (!call.valid)
		return;
	std::vector<std::string> path;
	// Empty pieces are dropped, so "..Bridge." gives the path ["Bridge"] and a path made only of
	// dots names no table.
	for (const std::string& piece : lang::string::split(m_allowedPath, "."))
		if (!piece.empty())
			path.push_back(piece);
	if (path.empty())
	{
		logError(("the allowed path \"" + m_allowedPath + "\" names no table").c_str());
		return;
	}

	lang::Ptr<WebViewLuaListener> self(this);
	lang::Ptr<pf::WebView> keepView = keep(view);
	lua_State* L = m_state->getLuaState();
	LuaStackRestore restore(L);
	// Room for the globals, one table per path piece, the function, each argument and a few spare
	// slots.
	if (!lua_checkstack(L, static_cast<int>(path.size() + call.arguments.size()) + 4))
	{
		logError("Lua stack overflow");
		return;
	}
	// Raw lookups only: a metamethod could lead out of the allowed tables.
	lua_pushvalue(L, LUA_GLOBALSINDEX);
	for (const std::string& piece : path)
	{
		lua_pushlstring(L, piece.data(), piece.size());
		lua_rawget(L, -2);
		if (!lua_istable(L, -1))
		{
			logError(("\"" + piece + "\" of the allowed path \"" + m_allowedPath + "\" is not a table").c_str());
			return;
		}
	}
	// A page may name the function with the allowed path in front
	// ("Bridge.f" for the path "Bridge"); the name is still looked up only in
	// the last table of the path.
	std::string name = call.functionName;
	std::string fullPath;
	for (const std::string& piece : path)
		fullPath += (fullPath.empty() ? "" : ".") + piece;
	// Example: with the path "Bridge", "Bridge.f" becomes "f", while "Bridge." is kept as is
	// because the name must be longer than the path plus its dot; "Bridge.sub.f" becomes "sub.f",
	// looked up as a single key.
	if (name.size() > fullPath.size() + 1 && name.compare(0, fullPath.size(), fullPath) == 0 &&
		name[fullPath.size()] == '.')
		name.erase(0, fullPath.size() + 1);
	lua_pushlstring(L, name.data(), name.size());
	lua_rawget(L, -2);
	for (size_t i = 0; i < call.arguments.size(); ++i)
	{
		// Numeric arguments go through atof, so "2.5" becomes 2.5 and text that does not parse
		// becomes 0.
		if (call.numeric[i])
			lua_pushnumber(L, static_cast<lua_Number>(std::atof(call.arguments[i].c_str())));
		else
			lua_pushlstring(L, call.arguments[i].data(), call.arguments[i].size());
	}
	callLogged(static_cast<int>(call.arguments.size()), 0);
}

// Accepts only a non-empty name followed by '(' with the first ')' after it as the last character:
// "f(1, 'a')" gives name "f" with numeric "1" and text "a", "f()" gives no arguments, and "f(1)x"
// is invalid.
WebViewLuaListener::Call WebViewLuaListener::parseCall(const std::string& message)
{
	Call call;
	const size_t open = message.find('(');
	if (open == std::string::npos || open == 0)
		return call;
	const size_t close = message.find(')', open);
	if (close == std::string::npos || close != message.size() - 1)
		return call;
	call.functionName = message.substr(0, open);
	const std::vector<std::string> pieces = lang::string::split(message.substr(open + 1, close - open - 1), ",");
	// Splitting an empty argument list gives one empty piece, which means no arguments.
	if (!(pieces.size() == 1 && pieces[0].empty()))
	{
		for (const std::string& piece : pieces)
		{
			std::string argument = lang::string::trim(piece);
			bool numeric = true;
			// Only a leading quote marks text; a trailing quote is stripped either way, so "'x'"
			// is text "x" and "12'" is numeric "12".
			if (!argument.empty() && isQuote(argument[0]))
			{
				argument.erase(0, 1);
				numeric = false;
			}
			if (!argument.empty() && isQuote(argument.back()))
				argument.pop_back();
			call.arguments.push_back(argument);
			call.numeric.push_back(numeric);
		}
	}
	call.valid = true;
	return call;
}

} // lua
