#include "WebViewWindow_linux.h"
#include "../detail/WebViewScripts.h"
#include "GameWindow_linux.h"
#include "WebProcessWatch_linux.h"
#include "../detail/WebViewImpl.h"

#include <io/AppDataFolder.h>
#include <io/detail/Roots.h>
#include <lang/log.h>

#include <SDL.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace pf
{

namespace
{

const char* const TAG = "WebView";

// The page engine's signals may reach our listeners, and a listener may drop
// the view. While any handler runs, a window is destroyed only afterwards.
int s_signalDepth = 0;

struct SignalScope
{
	SignalScope() { ++s_signalDepth; }
	~SignalScope() { --s_signalDepth; }
};

// The bridge's own messages come from a script world of their own, which
// the page's scripts cannot reach: they can neither forge them nor stop them.
const char* const BRIDGE_WORLD = "quarry-bridge";
const char* const BRIDGE_HANDLER = "quarryBridge";

gboolean destroyLater(gpointer window)
{
	// A page whose script is busy would keep its process running long after
	// the view: nothing of it is wanted any more.
	GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
	if (view != nullptr && WEBKIT_IS_WEB_VIEW(view))
		webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view));
	gtk_widget_destroy(GTK_WIDGET(window));
	g_object_unref(window);
	return G_SOURCE_REMOVE;
}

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
		"  var channel = window.webkit.messageHandlers.") + BRIDGE_HANDLER + ";"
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
		"  window.webkit.messageHandlers.") + BRIDGE_HANDLER + ".postMessage("
		"    'frame\\t\\t' + (window.origin || location.origin));"
		"})();";
}

void closeFolder(gpointer descriptor)
{
	::close(GPOINTER_TO_INT(descriptor) - 1);
}

// The folder "webkit" of the data root is reached as every other file of it:
// from the folder the run holds, wherever it has moved, never through a link
// put at "webkit". The folder is held open as long as the page engine may
// use it, and the engine's processes (children of this one, of the same
// user) reach it through this process's descriptor. Where it cannot be used
// the pages keep their data for the run only, and the log says why.
WebKitWebsiteDataManager* websiteDataManager()
{
	const char* const NAME = "webkit";
	int folder = io::AppDataFolder::openFolder(NAME, 0700);
	int error = errno;
	// The engine gives no word of a folder it may not write: it keeps nothing.
	if (folder >= 0 && ::faccessat(folder, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0)
	{
		error = errno;
		::close(folder);
		folder = -1;
	}
	if (folder < 0)
	{
		if (error == ENOTDIR)
			lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The pages' storage and caches last for this run only: %s is no folder (a link there is not "
				"followed)",
				io::AppDataFolder::pathOf(NAME).c_str());
		else
			lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The pages' storage and caches last for this run only: %s cannot be used (%s, errno %d)",
				io::AppDataFolder::pathOf(NAME).c_str(), std::strerror(error), error);
		return webkit_website_data_manager_new_ephemeral();
	}
	const std::string base = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(folder);
	const std::string cache = base + "/cache";
	WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
		"base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
	g_object_set_data_full(G_OBJECT(data), "quarry-webkit-folder", GINT_TO_POINTER(folder + 1), closeFolder);
	return data;
}

// What a log line names a page by: its origin (never its path, query or
// user name), or its scheme where it has none; never more than a line.
std::string pageForLog(const char* uri)
{
	const std::string whole = uri != nullptr ? uri : "";
	std::string name = WebViewImpl::originOf(whole);
	if (name.empty())
		name = whole.substr(0, std::min(whole.find(':'), whole.size())) + ":";
	name.resize(std::min<size_t>(name.size(), 200));
	return name;
}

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
			pageForLog(uri.c_str()).c_str());
}

gboolean waitForever(WebKitDownload*, gchar*, gpointer)
{
	// No destination is ever given: the download waits for one until the
	// cancel ends it.
	return TRUE;
}

void refuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer)
{
	g_signal_connect(download, "decide-destination", G_CALLBACK(waitForever), nullptr);
	webkit_download_cancel(download);
	WebKitWebView* view = webkit_download_get_web_view(download);
	const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
	if (view != nullptr)
		noteRefusedDownload(view, uri != nullptr ? uri : "", "a download");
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

// A context for the views of a data root: their web processes held to the
// memory limit, and no download ever saved.
WebKitWebContext* newContext(WebKitWebsiteDataManager* data)
{
	WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
	webkit_memory_pressure_settings_set_memory_limit(memory, WebViewWindow::MEMORY_LIMIT_MB);
	// Each threshold must lie between its neighbours when it is set.
	webkit_memory_pressure_settings_set_strict_threshold(memory, 0.75);
	webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.5);
	webkit_memory_pressure_settings_set_kill_threshold(memory, 1);
	// WebKit reads the memory every 30 s unless told otherwise: a page
	// allocating 100 MB/s would pass the limit by gigabytes meanwhile.
	webkit_memory_pressure_settings_set_poll_interval(memory, 0.5);
	WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
		"memory-pressure-settings", memory, nullptr));
	webkit_memory_pressure_settings_free(memory);
	g_signal_connect(context, "download-started", G_CALLBACK(refuseDownload), nullptr);
	return context;
}

// The website data of the pages (storage, caches, HSTS) lives in the data
// root of the run, in its folder "webkit", like the game's own saves: a run
// on another root neither sees nor leaves any elsewhere. One context serves
// every view of a root.
WebKitWebContext* contextForDataRoot()
{
	static WebKitWebContext* s_context = nullptr;
	static std::string s_base;
	std::error_code ignored;
	const std::string root = io::detail::appdataPath();
	const std::string base =
		(std::filesystem::absolute(root.empty() ? "." : root, ignored) / "webkit").lexically_normal().string();
	if (s_context == nullptr || base != s_base)
	{
		if (s_context != nullptr)
			g_object_unref(s_context);
		WebKitWebsiteDataManager* data = websiteDataManager();
		s_context = newContext(data);
		g_object_unref(data);
		s_base = base;
	}
	return s_context;
}

// Handlers run inside GLib's C code: nothing may be thrown through it.
template <class F>
void guarded(const char* what, F f)
{
	try
	{
		f();
	}
	catch (const std::exception& e)
	{
		lang::log::log(TAG, __FILE__, what, __LINE__, lang::log::ERROR, "Error: %s", e.what());
	}
}

struct Evaluation
{
	bool done = false;
	bool hasValue = false;
	std::string text;
};

void evaluated(GObject* view, GAsyncResult* result, gpointer data)
{
	std::unique_ptr<std::shared_ptr<Evaluation>> pending(static_cast<std::shared_ptr<Evaluation>*>(data));
	Evaluation& e = **pending;
	GError* error = nullptr;
	JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
	if (value != nullptr)
	{
		if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value))
		{
			char* text = jsc_value_to_string(value);
			if (text != nullptr)
			{
				e.text = text;
				e.hasValue = true;
				g_free(text);
			}
		}
		g_object_unref(value);
	}
	if (error != nullptr)
		g_error_free(error);
	e.done = true;
}

gboolean evaluationTimedOut(gpointer flag)
{
	*static_cast<bool*>(flag) = true;
	return G_SOURCE_REMOVE;
}

double steadySeconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A page that was stopped stops within milliseconds unless its process is
// stuck in a script of the page; then, after this long, the process is ended.
const double STOP_GRACE_SECONDS = 2;

} // namespace

WebViewWindow::WebViewWindow(int x, int y, int width, int height, Client* client) :
	m_client(client), m_window(nullptr), m_content(nullptr), m_view(nullptr), m_bridge(nullptr), m_placing(nullptr),
	m_shown(false), m_x(x), m_y(y), m_visible(false), m_failed(false), m_loading(false), m_refusedMainResponse(false),
	m_transientFor(0), m_loadStart(0), m_loadBound(0), m_givenUp(false), m_stopPending(false), m_stopAskedAt(0), m_asked(0)
{
	m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	g_object_ref_sink(m_window);
	gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
	gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window), TRUE);
	gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
	gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
	gtk_widget_set_size_request(m_window, width, height);

	m_content = webkit_user_content_manager_new();
	g_signal_connect(m_content, (std::string("script-message-received::") + BRIDGE_HANDLER).c_str(),
		G_CALLBACK(onBridgeMessage), this);
	webkit_user_content_manager_register_script_message_handler_in_world(m_content, BRIDGE_HANDLER, BRIDGE_WORLD);
	WebKitUserScript* frames = webkit_user_script_new_for_world(frameScript().c_str(),
		WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, BRIDGE_WORLD, nullptr,
		nullptr);
	webkit_user_content_manager_add_script(m_content, frames);
	webkit_user_script_unref(frames);
	m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contextForDataRoot(),
		"user-content-manager", m_content, nullptr));
	// A page brought back from the back-forward cache would keep the bridge
	// of its first visit, whose token is dead by then: it loads anew.
	webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(m_view), FALSE);
	gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
	gtk_widget_show(GTK_WIDGET(m_view));
	g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
	// After onDecidePolicy, which leaves the responses to the handlers after it.
	g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecideResponse), this);
	g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
	g_signal_connect(m_view, "load-changed", G_CALLBACK(onLoadChanged), this);
	g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
	// The page engine's own answers to these would show a dialog and wait
	// for the player: the print dialog runs a loop of its own inside the
	// frame, the others hold the page (and its load) until answered.
	g_signal_connect(m_view, "print", G_CALLBACK(onPrint), this);
	g_signal_connect(m_view, "script-dialog", G_CALLBACK(onScriptDialog), this);
	g_signal_connect(m_view, "authenticate", G_CALLBACK(onAuthenticate), this);
	gtk_widget_realize(m_window);
	place();
}

WebViewWindow::~WebViewWindow()
{
	g_signal_handlers_disconnect_by_data(m_view, this);
	g_signal_handlers_disconnect_by_data(m_content, this);
	g_object_unref(m_content);
	for (WebKitUserScript* script : {m_bridge, m_placing})
		if (script != nullptr)
			webkit_user_script_unref(script);
	const int refused = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(m_view), REFUSED_DOWNLOADS));
	if (refused > 1)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Refused %d more downloads",
			refused - 1);
	gtk_widget_hide(m_window);
	if (s_signalDepth > 0)
		g_idle_add(destroyLater, m_window);
	else
		destroyLater(m_window);
}

void WebViewWindow::loadUri(const std::string& uri)
{
	endStuckPage();
	webkit_web_view_load_uri(m_view, uri.c_str());
}

void WebViewWindow::loadHtml(const std::string& html, const std::string& baseUri)
{
	endStuckPage();
	webkit_web_view_load_html(m_view, html.c_str(), baseUri.c_str());
}

void WebViewWindow::reload()
{
	endStuckPage();
	webkit_web_view_reload(m_view);
}

void WebViewWindow::setOpacity(float alpha)
{
	if (alpha <= 0)
	{
		if (m_visible)
			gtk_widget_hide(m_window);
		m_visible = false;
		return;
	}
	gtk_widget_set_opacity(m_window, alpha);
	if (!m_visible)
	{
		m_visible = true;
		place();
		// Without a window manager nothing else raises the window or gives
		// it the keyboard.
		gtk_window_present(GTK_WINDOW(m_window));
	}
}

bool WebViewWindow::evaluate(const std::string& script, std::string& result)
{
	auto pending = std::make_shared<Evaluation>();
	GCancellable* cancel = g_cancellable_new();
	webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
		nullptr, cancel, evaluated, new std::shared_ptr<Evaluation>(pending));
	bool timedOut = false;
	guint timer = g_timeout_add(EVALUATE_TIMEOUT_MILLIS, evaluationTimedOut, &timedOut);
	while (!pending->done && !timedOut)
		g_main_context_iteration(nullptr, TRUE);
	if (!timedOut)
		g_source_remove(timer);
	else
		g_cancellable_cancel(cancel);
	g_object_unref(cancel);
	if (!pending->done || !pending->hasValue)
		return false;
	result = pending->text;
	return true;
}

void WebViewWindow::evaluateAsync(const std::string& script)
{
	webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
		nullptr, nullptr, nullptr, nullptr);
}

void WebViewWindow::setBridge(const std::string& script, const std::string& token)
{
	WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
		WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
	WebKitUserScript* placing = webkit_user_script_new_for_world(placingScript(token).c_str(),
		WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, BRIDGE_WORLD, nullptr,
		nullptr);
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

std::string WebViewWindow::title() const
{
	if (m_shown)
		return m_shownTitle;
	const gchar* title = webkit_web_view_get_title(m_view);
	return title != nullptr ? title : "";
}

std::string WebViewWindow::currentUri() const
{
	const gchar* uri = webkit_web_view_get_uri(m_view);
	return uri != nullptr ? uri : "";
}

void WebViewWindow::poll()
{
	if (m_visible)
		place();
	WebProcessWatch::check();
	if (m_stopPending && steadySeconds() - m_stopAskedAt > STOP_GRACE_SECONDS)
		endStuckPage();
	if (m_loading && steadySeconds() - m_loadStart > m_loadBound)
	{
		// A file that streams for ever, a script that never returns: the
		// page is stopped, and the game hears of it as of a page that did
		// not load. Nothing more of this load is told.
		m_loading = false;
		m_givenUp = true;
		m_stopPending = true;
		m_stopAskedAt = steadySeconds();
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s did not load within %g s: stopped, and reported as not loaded",
			pageForLog(webkit_web_view_get_uri(m_view)).c_str(), m_loadBound);
		webkit_web_view_stop_loading(m_view);
		SignalScope scope;
		guarded(__func__, [&] { m_client->loadFailed(LOAD_FAILED); });
		return;
	}
	// A load the engine gave up without a word (a redirect to a file: URL)
	// ends here; one that failed or finished was told within the same turn
	// as its end.
	if (m_loading && !webkit_web_view_is_loading(m_view))
	{
		m_loading = false;
		SignalScope scope;
		guarded(__func__, [&] { m_client->loadFailed(LOAD_FAILED); });
	}
}

void WebViewWindow::endStuckPage()
{
	// A page given up on whose load has not ended: its process did not take
	// the stop, being stuck in a script of the page, or has not yet. Either
	// way the page is of no more use, and a load sent to a stuck process
	// would never start.
	if (!m_stopPending)
		return;
	m_stopPending = false;
	lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
		"The page %s did not stop: its process was ended", pageForLog(webkit_web_view_get_uri(m_view)).c_str());
	webkit_web_view_terminate_web_process(m_view);
}

bool WebViewWindow::firstAsked(Asked asked)
{
	const bool first = (m_asked & asked) == 0;
	m_asked |= asked;
	return first;
}

void WebViewWindow::place()
{
	int left = 0, top = 0;
	SDL_Window* game = GameWindow::find();
	if (game != nullptr)
		SDL_GetWindowPosition(game, &left, &top);
	int x = 0, y = 0;
	gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
	if (x != left + m_x || y != top + m_y)
		gtk_window_move(GTK_WINDOW(m_window), left + m_x, top + m_y);

	const unsigned long handle = GameWindow::x11Handle(game);
	GdkWindow* own = gtk_widget_get_window(m_window);
	if (handle != 0 && handle != m_transientFor && own != nullptr && GDK_IS_X11_WINDOW(own))
	{
		// A window manager keeps a transient window over its parent.
		GdkWindow* parent = gdk_x11_window_foreign_new_for_display(gdk_window_get_display(own), handle);
		if (parent != nullptr)
		{
			gdk_window_set_transient_for(own, parent);
			g_object_unref(parent);
			m_transientFor = handle;
		}
	}
}

gboolean WebViewWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
	WebKitPolicyDecisionType type, gpointer data)
{
	if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
		return FALSE;
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	WebKitNavigationAction* action =
		webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
	const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
	// A call past its bound is refused before its URL is copied or read any
	// further: a page may send megabytes a call, many times over.
	if (uri != nullptr && WebViewScripts::isCall(uri) &&
		::strnlen(uri, WebViewScripts::MAX_CALL_BYTES + 1) > WebViewScripts::MAX_CALL_BYTES)
	{
		webkit_policy_decision_ignore(decision);
		guarded(__func__, [&] { self->m_client->oversizedCall(); });
		return TRUE;
	}
	const std::string url = uri != nullptr ? uri : "";
	const bool linkClicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
	// A view dropped by the listener is destroyed after this handler; the
	// decision object stays valid until then.
	g_object_ref(decision);
	WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(self->m_view));
	bool allow = false;
	guarded(__func__, [&] { allow = self->m_client->decideNavigation(url, linkClicked); });
	if (!allow)
		webkit_policy_decision_ignore(decision);
	else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
		webkit_policy_decision_use(decision);
	else
	{
		// No second window: a link for a new one loads in this view.
		webkit_policy_decision_ignore(decision);
		webkit_web_view_load_uri(view, url.c_str());
	}
	// The listener may have dropped the view: self is not used past its call.
	g_object_unref(view);
	g_object_unref(decision);
	return TRUE;
}

void WebViewWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	if (event == WEBKIT_LOAD_STARTED)
	{
		self->m_failed = false;
		self->m_loading = true;
		self->m_refusedMainResponse = false;
		self->m_loadStart = steadySeconds();
		self->m_loadBound = loadBound();
		self->m_givenUp = false;
		self->m_stopPending = false;
		self->m_asked = 0;
	}
	else if (event == WEBKIT_LOAD_COMMITTED)
	{
		self->m_placedToken.clear();
		self->m_shownTitle.clear();
		self->m_shown = false;
		guarded(__func__, [&] { self->m_client->loadCommitted(); });
	}
	else if (event == WEBKIT_LOAD_FINISHED)
	{
		self->m_loading = false;
		self->m_stopPending = false;
		// A load given up on was reported already, as not loaded.
		if (!self->m_failed && !self->m_givenUp)
			guarded(__func__, [&] { self->m_client->loadFinished(); });
	}
}

gboolean WebViewWindow::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	if (self->m_givenUp)
	{
		self->m_stopPending = false;
		return TRUE;
	}
	self->m_failed = true;
	self->m_loading = false;
	Failure failure = LOAD_FAILED;
	if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
		failure = LOAD_CANCELLED;
	else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
		!self->m_refusedMainResponse)
		failure = LOAD_REFUSED;
	guarded(__func__, [&] { self->m_client->loadFailed(failure); });
	// No error page: the game decides what to show.
	return TRUE;
}

gboolean WebViewWindow::onDecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision,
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
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	if (webkit_response_policy_decision_is_main_frame_main_resource(response))
		self->m_refusedMainResponse = true;
	const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
	noteRefusedDownload(view, uri != nullptr ? uri : "", what);
	webkit_policy_decision_ignore(decision);
	return TRUE;
}

void WebViewWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
	// Only the view's end asks for it, and then nobody is to be told.
	if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
		return;
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	const std::string page = pageForLog(self->currentUri().c_str());
	long megabytes = 0;
	if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s passed the memory limit of %u MB: its web process was ended, the page is reported as not "
			"loaded",
			page.c_str(), MEMORY_LIMIT_MB);
	else if (WebProcessWatch::claimKill(megabytes))
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s held %ld MB, past the memory bound of %ld MB: its web process was killed, the page is "
			"reported as not loaded",
			page.c_str(), megabytes, WebProcessWatch::BOUND_MB);
	else
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The web process of the page %s crashed: the page is reported as not loaded", page.c_str());
	// The page is gone: whatever its load was, it is not told again. The
	// next load starts a new process. A load given up on was told already.
	self->m_failed = true;
	self->m_loading = false;
	if (self->m_givenUp)
		return;
	guarded(__func__, [&] { self->m_client->loadFailed(LOAD_FAILED); });
}

void WebViewWindow::onBridgeMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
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
		guarded(__func__, [&] { self->m_client->bridgePlaced(token, rest); });
	}
	else if (kind == "shown" && token == self->m_placedToken)
	{
		self->m_shownTitle = rest;
		self->m_shown = true;
	}
	else if (kind == "frame")
		guarded(__func__, [&] { self->m_client->framePlaced(rest); });
}

gboolean WebViewWindow::onPrint(WebKitWebView* view, WebKitPrintOperation*, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	if (self->firstAsked(ASKED_PRINT))
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"The page %s asked to print: there is no printing, nothing was shown",
			pageForLog(webkit_web_view_get_uri(view)).c_str());
	return TRUE;
}

gboolean WebViewWindow::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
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
				pageForLog(webkit_web_view_get_uri(view)).c_str());
		return TRUE;
	default:
		break;
	}
	if (self->firstAsked(ASKED_DIALOG))
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"The page %s opened a script dialog (%s): %s without showing it; the page's other dialogs are answered "
			"alike",
			pageForLog(webkit_web_view_get_uri(view)).c_str(), kind, answer);
	return TRUE;
}

gboolean WebViewWindow::onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	// As a player who cancels the dialog: the page gets the server's answer
	// to the request without credentials (its "401" page) and goes on. A
	// cancelled request would end the load without any page instead.
	if (self->firstAsked(ASKED_AUTHENTICATION))
	{
		const gchar* host = webkit_authentication_request_get_host(request);
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"The page %s met an authentication request of %s: cancelled without showing it, the page goes on "
			"without credentials",
			pageForLog(webkit_web_view_get_uri(view)).c_str(),
			std::string(host != nullptr ? host : "").substr(0, 200).c_str());
	}
	webkit_authentication_request_authenticate(request, nullptr);
	return TRUE;
}

} // pf
