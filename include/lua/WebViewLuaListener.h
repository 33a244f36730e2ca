#ifndef LUA_WEBVIEWLUALISTENER_H
#define LUA_WEBVIEWLUALISTENER_H

#include <lang/Object.h>
#include <pf/WebViewListener.h>
#include <string>
#include <vector>

namespace lua
{

class LuaState;

/**
 * Turns a web view's listener calls into calls of Lua functions: the
 * page-loaded and link-clicked callbacks set on the view's Lua object, and
 * messages of the page's callNativeFunction, which reach only functions in
 * the tables under the allowed path (looked up raw, never through
 * metamethods or outside that path).
 *
 * A Lua error in any of these calls is logged ("Error: %s" under "WebView
 * Lua") and goes no further; a clicked link then loads. The listener is
 * reference-counted so that a callback may delete its own view: both stay
 * alive until the callback returns.
 */
class WebViewLuaListener : public pf::WebViewListener, public lang::Object
{
public:
	/** One message of the page, "name(arg, 'text', ...)". */
	struct Call
	{
		bool valid = false;
		std::string functionName;
		std::vector<std::string> arguments;
		/** Per argument: true when it is passed as a number. */
		std::vector<bool> numeric;
	};

	/** How much of a clicked link's URL the callback gets. */
	static const size_t MAX_URL_BYTES = 150;

	static const char* const LOG_TAG;

	WebViewLuaListener(pf::WebView* view, LuaState* state);
	~WebViewLuaListener() override;

	void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView& view) override;
	int onWebViewLinkClicked(const std::string& url, pf::WebView& view) override;
	void onWebViewCallFromJavaScript(const std::string& message, pf::WebView& view) override;

	/** The dotted path of the tables whose functions the page may call; empty allows nothing. */
	void setAllowedPath(const std::string& path) { m_allowedPath = path; }
	const std::string& getAllowedPath() const { return m_allowedPath; }

	/** No Lua call from now on (the view's object was deleted or collected). */
	void detach() { m_state = nullptr; }

	static Call parseCall(const std::string& message);

private:
	pf::WebView* m_view;
	LuaState* m_state;
	std::string m_allowedPath;

	static void logError(const char* text);
	// Script errors are logged, not passed on to the web view; false when the call failed.
	bool callLogged(int nargs, int nresults);
};

} // lua

#endif
