#ifndef TESTS_SUPPORT_BOUNDEDWAIT_H
#define TESTS_SUPPORT_BOUNDEDWAIT_H

// Waits of the tests for another process, a window or a frame. Each gives
// up after its time, so a test whose window never shows fails with its own
// message instead of hanging until CTest's time-out.

#include <chrono>
#include <csignal>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace testsupport
{

/**
 * How long a test waits for what comes unless the code under test hangs: a
 * program's start, a window, a frame, another process's answer. Far more
 * than any of them takes on a machine busy with other work or under the
 * sanitizers, so only a hang reaches it. Waits that make sure something
 * does not happen are short instead, and say so.
 */
constexpr std::chrono::seconds HANG_BOUND(180);

/** Polls done() until it holds or the time is up; true when it held. */
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds timeout,
	std::chrono::milliseconds step = std::chrono::milliseconds(10))
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (!done())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return done();
		std::this_thread::sleep_for(step);
	}
	return true;
}

/**
 * Waits until the child process ends, at most the timeout. A child still
 * running then is killed and reaped (no zombie stays), and the answer is
 * false; true when it ended by itself, its wait status in *status.
 */
inline bool waitForChild(pid_t pid, std::chrono::milliseconds timeout, int* status = nullptr)
{
	int result = 0;
	pid_t reaped = 0;
	const bool ended = waitUntil([&] {
		reaped = waitpid(pid, &result, WNOHANG);
		return reaped != 0;
	}, timeout, std::chrono::milliseconds(5));
	if (!ended)
	{
		kill(pid, SIGKILL);
		// SIGKILL cannot be caught: this wait is short.
		waitpid(pid, &result, 0);
	}
	if (status)
		*status = result;
	return ended && reaped == pid;
}

/** How a wait status reads in a message: "exit 3", "signal 9". */
inline std::string describeStatus(int status)
{
	if (WIFEXITED(status))
		return "exit " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return "signal " + std::to_string(WTERMSIG(status));
	return "status " + std::to_string(status);
}

} // testsupport

#endif
