#ifndef PF_LINUX_WEBPROCESSWATCH_H
#define PF_LINUX_WEBPROCESSWATCH_H

namespace pf
{

/**
 * Holds the page engine's processes of this process (its web processes and
 * its network process) to a memory bound from outside.
 * WebKit's own limit (WebViewContext::MEMORY_LIMIT_MB) is measured inside the
 * web process, on its main thread between two of its tasks: a script that
 * allocates in a loop and never returns is never measured there, and grows
 * until the machine has no memory left. Here the frame loop reads each web
 * process's memory and kills the one past the bound. (No kernel limit can
 * hold it: RLIMIT_DATA and RLIMIT_AS count the 70 GB of address space the
 * script engine reserves as it starts, and a web process limited to less
 * ends before it shows any page.)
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
	 * is first left to WebKit, which releases caches before it gives up. A
	 * page stopped here held about 650 MB resident with the libraries.
	 */
	static constexpr long BOUND_MB = 512;

	/**
	 * The least time between two readings. A reading costs a few reads of
	 * /proc (0.25 ms measured on a loaded virtual machine, with one page);
	 * a page allocating 1 GB/s passes the bound by 50 MB at most.
	 */
	static constexpr double CHECK_SECONDS = 0.05;

	/**
	 * From each frame: reads the page engine's processes when a reading is
	 * due, kills the ones past the bound, and notes the network processes
	 * that ended.
	 */
	static void check();

	/**
	 * How many of the page engine's network processes ended so far (killed
	 * here, ended by the page engine at its own limit, crashed); each end
	 * is logged once, with why. The network process serves every page, and
	 * a page may have made it grow: a view that sees this change ends its
	 * page and reports it as not loaded.
	 */
	static unsigned networkProcessEnds();

	/**
	 * The page engine's context is let go (the run's data root changed):
	 * the network processes running now end with it, as they should, and
	 * their ends are not told.
	 */
	static void retireNetworkProcesses();

	/**
	 * A view's web process ended unexpectedly. True when this watch killed
	 * one lately that no view claimed yet (the page engine does not tell
	 * which process a view has), with the memory it had then (MB).
	 */
	static bool claimKill(long& megabytes);
};

} // pf

#endif
