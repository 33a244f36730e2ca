#include "LauncherImpl.h"

#include <lang/log.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pf
{

namespace
{

typedef std::chrono::steady_clock Clock;

int millisLeft(Clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
	return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the child until the deadline. True with its exit status when
// it ended; false when it is still running.
bool waitUntil(pid_t pid, Clock::time_point deadline, int& status)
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

// Starts argv[0] (looked up in PATH unless it holds a "/") with exactly
// these arguments; stdout goes to outFd when it is not negative.
bool spawn(const std::vector<std::string>& args, int outFd, pid_t& pid)
{
	std::vector<char*> argv;
	for (const std::string& a : args)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (outFd >= 0)
		posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
	int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (rc != 0)
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Could not start %s (error %d)", args[0].c_str(), rc);
	return rc == 0;
}

bool isWebScheme(const std::string& scheme)
{
	return scheme == "http" || scheme == "https";
}

} // namespace

Launcher::Impl::Impl(const std::string& opener, const std::string& query) :
	m_opener(opener), m_query(query)
{
}

std::string Launcher::Impl::schemeOf(const std::string& url)
{
	if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
		return std::string();
	for (size_t i = 1; i < url.size(); ++i)
	{
		unsigned char c = static_cast<unsigned char>(url[i]);
		if (c == ':')
		{
			std::string scheme = url.substr(0, i);
			for (char& s : scheme)
				s = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
			return scheme;
		}
		if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
			return std::string();
	}
	return std::string();
}

bool Launcher::Impl::isOpenable(const std::string& url)
{
	// Blanks and control characters never belong in a URL; an opener might
	// read them as separators.
	for (unsigned char c : url)
		if (c <= 0x20 || c == 0x7f)
			return false;
	const std::string scheme = schemeOf(url);
	if (scheme == "mailto")
		return true;
	if (!isWebScheme(scheme))
		return false;
	// A web URL needs "//" and a host.
	const size_t rest = scheme.size() + 1;
	return url.compare(rest, 2, "//") == 0 && url.size() > rest + 2 &&
		url.find_first_of("/?#", rest + 2) != rest + 2;
}

bool Launcher::Impl::openURL(const std::string& url)
{
	if (!isOpenable(url))
		return false;
	pid_t pid;
	if (!spawn({m_opener, url}, -1, pid))
		return false;
	int status = 0;
	if (waitUntil(pid, Clock::now() + std::chrono::milliseconds(WAIT_MILLIS), status))
		return WIFEXITED(status) && WEXITSTATUS(status) == 0;
	// Some openers stay until the program they started ends; it got the URL,
	// so collect the opener later without holding up the game.
	std::thread([pid] {
		int ignored;
		while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR)
		{
		}
	}).detach();
	return true;
}

bool Launcher::Impl::canOpenProgram(const std::string& url)
{
	// The scheme is checked above, so it is safe as one argument.
	const std::string scheme = schemeOf(url);
	if (scheme.empty())
		return false;

	int out[2];
	if (::pipe2(out, O_CLOEXEC) != 0)
		return false;
	pid_t pid;
	bool started = spawn({m_query, "query", "default", "x-scheme-handler/" + scheme}, out[1], pid);
	::close(out[1]);
	if (!started)
	{
		::close(out[0]);
		return false;
	}

	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WAIT_MILLIS);
	std::string answer;
	char buf[256];
	for (;;)
	{
		pollfd p = {out[0], POLLIN, 0};
		int ready = ::poll(&p, 1, millisLeft(deadline));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			break;
		ssize_t n = ::read(out[0], buf, sizeof(buf));
		if (n <= 0 || answer.size() > 4096)
			break;
		answer.append(buf, static_cast<size_t>(n));
	}
	::close(out[0]);

	int status = 0;
	if (!waitUntil(pid, deadline, status))
	{
		::kill(pid, SIGKILL);
		::waitpid(pid, &status, 0);
		return false;
	}
	// The answer names the handler's desktop file; no handler prints nothing.
	bool named = answer.find_first_not_of(" \t\r\n") != std::string::npos;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 && named;
}

Launcher::Launcher() : m_impl(new Impl)
{
}

Launcher::Launcher(Impl* impl) : m_impl(impl)
{
}

Launcher::~Launcher()
{
}

bool Launcher::openURL(const std::string& url)
{
	return m_impl->openURL(url);
}

bool Launcher::canOpenProgram(const std::string& url)
{
	return m_impl->canOpenProgram(url);
}

} // pf
