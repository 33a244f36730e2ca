#ifndef PF_LINUX_WEBPROCESSWATCH_H
#define PF_LINUX_WEBPROCESSWATCH_H

#include <sys/types.h>

namespace pf
{

/**
 * Holds the web processes of this process to a memory bound from outside.
 * WebKit's own limit (WebViewWindow::MEMORY_LIMIT_MB) is measured inside the
 * web process, on its main thread between two of its tasks: a script that
 * allocates in a loop and never returns is never measured there, and grows
 * until the machine has no memory left. Here the frame loop reads each web
 * process's memory and kills the one past the bound.
 *
 * Main thread only, the one that drives the page engine (it starts the web
 * processes, so they are its children).
 */
class WebProcessWatch
{
public:
	/**
	 * A web process's own memory (resident, not counting the files it maps,
	 * such as the libraries, plus what is swapped out) past this is killed.
	 * Above WebKit's limit, so that a page that does give its thread back
	 * is first left to WebKit, which releases caches before it gives up.
	 */
	static constexpr long BOUND_MB = 512;

	/**
	 * The least time between two readings. A reading costs a few reads of
	 * /proc (0.25 ms measured on a loaded virtual machine, with one page);
	 * a page allocating 1 GB/s passes the bound by 50 MB at most.
	 */
	static constexpr double CHECK_SECONDS = 0.05;

	/** From each frame: reads the web processes when a reading is due and kills the ones past the bound. */
	static void check();

	/**
	 * A web process ended unexpectedly. True when it is one this watch
	 * killed, with the memory it had then (MB); a kill is claimed once.
	 */
	static bool claimKill(long& megabytes);

	/** A web process's own memory (see BOUND_MB) in kB; -1 when it cannot be read. */
	static long ownMemoryKb(pid_t pid);
};

} // pf

#endif
