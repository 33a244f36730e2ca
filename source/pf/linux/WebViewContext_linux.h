#ifndef PF_LINUX_WEBVIEWCONTEXT_H
#define PF_LINUX_WEBVIEWCONTEXT_H

#include <webkit2/webkit2.h>

namespace pf
{

/**
 * The page engine's context that the views of a run share: where the pages
 * keep their data, the memory the engine's processes may hold, and no
 * download ever saved.
 */
class WebViewContext
{
public:
	/**
	 * The context of the run's data root, made on first need and made anew
	 * when the root changed. The website data of the pages (storage,
	 * caches, HSTS) lives in the root's folder "webkit", like the game's own
	 * saves: a run on another root neither sees nor leaves any elsewhere.
	 * Main thread only; the context stays the owner's.
	 */
	static WebKitWebContext* forDataRoot();

	/**
	 * WebKit's memory limit of a web process and of the network process
	 * (MB): past half of it the page
	 * engine releases caches, past three quarters all it can spare, and
	 * past the limit it ends the process. A small page holds some 50 MB of
	 * its own and one holding 200 MB stays; a page allocating without end
	 * is stopped at a cost any machine running the game bears, where
	 * WebKit's default (the machine's memory up to 3 GB, read every 30 s,
	 * never ending the process) let one reach 9 GB. WebProcessWatch holds
	 * the pages that never give their thread back.
	 */
	static constexpr unsigned MEMORY_LIMIT_MB = 384;
};

} // pf

#endif
