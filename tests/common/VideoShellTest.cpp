// A video played from Lua in a real shell run: the frame loop stops while
// it plays and runs again afterwards.

#include "pf/TestVideos.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

struct Logged
{
	long long millis;
	std::string what;
};

/** The lines the shell test program logged under its tag. */
std::vector<Logged> shellLines(const std::string& log)
{
	std::vector<Logged> lines;
	std::istringstream in(log);
	const std::string prefix = "[INFO] (GameShell): ";
	for (std::string line; std::getline(in, line);)
	{
		if (line.rfind(prefix, 0) != 0)
			continue;
		std::istringstream fields(line.substr(prefix.size()));
		Logged logged;
		fields >> logged.millis;
		std::getline(fields >> std::ws, logged.what);
		lines.push_back(logged);
	}
	return lines;
}

class VideoShellTest : public ::testing::Test
{
protected:
	std::filesystem::path dir;

	void SetUp() override
	{
		char name[] = "/tmp/quarry-shell-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(name));
		dir = name;
		std::filesystem::create_directories(dir / "bundle");
		std::filesystem::create_directories(dir / "appdata");
	}

	void TearDown() override
	{
		std::error_code ignored;
		std::filesystem::remove_all(dir, ignored);
	}

	/** Runs the shell program headless; its exit code, or -1 when it had to be killed after the time limit. */
	int runShell(const std::string& output, int seconds)
	{
		std::vector<std::string> args = {QUARRY_GAMECORE_SHELL, "--virtual-clock", "--data-root",
			(dir / "appdata").string(), "--bundle-root", (dir / "bundle").string()};
		std::vector<char*> argv;
		for (std::string& a : args)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_adddup2(&actions, 1, 2);
		pid_t pid = 0;
		const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		EXPECT_EQ(0, error);
		if (error != 0)
			return -1;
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
};

TEST_F(VideoShellTest, FramesRunAgainAfterAVideoPlayedFromLua)
{
	// Ten frames at ten a second: the movie plays for one second.
	if (!pftest::makeTestVideo((dir / "bundle" / "intro.ogg").string(), 10))
		GTEST_SKIP() << "gst-launch-1.0 with the Theora and Ogg plugins is needed to make the movie";
	struct Row
	{
		const char* video;
		/** How long the loop must at least have waited. */
		long long waitMillis;
	} rows[] = {
		{"intro.ogg", 500},
		{"missing.ogg", 0},
		{"../intro.ogg", 0}, // outside the bundle: refused like a missing file
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.video);
		std::ofstream(dir / "bundle" / "shelltest.lua") << R"(
			frame = 0
			videoFrame = 0
			function update(step, rawStep)
				frame = frame + 1
				if frame == 3 then
					videoFrame = frame
					playVideo(")" << row.video << R"(")
				elseif videoFrame > 0 and frame == videoFrame + 5 then
					-- five frames after the video: the loop runs again
					requestExit()
				end
			end
		)";
		const std::string output = (dir / "output.txt").string();
		const int code = runShell(output, 60);
		std::stringstream log;
		log << std::ifstream(output).rdbuf();
		ASSERT_EQ(0, code) << "the run did not end by itself (-1: killed)\n" << log.str();

		std::vector<std::string> fromFrame3;
		long long stopped = -1;
		long long restarted = -1;
		for (const Logged& line : shellLines(log.str()))
		{
			if (line.what == "frame 3" || !fromFrame3.empty())
				fromFrame3.push_back(line.what);
			if (!fromFrame3.empty() && stopped < 0 && line.what == "activate 0")
				stopped = line.millis;
			if (stopped >= 0 && restarted < 0 && line.what == "activate 1")
				restarted = line.millis;
		}
		const std::vector<std::string> expected = {"frame 3", "activate 0", "activateAudio 0", "activate 1",
			"activateAudio 1", "frame 4", "frame 5", "frame 6", "frame 7", "frame 8", "exit requested", "activate 0",
			"activateAudio 0", "terminate after 8 frames"};
		EXPECT_EQ(expected, fromFrame3) << log.str();
		EXPECT_GE(restarted - stopped, row.waitMillis) << "the loop waited for the movie";
	}
}

} // namespace
