#ifndef PF_LINUX_WEBVIEWWINDOW_H
#define PF_LINUX_WEBVIEWWINDOW_H

#include "../detail/WebViewBackend.h"
#include "WebViewBridge_linux.h"
#include "WebViewGuards_linux.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

namespace pf
{

struct WebViewEvaluation;

/**
 * A WebKitWebView in an undecorated GTK window kept over the game's SDL
 * window. GTK's events are handled by WebViewBackend::drainEvents from the
 * game's own loop; there is no gtk_main.
 */
class WebViewWindow : public WebViewBackend
{
public:
	/** Needs GTK started (WebViewBackend::available()). */
	WebViewWindow(int x, int y, int width, int height, Client* client);
	~WebViewWindow() override;

	WebViewWindow(const WebViewWindow&) = delete;
	WebViewWindow& operator=(const WebViewWindow&) = delete;

	void loadUri(const std::string& uri) override;
	void loadHtml(const std::string& html, const std::string& baseUri) override;
	void reload() override;
	bool endPage() override;
	void setOpacity(float alpha) override;
	bool evaluate(const std::string& script, std::string& result) override;
	void evaluateAsync(const std::string& script) override;
	void setBridge(const std::string& script, const std::string& token) override;
	std::string title() const override;
	std::string currentUri() const override;
	void poll() override;

	/**
	 * How long evaluate waits for the page's answer, in the frame: a page
	 * answers a script of the game's in milliseconds unless a script of its
	 * own keeps it busy, and a frame must not wait for that.
	 */
	static constexpr int EVALUATE_TIMEOUT_MILLIS = 2000;


private:
	Client* m_client;
	GtkWidget* m_window;
	WebViewBridge m_bridge;
	WebKitWebView* m_view;
	std::unique_ptr<WebViewGuards> m_guards;
	int m_x;
	int m_y;
	bool m_visible;
	bool m_failed;
	/** A load of the main frame started and has not been reported finished or failed. */
	bool m_loading;
	unsigned long m_transientFor;
	/** When the load of the main frame started (steady clock, seconds), and the bound it got then. */
	double m_loadStart;
	double m_loadBound;
	/** The load ran past its bound: it was stopped and reported as not loaded, and nothing more of it is told. */
	bool m_givenUp;
	/** The load given up on was asked to stop (when: seconds) and has not ended yet. */
	bool m_stopPending;
	double m_stopAskedAt;

	/** What the game asked the view to load. */
	struct Request
	{
		enum Kind
		{
			URI,
			/** html with uri as its base. */
			HTML,
			RELOAD,
		} kind;
		std::string uri;
		std::string html;
	};
	/** The game's last request, and the last HTML it loaded. */
	Request m_request;
	Request m_lastHtml;
	/** The game's last request has not been started by the page's process yet. */
	bool m_requestPending;
	/** It went to a new process already. */
	bool m_requestRetried;
	/** The URI of the document that last took the main frame. */
	std::string m_shownUri;
	/** The view has a page: a load started since its process last ended. */
	bool m_hasPage;
	/**
	 * A press of the player's in the view: a button, a key (its hardware
	 * keycode) or a touch (its sequence). It lets one link through, from the
	 * press until pressBound() after its release, or after the view could no
	 * longer hear that release (the keyboard gone, the pointer's grab taken).
	 */
	struct Press
	{
		GdkEventType kind;
		uintptr_t which;
		bool used;
		bool released;
		double releasedAt;
	};
	/** The presses not yet past their bound, the oldest first; at most MAX_PRESSES. */
	std::deque<Press> m_presses;
	/**
	 * Far more presses than a player makes in the time a page takes to
	 * answer one; past it the oldest is dropped.
	 */
	static constexpr size_t MAX_PRESSES = 64;
	/**
	 * The X server's time of the last press and of the last release of each
	 * key the view had (0 before the first), to tell the player's key events
	 * from the page engine's copies of them (see keyReplayed); and of the
	 * last press of it that the server made by repeating a key held down
	 * (see keyRepeated).
	 */
	struct KeyTimes
	{
		guint32 pressed;
		guint32 released;
		guint32 repeated;
	};
	std::array<KeyTimes, 256> m_keyTimes;
	/** The X input extension's opcode, whose key events tell the server's repeats; -1 without it. */
	int m_xinputOpcode;
	/** The ends of the page engine's network process that this view has been told of. */
	unsigned m_networkEnds;
	/** A script the page did not answer within EVALUATE_TIMEOUT_MILLIS, and whether the log told it. */
	std::shared_ptr<WebViewEvaluation> m_unanswered;
	bool m_unansweredTold;
	/** Moves the window to the rectangle over the game window and stacks it above. */
	void place();
	/** Ends the process of a page given up on whose load has not ended. */
	void endStuckPage();
	/** Starts the clock of the game's request and sends it to the page engine. */
	void ask(const Request& request);
	void send(const Request& request);
	/** The request as a new process takes it. */
	Request retryOf(const Request& request) const;
	/** The network process that served the page ended. */
	void pageLostItsNetworkProcess();
	/** The player pressed a button, a key or a touch (kind and which as in Press). */
	void pressed(GdkEventType kind, uintptr_t which, double now);
	/**
	 * The player let go of it; GDK_NOTHING lets go of every press, and
	 * which ANY of every press of that kind.
	 */
	void released(GdkEventType kind, uintptr_t which, double now);
	static constexpr uintptr_t ANY = ~uintptr_t(0);
	/** Takes the oldest press that has not let a link through yet; false when none is left. */
	bool takePress(double now);
	/** Drops the presses past their bound. */
	void forgetPastPresses(double now);
	/** Whether a key event is the page engine's copy of one the view had; notes the time of one that is not. */
	bool keyReplayed(const GdkEventKey& key);
	/** Whether a key press is one the X server made by repeating a key held down. */
	bool keyRepeated(const GdkEventKey& key) const;

	static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
		WebKitPolicyDecisionType type, gpointer self);
	static gboolean onPlayerInput(GtkWidget* widget, GdkEvent* event, gpointer self);
	static GdkFilterReturn onXEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
	static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
	static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
		gpointer self);
	static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
};

} // pf

#endif
