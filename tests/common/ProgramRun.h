#ifndef TESTS_COMMON_PROGRAMRUN_H
#define TESTS_COMMON_PROGRAMRUN_H

// The real program (quarry) run headless as a player runs it: its own
// process, the offscreen video driver, stdout and stderr into one log.

#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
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
	/** Everything the program wrote; only its standard output when errorPath was given. */
	std::string output;
	/** Its standard error, when errorPath was given. */
	std::string errors;
};

/** testsupport::HANG_BOUND in the whole seconds that the waits here take. */
constexpr int HANG_SECONDS = static_cast<int>(testsupport::HANG_BOUND.count());

/**
 * Starts the program with args; its output goes to logPath, its standard
 * error too unless errorPath names a file of its own. The environment is the
 * test's, or the given one ("NAME=value" each) with the offscreen video
 * driver. The process, killed when the result goes while it still runs; no
 * process when it did not start.
 */
inline testsupport::ChildProcess startProgram(const std::string& program, std::vector<std::string> args,
	const std::string& logPath, const std::vector<std::string>* environment = nullptr,
	const std::string& errorPath = std::string())
{
	args.insert(args.begin(), program);
	std::vector<char*> argv;
	for (std::string& a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	std::vector<std::string> given;
	std::vector<char*> envp;
	if (environment)
	{
		given = *environment;
		given.push_back("SDL_VIDEODRIVER=offscreen");
		for (std::string& e : given)
			envp.push_back(&e[0]);
		envp.push_back(nullptr);
	}
	return testsupport::ChildProcess::start(argv.data(), environment ? envp.data() : environ, logPath, errorPath);
}

/**
 * Waits up to seconds for the started program to end: its exit code, 128 +
 * the signal when one ended it; -1 when it had to be killed.
 */
inline int waitForProgram(testsupport::ChildProcess& program, int seconds)
{
	int status = 0;
	if (!program.wait(std::chrono::seconds(seconds), &status))
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/** Everything in the file at path. */
inline std::string readLog(const std::string& path)
{
	return testsupport::readFile(path);
}

/** Waits up to seconds for text to appear in the log at path; false when it did not. */
inline bool waitForOutput(const std::string& path, const std::string& text, int seconds)
{
	return testsupport::waitUntil([&] { return readLog(path).find(text) != std::string::npos; },
		std::chrono::seconds(seconds), std::chrono::milliseconds(20));
}

/** Runs the program (see startProgram), killing it after seconds. */
inline ProgramRun runProgram(const std::string& program, std::vector<std::string> args, const std::string& logPath,
	int seconds, const std::vector<std::string>* environment = nullptr, const std::string& errorPath = std::string())
{
	ProgramRun run;
	testsupport::ChildProcess started = startProgram(program, std::move(args), logPath, environment, errorPath);
	if (!started.running())
		return run;
	run.exitCode = waitForProgram(started, seconds);
	run.output = readLog(logPath);
	if (!errorPath.empty())
		run.errors = readLog(errorPath);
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
