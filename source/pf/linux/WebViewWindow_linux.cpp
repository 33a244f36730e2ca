#include "WebViewWindow_linux.h"
#include "GameWindow_linux.h"

#include <lang/log.h>

#include <SDL.h>
#include <gdk/gdkx.h>

#include <exception>
#include <memory>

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

gboolean destroyLater(gpointer window)
{
	gtk_widget_destroy(GTK_WIDGET(window));
	g_object_unref(window);
	return G_SOURCE_REMOVE;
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

} // namespace

WebViewWindow::WebViewWindow(int x, int y, int width, int height, Client* client) :
	m_client(client), m_window(nullptr), m_view(nullptr), m_x(x), m_y(y), m_visible(false), m_failed(false),
	m_transientFor(0)
{
	m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	g_object_ref_sink(m_window);
	gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
	gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window), TRUE);
	gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
	gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
	gtk_widget_set_size_request(m_window, width, height);

	m_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
	gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
	gtk_widget_show(GTK_WIDGET(m_view));
	g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
	g_signal_connect(m_view, "load-changed", G_CALLBACK(onLoadChanged), this);
	g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
	gtk_widget_realize(m_window);
	place();
}

WebViewWindow::~WebViewWindow()
{
	g_signal_handlers_disconnect_by_data(m_view, this);
	gtk_widget_hide(m_window);
	if (s_signalDepth > 0)
		g_idle_add(destroyLater, m_window);
	else
		destroyLater(m_window);
}

void WebViewWindow::loadUri(const std::string& uri)
{
	webkit_web_view_load_uri(m_view, uri.c_str());
}

void WebViewWindow::loadHtml(const std::string& html, const std::string& baseUri)
{
	webkit_web_view_load_html(m_view, html.c_str(), baseUri.c_str());
}

void WebViewWindow::reload()
{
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

std::string WebViewWindow::currentUri() const
{
	const gchar* uri = webkit_web_view_get_uri(m_view);
	return uri != nullptr ? uri : "";
}

void WebViewWindow::poll()
{
	if (m_visible)
		place();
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
		self->m_failed = false;
	else if (event == WEBKIT_LOAD_FINISHED && !self->m_failed)
		guarded(__func__, [&] { self->m_client->loadFinished(); });
}

gboolean WebViewWindow::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
{
	SignalScope scope;
	WebViewWindow* self = static_cast<WebViewWindow*>(data);
	self->m_failed = true;
	Failure failure = LOAD_FAILED;
	if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
		failure = LOAD_CANCELLED;
	else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
		failure = LOAD_REFUSED;
	guarded(__func__, [&] { self->m_client->loadFailed(failure); });
	// No error page: the game decides what to show.
	return TRUE;
}

} // pf
