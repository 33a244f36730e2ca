/*
 * Runs a private Xvfb as a child and learns its display from a pipe whose write end is passed by
 * -displayfd. The constructor waits for a newline-ended number until the HANG_BOUND deadline, and
 * on any failure it records why and clears m_pid. The destructor sends SIGTERM only while m_pid is
 * set, then waits for the child.
 */
#include "PrivateXServer.h"
#include "BoundedWait.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport
{

bool PrivateXServer::available()
{
	const char* path = std::getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	size_t start = 0;
	// Using <= keeps the segment after the last colon in the scan, and empty segments are skipped
	// by the end > start test.
	while (start <= dirs.size())
	{
		size_t end = dirs.find(':', start);
		if (end == std::string::npos)
			end = dirs.size();
		const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
		if (end > start && access(candidate.c_str(), X_OK) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

PrivateXServer::PrivateXServer(const std::vector<std::string>& arguments)
{
	// Xvfb picks a free display itself and writes its number once it
	// accepts clients.
	int ready[2];
	// Both ends are close-on-exec, and the child clears the flag on the write end alone, so only
	// that end reaches Xvfb.
	if (pipe2(ready, O_CLOEXEC) != 0)
	{
		m_error = std::string("pipe: ") + std::strerror(errno);
		return;
	}
	std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp",
		"-screen", "0", "640x480x24"};
	args.insert(args.end(), arguments.begin(), arguments.end());
	std::vector<char*> argv;
	for (std::string& a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);

	const pid_t parent = getpid();
	m_pid = fork();
	if (m_pid == 0)
	{
		// The server goes down with the test, whatever ends it.
		if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
			_exit(127);
		fcntl(ready[1], F_SETFD, 0);
		const int null = open("/dev/null", O_RDWR);
		if (null >= 0)
		{
			dup2(null, 0);
			dup2(null, 1);
			dup2(null, 2);
		}
		execvp(argv[0], argv.data());
		_exit(127);
	}
	// The parent closes its write end so that read returns 0 once Xvfb exits without writing.
	close(ready[1]);
	if (m_pid < 0)
	{
		m_error = std::string("fork: ") + std::strerror(errno);
		close(ready[0]);
		return;
	}

	std::string number;
	const auto deadline = std::chrono::steady_clock::now() + HANG_BOUND;
	// The number may arrive in several reads, so the loop keeps reading until a newline; each poll
	// waits only for the time left before the deadline.
	while (number.empty() || number.back() != '\n')
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count();
		pollfd p = {ready[0], POLLIN, 0};
		if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
		{
			m_error = "Xvfb did not report a display within " + std::to_string(HANG_BOUND.count()) + " s";
			break;
		}
		char buffer[16];
		const ssize_t n = read(ready[0], buffer, sizeof buffer);
		if (n <= 0)
		{
			m_error = "Xvfb ended before it reported a display";
			break;
		}
		number.append(buffer, static_cast<size_t>(n));
	}
	close(ready[0]);
	if (m_error.empty())
		m_display = ":" + number.substr(0, number.size() - 1);
	else
	{
		waitForChild(m_pid, std::chrono::milliseconds(0));
		// Clearing m_pid keeps the destructor from signalling a child that failed.
		m_pid = -1;
	}
}

PrivateXServer::~PrivateXServer()
{
	if (m_pid > 0)
	{
		kill(m_pid, SIGTERM);
		waitForChild(m_pid, std::chrono::seconds(10));
	}
}

} // testsupport
