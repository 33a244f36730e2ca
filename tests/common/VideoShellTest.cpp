// A video played from Lua in a real shell run: the frame loop stops while
// it plays and runs again afterwards.

#include "ProgramFixture.h"
#include "pf/TestVideos.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace coretest
{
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

class VideoShellTest : public ProgramFixture
{
protected:
	void SetUp() override
	{
		ProgramFixture::SetUp();
		ASSERT_FALSE(HasFatalFailure());
		std::filesystem::create_directories(dir / "bundle");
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
		const int code = runHeadless(QUARRY_GAMECORE_SHELL, (dir / "bundle").string(), {}, HANG_SECONDS);
		ASSERT_EQ(0, code) << "the run did not end by itself (-1: killed)\n" << output;

		std::vector<std::string> fromFrame3;
		long long stopped = -1;
		long long restarted = -1;
		for (const Logged& line : shellLines(output))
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
		EXPECT_EQ(expected, fromFrame3) << output;
		EXPECT_GE(restarted - stopped, row.waitMillis) << "the loop waited for the movie";
	}
}

} // namespace
} // coretest
