#ifndef PF_LINUX_VIDEOPLAYERDELEGATE_H
#define PF_LINUX_VIDEOPLAYERDELEGATE_H

#include <atomic>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
union SDL_Event;

namespace pf
{

/**
 * Plays one movie at a time through a GStreamer playbin: into the game
 * window when there is one on an X server, into fake sinks otherwise.
 * Nothing happens behind the caller's back: what the movie did is taken
 * from the pipeline's bus by poll(), one happening per call.
 *
 * In a window, a click into the top-left 32 by 32 pixels is the close
 * button, and Escape leaves a movie the user may control.
 */
class VideoPlayerDelegate
{
public:
	struct Event
	{
		enum Kind
		{
			NONE,
			/** The movie started playing; once per movie. */
			STARTED,
			/** The movie ended and was released; reason as VideoPlayerListener's. */
			ENDED,
			/** The close button was pressed. */
			CLOSE,
		};
		Kind kind = NONE;
		int reason = 0;
		float position = 0;
		float duration = 0;
	};

	/** Edge of the close button's square, in window pixels. */
	static const int CLOSE_BUTTON_SIZE = 32;

	VideoPlayerDelegate();
	~VideoPlayerDelegate();

	VideoPlayerDelegate(const VideoPlayerDelegate&) = delete;
	VideoPlayerDelegate& operator=(const VideoPlayerDelegate&) = delete;

	/** Releases a previous movie and starts this file's; a failure shows as an ENDED with reason 6. */
	void playMovieAtURL(const std::string& path, bool userControl);
	void showThePlayer();
	/** Nothing when already hidden. */
	void hideThePlayer();
	/** Stops and releases the movie; no end is reported for it. */
	void closePlayer();

	Event poll();

	bool hasMovie() const { return m_player != nullptr; }
	bool isHidden() const { return m_underViewHidden; }
	/** Whether the movie draws into a window. */
	bool isWindowed() const { return m_window != 0; }
	const std::string& path() const { return m_path; }
	/** How often the player went from shown to hidden. */
	int hideCount() const { return m_hideCount; }

private:
	GstElement* m_player;
	GstBus* m_bus;
	std::string m_path;
	unsigned long m_window;
	bool m_userControl;
	bool m_playingStartedCallbackCalled;
	bool m_failed;
	bool m_underViewHidden;
	int m_hideCount;
	std::atomic<bool> m_closeClicked;
	std::atomic<bool> m_userLeft;
	bool m_watching;

	Event finish(int reason);
	void releaseMovie();
	GstElement* createWindowSink(void* sdlWindow);
	static int watchEvents(void* self, SDL_Event* event);
};

} // pf

#endif
