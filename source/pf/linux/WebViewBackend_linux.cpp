#include "../detail/WebViewBackend.h"
#include "../null/NullWebViewBackend.h"
#include "WebProcessWatch_linux.h"
#include "WebViewWindow_linux.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>

namespace pf
{

namespace
{

WebViewBackend::Factory s_factory = nullptr;
double s_loadBound = WebViewBackend::LOAD_BOUND_SECONDS;
double s_pressBound = WebViewBackend::PRESS_BOUND_SECONDS;

// A quarter of a frame at 60 Hz.
constexpr std::chrono::milliseconds DRAIN_BUDGET(4);

// GTK starts once per process, on the first need while a display is set;
// a start that failed is tried again on the next need, since the display
// may have come meanwhile.
bool s_gtkStarted = false;

bool hasDisplay()
{
	const char* display = std::getenv("DISPLAY");
	return display != nullptr && *display != '\0';
}

// Pages show only while a display is set, even after GTK once started.
bool gtkStarted()
{
	if (!hasDisplay())
		return false;
	if (!s_gtkStarted)
		s_gtkStarted = gtk_init_check(nullptr, nullptr) && GDK_IS_X11_DISPLAY(gdk_display_get_default());
	return s_gtkStarted;
}

} // namespace

WebViewBackend* WebViewBackend::create(int x, int y, int width, int height, Client* client)
{
	if (s_factory != nullptr)
		return s_factory(x, y, width, height, client);
	if (gtkStarted())
		return new WebViewWindow(x, y, width, height, client);
	return new NullWebViewBackend;
}

bool WebViewBackend::available()
{
	return s_factory != nullptr || gtkStarted();
}

void WebViewBackend::drainEvents()
{
	if (!s_gtkStarted)
		return;
	// A page can keep the page engine's work coming faster than it is done
	// (a burst of navigations, a flood of messages): past a small share of
	// a frame the rest waits for the next frame, so the page slows down,
	// never the game.
	const auto end = std::chrono::steady_clock::now() + DRAIN_BUDGET;
	while (g_main_context_iteration(nullptr, FALSE) && std::chrono::steady_clock::now() < end)
	{
	}
	// Once a frame, views or not: the page engine's processes outlive them.
	WebProcessWatch::check();
}

WebViewBackend::Factory WebViewBackend::setFactory(Factory factory)
{
	Factory previous = s_factory;
	s_factory = factory;
	return previous;
}

double WebViewBackend::setLoadBound(double seconds)
{
	const double previous = s_loadBound;
	s_loadBound = seconds;
	return previous;
}

double WebViewBackend::loadBound()
{
	return s_loadBound;
}

double WebViewBackend::setPressBound(double seconds)
{
	const double previous = s_pressBound;
	s_pressBound = seconds;
	return previous;
}

double WebViewBackend::pressBound()
{
	return s_pressBound;
}

} // pf
