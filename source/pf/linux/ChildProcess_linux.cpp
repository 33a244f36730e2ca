#include "ChildProcess_linux.h"

#include <lang/log.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace pf
{

namespace
{

void warn(const char* what, int error)
{
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING, "%s (error %d)", what, error);
}

/**
 * Collects the helpers that nobody waits for, on one thread that polls
 * their pidfds and an eventfd that tells it of a new one or of its stop.
 * The thread runs before such a helper starts: one that could not be
 * collected would stay a zombie, and a thread that cannot start is found
 * out while nothing runs yet.
 */
class Collector
{
public:
	~Collector()
	{
		stop();
		for (const Child& child : m_children)
			if (child.fd >= 0)
				::close(child.fd);
		if (m_wake >= 0)
			::close(m_wake);
	}

	/** Starts the thread unless it runs; false, and logged, when it cannot. */
	bool start()
	{
		std::lock_guard<std::mutex> running(m_running);
		if (m_thread.joinable())
			return true;
		if (m_wake < 0)
			m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		if (m_wake < 0)
		{
			warn("Could not start collecting the helper programs", errno);
			return false;
		}
		m_stop = false;
		try
		{
			m_thread = std::thread(&Collector::collect, this);
		}
		catch (const std::system_error& e)
		{
			warn("Could not start collecting the helper programs", e.code().value());
			return false;
		}
		return true;
	}

	void add(pid_t pid, std::function<void(int)> ended)
	{
		// Without a pidfd (no descriptor left) the child is looked at now
		// and then. Called directly: glibc 2.36 declares pidfd_open without
		// C linkage.
		const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			m_children.push_back(Child{pid, fd, std::move(ended)});
		}
		wake();
	}

	void stop()
	{
		std::lock_guard<std::mutex> running(m_running);
		if (!m_thread.joinable())
			return;
		m_stop = true;
		wake();
		m_thread.join();
	}

private:
	struct Child
	{
		pid_t pid;
		int fd;
		std::function<void(int)> ended;
	};

	void wake()
	{
		const uint64_t one = 1;
		// Only a counter at its top refuses, and then it is readable anyway.
		const ssize_t written = ::write(m_wake, &one, sizeof(one));
		(void)written;
	}

	void collect()
	{
		std::vector<pollfd> fds;
		std::vector<std::pair<std::function<void(int)>, int>> ended;
		while (!m_stop)
		{
			bool unwatched = false;
			fds.assign(1, pollfd{m_wake, POLLIN, 0});
			{
				std::lock_guard<std::mutex> lock(m_mutex);
				for (const Child& child : m_children)
				{
					if (child.fd >= 0)
						fds.push_back(pollfd{child.fd, POLLIN, 0});
					unwatched = unwatched || child.fd < 0;
				}
			}
			if (::poll(fds.data(), fds.size(), unwatched ? 100 : -1) < 0 && errno != EINTR)
				::poll(nullptr, 0, 100);
			uint64_t count;
			const ssize_t taken = ::read(m_wake, &count, sizeof(count));
			(void)taken;
			if (m_stop)
				break;
			{
				std::lock_guard<std::mutex> lock(m_mutex);
				for (size_t i = 0; i < m_children.size();)
				{
					int status = 0;
					const pid_t reaped = ::waitpid(m_children[i].pid, &status, WNOHANG);
					if (reaped == 0 || (reaped < 0 && errno == EINTR))
					{
						++i;
						continue;
					}
					if (m_children[i].fd >= 0)
						::close(m_children[i].fd);
					if (reaped == m_children[i].pid && m_children[i].ended)
						ended.emplace_back(std::move(m_children[i].ended), status);
					m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
				}
			}
			// Told outside the lock: what they do takes its time.
			for (const auto& child : ended)
				child.first(child.second);
			ended.clear();
		}
	}

	std::mutex m_running; // guards the thread's start and stop
	std::thread m_thread;
	std::atomic<bool> m_stop{false};
	int m_wake = -1;
	std::mutex m_mutex; // guards m_children
	std::vector<Child> m_children;
};

// Stopped at the latest when the program exits.
Collector& collector()
{
	static Collector instance;
	return instance;
}

} // namespace

bool ChildProcess::spawn(const std::vector<std::string>& args, int outFd, pid_t& pid)
{
	std::vector<char*> argv;
	for (const std::string& a : args)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (outFd >= 0)
		posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
	// The helper is the desktop's, not the game's: of what the game has
	// open (saves, sockets, its libraries' files), it gets nothing.
	int rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
	if (rc == 0)
		rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (rc != 0)
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Could not start %s (error %d)", args[0].c_str(), rc);
	return rc == 0;
}

int ChildProcess::millisLeft(Clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
	return left > 0 ? static_cast<int>(left) : 0;
}

bool ChildProcess::waitUntil(pid_t pid, Clock::time_point deadline, int& status)
{
	for (;;)
	{
		pid_t r = ::waitpid(pid, &status, WNOHANG);
		if (r == pid || (r < 0 && errno != EINTR))
			return true;
		if (millisLeft(deadline) == 0)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

ChildProcess::Outcome ChildProcess::run(const std::vector<std::string>& args, int waitMillis)
{
	// A helper may outlast the wait: what collects it must be there first.
	if (!collector().start())
		return NOT_STARTED;
	pid_t pid;
	if (!spawn(args, -1, pid))
		return NOT_STARTED;
	int status = 0;
	if (waitUntil(pid, Clock::now() + std::chrono::milliseconds(waitMillis), status))
		return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SUCCEEDED : FAILED;
	collector().add(pid, nullptr);
	return STILL_RUNNING;
}

bool ChildProcess::startCollected(const std::vector<std::string>& args, std::function<void(int status)> ended)
{
	pid_t pid;
	if (!collector().start() || !spawn(args, -1, pid))
		return false;
	collector().add(pid, std::move(ended));
	return true;
}

void ChildProcess::stopCollecting()
{
	collector().stop();
}

} // pf
