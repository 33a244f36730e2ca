// The leak check at the end of a sanitizer build's process: a library
// closed during the run leaves nothing that looks like a leak of ours, and a
// block of ours that nothing holds is still reported, by its own frame.
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Each on a thread of its own, whose stack is gone when the check runs: no
// stale copy of a pointer there can hide a block from it.
__attribute__((noinline)) void plantedLeak()
{
	char* block = new char[128];
	block[0] = 1;
}

__attribute__((noinline)) void loadTakeAndClose()
{
	void* library = dlopen(QUARRY_HELD_BLOCK_LIBRARY, RTLD_NOW);
	ASSERT_NE(library, nullptr) << dlerror();
	auto take = reinterpret_cast<void (*)()>(dlsym(library, "heldBlockTake"));
	ASSERT_NE(take, nullptr) << dlerror();
	take();
	EXPECT_EQ(dlclose(library), 0) << dlerror();
}

size_t countOf(const std::string& text, const std::string& what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		++count;
	return count;
}

} // namespace

// Run only by KeptLibraries.LeakCheckAtExitSeesThroughClosedLibraries.
TEST(KeptLibrariesChild, DISABLED_ClosesALibraryThatHoldsABlock)
{
	std::thread(loadTakeAndClose).join();
	if (std::getenv("QUARRY_PLANT_LEAK"))
		std::thread(plantedLeak).join();
}

TEST(KeptLibraries, LeakCheckAtExitSeesThroughClosedLibraries)
{
	struct Case
	{
		const char* name;
		bool plant;
	};
	const Case cases[] = {
		{"the library's block only", false},
		{"the library's block and one of ours", true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		char name[] = "/tmp/quarry-leakcheck-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		const std::string dir = name;
		const std::string output = dir + "/output";

		// The leak check on whatever this run was given, with no option
		// given twice: the sanitizers read the first.
		std::vector<std::string> env;
		std::string asan = "detect_leaks=1";
		for (char** e = environ; *e != nullptr; ++e)
		{
			const std::string entry = *e;
			if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
				asan = entry.substr(13) + ":" + asan;
			else
				env.push_back(entry);
		}
		env.push_back("ASAN_OPTIONS=" + asan);
		if (c.plant)
			env.push_back("QUARRY_PLANT_LEAK=1");
		testsupport::ChildProcess child =
			testsupport::ChildProcess::startTest("KeptLibrariesChild.DISABLED_ClosesALibraryThatHoldsABlock", env, output);
		ASSERT_TRUE(child.running());
		int status = 0;
		const bool ended = child.wait(testsupport::HANG_BOUND, &status);
		const std::string said = testsupport::readFile(output);
		std::error_code ignored;
		std::filesystem::remove_all(dir, ignored);
		ASSERT_TRUE(ended) << said;

		EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
		EXPECT_EQ(said.find("<unknown module>"), std::string::npos) << said;
		if (c.plant)
		{
			EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
			EXPECT_EQ(countOf(said, "Direct leak of"), 1u) << said;
			EXPECT_NE(said.find("Direct leak of 128 byte(s) in 1 object(s)"), std::string::npos) << said;
			EXPECT_NE(said.find("plantedLeak"), std::string::npos) << said;
		}
		else
		{
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::describeStatus(status) << "\n" << said;
			EXPECT_EQ(said.find("LeakSanitizer"), std::string::npos) << said;
		}
	}
}
