/*
 * Plays movies through a GStreamer playbin and turns what happens into events for the caller.
 * playMovieAtURL resolves the path, builds the pipeline and starts it. poll first takes the
 * close-click and Escape flags that an SDL event watch sets, then drains the bus until a message
 * becomes an event. finish reads position and duration before releasing the pipeline. A setup
 * failure sets m_failed, so the next poll reports it as an end with reason 6.
 */
#include "VideoPlayerDelegate_linux.h"
#include "GameWindow_linux.h"
#include "../detail/BundleFileUri.h"

#include <io/detail/Roots.h>
#include <lang/log.h>

#include <SDL.h>
#include <gst/gst.h>
#include <gst/video/videooverlay.h>

namespace pf
{

namespace
{

bool gstreamerReady()
{
	// GStreamer is set up once, on first use. A failed setup is logged once, and every later movie
	// fails straight away.
	static const bool ready = []
	{
		GError* error = nullptr;
		if (gst_init_check(nullptr, nullptr, &error))
			return true;
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"GStreamer is not available: %s", error ? error->message : "unknown error");
		if (error)
			g_error_free(error);
		return false;
	}();
	return ready;
}

float seconds(gint64 nanoseconds)
{
	// Zero or negative times give 0 seconds; 2,500,000,000 ns gives 2.5.
	return nanoseconds > 0 ? static_cast<float>(static_cast<double>(nanoseconds) / GST_SECOND) : 0.f;
}

GstElement* fakeSink()
{
	GstElement* sink = gst_element_factory_make("fakesink", nullptr);
	if (sink)
		g_object_set(sink, "sync", TRUE, nullptr);
	return sink;
}

} // namespace

VideoPlayerDelegate::VideoPlayerDelegate() :
	m_player(nullptr),
	m_bus(nullptr),
	m_window(0),
	m_userControl(false),
	m_playingStartedCallbackCalled(false),
	m_failed(false),
	m_underViewHidden(true),
	m_hideCount(0),
	m_closeClicked(false),
	m_userLeft(false),
	m_watching(false)
{
	// The watch is installed only when there is an X11 window, since clicks and Escape count only
	// for a windowed movie.
	if (GameWindow::x11Handle(GameWindow::find()))
	{
		SDL_AddEventWatch(&VideoPlayerDelegate::watchEvents, this);
		m_watching = true;
	}
}

VideoPlayerDelegate::~VideoPlayerDelegate()
{
	if (m_watching)
		SDL_DelEventWatch(&VideoPlayerDelegate::watchEvents, this);
	releaseMovie();
}

int VideoPlayerDelegate::watchEvents(void* data, SDL_Event* event)
{
	// SDL may call this from whichever thread queues the event: only the
	// atomic flags are touched here.
	VideoPlayerDelegate* self = static_cast<VideoPlayerDelegate*>(data);
	// A left release at (10, 20) hits the close square, but one at (40, 5) does not.
	if (event->type == SDL_MOUSEBUTTONUP && event->button.button == SDL_BUTTON_LEFT &&
		event->button.x < CLOSE_BUTTON_SIZE && event->button.y < CLOSE_BUTTON_SIZE)
		self->m_closeClicked = true;
	else if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE)
		self->m_userLeft = true;
	return 0;
}

void VideoPlayerDelegate::releaseMovie()
{
	if (m_player)
	{
		// Moving to the NULL state before the unref stops the pipeline's streaming.
		gst_element_set_state(m_player, GST_STATE_NULL);
		gst_object_unref(m_player);
		m_player = nullptr;
	}
	if (m_bus)
	{
		gst_object_unref(m_bus);
		m_bus = nullptr;
	}
	// Per-movie flags are reset so that a stale failure or Escape is not reported for the next
	// movie.
	m_window = 0;
	m_failed = false;
	m_userLeft = false;
}

GstElement* VideoPlayerDelegate::createWindowSink(void* sdlWindow)
{
	// Scaled to the window with borders that keep the movie's aspect.
	GstElement* bin = gst_bin_new("window-sink");
	GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
	GstElement* scale = gst_element_factory_make("videoscale", nullptr);
	GstElement* size = gst_element_factory_make("capsfilter", nullptr);
	GstElement* sink = gst_element_factory_make("ximagesink", nullptr);
	// If any element is missing, everything is dropped and the caller falls back to fake sinks.
	if (!convert || !scale || !size || !sink)
	{
		for (GstElement* e : {convert, scale, size, sink})
			if (e)
				gst_object_unref(e);
		gst_object_unref(bin);
		return nullptr;
	}
	int width = 0;
	int height = 0;
	SDL_GetWindowSizeInPixels(static_cast<SDL_Window*>(sdlWindow), &width, &height);
	// A zero size from SDL becomes 1 so that the caps stay valid. Square pixels are forced on the
	// scaled output.
	GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width > 0 ? width : 1,
		"height", G_TYPE_INT, height > 0 ? height : 1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
	g_object_set(size, "caps", caps, nullptr);
	gst_caps_unref(caps);
	// With event handling off in the sink, input is left to SDL, where the watch sees it.
	g_object_set(sink, "handle-events", FALSE, nullptr);
	gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), static_cast<guintptr>(m_window));
	gst_bin_add_many(GST_BIN(bin), convert, scale, size, sink, nullptr);
	gst_element_link_many(convert, scale, size, sink, nullptr);
	GstPad* input = gst_element_get_static_pad(convert, "sink");
	// The ghost pad gives the bin a sink pad, which is fed through videoconvert's input.
	gst_element_add_pad(bin, gst_ghost_pad_new("sink", input));
	gst_object_unref(input);
	return bin;
}

void VideoPlayerDelegate::playMovieAtURL(const std::string& path, bool userControl)
{
	// The release clears m_failed and m_userLeft; the close flag is cleared here.
	releaseMovie();
	m_path = path;
	m_userControl = userControl;
	m_playingStartedCallbackCalled = false;
	m_closeClicked = false;

	std::string uri;
	// With no player, the next poll's finish reports reason 6 with both times at 0.
	if (!BundleFileUri::resolve(path, io::detail::bundlePath(), uri))
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Not a file under the bundle root: \"%s\"", path.c_str());
		m_failed = true;
		return;
	}
	if (!gstreamerReady() || !(m_player = gst_element_factory_make("playbin", nullptr)))
	{
		m_failed = true;
		return;
	}
	g_object_set(m_player, "uri", uri.c_str(), nullptr);

	SDL_Window* window = GameWindow::find();
	m_window = GameWindow::x11Handle(window);
	GstElement* videoSink = m_window ? createWindowSink(window) : nullptr;
	// Video and audio both go to synced fake sinks, so the movie runs to its end without any
	// output.
	if (!videoSink)
	{
		m_window = 0;
		videoSink = fakeSink();
		g_object_set(m_player, "audio-sink", fakeSink(), nullptr);
	}
	g_object_set(m_player, "video-sink", videoSink, nullptr);

	m_bus = gst_element_get_bus(m_player);
	// The failure is reported by the next poll.
	if (gst_element_set_state(m_player, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
		m_failed = true;
}

void VideoPlayerDelegate::showThePlayer()
{
	m_underViewHidden = false;
}

void VideoPlayerDelegate::hideThePlayer()
{
	if (m_underViewHidden)
		return;
	// Only a change from shown to hidden is counted; repeated hides add nothing.
	m_underViewHidden = true;
	++m_hideCount;
}

void VideoPlayerDelegate::closePlayer()
{
	releaseMovie();
	hideThePlayer();
}

VideoPlayerDelegate::Event VideoPlayerDelegate::finish(int reason)
{
	// These are read before releaseMovie destroys the pipeline; a value that is never read stays
	// 0.
	gint64 position = 0;
	gint64 duration = 0;
	if (m_player)
	{
		gst_element_query_position(m_player, GST_FORMAT_TIME, &position);
		gst_element_query_duration(m_player, GST_FORMAT_TIME, &duration);
	}
	releaseMovie();
	Event e;
	e.kind = Event::ENDED;
	e.reason = reason;
	e.position = seconds(position);
	e.duration = seconds(duration);
	return e;
}

VideoPlayerDelegate::Event VideoPlayerDelegate::poll()
{
	// The window's close button and the controls exist only in a window.
	const bool closeClicked = m_closeClicked.exchange(false);
	const bool userLeft = m_userLeft.exchange(false);
	if (closeClicked && m_window && !m_underViewHidden)
	{
		Event e;
		e.kind = Event::CLOSE;
		return e;
	}
	if (userLeft && m_window && m_userControl)
		return finish(2);

	// Messages are popped one at a time without waiting. Those that give no event are unreffed and
	// skipped.
	while (m_bus)
	{
		GstMessage* message = gst_bus_pop(m_bus);
		if (!message)
			break;
		Event e;
		switch (GST_MESSAGE_TYPE(message))
		{
		case GST_MESSAGE_STATE_CHANGED:
			// Only the playbin's own state counts; its child elements post state changes too.
			if (GST_MESSAGE_SRC(message) == GST_OBJECT(m_player))
			{
				GstState state;
				gst_message_parse_state_changed(message, nullptr, &state, nullptr);
				if (state == GST_STATE_PLAYING && !m_playingStartedCallbackCalled)
				{
					m_playingStartedCallbackCalled = true;
					e.kind = Event::STARTED;
				}
			}
			break;
		case GST_MESSAGE_EOS:
			e = finish(0);
			break;
		case GST_MESSAGE_ERROR:
		{
			GError* error = nullptr;
			gst_message_parse_error(message, &error, nullptr);
			lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"Video \"%s\" failed: %s", m_path.c_str(), error ? error->message : "unknown error");
			if (error)
				g_error_free(error);
			e = finish(6);
			break;
		}
		default:
			break;
		}
		gst_message_unref(message);
		// The first event returns at once, and later messages wait for the next poll.
		if (e.kind != Event::NONE)
			return e;
	}
	// A setup failure with no bus message ends the movie here. finish clears m_failed, so it is
	// reported once.
	if (m_failed)
		return finish(6);
	return Event();
}

} // pf
