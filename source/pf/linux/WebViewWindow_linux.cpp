#include "WebViewWindow_linux.h"
#include "../detail/WebViewScripts.h"
#include "GameWindow_linux.h"
#include "WebProcessWatch_linux.h"
#include "WebViewContext_linux.h"
#include "WebViewSignal_linux.h"

#include <lang/log.h>

#include <SDL.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace pf
{

// A script of the game's run in the page, and its answer once it came.
struct WebViewEvaluation
{
	bool done = false;
	bool hasValue = false;
	std::string text;
};

namespace
{

const char* const TAG = WebViewSignal::TAG;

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

void evaluated(GObject* view, GAsyncResult* result, gpointer data)
{
	std::unique_ptr<std::shared_ptr<WebViewEvaluation>> pending(static_cast<std::shared_ptr<WebViewEvaluation>*>(data));
	WebViewEvaluation& e = **pending;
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
	m_client(client), m_window(nullptr), m_bridge(client), m_view(nullptr), m_x(x), m_y(y), m_visible(false),
	m_failed(false), m_loading(false), m_transientFor(0), m_loadStart(0), m_loadBound(0), m_givenUp(false),
	m_stopPending(false), m_stopAskedAt(0), m_request{Request::URI, std::string(), std::string()},
	m_lastHtml{Request::HTML, std::string(), std::string()}, m_requestPending(false), m_requestRetried(false),
	m_hasPage(false), m_keyTimes(), m_networkEnds(WebProcessWatch::networkProcessEnds()),
	m_unansweredTold(false)
{
	m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	g_object_ref_sink(m_window);
	gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
	gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window), TRUE);
	gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
	gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
	gtk_widget_set_size_request(m_window, width, height);

	m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", WebViewContext::forDataRoot(),
		"user-content-manager", m_bridge.content(), nullptr));
	// A page brought back from the back-forward cache would keep the bridge
	// of its first visit, whose token is dead by then: it loads anew.
	webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(m_view), FALSE);
	gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
	gtk_widget_show(GTK_WIDGET(m_view));
	g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
	g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
	g_signal_connect(m_view, "load-changed", G_CALLBACK(onLoadChanged), this);
	g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
	// Before the page engine's own handlers of the player's input.
	g_signal_connect(m_view, "button-press-event", G_CALLBACK(onPlayerInput), this);
	g_signal_connect(m_view, "button-release-event", G_CALLBACK(onPlayerInput), this);
	g_signal_connect(m_view, "key-press-event", G_CALLBACK(onPlayerInput), this);
	g_signal_connect(m_view, "key-release-event", G_CALLBACK(onPlayerInput), this);
	g_signal_connect(m_view, "touch-event", G_CALLBACK(onPlayerInput), this);
	g_signal_connect(m_window, "focus-out-event", G_CALLBACK(onPlayerInput), this);
	// The view's grab of the pointer brings it the releases of the presses
	// on it: a drag of the page's takes it, as does the view hidden.
	g_signal_connect(m_view, "grab-broken-event", G_CALLBACK(onPlayerInput), this);
	// After onDecidePolicy, which leaves the responses to the handlers after it.
	m_guards.reset(new WebViewGuards(m_view));
	gtk_widget_realize(m_window);
	// GDK hands a key's repeats on as presses; only the server's own events
	// tell them, before GDK has them.
	GdkWindow* own = gtk_widget_get_window(m_window);
	int opcode = 0, event = 0, error = 0;
	m_xinputOpcode = GDK_IS_X11_WINDOW(own) &&
			XQueryExtension(GDK_WINDOW_XDISPLAY(own), "XInputExtension", &opcode, &event, &error)
		? opcode
		: -1;
	if (m_xinputOpcode != -1)
		gdk_window_add_filter(own, onXEvent, this);
	place();
}

WebViewWindow::~WebViewWindow()
{
	if (m_xinputOpcode != -1)
		gdk_window_remove_filter(gtk_widget_get_window(m_window), onXEvent, this);
	g_signal_handlers_disconnect_by_data(m_view, this);
	g_signal_handlers_disconnect_by_data(m_window, this);
	m_guards.reset();
	gtk_widget_hide(m_window);
	if (WebViewSignal::running())
		g_idle_add(destroyLater, m_window);
	else
		destroyLater(m_window);
}

void WebViewWindow::loadUri(const std::string& uri)
{
	ask(Request{Request::URI, uri, std::string()});
}

void WebViewWindow::loadHtml(const std::string& html, const std::string& baseUri)
{
	m_lastHtml = Request{Request::HTML, baseUri, html};
	ask(m_lastHtml);
}

void WebViewWindow::reload()
{
	ask(Request{Request::RELOAD, std::string(), std::string()});
}

void WebViewWindow::ask(const Request& request)
{
	endStuckPage();
	m_request = request;
	m_requestPending = true;
	m_requestRetried = false;
	// The clock of the load starts here: a process that never takes the
	// request would otherwise keep the game waiting for ever.
	m_loading = true;
	m_failed = false;
	m_givenUp = false;
	m_loadStart = steadySeconds();
	m_loadBound = loadBound();
	send(m_request);
}

void WebViewWindow::send(const Request& request)
{
	switch (request.kind)
	{
	case Request::URI:
		webkit_web_view_load_uri(m_view, request.uri.c_str());
		break;
	case Request::HTML:
		webkit_web_view_load_html(m_view, request.html.c_str(), request.uri.c_str());
		break;
	case Request::RELOAD:
		webkit_web_view_reload(m_view);
		break;
	}
}

bool WebViewWindow::endPage()
{
	m_hasPage = false;
	if (m_requestPending && !m_requestRetried)
	{
		// The game's request was never the ended page's: it goes on.
		m_requestRetried = true;
		webkit_web_view_terminate_web_process(m_view);
		send(retryOf(m_request));
		return true;
	}
	// The page is gone, with whatever it was loading; nothing of it is told.
	m_loading = false;
	m_requestPending = false;
	m_stopPending = false;
	m_failed = true;
	webkit_web_view_terminate_web_process(m_view);
	return false;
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
	// A page busy in a script of its own answers nothing: its view waits
	// once, and not again until the page has answered that script.
	if (m_unanswered && !m_unanswered->done)
	{
		if (!m_unansweredTold)
			lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The page %s has not answered a script run %g s ago: scripts are not run there until it does",
				WebViewSignal::pageName(webkit_web_view_get_uri(m_view)).c_str(), EVALUATE_TIMEOUT_MILLIS / 1000.0);
		m_unansweredTold = true;
		return false;
	}
	m_unanswered.reset();
	m_unansweredTold = false;
	auto pending = std::make_shared<WebViewEvaluation>();
	webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
		nullptr, nullptr, evaluated, new std::shared_ptr<WebViewEvaluation>(pending));
	bool timedOut = false;
	guint timer = g_timeout_add(EVALUATE_TIMEOUT_MILLIS, evaluationTimedOut, &timedOut);
	while (!pending->done && !timedOut)
		g_main_context_iteration(nullptr, TRUE);
	// Not cancelled when it timed out: its answer tells when the page is
	// free again.
	if (!timedOut)
		g_source_remove(timer);
	else
		m_unanswered = pending;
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
	m_bridge.set(script, token);
}

std::string WebViewWindow::title() const
{
	std::string shown;
	if (m_bridge.shownTitle(shown))
		return shown;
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
	if (WebProcessWatch::networkProcessEnds() != m_networkEnds)
	{
		m_networkEnds = WebProcessWatch::networkProcessEnds();
		pageLostItsNetworkProcess();
		return;
	}
	const double now = steadySeconds();
	if (m_stopPending && now - m_stopAskedAt > STOP_GRACE_SECONDS)
		endStuckPage();
	if (m_requestPending && !m_requestRetried && now - m_loadStart > TAKE_BOUND_SECONDS)
	{
		// A process busy in a script of the page, or sending more than the
		// game takes, never starts the load: the request goes to a new one.
		m_requestRetried = true;
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s did not take the game's request for another page within %g s: its process was ended, "
			"and the request goes to a new one",
			WebViewSignal::pageName(m_shownUri.c_str()).c_str(), TAKE_BOUND_SECONDS);
		webkit_web_view_terminate_web_process(m_view);
		send(retryOf(m_request));
		return;
	}
	if ((m_loading || m_requestPending) && now - m_loadStart > m_loadBound)
	{
		// A file that streams for ever, a script that never returns, a
		// process that never took the request: the page is stopped, and the
		// game hears of it as of a page that did not load. Nothing more of
		// this load is told.
		const bool taken = !m_requestPending;
		m_loading = false;
		m_requestPending = false;
		m_givenUp = true;
		m_stopPending = true;
		m_stopAskedAt = now;
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s did not load within %g s: stopped, and reported as not loaded",
			WebViewSignal::pageName(webkit_web_view_get_uri(m_view)).c_str(), m_loadBound);
		// A process that never took the load takes no stop either.
		if (taken)
			webkit_web_view_stop_loading(m_view);
		else
			endStuckPage();
		WebViewSignal signal;
		WebViewSignal::guarded(__func__, [&] { m_client->loadFailed(LOAD_ABANDONED); });
		return;
	}
	// A load the engine gave up without a word (a redirect to a file: URL)
	// ends here; one that failed or finished was told within the same turn
	// as its end.
	if (m_loading && !m_requestPending && !webkit_web_view_is_loading(m_view))
	{
		m_loading = false;
		WebViewSignal signal;
		WebViewSignal::guarded(__func__, [&] { m_client->loadFailed(LOAD_FAILED); });
	}
}

WebViewWindow::Request WebViewWindow::retryOf(const Request& request) const
{
	// A new process has no page to reload: it loads the page shown anew,
	// from the text the game gave when the game loaded that text.
	if (request.kind != Request::RELOAD || m_shownUri.empty())
		return request;
	if (!m_lastHtml.uri.empty() && m_shownUri == m_lastHtml.uri)
		return m_lastHtml;
	return Request{Request::URI, m_shownUri, std::string()};
}

void WebViewWindow::pageLostItsNetworkProcess()
{
	// The network process serves every page of the run: the pages lost
	// their storage, their blobs and their loads with it, and one of them
	// may be why it ended. Each is ended, and reported as not loaded; a
	// request of the game's that its page's process had not started goes
	// to a new one.
	if (!m_hasPage)
		return;
	const std::string page = WebViewSignal::pageName(m_shownUri.c_str());
	const bool requestGoesOn = endPage();
	lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
		"The page %s lost the page engine's network process: its process was ended, %s", page.c_str(),
		requestGoesOn ? "the game's request for another page goes to a new one" : "the page is reported as not loaded");
	if (requestGoesOn)
		return;
	// A load that failed as the network process went, or one given up on,
	// was told already: the logic tells the game of it once.
	WebViewSignal signal;
	WebViewSignal::guarded(__func__, [&] { m_client->loadFailed(LOAD_ABANDONED); });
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
	m_hasPage = false;
	lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "The page %s did not stop: its process was ended",
		WebViewSignal::pageName(webkit_web_view_get_uri(m_view)).c_str());
	webkit_web_view_terminate_web_process(m_view);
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
	WebViewSignal signal;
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
		WebViewSignal::guarded(__func__, [&] { self->m_client->oversizedCall(); });
		return TRUE;
	}
	const std::string url = uri != nullptr ? uri : "";
	// Only the player clicks links: a navigation of a link that the page's
	// script started is the page's own, as are all but the first one that
	// the page starts from a press of the player's, and those that come
	// after the press's bound.
	const bool linkClicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
		webkit_navigation_action_is_user_gesture(action) && self->takePress(steadySeconds());
	// A view dropped by the listener is destroyed after this handler; the
	// decision object stays valid until then.
	g_object_ref(decision);
	WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(self->m_view));
	bool allow = false;
	WebViewSignal::guarded(__func__, [&] { allow = self->m_client->decideNavigation(url, linkClicked); });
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

void WebViewWindow::pressed(GdkEventType kind, uintptr_t which, double now)
{
	forgetPastPresses(now);
	// A key held down repeats its press (X's autorepeat) without a release
	// between: it is still the one press.
	if (kind == GDK_KEY_PRESS)
		for (const Press& p : m_presses)
			if (p.kind == kind && p.which == which && !p.released)
				return;
	if (m_presses.size() == MAX_PRESSES)
		m_presses.pop_front();
	m_presses.push_back(Press{kind, which, false, false, 0});
}

void WebViewWindow::released(GdkEventType kind, uintptr_t which, double now)
{
	for (Press& p : m_presses)
		if (!p.released && (kind == GDK_NOTHING || (p.kind == kind && (which == ANY || p.which == which))))
		{
			p.released = true;
			p.releasedAt = now;
		}
}

bool WebViewWindow::takePress(double now)
{
	forgetPastPresses(now);
	for (Press& p : m_presses)
		if (!p.used)
		{
			p.used = true;
			return true;
		}
	return false;
}

void WebViewWindow::forgetPastPresses(double now)
{
	const double bound = pressBound();
	m_presses.erase(std::remove_if(m_presses.begin(), m_presses.end(),
		[&](const Press& p) { return p.released && now - p.releasedAt > bound; }), m_presses.end());
}

bool WebViewWindow::keyReplayed(const GdkEventKey& key)
{
	// The page engine hands each key event the page did not take back to
	// GTK, a copy with the X server's time of the first, once the page's
	// process has answered: no later than the last event of that kind of
	// that key the view had. A busy page answers long after, when the
	// player may have let go of the key in another window: the copy of a
	// press is no press of the player's. Synthesized events have no time.
	if (key.time == GDK_CURRENT_TIME)
		return false;
	guint32& last = key.type == GDK_KEY_PRESS ? m_keyTimes[key.hardware_keycode & 0xff].pressed
											  : m_keyTimes[key.hardware_keycode & 0xff].released;
	// The server's clock wraps after 49 days.
	if (last != GDK_CURRENT_TIME && static_cast<gint32>(key.time - last) <= 0)
		return true;
	last = key.time;
	return false;
}

bool WebViewWindow::keyRepeated(const GdkEventKey& key) const
{
	// A key held down as the keyboard leaves the view and comes back brings
	// the view only the server's repeats of its press, which the view heard
	// before; a key pressed in another window and held as the keyboard
	// comes, only repeats of a press the view never heard. Neither is a
	// press in the view. A new press after a release is no repeat, wherever
	// the release went.
	return key.time != GDK_CURRENT_TIME && key.time == m_keyTimes[key.hardware_keycode & 0xff].repeated;
}

GdkFilterReturn WebViewWindow::onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
	// Each key event of the window passes here before GDK makes it the
	// event the view gets, with the same time; nothing is taken from it.
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	const XGenericEventCookie& cookie = static_cast<XEvent*>(xevent)->xcookie;
	if (cookie.type != GenericEvent || cookie.extension != self->m_xinputOpcode || cookie.evtype != XI_KeyPress ||
		cookie.data == nullptr)
		return GDK_FILTER_CONTINUE;
	const XIDeviceEvent& key = *static_cast<const XIDeviceEvent*>(cookie.data);
	if ((key.flags & XIKeyRepeat) != 0)
		self->m_keyTimes[key.detail & 0xff].repeated = static_cast<guint32>(key.time);
	return GDK_FILTER_CONTINUE;
}

gboolean WebViewWindow::onPlayerInput(GtkWidget*, GdkEvent* event, gpointer data)
{
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	const double now = steadySeconds();
	switch (gdk_event_get_event_type(event))
	{
	case GDK_BUTTON_PRESS:
		self->pressed(GDK_BUTTON_PRESS, event->button.button, now);
		break;
	case GDK_BUTTON_RELEASE:
		self->released(GDK_BUTTON_PRESS, event->button.button, now);
		break;
	case GDK_KEY_PRESS:
		if (!self->keyReplayed(event->key) && !self->keyRepeated(event->key))
			self->pressed(GDK_KEY_PRESS, event->key.hardware_keycode, now);
		break;
	case GDK_KEY_RELEASE:
		if (!self->keyReplayed(event->key))
			self->released(GDK_KEY_PRESS, event->key.hardware_keycode, now);
		break;
	case GDK_TOUCH_BEGIN:
		self->pressed(GDK_TOUCH_BEGIN, reinterpret_cast<uintptr_t>(event->touch.sequence), now);
		break;
	case GDK_TOUCH_END:
	case GDK_TOUCH_CANCEL:
		self->released(GDK_TOUCH_BEGIN, reinterpret_cast<uintptr_t>(event->touch.sequence), now);
		break;
	case GDK_FOCUS_CHANGE:
		// The releases of what the player holds now go to the window that
		// took the keyboard: the view would never hear them.
		if (!event->focus_change.in)
			self->released(GDK_NOTHING, 0, now);
		break;
	case GDK_GRAB_BROKEN:
		// The pointer's grab brought the view the release of a button
		// pressed on it. Taken by a drag of the page's, which ends at the
		// release, or gone with the view hidden, the release goes elsewhere:
		// the view would never hear it. The press is let go now, as if
		// released, and ends a bound later, as the keyboard's going ends a
		// key's press.
		if (!event->grab_broken.keyboard)
			self->released(GDK_BUTTON_PRESS, ANY, now);
		break;
	default:
		break;
	}
	return FALSE;
}

void WebViewWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
	WebViewSignal signal;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	if (event == WEBKIT_LOAD_STARTED)
	{
		// The game's request was taken; its clock runs from the ask. A load
		// the page started itself runs from now.
		if (!self->m_requestPending)
		{
			self->m_loadStart = steadySeconds();
			self->m_loadBound = loadBound();
		}
		self->m_requestPending = false;
		self->m_hasPage = true;
		self->m_failed = false;
		self->m_loading = true;
		self->m_givenUp = false;
		self->m_stopPending = false;
		self->m_guards->newLoad();
		WebViewSignal::guarded(__func__, [&] { self->m_client->loadStarted(); });
	}
	else if (event == WEBKIT_LOAD_COMMITTED)
	{
		// An ended process leaves the view without a URI: a reload sent to a
		// new one needs it.
		const gchar* uri = webkit_web_view_get_uri(self->m_view);
		self->m_shownUri = uri != nullptr ? uri : "";
		self->m_bridge.documentCommitted();
		WebViewSignal::guarded(__func__, [&] { self->m_client->loadCommitted(); });
	}
	else if (event == WEBKIT_LOAD_FINISHED)
	{
		self->m_loading = false;
		self->m_stopPending = false;
		// A load given up on was reported already, as not loaded.
		if (!self->m_failed && !self->m_givenUp)
			WebViewSignal::guarded(__func__, [&] { self->m_client->loadFinished(); });
	}
}

gboolean WebViewWindow::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
{
	WebViewSignal signal;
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
		!self->m_guards->refusedMainResponse())
		failure = LOAD_REFUSED;
	WebViewSignal::guarded(__func__, [&] { self->m_client->loadFailed(failure); });
	// No error page: the game decides what to show.
	return TRUE;
}

void WebViewWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
	WebViewSignal signal;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	// Whatever ended it, the page engine let go of all it kept of what the
	// page sent, from this process and from those it moved the page from
	// before: the next process starts afresh. A move alone gives nothing
	// back, and is not told.
	WebViewSignal::guarded(__func__, [&] { self->m_client->processEnded(); });
	// The view ended it itself, and tells what there is to tell.
	if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
		return;
	const std::string page = WebViewSignal::pageName(self->m_shownUri.c_str());
	// A page the game has left for another, which its process never took:
	// the game's request goes to a new process, once, as for a process that
	// does not take it in time.
	const bool resend = self->m_requestPending && !self->m_requestRetried;
	const char* outcome =
		resend ? "the game's request for another page goes to a new one" : "the page is reported as not loaded";
	long megabytes = 0;
	if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s passed the memory limit of %u MB: its web process was ended, %s", page.c_str(),
			WebViewContext::MEMORY_LIMIT_MB, outcome);
	else if (WebProcessWatch::claimKill(megabytes))
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The page %s held %ld MB, past the memory bound of %ld MB: its web process was killed, %s", page.c_str(),
			megabytes, WebProcessWatch::BOUND_MB, outcome);
	else
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The web process of the page %s crashed: %s", page.c_str(), outcome);
	self->m_hasPage = false;
	if (resend)
	{
		self->m_requestRetried = true;
		self->send(self->retryOf(self->m_request));
		return;
	}
	// The page is gone: whatever its load was, it is not told again. The
	// next load starts a new process.
	self->m_failed = true;
	self->m_loading = false;
	self->m_requestPending = false;
	WebViewSignal::guarded(__func__, [&] { self->m_client->loadFailed(LOAD_ABANDONED); });
}

} // pf
