#include "ChildProcess_linux.h"

#include <lang/log.h>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pf
{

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
	int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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
	pid_t pid;
	if (!spawn(args, -1, pid))
		return NOT_STARTED;
	int status = 0;
	if (waitUntil(pid, Clock::now() + std::chrono::milliseconds(waitMillis), status))
		return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SUCCEEDED : FAILED;
	std::thread([pid] {
		int ignored;
		while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR)
		{
		}
	}).detach();
	return STILL_RUNNING;
}

} // pf
