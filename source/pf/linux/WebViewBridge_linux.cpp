#include "WebViewBridge_linux.h"
#include "WebViewSignal_linux.h"

namespace pf
{

namespace
{

const char* const HANDLER = "quarryBridge";

std::string scriptString(const std::string& text)
{
	static const char HEX[] = "0123456789abcdef";
	std::string quoted = "'";
	for (unsigned char c : text)
	{
		if (c < 0x20 || c == '\\' || c == '\'' || c == '<' || c == '>')
		{
			quoted += "\\x";
			quoted += HEX[c >> 4];
			quoted += HEX[c & 15];
		}
		else
			quoted += static_cast<char>(c);
	}
	return quoted + "'";
}

// Runs in the bridge's world of each new main-frame document, at its start:
// tells the view which token the document got, then its title when it is
// shown, after the page's own load handlers and before the load is reported.
std::string placingScript(const std::string& token)
{
	return std::string("(function() {"
		"  var channel = window.webkit.messageHandlers.") + HANDLER + ";"
		"  var token = " + scriptString(token) + ";"
		"  channel.postMessage('placed\\t' + token + '\\t' + document.URL);"
		"  window.addEventListener('pageshow', function() {"
		"    channel.postMessage('shown\\t' + token + '\\t' + document.title);"
		"  });"
		"})();";
}

// Runs in the bridge's world of each new document of a frame inside the
// main frame's document, at its start: tells the view the frame's origin.
// The page engine does not tell which frame made a call; the calls a view
// refuses are logged with the origins of the frames that could have.
std::string frameScript()
{
	return std::string("(function() {"
		"  if (window === window.top) return;"
		"  window.webkit.messageHandlers.") + HANDLER + ".postMessage("
		"    'frame\\t\\t' + (window.origin || location.origin));"
		"})();";
}

} // namespace

const char* const WebViewBridge::WORLD = "quarry-bridge";

WebViewBridge::WebViewBridge(WebViewBackend::Client* client) :
	m_client(client), m_content(webkit_user_content_manager_new()), m_bridge(nullptr), m_placing(nullptr),
	m_shown(false)
{
	g_signal_connect(m_content, (std::string("script-message-received::") + HANDLER).c_str(), G_CALLBACK(onMessage),
		this);
	webkit_user_content_manager_register_script_message_handler_in_world(m_content, HANDLER, WORLD);
	WebKitUserScript* frames = webkit_user_script_new_for_world(frameScript().c_str(),
		WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD, nullptr, nullptr);
	webkit_user_content_manager_add_script(m_content, frames);
	webkit_user_script_unref(frames);
}

WebViewBridge::~WebViewBridge()
{
	g_signal_handlers_disconnect_by_data(m_content, this);
	g_object_unref(m_content);
	for (WebKitUserScript* script : {m_bridge, m_placing})
		if (script != nullptr)
			webkit_user_script_unref(script);
}

void WebViewBridge::set(const std::string& script, const std::string& token)
{
	WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
		WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
	WebKitUserScript* placing = webkit_user_script_new_for_world(placingScript(token).c_str(),
		WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD, nullptr, nullptr);
	// The new pair goes in before the old one goes out: a document made in
	// between gets both, and the later one is what its scripts see.
	webkit_user_content_manager_add_script(m_content, bridge);
	webkit_user_content_manager_add_script(m_content, placing);
	for (WebKitUserScript* old : {m_bridge, m_placing})
		if (old != nullptr)
		{
			webkit_user_content_manager_remove_script(m_content, old);
			webkit_user_script_unref(old);
		}
	m_bridge = bridge;
	m_placing = placing;
}

void WebViewBridge::documentCommitted()
{
	m_placedToken.clear();
	m_shownTitle.clear();
	m_shown = false;
}

bool WebViewBridge::shownTitle(std::string& title) const
{
	if (m_shown)
		title = m_shownTitle;
	return m_shown;
}

void WebViewBridge::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data)
{
	WebViewSignal signal;
	WebViewBridge* self = static_cast<WebViewBridge*>(data);
	JSCValue* value = webkit_javascript_result_get_js_value(message);
	if (value == nullptr || !jsc_value_is_string(value))
		return;
	char* text = jsc_value_to_string(value);
	const std::string line = text != nullptr ? text : "";
	g_free(text);
	// "placed" or "shown", a tab, the token, a tab, the document's URL or title.
	const size_t first = line.find('\t');
	const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
	if (second == std::string::npos)
		return;
	const std::string kind = line.substr(0, first);
	const std::string token = line.substr(first + 1, second - first - 1);
	const std::string rest = line.substr(second + 1);
	if (kind == "placed")
	{
		self->m_placedToken = token;
		self->m_shownTitle.clear();
		self->m_shown = false;
		WebViewSignal::guarded(__func__, [&] { self->m_client->bridgePlaced(token, rest); });
	}
	else if (kind == "shown" && token == self->m_placedToken)
	{
		self->m_shownTitle = rest;
		self->m_shown = true;
	}
	else if (kind == "frame")
		WebViewSignal::guarded(__func__, [&] { self->m_client->framePlaced(rest); });
}

} // pf
