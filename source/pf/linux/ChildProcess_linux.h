#ifndef PF_LINUX_CHILDPROCESS_H
#define PF_LINUX_CHILDPROCESS_H

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pf
{

/**
 * Runs the desktop's helper programs (opener, scheme query, mail composer)
 * with an argument vector, looked up in PATH, never through a shell: no
 * argument is ever read as shell syntax. A helper gets standard input,
 * output and error, nothing else the game has open.
 */
class ChildProcess
{
public:
	typedef std::chrono::steady_clock Clock;

	/** How run() found the program. */
	enum Outcome
	{
		NOT_STARTED,
		/** Ended with exit status 0. */
		SUCCEEDED,
		/** Ended otherwise. */
		FAILED,
		/** Still running when the wait was over; it is collected later. */
		STILL_RUNNING,
	};

	/**
	 * Starts args[0] (looked up in PATH unless it holds a "/") with exactly
	 * these arguments; stdout goes to outFd when it is not negative. Logs and
	 * returns false when the program cannot start. The caller reaps it.
	 */
	static bool spawn(const std::vector<std::string>& args, int outFd, pid_t& pid);

	/** Waits for the child until the deadline: true with its status when it ended, false while it still runs. */
	static bool waitUntil(pid_t pid, Clock::time_point deadline, int& status);

	/** Milliseconds to the deadline, 0 once it has passed. */
	static int millisLeft(Clock::time_point deadline);

	/**
	 * Runs the program and waits up to waitMillis for it to end. Some
	 * helpers stay until the program they started ends; such a helper has
	 * what it was given, so it is left running and collected later without
	 * holding up the game.
	 */
	static Outcome run(const std::vector<std::string>& args, int waitMillis);

	/**
	 * Starts the program as spawn() does without waiting for it: it is
	 * collected when it ends, and ended (when given) is called with its wait
	 * status on the collecting thread. False, and logged, when the program
	 * or the collecting thread cannot start; then nothing runs.
	 */
	static bool startCollected(const std::vector<std::string>& args, std::function<void(int status)> ended);

	/**
	 * Stops the collecting thread and waits for it; helpers still running
	 * end unseen, and none holds this up. The thread logs, so a program
	 * calls this before its log goes (runDesktop does). The next helper
	 * started starts the thread again.
	 */
	static void stopCollecting();
};

} // pf

#endif
