#ifndef PF_DETAIL_WEBVIEWBACKEND_H
#define PF_DETAIL_WEBVIEWBACKEND_H

#include <string>

namespace pf
{

/**
 * The page engine under pf::WebView: one page in one window. What the page
 * does comes back through the Client; the decisions are taken there, so the
 * same logic runs over WebKitGTK and over the fakes of the tests.
 */
class WebViewBackend
{
public:
	/** Why a main-frame load failed. */
	enum Failure
	{
		/** Cancelled by a newer load. */
		LOAD_CANCELLED,
		/** Stopped because a navigation was refused; nothing to report. */
		LOAD_REFUSED,
		LOAD_FAILED,
		/**
		 * The page is gone or was given up on, with the load under way and
		 * whatever the game asked for that it had not started: none of it
		 * starts, and nothing more of it is told.
		 */
		LOAD_ABANDONED,
	};

	class Client
	{
	public:
		virtual ~Client() {}
		/** Any navigation, of the main frame or of a frame inside; true lets it load. */
		virtual bool decideNavigation(const std::string& url, bool linkClicked) = 0;
		/**
		 * A load of the main frame started: one the game asked for, or one
		 * the page started itself. The game hears of its end once, however
		 * many ways the page engine tells it.
		 */
		virtual void loadStarted() = 0;
		/** A new document took the main frame; none of its scripts has run yet. */
		virtual void loadCommitted() = 0;
		/**
		 * The bridge script given with this token runs in the main frame's
		 * new document at documentUri, before the page's own scripts. Only
		 * the page engine tells this: no script of the page can.
		 */
		virtual void bridgePlaced(const std::string& token, const std::string& documentUri) = 0;
		/** The main frame finished loading. */
		virtual void loadFinished() = 0;
		virtual void loadFailed(Failure failure) = 0;
		/**
		 * A call (WebViewScripts::isCall) longer than
		 * WebViewScripts::MAX_CALL_BYTES, refused by the back end before
		 * its URL was copied.
		 */
		virtual void oversizedCall() = 0;
		/**
		 * A new document of a frame inside the main frame's document, of
		 * this origin ("null" for an opaque one), as the page engine tells:
		 * no script of the page can forge or hide it.
		 */
		virtual void framePlaced(const std::string& origin) = 0;
		/**
		 * The page's process ended (a crash, a memory bound, the network
		 * process's end, or the back end ending it): the page engine let go
		 * of what it kept of what the page sent, from that process and from
		 * any it had moved the page from, and what comes from now on comes
		 * from a new process. A move of the page to another process alone
		 * (to a page isolated from other origins, and back) gives nothing
		 * back, and is not told.
		 */
		virtual void processEnded() = 0;
	};

	/** Makes a back end for a view with this rectangle (pixels, relative to the game window). */
	typedef WebViewBackend* (*Factory)(int x, int y, int width, int height, Client* client);

	virtual ~WebViewBackend() {}

	virtual void loadUri(const std::string& uri) = 0;
	virtual void loadHtml(const std::string& html, const std::string& baseUri) = 0;
	virtual void reload() = 0;

	/**
	 * Ends the page shown and all it does: its process ends, and nothing
	 * more of it is told. The next load starts a new process. True when a
	 * load the game asked for, which that process had not started, goes on
	 * in a new one (and is told as any load); false when nothing goes on.
	 */
	virtual bool endPage() = 0;

	/** 0 hides the window; above 0 shows it over the game window with that opacity. */
	virtual void setOpacity(float alpha) = 0;

	/**
	 * From now on the script goes into every new document of the main frame
	 * before the page's own scripts, and Client::bridgePlaced tells each
	 * time with this token; replaces the script set before. Nothing waits
	 * for the page.
	 */
	virtual void setBridge(const std::string& script, const std::string& token) = 0;

	/** The title of the page shown, read without waiting for the page; empty when it has none. */
	virtual std::string title() const = 0;

	/** Runs the script in the main frame and waits for its value; false when it has none. */
	virtual bool evaluate(const std::string& script, std::string& result) = 0;

	/** Runs the script in the main frame without waiting. */
	virtual void evaluateAsync(const std::string& script) = 0;

	/** The main frame's URI; empty before the first load. */
	virtual std::string currentUri() const = 0;

	/** Once per frame: keeps the window over the game window. */
	virtual void poll() = 0;

	/** A back end from the factory set for tests, else WebKitGTK when it starts, else one that shows nothing. */
	static WebViewBackend* create(int x, int y, int width, int height, Client* client);

	/** Whether create() gives a back end that shows pages. */
	static bool available();

	/**
	 * Lets the page engine handle what is pending, without waiting, for a
	 * few milliseconds at most; what is left waits for the next call.
	 */
	static void drainEvents();

	/** Replaces the platform back end (tests); null restores it. Returns the previous factory. */
	static Factory setFactory(Factory factory);

	/**
	 * How long a page may take to load, from the game's request (or, for a
	 * load the page started itself, from its start) to the end of its load
	 * handlers, before it is stopped and reported as not loaded: a file
	 * that streams for ever or a script that never returns would keep the
	 * game waiting as long as they go on. A minute leaves a slow but sane
	 * page (its files over a slow network, on a machine busy with other
	 * work) many times what it needs.
	 */
	static constexpr double LOAD_BOUND_SECONDS = 60;

	/**
	 * How long the page's process may take to start a load the game asked
	 * for. A process that is not busy starts it within milliseconds, and a
	 * new one, on a machine busy with other work, within a second or two;
	 * one busy in a script of the page for good, or sending more than the
	 * game takes in, never does. Past this the process is ended and the
	 * request goes to a new one, once; the load's own bound
	 * (loadBound) runs from the ask.
	 */
	static constexpr double TAKE_BOUND_SECONDS = 5;

	/** Replaces the bound for the loads started from now (tests). Returns the previous bound. */
	static double setLoadBound(double seconds);

	static double loadBound();

	/**
	 * How long after the player lets go of a button, a key or a touch its
	 * press still lets a link through. A link the player clicks, or one a
	 * page's script follows from the press, asks within a few hundredths of
	 * a second of the release; a link clicked later by a timer of the page,
	 * or by a script of the game's, which the page engine counts as the
	 * player's, is not the player's doing.
	 */
	static constexpr double PRESS_BOUND_SECONDS = 1;

	/** Replaces the bound, for the presses before too (tests). Returns the previous bound. */
	static double setPressBound(double seconds);

	static double pressBound();
};

} // pf

#endif
