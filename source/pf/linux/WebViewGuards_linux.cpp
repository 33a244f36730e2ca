#include "WebViewGuards_linux.h"
#include "WebViewSignal_linux.h"

#include <lang/log.h>

#include <cstring>

namespace pf
{

namespace
{

const char* const TAG = WebViewSignal::TAG;

// Nothing a page sends is saved: a page that asks for a download (a
// response served as an attachment, one the view cannot show, a link with
// "download") would otherwise have WebKit write it into the user's folder
// under the server's name. The first refusal of a view is logged, the rest
// are counted and the count logged when the view goes.
const char* const REFUSED_DOWNLOADS = "quarry-refused-downloads";

void noteRefusedDownload(WebKitWebView* view, const std::string& uri, const char* what)
{
	const int before = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), REFUSED_DOWNLOADS));
	if (before < G_MAXINT)
		g_object_set_data(G_OBJECT(view), REFUSED_DOWNLOADS, GINT_TO_POINTER(before + 1));
	if (before == 0)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Refused %s from %s: a page saves nothing; more refused downloads of this view are counted", what,
			WebViewSignal::pageName(uri.c_str()).c_str());
}

gboolean waitForever(WebKitDownload*, gchar*, gpointer)
{
	// No destination is ever given: the download waits for one until the
	// cancel ends it.
	return TRUE;
}

// Whether the response asks to be saved rather than shown, as the page
// engine reads its Content-Disposition: "attachment" before any parameter.
bool isAttachment(WebKitURIResponse* response)
{
	SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
	const char* value = headers != nullptr ? soup_message_headers_get_list(headers, "Content-Disposition") : nullptr;
	if (value == nullptr)
		return false;
	std::string type(value, std::strcspn(value, ";"));
	const size_t first = type.find_first_not_of(" \t");
	const size_t last = type.find_last_not_of(" \t");
	type = first == std::string::npos ? std::string() : type.substr(first, last - first + 1);
	return g_ascii_strcasecmp(type.c_str(), "attachment") == 0;
}

} // namespace

WebViewGuards::WebViewGuards(WebKitWebView* view) : m_view(view), m_asked(0), m_refusedMainResponse(false)
{
	g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecideResponse), this);
	g_signal_connect(m_view, "print", G_CALLBACK(onPrint), this);
	g_signal_connect(m_view, "script-dialog", G_CALLBACK(onScriptDialog), this);
	g_signal_connect(m_view, "authenticate", G_CALLBACK(onAuthenticate), this);
}

WebViewGuards::~WebViewGuards()
{
	g_signal_handlers_disconnect_by_data(m_view, this);
	const int refused = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(m_view), REFUSED_DOWNLOADS));
	if (refused > 1)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Refused %d more downloads",
			refused - 1);
}

void WebViewGuards::newLoad()
{
	m_asked = 0;
	m_refusedMainResponse = false;
}

bool WebViewGuards::firstAsked(Asked asked)
{
	const bool first = (m_asked & asked) == 0;
	m_asked |= asked;
	return first;
}

void WebViewGuards::refuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer)
{
	g_signal_connect(download, "decide-destination", G_CALLBACK(waitForever), nullptr);
	webkit_download_cancel(download);
	WebKitWebView* view = webkit_download_get_web_view(download);
	const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
	if (view != nullptr)
		noteRefusedDownload(view, uri != nullptr ? uri : "", "a download");
}

gboolean WebViewGuards::onDecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision,
	WebKitPolicyDecisionType type, gpointer data)
{
	if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
		return FALSE;
	WebKitResponsePolicyDecision* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
	const char* what = nullptr;
	if (isAttachment(webkit_response_policy_decision_get_response(response)))
		what = "a response served as an attachment";
	else if (!webkit_response_policy_decision_is_mime_type_supported(response))
		what = "a response of a type the view cannot show";
	// The page engine shows the rest.
	if (what == nullptr)
		return FALSE;
	WebViewGuards* self = static_cast<WebViewGuards*>(data);
	if (webkit_response_policy_decision_is_main_frame_main_resource(response))
		self->m_refusedMainResponse = true;
	const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
	noteRefusedDownload(view, uri != nullptr ? uri : "", what);
	webkit_policy_decision_ignore(decision);
	return TRUE;
}

gboolean WebViewGuards::onPrint(WebKitWebView* view, WebKitPrintOperation*, gpointer data)
{
	WebViewSignal signal;
	WebViewGuards* self = static_cast<WebViewGuards*>(data);
	if (self->firstAsked(ASKED_PRINT))
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"The page %s asked to print: there is no printing, nothing was shown",
			WebViewSignal::pageName(webkit_web_view_get_uri(view)).c_str());
	return TRUE;
}

gboolean WebViewGuards::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data)
{
	WebViewSignal signal;
	WebViewGuards* self = static_cast<WebViewGuards*>(data);
	// Answered as a player who closes each dialog at once would. The page
	// may always be left: a page does not hold the game's next page.
	const char* kind = "alert";
	const char* answer = "dismissed";
	switch (webkit_script_dialog_get_dialog_type(dialog))
	{
	case WEBKIT_SCRIPT_DIALOG_CONFIRM:
		kind = "confirm";
		answer = "cancelled";
		webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
		break;
	case WEBKIT_SCRIPT_DIALOG_PROMPT:
		// Without a text set, the page's prompt gets null, as from a cancel.
		kind = "prompt";
		answer = "cancelled";
		break;
	case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
		webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
		// Asked as the view goes elsewhere: its URI is already the next page's.
		if (self->firstAsked(ASKED_DIALOG))
			lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
				"A page opened a script dialog to be stayed on as the view went to %s: left without showing it",
				WebViewSignal::pageName(webkit_web_view_get_uri(view)).c_str());
		return TRUE;
	default:
		break;
	}
	if (self->firstAsked(ASKED_DIALOG))
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"The page %s opened a script dialog (%s): %s without showing it; the page's other dialogs are answered "
			"alike",
			WebViewSignal::pageName(webkit_web_view_get_uri(view)).c_str(), kind, answer);
	return TRUE;
}

gboolean WebViewGuards::onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer data)
{
	WebViewSignal signal;
	WebViewGuards* self = static_cast<WebViewGuards*>(data);
	// As a player who closes the dialog: the request is answered without
	// credentials, and the page gets the server's answer to that (its "401"
	// page) and goes on. Cancelling the request would end the load without
	// any page instead.
	if (self->firstAsked(ASKED_AUTHENTICATION))
	{
		const gchar* host = webkit_authentication_request_get_host(request);
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"The page %s met an authentication request of %s: answered without credentials and without showing "
			"it, the page goes on with the server's answer to that",
			WebViewSignal::pageName(webkit_web_view_get_uri(view)).c_str(),
			std::string(host != nullptr ? host : "").substr(0, 200).c_str());
	}
	webkit_authentication_request_authenticate(request, nullptr);
	return TRUE;
}

} // pf
