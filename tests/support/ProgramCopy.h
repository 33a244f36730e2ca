#ifndef TESTS_SUPPORT_PROGRAMCOPY_H
#define TESTS_SUPPORT_PROGRAMCOPY_H

#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/CleanupGuard.h"
#include "support/FileText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

/**
 * A copy of a program, for a test that runs it as another user, in a fresh
 * folder under /tmp that every user may pass through. The program is built
 * in the checkout, which may sit in a folder only its owner may enter (a
 * clone into a `mktemp -d` folder, a checkout under /root), and another
 * user cannot reach it there. Removed when the object goes, and by a
 * CleanupGuard when the test's process ends without its destructor (a
 * crash, CTest's time-out): a copy of a test's program in /tmp for each
 * killed run would pile up. made() is false when no copy could be made,
 * whyNot() saying why, for the test to skip.
 */
class ProgramCopy
{
public:
	explicit ProgramCopy(const std::string& program)
	{
		namespace fs = std::filesystem;
		char pattern[] = "/tmp/quarry-program-copy-XXXXXX";
		if (!mkdtemp(pattern))
		{
			m_whyNot = std::string("mkdtemp: ") + std::strerror(errno);
			return;
		}
		m_dir = pattern;
		m_path = m_dir + "/" + fs::path(program).filename().string();
		// Only what the copy puts there: a step over a file not made yet
		// fails harmlessly.
		if (!m_guard.start({{CleanupGuard::Step::REMOVE_FILE, m_path, std::string()},
				{CleanupGuard::Step::REMOVE_FILE, helpOutput(), std::string()},
				{CleanupGuard::Step::REMOVE_FOLDER, m_dir, std::string()}}))
		{
			m_whyNot = "cannot start the process that removes " + m_dir + ": " + m_guard.whyNot();
			rmdir(m_dir.c_str());
			m_dir.clear();
			return;
		}
		// Others may pass through to the copy, not list what is there.
		std::error_code error;
		if (chmod(m_dir.c_str(), 0711) != 0)
			m_whyNot = "cannot open " + m_dir + " to other users: " + std::strerror(errno);
		else if (!fs::copy_file(program, m_path, error) || chmod(m_path.c_str(), 0755) != 0)
			m_whyNot = "cannot copy " + program + " to " + m_path + ": " + (error ? error.message() : std::strerror(errno));
		else
			m_made = true;
	}

	~ProgramCopy()
	{
		if (!m_dir.empty())
		{
			std::error_code ignored;
			std::filesystem::remove_all(m_dir, ignored);
		}
		m_guard.dismiss();
	}

	ProgramCopy(const ProgramCopy&) = delete;
	ProgramCopy& operator=(const ProgramCopy&) = delete;

	bool made() const { return m_made; }
	const std::string& whyNot() const { return m_whyNot; }
	/** The copy of the program. */
	const std::string& path() const { return m_path; }

	/**
	 * Whether the copy runs as user and group: "" when its --help ends with
	 * exit code 0, else why not (the copy was not made, the user may not
	 * reach /tmp or run from it, the program failed), with what it wrote.
	 */
	std::string whyItCannotRunAs(uid_t user, gid_t group) const
	{
		if (!m_made)
			return m_whyNot;
		const std::string output = helpOutput();
		std::vector<std::string> args = {m_path, "--help"};
		std::vector<char*> argv;
		for (std::string& a : args)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		ChildProcess program = ChildProcess::start(argv.data(), environ, output, std::string(), user, group);
		if (!program.running())
			return m_path + " could not be started as uid " + std::to_string(user) +
				" (switching users needs root, and the user must be let reach and run it)";
		int status = 0;
		const bool ended = program.wait(HANG_BOUND, &status);
		const std::string said = readFile(output);
		std::remove(output.c_str());
		if (!ended)
			return m_path + " --help did not end within " + std::to_string(HANG_BOUND.count()) + " s as uid " +
				std::to_string(user) + "\n" + said;
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			return m_path + " --help ended with " + describeStatus(status) + " as uid " + std::to_string(user) +
				" (a folder above it that user may not enter?)\n" + said;
		return std::string();
	}

private:
	/** Where whyItCannotRunAs() keeps what the copy said, for a moment. */
	std::string helpOutput() const { return m_dir + "/help.txt"; }

	std::string m_dir;
	std::string m_path;
	std::string m_whyNot;
	bool m_made = false;
	CleanupGuard m_guard;
};

} // namespace testsupport

#endif
