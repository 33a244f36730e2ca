/*
 * Builds the JavaScript texts put into pages. The bridge functions pass a message to the game by
 * sending a short-lived frame to a URL that holds one of two prefixes and the page's token. The
 * namespace script defines show and hide on top of callWebViewFunction, and asyncWrapper defers a
 * script to a later turn.
 */
#include "WebViewScripts.h"

#include <lang/Format.h>
#include <lang/String.h>

#include <cstring>

namespace pf
{

const char* const WebViewScripts::CALL_PREFIX = "js-call:";
const char* const WebViewScripts::VIEW_CALL_PREFIX = "wv-call:";
const char* const WebViewScripts::NAMESPACE = "Quarvel.Platform.WebView";

bool WebViewScripts::isCall(const char* url)
{
	// Only the prefix is matched here, not the token: "js-call:anything" counts as a call.
	return std::strncmp(url, CALL_PREFIX, std::strlen(CALL_PREFIX)) == 0 ||
		std::strncmp(url, VIEW_CALL_PREFIX, std::strlen(VIEW_CALL_PREFIX)) == 0;
}

std::string assembleInjectionCode(const std::string& ns, const std::vector<std::string>& functions, int version)
{
	std::string code;
	std::string prefix;
	for (const std::string& piece : lang::string::split(ns, "."))
	{
		// For "Quarvel.Platform.WebView" the prefix grows to "Quarvel", then "Quarvel.Platform",
		// then the full name; each level is made only when undefined, so a page's existing objects
		// stay.
		prefix += prefix.empty() ? piece : "." + piece;
		code += lang::Format("if (typeof({0}) == 'undefined') ", prefix).format();
		code += "{ " + prefix + " = {}; };\n";
	}
	code += lang::Format("{0}.version = {1};", ns, version).format() + "\n";
	for (const std::string& name : functions)
	{
		code += lang::Format("{0}.{1} = function()", ns, name).format();
		code += " { ";
		code += lang::Format("callWebViewFunction('{0}.{1}');", ns, name).format();
		code += "};\n";
	}
	return code;
}

namespace
{

// A page function that navigates a short-lived frame to the bridge URL
// prefix + token + ":" + its argument.
std::string bridgeFunction(const char* function, const char* argument, const char* prefix, const std::string& token)
{
	// Adding the frame starts its navigation to the bridge URL, and removing it at once leaves no
	// frame behind in the page.
	return std::string("function ") + function + "(" + argument + ") {"
		"  var iframe = document.createElement('IFRAME');"
		"  iframe.setAttribute('src', '" + prefix + token + ":' + " + argument + ");"
		"  document.documentElement.appendChild(iframe);"
		"  iframe.parentNode.removeChild(iframe);"
		"  iframe = null;"
		"};";
}

} // namespace

std::string WebViewScripts::callNative(const std::string& token)
{
	return bridgeFunction("callNativeFunction", "message", CALL_PREFIX, token);
}

std::string WebViewScripts::nativeInterface(const std::string& token)
{
	return bridgeFunction("callWebViewFunction", "functionName", VIEW_CALL_PREFIX, token) +
		assembleInjectionCode(NAMESPACE, {"show", "hide"}, 1);
}

std::string WebViewScripts::asyncWrapper(const std::string& script)
{
	return "function asyncExec() {" + script + "}" + "setTimeout(asyncExec, 0);";
}

} // pf
