#include "WebViewScripts.h"

#include <lang/Format.h>
#include <lang/String.h>

namespace pf
{

const char* const WebViewScripts::CALL_PREFIX = "js-call:";
const char* const WebViewScripts::VIEW_CALL_PREFIX = "wv-call:";
const char* const WebViewScripts::NAMESPACE = "Quarvel.Platform.WebView";

std::string assembleInjectionCode(const std::string& ns, const std::vector<std::string>& functions, int version)
{
	std::string code;
	std::string prefix;
	for (const std::string& piece : lang::string::split(ns, "."))
	{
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

std::string WebViewScripts::callNative(const std::string& token)
{
	return "function callNativeFunction(message) {"
		"  var iframe = document.createElement('IFRAME');"
		"  iframe.setAttribute('src', 'js-call:" + token + ":' + message);"
		"  document.documentElement.appendChild(iframe);"
		"  iframe.parentNode.removeChild(iframe);"
		"  iframe = null;"
		"};";
}

std::string WebViewScripts::nativeInterface()
{
	return std::string("function callWebViewFunction(functionName) {"
		"  var iframe = document.createElement('IFRAME');"
		"  iframe.setAttribute('src', 'wv-call:' + functionName);"
		"  document.documentElement.appendChild(iframe);"
		"  iframe.parentNode.removeChild(iframe);"
		"  iframe = null;"
		"};") + assembleInjectionCode(NAMESPACE, {"show", "hide"}, 1);
}

std::string WebViewScripts::asyncWrapper(const std::string& script)
{
	return "function asyncExec() {" + script + "}" + "setTimeout(asyncExec, 0);";
}

} // pf
