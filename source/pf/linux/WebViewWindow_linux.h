#ifndef PF_LINUX_WEBVIEWWINDOW_H
#define PF_LINUX_WEBVIEWWINDOW_H

#include "../detail/WebViewBackend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace pf
{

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
	void setOpacity(float alpha) override;
	bool evaluate(const std::string& script, std::string& result) override;
	void evaluateAsync(const std::string& script) override;
	void setBridge(const std::string& script, const std::string& token) override;
	std::string title() const override;
	std::string currentUri() const override;
	void poll() override;

	/** How long evaluate waits for the page's answer. */
	static constexpr int EVALUATE_TIMEOUT_MILLIS = 5000;

	/**
	 * WebKit's memory limit of a web process (MB): past half of it the page
	 * engine releases caches, past three quarters all it can spare, and
	 * past the limit it ends the process. A small page holds some 50 MB of
	 * its own and one holding 200 MB stays; a page allocating without end
	 * is stopped at a cost any machine running the game bears, where
	 * WebKit's default (the machine's memory up to 3 GB, read every 30 s,
	 * never ending the process) let one reach 9 GB. WebProcessWatch holds
	 * the pages that never give their thread back.
	 */
	static constexpr unsigned MEMORY_LIMIT_MB = 384;

private:
	Client* m_client;
	GtkWidget* m_window;
	WebKitUserContentManager* m_content;
	WebKitWebView* m_view;
	WebKitUserScript* m_bridge;
	WebKitUserScript* m_placing;
	/** The bridge token of the main frame's document, and the title it had when shown. */
	std::string m_placedToken;
	std::string m_shownTitle;
	bool m_shown;
	int m_x;
	int m_y;
	bool m_visible;
	bool m_failed;
	/** A load of the main frame started and has not been reported finished or failed. */
	bool m_loading;
	/** The main frame's response in the current load was refused: its failure is told as such. */
	bool m_refusedMainResponse;
	unsigned long m_transientFor;
	/** When the load of the main frame started (steady clock, seconds), and the bound it got then. */
	double m_loadStart;
	double m_loadBound;
	/** The load ran past its bound: it was stopped and reported as not loaded, and nothing more of it is told. */
	bool m_givenUp;
	/** The load given up on was asked to stop (when: seconds) and has not ended yet. */
	bool m_stopPending;
	double m_stopAskedAt;
	/** What the page of the current load asked of the player and was told already (Asked bits). */
	unsigned m_asked;

	/** What a page may ask of the player; each is answered without showing anything. */
	enum Asked
	{
		ASKED_PRINT = 1,
		ASKED_DIALOG = 2,
		ASKED_AUTHENTICATION = 4,
	};

	/** Moves the window to the rectangle over the game window and stacks it above. */
	void place();
	/** Ends the process of a page given up on whose load has not ended. */
	void endStuckPage();
	/** True the first time the page of the current load asks this: that time is logged, the others not. */
	bool firstAsked(Asked asked);

	static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
		WebKitPolicyDecisionType type, gpointer self);
	static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
	static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
		gpointer self);
	static gboolean onDecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision,
		WebKitPolicyDecisionType type, gpointer self);
	static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
	static void onBridgeMessage(WebKitUserContentManager* content, WebKitJavascriptResult* message, gpointer self);
	static gboolean onPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
	static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
	static gboolean onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self);
};

} // pf

#endif
