#ifndef PF_LINUX_WEBVIEWBRIDGE_H
#define PF_LINUX_WEBVIEWBRIDGE_H

#include "../detail/WebViewBackend.h"

#include <webkit2/webkit2.h>

#include <string>

namespace pf
{

/**
 * The scripts a view puts into its documents, and what they tell from a
 * script world of their own, which the page's scripts cannot reach: they
 * can neither forge those messages nor stop them. The bridge script goes
 * into each new document of the main frame, before the page's own scripts;
 * the view hears which token the document got, the title it had when it
 * was shown, and the origin of each document of a frame inside it.
 */
class WebViewBridge
{
public:
	/** The script world of the bridge's own messages. */
	static const char* const WORLD;

	explicit WebViewBridge(WebViewBackend::Client* client);
	~WebViewBridge();

	WebViewBridge(const WebViewBridge&) = delete;
	WebViewBridge& operator=(const WebViewBridge&) = delete;

	/** The scripts of the view's documents, for the view to be made with. */
	WebKitUserContentManager* content() const { return m_content; }

	/** From now on the script goes into every new document of the main frame, told with this token. */
	void set(const std::string& script, const std::string& token);

	/** A new document took the main frame: nothing of the old one is told any more. */
	void documentCommitted();

	/** The title the main frame's document had when it was shown; false before it was. */
	bool shownTitle(std::string& title) const;

private:
	WebViewBackend::Client* m_client;
	WebKitUserContentManager* m_content;
	WebKitUserScript* m_bridge;
	WebKitUserScript* m_placing;
	/** The bridge token of the main frame's document, and the title it had when shown. */
	std::string m_placedToken;
	std::string m_shownTitle;
	bool m_shown;

	static void onMessage(WebKitUserContentManager* content, WebKitJavascriptResult* message, gpointer self);
};

} // pf

#endif
