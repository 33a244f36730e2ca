#include "WebProcessWatch_linux.h"
#include "WebViewContext_linux.h"

#include <lang/log.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace pf
{

namespace
{

// Where the kernel does not list a thread's children, /proc is walked for
// them, at most this often: a walk reads every process's status.
const double WALK_SECONDS = 1;

// A kill is told by the view whose page it was, when the page engine tells
// that view its process ended, soon after. The page engine does not say
// which process a view has, so the next view whose process ends without
// being asked claims the kill; one nobody claimed in this time (its view
// went meanwhile) is forgotten, so that a crash much later is not told as
// a kill.
const double CLAIM_SECONDS = 30;

struct Kill
{
	long megabytes;
	double when;
};

std::deque<Kill> s_kills;
double s_lastCheck = -1;
double s_lastWalk = -1;
std::vector<pid_t> s_walked;

double secondsNow()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A small file of /proc, whole; false when it cannot be read.
bool readProcFile(const std::string& path, std::string& text)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	text.clear();
	char buffer[4096];
	ssize_t n;
	while ((n = ::read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
		if (n > 0)
			text.append(buffer, static_cast<size_t>(n));
	::close(fd);
	return n == 0;
}

// The value of a "Name:\tvalue" line of /proc/PID/status; empty when missing.
std::string statusField(const std::string& status, const char* name)
{
	const std::string key = std::string(name) + ":";
	for (size_t at = 0; at < status.size();)
	{
		const size_t end = std::min(status.find('\n', at), status.size());
		if (status.compare(at, key.size(), key) == 0)
		{
			const size_t value = status.find_first_not_of(" \t", at + key.size());
			return value < end ? status.substr(value, end - value) : std::string();
		}
		at = end + 1;
	}
	return std::string();
}

// The page engine's processes that are watched.
enum Kind
{
	OTHER,
	WEB,
	NETWORK,
};

// A process of the page engine's of this process, not yet ended: its own
// memory (see BOUND_MB) in kB, and its kind; -1 for any other process.
long engineProcessMemoryKb(pid_t pid, Kind& kind)
{
	kind = OTHER;
	std::string status;
	if (!readProcFile("/proc/" + std::to_string(pid) + "/status", status))
		return -1;
	// The kernel keeps 15 characters of a program's name.
	const std::string name = statusField(status, "Name");
	if ((name != "WebKitWebProces" && name != "WebKitNetworkPr") ||
		std::atol(statusField(status, "PPid").c_str()) != static_cast<long>(::getpid()) ||
		statusField(status, "State").compare(0, 1, "Z") == 0)
		return -1;
	kind = name == "WebKitWebProces" ? WEB : NETWORK;
	long kb = 0;
	for (const char* field : {"RssAnon", "RssShmem", "VmSwap"})
		kb += std::atol(statusField(status, field).c_str());
	return kb;
}

std::vector<pid_t> parsePids(const std::string& text)
{
	std::vector<pid_t> pids;
	const char* p = text.c_str();
	char* end = nullptr;
	for (long pid; (pid = std::strtol(p, &end, 10)), end != p; p = end)
		if (pid > 0)
			pids.push_back(static_cast<pid_t>(pid));
	return pids;
}

// The processes that may be our web processes: the children of this
// thread, which starts them.
std::vector<pid_t> candidates(double now)
{
	std::string text;
	if (readProcFile("/proc/thread-self/children", text))
		return parsePids(text);
	if (s_lastWalk < 0 || now - s_lastWalk >= WALK_SECONDS)
	{
		s_lastWalk = now;
		s_walked.clear();
		if (DIR* proc = ::opendir("/proc"))
		{
			while (const dirent* entry = ::readdir(proc))
			{
				char* end = nullptr;
				const long pid = std::strtol(entry->d_name, &end, 10);
				Kind kind;
				if (pid > 0 && *end == '\0' && engineProcessMemoryKb(static_cast<pid_t>(pid), kind) >= 0)
					s_walked.push_back(static_cast<pid_t>(pid));
			}
			::closedir(proc);
		}
	}
	return s_walked;
}

// The processes this watch killed that have not ended yet, each held by a
// descriptor that tells when it ends. A killed process dies only when it
// next runs, and its memory goes only as it ends: on a busy machine, or
// while it waits on a file system, that takes longer than a reading. Until
// then it is neither killed nor told again, or a crash of another view's
// process would be told as this kill.
struct Dying
{
	pid_t pid;
	int pidfd;
};
std::vector<Dying> s_dying;

bool ended(int pidfd)
{
	pollfd ended = {pidfd, POLLIN, 0};
	return ::poll(&ended, 1, 0) == 1;
}

void forgetEndedKills()
{
	for (size_t i = 0; i < s_dying.size();)
		if (ended(s_dying[i].pidfd))
		{
			::close(s_dying[i].pidfd);
			s_dying.erase(s_dying.begin() + static_cast<long>(i));
		}
		else
			++i;
}

bool dying(pid_t pid)
{
	return std::any_of(s_dying.begin(), s_dying.end(), [&](const Dying& d) { return d.pid == pid; });
}

// Kills the process when it still is one of our engine's processes past
// the bound: the descriptor holds the process while it is checked, so that
// a process that ended and whose pid went to another one is never hit.
bool killPastBound(int pidfd, pid_t pid, long& kb)
{
	Kind kind;
	kb = engineProcessMemoryKb(pid, kind);
	return kb >= WebProcessWatch::BOUND_MB * 1024 && ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
}

int openPidfd(pid_t pid)
{
	// Called as system calls: glibc 2.36 declares its wrappers without C linkage.
	return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// The network processes seen running, each held by a descriptor that tells
// when it ends, whoever ends it (this watch, the page engine at its own
// memory limit, a crash); the memory each had when last read, and whether
// this watch killed it. The page engine runs one at a time, and starts a
// new one when it is needed again.
struct NetworkProcess
{
	pid_t pid;
	int pidfd;
	long kb;
	bool killed;
};
std::vector<NetworkProcess> s_network;
unsigned s_networkEnds = 0;
// Enough for the page engine's one network process and the ones it starts
// after an end: an end is seen within a reading.
const size_t MAX_NETWORK_PROCESSES = 8;

// The network processes of a context let go, which end with it as they
// should; as long as they run they are not watched for their end.
std::vector<pid_t> s_retired;

void watchNetworkProcess(pid_t pid, long kb)
{
	if (std::find(s_retired.begin(), s_retired.end(), pid) != s_retired.end())
		return;
	for (NetworkProcess& known : s_network)
		if (known.pid == pid)
		{
			known.kb = kb;
			return;
		}
	if (s_network.size() >= MAX_NETWORK_PROCESSES)
		return;
	const int fd = openPidfd(pid);
	if (fd >= 0)
		s_network.push_back({pid, fd, kb, false});
}

// The network processes that ended since the last reading: each is told
// once, with why, and counted.
void noteNetworkEnds()
{
	for (size_t i = 0; i < s_network.size();)
	{
		if (!ended(s_network[i].pidfd))
		{
			++i;
			continue;
		}
		const NetworkProcess& gone = s_network[i];
		if (gone.killed)
			lang::log::log("WebView", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The page engine's network process held %ld MB, past the memory bound of %ld MB: it was killed, and "
				"the pages it served are ended and reported as not loaded",
				gone.kb / 1024, WebProcessWatch::BOUND_MB);
		else
			lang::log::log("WebView", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The page engine's network process ended (it held %ld MB when last read; the page engine ends it "
				"past %u MB): the pages it served are ended and reported as not loaded",
				gone.kb / 1024, WebViewContext::MEMORY_LIMIT_MB);
		::close(gone.pidfd);
		s_network.erase(s_network.begin() + static_cast<long>(i));
		++s_networkEnds;
	}
}

} // namespace

void WebProcessWatch::check()
{
	const double now = secondsNow();
	if (s_lastCheck >= 0 && now - s_lastCheck < CHECK_SECONDS)
		return;
	s_lastCheck = now;
	forgetEndedKills();
	const std::vector<pid_t> running = candidates(now);
	s_retired.erase(std::remove_if(s_retired.begin(), s_retired.end(),
						[&](pid_t pid) { return std::find(running.begin(), running.end(), pid) == running.end(); }),
		s_retired.end());
	for (pid_t pid : running)
	{
		Kind kind;
		long kb = engineProcessMemoryKb(pid, kind);
		if (kind == NETWORK)
			watchNetworkProcess(pid, kb);
		if (kb < BOUND_MB * 1024 || dying(pid))
			continue;
		const int pidfd = openPidfd(pid);
		if (pidfd < 0)
			continue;
		if (!killPastBound(pidfd, pid, kb))
		{
			::close(pidfd);
			continue;
		}
		s_dying.push_back({pid, pidfd});
		if (kind == NETWORK)
		{
			for (NetworkProcess& known : s_network)
				if (known.pid == pid)
				{
					known.kb = kb;
					known.killed = true;
				}
			continue;
		}
		// The view whose page it was tells it, when it hears its process ended.
		while (!s_kills.empty() && now - s_kills.front().when > CLAIM_SECONDS)
			s_kills.pop_front();
		s_kills.push_back({kb / 1024, now});
	}
	noteNetworkEnds();
}

void WebProcessWatch::retireNetworkProcesses()
{
	for (const NetworkProcess& known : s_network)
	{
		::close(known.pidfd);
		s_retired.push_back(known.pid);
	}
	s_network.clear();
	// One not read yet is the context's all the same.
	for (pid_t pid : candidates(secondsNow()))
	{
		Kind kind;
		if (engineProcessMemoryKb(pid, kind) >= 0 && kind == NETWORK &&
			std::find(s_retired.begin(), s_retired.end(), pid) == s_retired.end())
			s_retired.push_back(pid);
	}
}

unsigned WebProcessWatch::networkProcessEnds()
{
	return s_networkEnds;
}

bool WebProcessWatch::claimKill(long& megabytes)
{
	const double now = secondsNow();
	while (!s_kills.empty() && now - s_kills.front().when > CLAIM_SECONDS)
		s_kills.pop_front();
	if (s_kills.empty())
		return false;
	megabytes = s_kills.front().megabytes;
	s_kills.pop_front();
	return true;
}

} // pf
