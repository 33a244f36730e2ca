/*
 * A thin handle that forwards every page operation to a WebViewImpl, which owns the page back end.
 * The listener's default hooks ignore events and let clicked links load in place. pollAll drains
 * the back end's events first and then ticks every live view with steady-clock seconds.
 */
#include "detail/WebViewBackend.h"
#include "detail/WebViewImpl.h"

#include <pf/WebView.h>
#include <pf/WebViewListener.h>

#include <chrono>

namespace pf
{

void WebViewListener::onWebViewPageLoaded(bool, const std::string&, WebView&)
{
}

int WebViewListener::onWebViewLinkClicked(const std::string&, WebView&)
{
	// By default every clicked link loads inside the view.
	return LOAD_PAGE_INTO_WEBVIEW;
}

void WebViewListener::onWebViewCallFromJavaScript(const std::string&, WebView&)
{
}

WebView::WebView(int x, int y, int width, int height) :
	m_pageLoadedRef(-1), m_linkClickedRef(-1), m_impl(new WebViewImpl(this, x, y, width, height))
{
}

WebView::~WebView()
{
	// tickAll holds impls by reference, so the impl may outlive this view.
	m_impl->detach();
}

void WebView::loadUrl(const std::string& url)
{
	m_impl->loadUrl(url);
}

void WebView::loadLocalUrl(const std::string& path)
{
	m_impl->loadLocalUrl(path);
}

void WebView::reload()
{
	m_impl->reload();
}

void WebView::show()
{
	m_impl->show();
}

void WebView::hide()
{
	m_impl->hide();
}

void WebView::setListener(WebViewListener* listener)
{
	// A null listener is ignored, so the listener set before stays.
	if (listener == nullptr)
		return;
	// The listener learns which view it is attached to.
	listener->m_webView = this;
	m_impl->setListener(listener);
}

WebViewListener* WebView::getListener() const
{
	return m_impl->getListener();
}

std::string WebView::executeJavaScript(std::string script)
{
	std::string result;
	// result stays empty when the script yields no value.
	m_impl->executeJavaScript(script, result);
	return result;
}

void WebView::asyncExecuteJavaScript(std::string script)
{
	m_impl->asyncExecuteJavaScript(script);
}

bool WebView::isSupported()
{
	return WebViewBackend::available();
}

void WebView::pollAll()
{
	// Pending page events are handled before the ticks. The monotonic clock keeps fades unaffected
	// by changes to the wall clock.
	WebViewBackend::drainEvents();
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	WebViewImpl::tickAll(std::chrono::duration<double>(now).count());
}

} // pf
