#include "LauncherImpl.h"
#include "ChildProcess_linux.h"

#include <lang/log.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf
{

namespace
{

bool isWebScheme(const std::string& scheme)
{
	return scheme == "http" || scheme == "https";
}

int hexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Mail programs take "attach" or "attachment" from a mailto URL as a file to
// attach: a link would mail a local file away. The names are matched as the
// programs read them, in any case and with percent escapes decoded.
bool asksForAttachment(const std::string& url)
{
	const size_t query = url.find('?');
	if (query == std::string::npos)
		return false;
	for (size_t start = query + 1; start <= url.size();)
	{
		size_t end = url.find('&', start);
		if (end == std::string::npos)
			end = url.size();
		std::string name;
		for (size_t i = start; i < end && url[i] != '='; ++i)
		{
			const int high = url[i] == '%' && i + 2 < end ? hexValue(url[i + 1]) : -1;
			const int low = high >= 0 ? hexValue(url[i + 2]) : -1;
			if (low >= 0)
			{
				name += static_cast<char>(high * 16 + low);
				i += 2;
			}
			else
			{
				name += url[i];
			}
		}
		for (char& c : name)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		if (name == "attach" || name == "attachment")
			return true;
		start = end + 1;
	}
	return false;
}

} // namespace

Launcher::Impl::Impl(const std::string& opener, const std::string& query) :
	m_opener(opener), m_query(query), m_emailerSender(new EmailerSender)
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
		return !asksForAttachment(url);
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
	// An opener still running has the URL and shows it.
	const ChildProcess::Outcome outcome = ChildProcess::run({m_opener, url}, WAIT_MILLIS);
	return outcome == ChildProcess::SUCCEEDED || outcome == ChildProcess::STILL_RUNNING;
}

bool Launcher::Impl::openURLWithoutWaiting(const std::string& url)
{
	if (!isOpenable(url))
		return false;
	// The opener may stay until the program it started ends; it has the URL
	// either way. Only an opener that fails is worth a word.
	const std::string opener = m_opener;
	return ChildProcess::startCollected({m_opener, url}, [opener](int status) {
		if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
			lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The opener %s failed to open a URL (%s %d)", opener.c_str(),
				WIFEXITED(status) ? "exit status" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
	});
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
	bool started = ChildProcess::spawn({m_query, "query", "default", "x-scheme-handler/" + scheme}, out[1], pid);
	::close(out[1]);
	if (!started)
	{
		::close(out[0]);
		return false;
	}

	const ChildProcess::Clock::time_point deadline =
		ChildProcess::Clock::now() + std::chrono::milliseconds(WAIT_MILLIS);
	std::string answer;
	char buf[256];
	for (;;)
	{
		pollfd p = {out[0], POLLIN, 0};
		int ready = ::poll(&p, 1, ChildProcess::millisLeft(deadline));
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
	if (!ChildProcess::waitUntil(pid, deadline, status))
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

bool Launcher::openURLWithoutWaiting(const std::string& url)
{
	return m_impl->openURLWithoutWaiting(url);
}

bool Launcher::canOpenProgram(const std::string& url)
{
	return m_impl->canOpenProgram(url);
}

} // pf
