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

	/** Moves the window to the rectangle over the game window and stacks it above. */
	void place();

	static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
		WebKitPolicyDecisionType type, gpointer self);
	static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
	static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
		gpointer self);
	static gboolean onDecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision,
		WebKitPolicyDecisionType type, gpointer self);
	static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
	static void onBridgeMessage(WebKitUserContentManager* content, WebKitJavascriptResult* message, gpointer self);
};

} // pf

#endif
