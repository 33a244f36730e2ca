#ifndef TESTS_SUPPORT_PROGRAMCOPY_H
#define TESTS_SUPPORT_PROGRAMCOPY_H

#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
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
 * user cannot reach it there. The files the sanitizers' options in the
 * environment name (suppressions=FILE, in the checkout too) are copied
 * beside it, and environment() names the copies. Removed when the object
 * goes. made() is false when no copy could be made, whyNot() saying why,
 * for the test to skip.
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
		// Others may pass through to the copy, not list what is there.
		std::error_code error;
		m_path = m_dir + "/" + fs::path(program).filename().string();
		if (chmod(m_dir.c_str(), 0711) != 0)
			m_whyNot = "cannot open " + m_dir + " to other users: " + std::strerror(errno);
		else if (!fs::copy_file(program, m_path, error) || chmod(m_path.c_str(), 0755) != 0)
			m_whyNot = "cannot copy " + program + " to " + m_path + ": " + (error ? error.message() : std::strerror(errno));
		else
			m_made = copyOptionFiles();
	}

	~ProgramCopy()
	{
		if (!m_dir.empty())
		{
			std::error_code ignored;
			std::filesystem::remove_all(m_dir, ignored);
		}
	}

	ProgramCopy(const ProgramCopy&) = delete;
	ProgramCopy& operator=(const ProgramCopy&) = delete;

	bool made() const { return m_made; }
	const std::string& whyNot() const { return m_whyNot; }
	/** The copy of the program. */
	const std::string& path() const { return m_path; }
	/** The test's environment ("NAME=value" each), its sanitizers' files the copies beside the program. */
	const std::vector<std::string>& environment() const { return m_environment; }

	/**
	 * Whether the copy runs as user and group: "" when its --help ends with
	 * exit code 0, else why not (the copy was not made, the user may not
	 * reach /tmp or run from it, the program failed), with what it wrote.
	 */
	std::string whyItCannotRunAs(uid_t user, gid_t group) const
	{
		if (!m_made)
			return m_whyNot;
		const std::string output = m_dir + "/help.txt";
		std::vector<std::string> args = {m_path, "--help"};
		std::vector<char*> argv;
		for (std::string& a : args)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		std::vector<std::string> env = m_environment;
		std::vector<char*> envp;
		for (std::string& e : env)
			envp.push_back(&e[0]);
		envp.push_back(nullptr);
		ChildProcess program = ChildProcess::start(argv.data(), envp.data(), output, std::string(), user, group);
		if (!program.running())
			return m_path + " did not start as uid " + std::to_string(user) + " (switching users needs root)";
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
	bool copyOptionFiles()
	{
		namespace fs = std::filesystem;
		static const char* const OPTIONS[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS",
			"MSAN_OPTIONS"};
		for (char** e = environ; *e != nullptr; ++e)
		{
			std::string entry = *e;
			const size_t equals = entry.find('=');
			const std::string name = entry.substr(0, equals);
			bool sanitizer = false;
			for (const char* option : OPTIONS)
				sanitizer = sanitizer || name == option;
			if (sanitizer && equals != std::string::npos)
			{
				// "a=1:suppressions=FILE:b=2"
				std::string options;
				const std::string value = entry.substr(equals + 1);
				for (size_t start = 0; start <= value.size();)
				{
					size_t colon = value.find(':', start);
					if (colon == std::string::npos)
						colon = value.size();
					std::string option = value.substr(start, colon - start);
					const std::string key = "suppressions=";
					if (option.rfind(key, 0) == 0 && option.size() > key.size())
					{
						const std::string copy = m_dir + "/" + name + ".supp";
						std::error_code error;
						if (!fs::copy_file(option.substr(key.size()), copy, error) || chmod(copy.c_str(), 0644) != 0)
						{
							m_whyNot = "cannot copy " + option.substr(key.size()) + " (" + name + ") to " + copy +
								": " + (error ? error.message() : std::strerror(errno));
							return false;
						}
						option = key + copy;
					}
					options += (options.empty() ? "" : ":") + option;
					start = colon + 1;
				}
				entry = name + "=" + options;
			}
			m_environment.push_back(entry);
		}
		return true;
	}

	std::string m_dir;
	std::string m_path;
	std::string m_whyNot;
	std::vector<std::string> m_environment;
	bool m_made = false;
};

} // namespace testsupport

#endif
