// What a test changes on the whole machine (a kernel setting, a FUSE
// mount, a tmpfs, a copy of a program under /tmp) is undone also when the
// test's process dies without running a destructor, as when CTest ends a
// test past its time.
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/FuseFolder.h"
#include "support/KernelSetting.h"
#include "support/ProgramCopy.h"
#include "support/SmallDisk.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

// A setting that nothing here relies on (how long the kernel waits for the
// holder of a file lease to let go), so that flipping it for a moment
// disturbs no other test; the guard treats every setting alike.
const char* const SETTING = "fs/lease-break-time";

/** Whether something is mounted at path, as /proc/self/mountinfo lists it. */
bool mountedAt(const std::string& path)
{
	std::ifstream in("/proc/self/mountinfo");
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream fields(line);
		std::string id, parent, device, root, point;
		fields >> id >> parent >> device >> root >> point;
		if (point == path)
			return true;
	}
	return false;
}

/** The processes whose parent is pid, from /proc. */
std::vector<pid_t> childrenOf(pid_t pid)
{
	std::vector<pid_t> children;
	DIR* proc = opendir("/proc");
	if (!proc)
		return children;
	while (const dirent* entry = readdir(proc))
	{
		const pid_t each = static_cast<pid_t>(std::atoi(entry->d_name));
		if (each <= 0)
			continue;
		const std::string stat = testsupport::readFile("/proc/" + std::string(entry->d_name) + "/stat");
		// "pid (name) state ppid ...": the name may hold spaces and parentheses.
		const size_t close = stat.rfind(')');
		if (close == std::string::npos)
			continue;
		std::istringstream rest(stat.substr(close + 1));
		std::string state;
		pid_t parent = 0;
		rest >> state >> parent;
		if (parent == pid)
			children.push_back(each);
	}
	closedir(proc);
	return children;
}

/**
 * Kills pid as CTest kills a test past its time, and more: its process
 * group (it leads one), and every process below it, stopped first so that
 * none starts another on the way.
 */
void killWhole(pid_t pid)
{
	if (pid <= 1)
		return;
	kill(pid, SIGSTOP);
	std::vector<pid_t> below = {pid};
	for (size_t i = 0; i < below.size(); ++i)
		for (pid_t child : childrenOf(below[i]))
		{
			kill(child, SIGSTOP);
			below.push_back(child);
		}
	if (getpgid(pid) == pid)
		kill(-pid, SIGKILL);
	for (pid_t each : below)
		kill(each, SIGKILL);
}

struct Change
{
	const char* what;
	const char* name;
};

// The guard makes a few system calls once the test is gone: far more than
// that takes on a busy machine, and short enough that a test whose changes
// are not undone fails within CTest's time for it.
constexpr std::chrono::seconds UNDONE_BOUND(30);

const Change CHANGES[] = {
	{"setting", "a kernel setting"},
	{"fuse", "a FUSE folder"},
	{"disk", "a tmpfs of its own"},
	{"copy", "a copy of a program another user may run"},
};

// kill -9 of the test's process tree and group, while it holds each change:
// the change is undone within UNDONE_BOUND.
TEST(CleanupGuard, AKilledTestLeavesNoChangeOfTheMachineBehind)
{
	const std::string settingPath = std::string("/proc/sys/") + SETTING;
	std::string notRun;
	for (const Change& c : CHANGES)
	{
		SCOPED_TRACE(c.name);
		char name[] = "/tmp/quarry-guard-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		const std::string dir = name;
		const std::string before = testsupport::readFile(settingPath);
		const std::string value = before.empty() ? std::string("45") : std::to_string(std::atoi(before.c_str()) + 1);

		std::vector<std::string> env;
		for (char** e = environ; *e != nullptr; ++e)
			env.push_back(*e);
		env.push_back(std::string("QUARRY_GUARD_CHILD=") + c.what);
		env.push_back("QUARRY_GUARD_CHILD_DIR=" + dir);
		env.push_back("QUARRY_GUARD_CHILD_VALUE=" + value);
		const std::string held = dir + "/held";
		testsupport::ChildProcess child =
			testsupport::ChildProcess::startTest("CleanupGuardChild.DISABLED_HoldsAChangeUntilKilled", env, dir + "/log");
		ASSERT_TRUE(child.running());
		const bool ready = testsupport::waitUntil(
			[&] { return access(held.c_str(), F_OK) == 0 || child.ended(); }, testsupport::HANG_BOUND);
		const std::string said = testsupport::readFile(held);
		if (said.rfind("not held: ", 0) == 0)
		{
			notRun += "\n  " + std::string(c.name) + ": " + said.substr(10);
			child.wait(testsupport::HANG_BOUND);
			std::system(("rm -rf '" + dir + "'").c_str());
			continue;
		}
		ASSERT_TRUE(ready && !said.empty()) << "the child held nothing\n" << testsupport::readFile(dir + "/log");
		const std::string path = said;
		const std::string what = c.what;
		// The folder of the copy, which goes with it.
		const std::string copyFolder = path.substr(0, path.rfind('/'));
		struct stat info;
		if (what == "setting")
			EXPECT_EQ(std::atoi(testsupport::readFile(settingPath).c_str()), std::atoi(value.c_str()));
		else if (what == "copy")
			EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
		else
			EXPECT_TRUE(mountedAt(path)) << path;

		killWhole(child.pid());
		int status = 0;
		EXPECT_TRUE(child.wait(testsupport::HANG_BOUND, &status));
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << testsupport::describeStatus(status);
		const auto undone = [&] {
			if (what == "setting")
				return testsupport::readFile(settingPath) == before;
			if (what == "copy")
				return stat(copyFolder.c_str(), &info) != 0;
			return !mountedAt(path) && (what != "disk" || stat(path.c_str(), &info) != 0);
		};
		const bool wasUndone = testsupport::waitUntil(undone, UNDONE_BOUND);
		EXPECT_TRUE(wasUndone) << (what == "setting" ? settingPath + " is " + testsupport::readFile(settingPath) + ", was " + before
								   : what == "copy"  ? copyFolder + " is still there"
													 : path + " is still mounted or there");
		// Undone here when it was not, for the machine's sake.
		if (!wasUndone)
		{
			if (what == "setting")
				std::ofstream(settingPath) << before;
			else if (what == "copy")
				std::system(("rm -rf '" + copyFolder + "'").c_str());
			else
			{
				umount2(path.c_str(), MNT_DETACH);
				rmdir(path.c_str());
			}
		}
		std::system(("rm -rf '" + dir + "'").c_str());
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// Disabled: run only as the child of the test above, which asks for it and
// kills it while it holds its change. It writes where the change is (or why
// it holds none) to the file "held" in its folder.
TEST(CleanupGuardChild, DISABLED_HoldsAChangeUntilKilled)
{
	const char* what = std::getenv("QUARRY_GUARD_CHILD");
	const char* dir = std::getenv("QUARRY_GUARD_CHILD_DIR");
	const char* value = std::getenv("QUARRY_GUARD_CHILD_VALUE");
	if (what == nullptr || dir == nullptr || value == nullptr)
		GTEST_SKIP() << "runs as the child of CleanupGuard.AKilledTestLeavesNoChangeOfTheMachineBehind";
	// A process group of its own, which the test kills whole.
	ASSERT_EQ(setpgid(0, 0), 0) << std::strerror(errno);
	const std::string folder = dir;
	std::unique_ptr<testsupport::KernelSetting> setting;
	std::unique_ptr<testsupport::FuseFolder> fuse;
	std::unique_ptr<testsupport::SmallDisk> disk;
	std::unique_ptr<testsupport::ProgramCopy> copy;
	std::string held;
	std::string whyNot;
	if (std::string(what) == "setting")
	{
		setting.reset(new testsupport::KernelSetting(SETTING, value));
		held = setting->set() ? SETTING : "";
		whyNot = setting->whyNot();
	}
	else if (std::string(what) == "fuse")
	{
		ASSERT_EQ(mkdir((folder + "/folder").c_str(), 0700), 0);
		fuse.reset(new testsupport::FuseFolder(folder + "/folder", folder + "/seen"));
		held = fuse->mounted() ? fuse->path() : "";
		whyNot = fuse->whyNot();
	}
	else if (std::string(what) == "disk")
	{
		disk.reset(new testsupport::SmallDisk());
		held = disk->mounted() ? disk->dir() : "";
		whyNot = disk->whyNot();
	}
	else
	{
		// Any file serves as the program: only where its copy goes counts.
		std::ofstream(folder + "/program") << "#!/bin/sh\n";
		copy.reset(new testsupport::ProgramCopy(folder + "/program"));
		held = copy->made() ? copy->path() : "";
		whyNot = copy->whyNot();
	}
	std::ofstream(folder + "/held.new") << (held.empty() ? "not held: " + whyNot : held);
	ASSERT_EQ(std::rename((folder + "/held.new").c_str(), (folder + "/held").c_str()), 0);
	if (held.empty())
		return;
	// Bounded: the test kills it long before.
	std::this_thread::sleep_for(testsupport::HANG_BOUND);
}

} // namespace
