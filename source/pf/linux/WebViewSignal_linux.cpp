/*
 * Defines the signal handlers' log tag and nesting count, and turns a URI into the short page name
 * that log lines use.
 */
#include "WebViewSignal_linux.h"
#include "../detail/WebViewImpl.h"

#include <algorithm>

namespace pf
{

const char* const WebViewSignal::TAG = "WebView";

int WebViewSignal::s_depth = 0;

std::string WebViewSignal::pageName(const char* uri)
{
	const std::string whole = uri != nullptr ? uri : "";
	std::string name = WebViewImpl::originOf(whole);
	// With no origin, the text before the first colon names the page: "x:y/z" gives "x:"; text
	// without a colon is kept whole, plus a colon.
	if (name.empty())
		name = whole.substr(0, std::min(whole.find(':'), whole.size())) + ":";
	name.resize(std::min<size_t>(name.size(), 200));
	return name;
}

} // pf
