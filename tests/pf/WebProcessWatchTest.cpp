#include "pf/linux/WebProcessWatch_linux.h"

#include "support/BoundedWait.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

// A field of /proc/PID/status, as text; empty when the process is gone.
std::string statusField(pid_t pid, const std::string& name)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/status");
	for (std::string line; std::getline(in, line);)
		if (line.compare(0, name.size() + 1, name + ":") == 0)
			return line.substr(line.find_first_not_of(" \t", name.size() + 1));
	return std::string();
}

// Waits (within the test's bound) for the child's next change the tracer
// hears of: true with its wait status.
bool nextChange(pid_t pid, int& status)
{
	const auto until = std::chrono::steady_clock::now() + testsupport::HANG_BOUND;
	for (;;)
	{
		const pid_t got = ::waitpid(pid, &status, __WALL | WNOHANG);
		if (got == pid)
			return true;
		if (got < 0 || std::chrono::steady_clock::now() > until)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

// A process killed does not end at once: it ends when it next runs, and
// gives its memory back as it goes, which on a busy machine takes longer
// than one of the watch's readings. Here the process stands in for one of
// the page engine's web processes (by its name, as the watch knows them)
// and is held, killed, at its exit with all its memory: the test traces it
// and stops it there, as a tracer may.
TEST(WebProcessWatchTest, AKilledProcessThatHasNotEndedYetIsNeitherKilledNorToldAgain)
{
	// What an earlier test in this process left unclaimed.
	long megabytes = 0;
	while (pf::WebProcessWatch::claimKill(megabytes))
	{
	}
	const long size = (pf::WebProcessWatch::BOUND_MB + 64) * 1024 * 1024;
	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; ++e)
		env.push_back(*e);
	env.push_back("QUARRY_WATCH_CHILD_BYTES=" + std::to_string(size));
	testsupport::ChildProcess child = testsupport::ChildProcess::startTest(
		"WebProcessWatchChild.DISABLED_HoldsItsMemory", env, "/dev/null");
	ASSERT_TRUE(child.running());
	const pid_t pid = child.pid();
	const auto until = std::chrono::steady_clock::now() + testsupport::HANG_BOUND;
	auto ready = [&] {
		return statusField(pid, "Name") == "WebKitWebProces" &&
			std::atol(statusField(pid, "RssAnon").c_str()) >= size / 1024;
	};
	while (!ready() && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	ASSERT_TRUE(ready()) << "the child never held its memory";
	if (::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) != 0)
		GTEST_SKIP() << "cannot trace a child here: " << std::strerror(errno);
	// Lets the child end, also when an assertion returns early: it is
	// killed (again), and let go wherever it stopped.
	struct LetGo
	{
		pid_t pid;
		~LetGo()
		{
			if (::ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0)
				return;
			::kill(pid, SIGKILL);
			int status = 0;
			if (nextChange(pid, status) && WIFSTOPPED(status))
				::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
		}
	} letGo{pid};

	// Readings as the frames make them, past the least time between two.
	auto read = [] {
		std::this_thread::sleep_for(std::chrono::duration<double>(pf::WebProcessWatch::CHECK_SECONDS * 1.5));
		pf::WebProcessWatch::check();
	};
	read();
	int status = 0;
	ASSERT_TRUE(nextChange(pid, status)) << "the process past the bound was not killed";
	ASSERT_TRUE(WIFSTOPPED(status) && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
		<< testsupport::describeStatus(status);
	ASSERT_GE(std::atol(statusField(pid, "RssAnon").c_str()), size / 1024);
	for (int i = 0; i < 5; ++i)
		read();
	EXPECT_TRUE(pf::WebProcessWatch::claimKill(megabytes)) << "the kill was not told";
	EXPECT_GE(megabytes, pf::WebProcessWatch::BOUND_MB);
	EXPECT_FALSE(pf::WebProcessWatch::claimKill(megabytes))
		<< "one kill was told twice: a crash of another view's process would be told as a kill";

	// Let go, it ends as killed; the watch forgets it.
	ASSERT_EQ(0, ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr)) << std::strerror(errno);
	ASSERT_TRUE(child.wait(testsupport::HANG_BOUND, &status));
	EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::describeStatus(status);
	read();
	EXPECT_FALSE(pf::WebProcessWatch::claimKill(megabytes));
}

// Disabled: run only as the child of the test above. Named as the page
// engine's web processes are, it fills its memory and waits.
TEST(WebProcessWatchChild, DISABLED_HoldsItsMemory)
{
	const char* bytes = std::getenv("QUARRY_WATCH_CHILD_BYTES");
	if (bytes == nullptr)
		GTEST_SKIP() << "runs as the child of WebProcessWatchTest";
	// The kernel keeps 15 characters of it, as of the page engine's.
	ASSERT_EQ(0, ::prctl(PR_SET_NAME, "WebKitWebProcess", 0, 0, 0));
	const size_t size = std::strtoul(bytes, nullptr, 10);
	void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(MAP_FAILED, memory);
	std::memset(memory, 1, size);
	for (;;)
		::pause();
}

} // namespace
