#ifndef TESTS_COMMON_PROGRAMFIXTURE_H
#define TESTS_COMMON_PROGRAMFIXTURE_H

// A program run headless on the virtual clock, over app data of its own in a
// fresh folder that also holds the run's log.

#include "ProgramRun.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace coretest
{

class ProgramFixture : public ::testing::Test
{
protected:
	/** The test's folder; the program's app data is its "appdata". */
	std::filesystem::path dir;
	/** Everything the last run wrote; only its standard output when the run kept its errors apart. */
	std::string output;
	/** The last run's standard error when it was kept apart. */
	std::string errors;

	void SetUp() override
	{
		char name[] = "/tmp/quarry-program-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(name));
		dir = name;
		std::filesystem::create_directories(dir / "appdata");
	}

	void TearDown() override
	{
		std::error_code ignored;
		std::filesystem::remove_all(dir, ignored);
	}

	/**
	 * Runs program over bundleRoot with args, killed after seconds; its exit
	 * code as runProgram gives it. With an environment the program gets that
	 * one (see runProgram) and its standard error goes to errors.
	 */
	int runHeadless(const std::string& program, const std::string& bundleRoot, std::vector<std::string> args,
		int seconds, const std::vector<std::string>* environment = nullptr)
	{
		args.insert(args.begin(),
			{"--virtual-clock", "--data-root", (dir / "appdata").string(), "--bundle-root", bundleRoot});
		const ProgramRun run = runProgram(program, args, (dir / "output.txt").string(), seconds, environment,
			environment ? (dir / "errors.txt").string() : std::string());
		output = run.output;
		errors = run.errors;
		return run.exitCode;
	}
};

} // coretest

#endif
