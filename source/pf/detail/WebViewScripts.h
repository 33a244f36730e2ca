#ifndef PF_DETAIL_WEBVIEWSCRIPTS_H
#define PF_DETAIL_WEBVIEWSCRIPTS_H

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
