#ifndef PF_DETAIL_WEBVIEWSCRIPTS_H
#define PF_DETAIL_WEBVIEWSCRIPTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace pf
{

/**
 * The namespace script: lines that create each level of the dotted namespace
 * when it is undefined, set its version and define each function as a call of
 * callWebViewFunction with its full dotted name.
 */
std::string assembleInjectionCode(const std::string& ns, const std::vector<std::string>& functions, int version);

/** The texts pf::WebView puts into pages. */
class WebViewScripts
{
public:
	static const char* const CALL_PREFIX;
	static const char* const VIEW_CALL_PREFIX;
	static const char* const NAMESPACE;

	/**
	 * The longest call taken, in bytes of its URL as the page engine hands it
	 * over: prefix, token and the message as escaped in a URL. A call names a
	 * function and passes it a few arguments, a few hundred bytes; this
	 * leaves room for a text of some size (a JSON record, say). A longer one
	 * is refused before it is copied: pages have sent 50 MB a call.
	 */
	static constexpr size_t MAX_CALL_BYTES = 64 * 1024;

	/** Whether the URL (or its start) is a call to the view or its listener. */
	static bool isCall(const char* url);

	/**
	 * callNativeFunction(message): navigates a short-lived frame to
	 * "js-call:" + token + ":" + message. Only the page that got the token
	 * can make calls the view accepts.
	 */
	static std::string callNative(const std::string& token);

	/**
	 * callWebViewFunction(functionName), which navigates a short-lived frame
	 * to "wv-call:" + token + ":" + functionName, and the
	 * Quarvel.Platform.WebView namespace with show and hide.
	 */
	static std::string nativeInterface(const std::string& token);

	/** Runs the script in the page's next event-loop turn. */
	static std::string asyncWrapper(const std::string& script);
};

} // pf

#endif
