#ifndef TESTS_COMMON_PROGRAMRUN_H
#define TESTS_COMMON_PROGRAMRUN_H

// The real program (quarry) run headless as a player runs it: its own
// process, the offscreen video driver, stdout and stderr into one log.

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace coretest
{

struct ProgramRun
{
	/** The exit code; 128 + the signal when one ended it; -1 when it had to be killed or did not start. */
	int exitCode = -1;
	/** Everything the program wrote. */
	std::string output;
};

/** Starts the program with args, its output going to logPath; its process id, or -1. */
inline pid_t startProgram(const std::string& program, std::vector<std::string> args, const std::string& logPath)
{
	args.insert(args.begin(), program);
	std::vector<char*> argv;
	for (std::string& a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t pid = 0;
	const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	return error == 0 ? pid : -1;
}

/**
 * Waits up to seconds for the started program to end: its exit code, 128 +
 * the signal when one ended it; -1 when it had to be killed.
 */
inline int waitForProgram(pid_t pid, int seconds)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	int status = 0;
	while (waitpid(pid, &status, WNOHANG) == 0)
	{
		if (std::chrono::steady_clock::now() > deadline)
		{
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/** Everything in the file at path. */
inline std::string readLog(const std::string& path)
{
	std::stringstream text;
	text << std::ifstream(path).rdbuf();
	return text.str();
}

/** Waits up to seconds for text to appear in the log at path; false when it did not. */
inline bool waitForOutput(const std::string& path, const std::string& text, int seconds)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (readLog(path).find(text) == std::string::npos)
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

/** Runs the program with args, killing it after seconds; its output goes through logPath. */
inline ProgramRun runProgram(const std::string& program, std::vector<std::string> args, const std::string& logPath,
	int seconds)
{
	ProgramRun run;
	const pid_t pid = startProgram(program, std::move(args), logPath);
	if (pid < 0)
		return run;
	run.exitCode = waitForProgram(pid, seconds);
	run.output = readLog(logPath);
	return run;
}

/** The lines of output that start with prefix, without it. */
inline std::vector<std::string> linesStartingWith(const std::string& output, const std::string& prefix)
{
	std::vector<std::string> lines;
	std::istringstream in(output);
	for (std::string line; std::getline(in, line);)
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line.substr(prefix.size()));
	return lines;
}

} // coretest

#endif
