#ifndef TESTS_SUPPORT_CHILDPROCESS_H
#define TESTS_SUPPORT_CHILDPROCESS_H

#include "support/BoundedWait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

	/**
	 * Starts the program argv[0] with argv and the environment envp (both
	 * ending in a null), reading nothing, its output into the file
	 * outputPath and its standard error with it, or into errorPath. As
	 * with posix_spawn, the files are open and the program is running when
	 * this returns: a test that then reads the output sees this run's. It
	 * goes down with the test's process too, even when CTest's time-out
	 * kills that and no destructor runs. No process when it did not start.
	 * Given a user (not -1), it runs as that user and group, without
	 * supplementary groups (which needs CAP_SETUID and CAP_SETGID); the
	 * files are opened before, as the test's.
	 */
	static ChildProcess start(char* const argv[], char* const envp[], const std::string& outputPath,
		const std::string& errorPath = std::string(), uid_t user = uid_t(-1), gid_t group = gid_t(-1))
	{
		// Only calls that are safe between fork and exec in a process with
		// threads run in the child: everything is made before.
		const char* output = outputPath.c_str();
		const char* errors = errorPath.empty() ? nullptr : errorPath.c_str();
		// Closed by a successful exec; a failure before it writes its errno.
		int started[2];
		if (pipe2(started, O_CLOEXEC) != 0)
			return ChildProcess();
		const pid_t parent = getpid();
		const pid_t pid = fork();
		if (pid == 0)
		{
			close(started[0]);
			const int in = open("/dev/null", O_RDONLY);
			const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
			const int err = errors ? open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644) : out;
			// The system calls themselves, not glibc's wrappers, which would
			// signal threads this copy of the process does not have. Before
			// the parent-death signal: a change of user clears it.
			const bool switched = user == uid_t(-1) ||
				(syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setresgid, group, group, group) == 0 &&
					syscall(SYS_setresuid, user, user, user) == 0);
			if (switched && prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent)
			{
				if (in >= 0 && out >= 0 && err >= 0 && dup2(in, 0) >= 0 && dup2(out, 1) >= 0 && dup2(err, 2) >= 0)
					execve(argv[0], argv, envp);
			}
			const int error = errno;
			const ssize_t told = write(started[1], &error, sizeof(error));
			(void)told;
			_exit(127);
		}
		close(started[1]);
		int error = 0;
		ssize_t got;
		while ((got = read(started[0], &error, sizeof(error))) < 0 && errno == EINTR)
		{
		}
		close(started[0]);
		ChildProcess child(pid);
		if (got != 0)
			child.end();
		return child;
	}

	/**
	 * Starts the test named (a disabled one, most often, which runs only
	 * so) of this test program, with the environment env ("NAME=value"
	 * each), as start() does.
	 */
	static ChildProcess startTest(const std::string& test, std::vector<std::string> env, const std::string& outputPath)
	{
		std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
		std::vector<char*> envp;
		for (std::string& e : env)
			envp.push_back(&e[0]);
		envp.push_back(nullptr);
		std::string filter = "--gtest_filter=" + test;
		std::string disabled = "--gtest_also_run_disabled_tests";
		char* argv[] = {&self[0], &filter[0], &disabled[0], nullptr};
		return start(argv, envp.data(), outputPath);
	}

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
