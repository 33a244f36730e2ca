#ifndef TESTS_SUPPORT_CHILDPROCESS_H
#define TESTS_SUPPORT_CHILDPROCESS_H

#include "support/BoundedWait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <utility>

namespace testsupport
{

/**
 * A process the test started, which ends with the test: one still running
 * when its ChildProcess goes (a failed assertion returned early, a watch
 * gave up) is killed and reaped. A program left running with a million
 * frames to go would load the machine for the tests after it, and hold
 * whatever it had open.
 */
class ChildProcess
{
public:
	ChildProcess() = default;

	/** Takes over the child pid; a pid of 0 or less (a failed start) is no process. */
	explicit ChildProcess(pid_t pid) : m_pid(pid > 0 ? pid : -1) {}

	~ChildProcess() { end(); }

	ChildProcess(ChildProcess&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}

	ChildProcess& operator=(ChildProcess&& other) noexcept
	{
		if (this != &other)
		{
			end();
			m_pid = std::exchange(other.m_pid, -1);
		}
		return *this;
	}

	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	/** Whether a process was started and has not been reaped yet. */
	bool running() const { return m_pid > 0; }

	/** Its process id; -1 once reaped or when it did not start. */
	pid_t pid() const { return m_pid; }

	/** Sends sig while it runs; never to a pid of 0 or -1, which would reach the test's own group or everything. */
	void signal(int sig) const
	{
		if (m_pid > 0)
			::kill(m_pid, sig);
	}

	/** Reaps it when it has ended, without waiting: true then, its wait status in *status. */
	bool ended(int* status = nullptr)
	{
		if (m_pid <= 0)
			return false;
		int result = 0;
		if (waitpid(m_pid, &result, WNOHANG) != m_pid)
			return false;
		m_pid = -1;
		if (status)
			*status = result;
		return true;
	}

	/**
	 * Waits up to timeout for it to end (see waitForChild): true when it
	 * ended by itself, its wait status in *status; false when it had to be
	 * killed or was not running.
	 */
	bool wait(std::chrono::milliseconds timeout, int* status = nullptr)
	{
		if (m_pid <= 0)
			return false;
		const bool ended = waitForChild(m_pid, timeout, status);
		m_pid = -1;
		return ended;
	}

	/** Kills and reaps it if it still runs. */
	void end()
	{
		if (m_pid <= 0)
			return;
		::kill(m_pid, SIGKILL);
		// SIGKILL cannot be caught: this wait is short.
		while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR)
		{
		}
		m_pid = -1;
	}

private:
	pid_t m_pid = -1;
};

} // testsupport

#endif
