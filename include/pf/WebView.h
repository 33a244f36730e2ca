#ifndef PF_WEBVIEW_H
#define PF_WEBVIEW_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

class WebViewImpl;
class WebViewListener;

/**
 * A web page in a rectangle over the game window. It loads remote URLs or
 * HTML files of the bundle, runs JavaScript in the page and reports to one
 * listener. Every page gets callNativeFunction(message), which reaches the
 * listener, and Quarvel.Platform.WebView.show() / hide().
 *
 * Only the page the game loaded may call the listener: a bundle page, or a
 * page of the origin given to loadUrl. Frames of other origins inside it, and
 * pages of other origins reached by a redirect or a link, cannot.
 *
 * The page engine needs a turn every frame: the shell calls pollAll(). Main
 * thread only.
 */
class WebView : public lang::Object
{
public:
	/** Lua registry references of the binding's callbacks; -1 for none. */
	int m_pageLoadedRef;
	int m_linkClickedRef;

	/** The rectangle in pixels, relative to the game window; starts invisible. */
	WebView(int x, int y, int width, int height);
	~WebView() override;

	WebView(const WebView&) = delete;
	WebView& operator=(const WebView&) = delete;

	void loadUrl(const std::string& url);

	/**
	 * Loads "folder/name.extension" of the bundle with its own file URL as
	 * base. The path splits at the last "/" and the last "."; a path without
	 * both, or one that leaves the bundle, is refused. A missing or unreadable
	 * file loads nothing and reports nothing.
	 */
	void loadLocalUrl(const std::string& path);

	void reload();

	/** Fades the page in over 0.5 s. */
	void show();

	/** Makes the page invisible at once. */
	void hide();

	/** A null listener is ignored; the previous one stays. Not owned. */
	void setListener(WebViewListener* listener);
	WebViewListener* getListener() const;

	/** The script's value as text; empty when it has none (undefined, null, an error). */
	std::string executeJavaScript(std::string script);

	/** Runs the script in the page's next event-loop turn; returns before it runs. */
	void asyncExecuteJavaScript(std::string script);

	/** Whether pages can be shown: a display is there and the page engine starts. */
	static bool isSupported();

	/** One frame's turn: the page engine's pending events, fades, following the game window. */
	static void pollAll();

	WebViewImpl& impl() { return *m_impl; }

private:
	lang::Ptr<WebViewImpl> m_impl;
};

} // pf

#endif
