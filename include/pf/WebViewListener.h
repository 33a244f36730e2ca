#ifndef PF_WEBVIEWLISTENER_H
#define PF_WEBVIEWLISTENER_H

#include <string>

namespace pf
{

class WebView;

/**
 * Hears what one pf::WebView does: finished loads, clicked links (the
 * answer decides whether the link loads) and messages the page sends with
 * callNativeFunction(). All calls come on the main thread.
 */
class WebViewListener
{
public:
	/** Link decisions; any other value loads like LOAD_PAGE_INTO_WEBVIEW. */
	enum LinkDecision
	{
		DONT_LOAD_PAGE = 0,
		LOAD_PAGE_INTO_WEBVIEW = 1,
		LOAD_PAGE_INTO_EXTERNAL_BROWSER = 2,
	};

	WebViewListener() : m_webView(nullptr) {}
	virtual ~WebViewListener() {}

	virtual void onWebViewPageLoaded(bool ok, const std::string& title, WebView& view);
	virtual int onWebViewLinkClicked(const std::string& url, WebView& view);
	virtual void onWebViewCallFromJavaScript(const std::string& message, WebView& view);

	/** The view this listener was set on; null before. */
	WebView* getWebView() const { return m_webView; }

private:
	friend class WebView;
	WebView* m_webView;
};

} // pf

#endif
