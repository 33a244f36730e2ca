#ifndef PF_DETAIL_WEBVIEWIMPL_H
#define PF_DETAIL_WEBVIEWIMPL_H

#include "WebViewBackend.h"
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/Launcher.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace pf
{

class WebView;
class WebViewListener;

/**
 * What pf::WebView decides, the same over every back end: navigations and the
 * bridge's calls, the scripts put into each page, bundle paths, the fade.
 *
 * Trust: each load remembers what the game asked for, the origin of a remote
 * URL or the bundle folder of a local page. Every new document of the main
 * frame gets the bridge script before its own scripts run, with a random
 * token that no document had before; when the page engine tells that it
 * landed, the token becomes the current one if the document is trusted, and
 * none is current otherwise. A call, to the listener or to the view's own
 * show and hide, is taken only with the current token while a trusted page
 * is shown. Frames of other origins cannot read the token of the page
 * around them. Nothing here waits for the page.
 */
class WebViewImpl : public lang::Object, private WebViewBackend::Client
{
public:
	static constexpr double FADE_SECONDS = 0.5;

	WebViewImpl(WebView* owner, int x, int y, int width, int height);
	~WebViewImpl() override;

	void loadUrl(const std::string& url);
	void loadLocalUrl(const std::string& path);
	void reload();
	void show();
	void hide();

	/** The WebView is going away; this object may outlive it for a moment. */
	void detach() { m_owner = nullptr; }

	void setListener(WebViewListener* listener) { m_listener = listener; }
	WebViewListener* getListener() const { return m_listener; }

	bool executeJavaScript(const std::string& script, std::string& result);
	void asyncExecuteJavaScript(const std::string& script);

	/** The fade and the window's place at this time (seconds of any steady clock). */
	void tick(double now);

	/** The page's opacity, 0 to 1. */
	float alpha() const { return m_alpha; }

	/** Opens the links that the listener sends to the system browser. */
	void setLauncher(Launcher* launcher) { m_launcher = launcher; }

	/** The token of the page shown; empty when it may not call the listener. */
	const std::string& token() const { return m_token; }

	/** Calls from JavaScript refused since the view was made. */
	int refusedCalls() const { return m_refusedCalls; }

	/**
	 * The navigations (of the page and of the frames in it, the bridge's
	 * calls among them) and new frame documents that a page may send the
	 * game from its process and from those the page engine moved it from.
	 * The page engine keeps a part of each in the game's process (a record
	 * of 3 KB of each navigation it asked the view about; about 5 KB of the
	 * game's memory a call, 4 to 8 KB for a frame made and dropped, 5 KB
	 * for a change of location.hash) until the process that shows the page
	 * ends; that lets go of all of them, those sent from the processes the
	 * page was moved from too. A move to a new process (to a page isolated
	 * from other origins, and back) gives nothing back, so the count goes
	 * on across it. A page can send thousands a second: past
	 * this many the page's process is ended, which gives that memory back,
	 * the page is reported as not loaded, and what it sent after is
	 * dropped. A page calling the game once a second gets there after more
	 * than four hours.
	 */
	static constexpr int PAGE_ACTION_BOUND = 15000;

	/** Replaces the bound for the views' counts from now on (tests); returns the previous one. */
	static int setPageActionBound(int bound);
	static int pageActionBound();

	/** How often the calls refused to one caller since the last word of it are logged as a count. */
	static constexpr double REFUSAL_REPORT_SECONDS = 10;

	/** Every live view's tick (main thread). */
	static void tickAll(double now);

	/**
	 * "folder/name.extension", split at the last "/" and the last "." after
	 * it. False without either, with an empty name or extension, and for a
	 * ".." anywhere.
	 */
	static bool splitBundlePath(const std::string& path, std::string& folder, std::string& name,
		std::string& extension);

	/** %XX escapes replaced by their bytes; malformed ones stay as they are. */
	static std::string unescape(const std::string& text);

	/** "scheme://host[:port]" in lower case without a default port; empty when the URI has no host. */
	static std::string originOf(const std::string& uri);

	/** The file:// URI of an absolute path. */
	static std::string fileUri(const std::string& path);

	bool decideNavigation(const std::string& url, bool linkClicked) override;
	void loadStarted() override;
	void loadCommitted() override;
	void bridgePlaced(const std::string& token, const std::string& documentUri) override;
	void loadFinished() override;
	void loadFailed(WebViewBackend::Failure failure) override;
	void oversizedCall() override;
	void framePlaced(const std::string& origin) override;
	void processEnded() override;

private:
	WebView* m_owner;
	WebViewListener* m_listener;
	std::unique_ptr<WebViewBackend> m_backend;
	lang::Ptr<Launcher> m_launcher;
	std::string m_trustedOrigin;
	std::string m_trustedFolder;
	std::string m_token;
	/** The token of the bridge script that new documents get. */
	std::string m_offered;
	/** The token of the last document the bridge landed in. */
	std::string m_placed;
	/** Whether the bridge landed in the main frame's document since it last changed. */
	bool m_bridged;
	float m_alpha;
	bool m_fading;
	double m_fadeStart;
	float m_fadeFrom;
	/**
	 * Per caller: the refused calls not logged yet. The page engine does not
	 * tell which frame made a call, only the page shown and the frames in
	 * it: a caller is the origin of the page, with those of its frames, and
	 * whether its calls were too long to be read.
	 */
	std::map<std::pair<std::string, int>, int> m_unreportedRefusals;
	/** The origins of the frames in the main frame's document, the first 8 of them, and whether there were more. */
	std::set<std::string> m_frameOrigins;
	bool m_moreFrameOrigins;
	int m_refusedCalls;
	double m_lastRefusalReport;
	/** The game asked for another page, and no document has taken the bridge since. */
	bool m_leaving;
	/** The page whose document last took the main frame, as the log names it. */
	std::string m_shownPage;
	/** What the pages sent since the view was made or its page's process last ended (see PAGE_ACTION_BOUND). */
	int m_pageActions;
	/** The page was ended for sending too much; the game has not asked for another since. */
	bool m_pageEnded;
	/**
	 * The game's requests that the page engine has not been seen to start,
	 * nor to end: each is owed a report. The page engine starts only the
	 * last of those asked before it took one, and drops the others unseen.
	 */
	int m_requestsWaiting;
	/** A load started (the game's request, or one the page started) whose end the listener has not heard. */
	bool m_loadUnreported;
	/**
	 * The requests that were waiting when the load under way started: it
	 * is the last of them, the others dropped (or, when the page engine had
	 * started the first before the newer ones came, that first one, which
	 * they cancel). 0 for a load the page started.
	 */
	int m_requestsAtStart;
	/** The load under way put its document in the main frame. */
	bool m_loadCommitted;
	/** The title of the page shown when the load under way started: the one the requests it dropped were left on. */
	std::string m_titleAtStart;
	/** The listener last heard that a page loaded, and not yet that it was lost. */
	bool m_loadedPageShown;

	/** Why a call was not taken. */
	enum Refusal
	{
		/** The page or frame was not loaded by the game, or lacks the token. */
		NOT_TRUSTED,
		/** Too long to be read. */
		OVERSIZED,
		/** From the page the game left for another. */
		LEFT,
	};

	bool isTrusted(const std::string& uri) const;
	/**
	 * A bridge call (the URL after its prefix) from the page: true with the
	 * text after the token when it carries the current token and the page
	 * shown is trusted; refused and logged otherwise.
	 */
	bool acceptCall(const std::string& call, std::string& message);
	/**
	 * A page that sends refused calls in a loop would fill the log: the first
	 * refusal of each caller is logged, the rest are counted and logged as a
	 * count now and then, and when the view goes.
	 */
	void noteRefusal(Refusal why);
	void reportRefusals();
	/** The game asked for another page: nothing of the one shown reaches it any more. */
	void leavePage();
	/**
	 * Counts one more thing the page sent; false when it was one too many,
	 * and the page was stopped (see PAGE_ACTION_BOUND).
	 */
	bool takePageAction();
	/** The page shown, as the log names it: its origin, or its scheme. */
	std::string pageName() const;
	/**
	 * Tells the listener how a load ended, once: the page engine may tell
	 * one end in several ways (a failure, then the end of the process that
	 * had it). Once a page loaded, its loss is told once more, as a page not
	 * loaded. This is the end of all that is owed a report: the page is
	 * gone or given up on, and no request it had not started will start.
	 * Each but the last is told as a load cancelled by a newer one, the
	 * last with ok and title.
	 */
	void reportLoad(bool ok, const std::string& title);
	/**
	 * The load under way ended on its own: the requests dropped for it are
	 * told as cancelled by a newer one, then its end. The requests asked
	 * after it started wait for their own load.
	 */
	void reportLoadEnd(bool ok, const std::string& title);
	/** The load under way was cancelled by a newer one. */
	void reportLoadCancelled();
	/** Tells the listener of `cancelled` loads cancelled by newer ones, with cancelledTitle, then of one end. */
	void tellLoads(int cancelled, const std::string& cancelledTitle, bool ok, const std::string& title);
	/** Gives the documents to come the bridge with a new token. */
	void offerBridge();
	void dispatchViewCall(const std::string& name);
	/** A reference that keeps the view alive while a listener runs, when someone holds it. */
	lang::Ptr<WebView> keepOwner();
	lang::Ptr<WebViewImpl> keepSelf();
};

} // pf

#endif
