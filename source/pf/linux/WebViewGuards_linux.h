#ifndef PF_LINUX_WEBVIEWGUARDS_H
#define PF_LINUX_WEBVIEWGUARDS_H

#include <webkit2/webkit2.h>

#include <string>

namespace pf
{

/**
 * What a page may ask of the player or of the machine, answered for the
 * player at once, with nothing shown and nothing saved: printing, script
 * dialogs, authentication, a response to be saved rather than shown, a
 * download. The page engine's own answers would show a dialog and wait for
 * the player: the print dialog runs a loop of its own inside the frame,
 * the others hold the page (and its load) until answered. Each kind is
 * logged once a page; refused downloads once a view, and the rest counted.
 */
class WebViewGuards
{
public:
	/** Guards the view; its navigation decisions must be connected before, this takes the responses after them. */
	explicit WebViewGuards(WebKitWebView* view);
	~WebViewGuards();

	WebViewGuards(const WebViewGuards&) = delete;
	WebViewGuards& operator=(const WebViewGuards&) = delete;

	/** A load of the main frame began: what its page asks is told anew. */
	void newLoad();

	/** The main frame's response in the current load was refused: its failure is told as such. */
	bool refusedMainResponse() const { return m_refusedMainResponse; }

	/** For the context's "download-started": nothing a page sends is saved. */
	static void refuseDownload(WebKitWebContext* context, WebKitDownload* download, gpointer unused);

private:
	/** What a page may ask of the player. */
	enum Asked
	{
		ASKED_PRINT = 1,
		ASKED_DIALOG = 2,
		ASKED_AUTHENTICATION = 4,
	};

	WebKitWebView* m_view;
	/** What the page of the current load asked and was told already (Asked bits). */
	unsigned m_asked;
	bool m_refusedMainResponse;

	/** True the first time the page of the current load asks this: that time is logged, the others not. */
	bool firstAsked(Asked asked);

	static gboolean onDecideResponse(WebKitWebView* view, WebKitPolicyDecision* decision,
		WebKitPolicyDecisionType type, gpointer self);
	static gboolean onPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
	static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
	static gboolean onAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self);
};

} // pf

#endif
