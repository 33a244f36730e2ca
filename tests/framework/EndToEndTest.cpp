// The quarry program with the test application, run headless on SDL's
// offscreen driver and the virtual clock.
#include "app/TestApp.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{

std::string readFile(const std::string& name)
{
	std::ifstream in(name, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

/** The names in a folder, sorted, without . and .. */
std::vector<std::string> namesIn(const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* d = opendir(folder.c_str()))
	{
		while (const dirent* entry = readdir(d))
			if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
				names.push_back(entry->d_name);
		closedir(d);
	}
	std::sort(names.begin(), names.end());
	return names;
}

/** The lines the test application logged, without the tag. */
std::vector<std::string> appLines(const std::string& log)
{
	std::vector<std::string> lines;
	std::istringstream in(log);
	std::string line;
	const std::string prefix = "[INFO] (TestApp): ";
	while (std::getline(in, line))
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line.substr(prefix.size()));
	return lines;
}

struct Rgba
{
	int r, g, b;
};

bool near(Rgba pixel, uint32_t argb)
{
	// The on-screen buffer is RGB 5-6-5: allow its rounding.
	auto close = [](int value, int expected) { return value >= expected - 8 && value <= expected + 8; };
	return close(pixel.r, int((argb >> 16) & 255)) && close(pixel.g, int((argb >> 8) & 255)) &&
		close(pixel.b, int(argb & 255));
}

/** Checks that the PNG file holds the test application's picture of frame. */
void expectPictureOfFrame(const std::string& file, int frame)
{
	png_image image;
	memset(&image, 0, sizeof image);
	image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << file;
	image.format = PNG_FORMAT_RGBA;
	std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
	ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
	ASSERT_EQ(image.width, 1024u);
	ASSERT_EQ(image.height, 768u);
	auto at = [&](int x, int y) {
		const uint8_t* p = &pixels[(size_t(y) * 1024 + size_t(x)) * 4];
		return Rgba{p[0], p[1], p[2]};
	};
	// The bar spans x barLeft(frame) + 0..99 and y 200..299 from the top; the
	// frames before and after would have it 10 pixels to either side.
	const int left = testapp::TestApp::barLeft(frame);
	EXPECT_TRUE(near(at(left, 200), testapp::TestApp::BAR)) << "frame " << frame;
	EXPECT_TRUE(near(at(left + 99, 299), testapp::TestApp::BAR)) << "frame " << frame;
	EXPECT_TRUE(near(at(left - 1, 250), testapp::TestApp::BACKGROUND)) << "frame " << frame;
	EXPECT_TRUE(near(at(left + 100, 250), testapp::TestApp::BACKGROUND)) << "frame " << frame;
	EXPECT_TRUE(near(at(left + 50, 199), testapp::TestApp::BACKGROUND));
	EXPECT_TRUE(near(at(left + 50, 300), testapp::TestApp::BACKGROUND));
	EXPECT_TRUE(near(at(0, 0), testapp::TestApp::BACKGROUND));
	EXPECT_TRUE(near(at(1023, 767), testapp::TestApp::BACKGROUND));
}

class EndToEnd : public ::testing::Test
{
protected:
	std::string dir;

	void SetUp() override
	{
		char name[] = "quarry-e2e-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		char* cwd = getcwd(nullptr, 0);
		dir = std::string(cwd) + "/" + name;
		free(cwd);
	}

	void TearDown() override
	{
		if (!HasFailure())
			std::system(("rm -rf '" + dir + "'").c_str());
	}

	/** The program with args, its output to the file output; killed when the result goes while it still runs. */
	testsupport::ChildProcess spawn(const std::vector<std::string>& args, const std::string& output)
	{
		std::vector<std::string> all = {QUARRY_EXECUTABLE, "--data-root", dir + "/appdata"};
		all.insert(all.end(), args.begin(), args.end());
		std::vector<char*> argv;
		for (std::string& a : all)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		testsupport::ChildProcess program = testsupport::ChildProcess::start(argv.data(), environ, output);
		EXPECT_TRUE(program.running());
		return program;
	}

	/** The program's exit code (128 + the signal that ended it); -1 when it had to be killed or did not start. */
	int waitFor(testsupport::ChildProcess program)
	{
		if (!program.running())
			return -1;
		const pid_t pid = program.pid();
		int status = 0;
		if (!program.wait(testsupport::HANG_BOUND, &status))
		{
			ADD_FAILURE() << "the program (pid " << pid << ") did not end within " << testsupport::HANG_BOUND.count()
						  << " s; killed";
			return -1;
		}
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}
};

TEST_F(EndToEnd, SixtyFramesOnEachBackEndCaptureFrameThirtyAndTerminate)
{
	for (const char* renderer : {"1", "0"})
	{
		SCOPED_TRACE(std::string("renderer ") + renderer);
		const std::string capture = dir + "/capture" + renderer + ".png";
		const std::string script = dir + "/script.txt";
		std::ofstream(script) << "5 touch-began 2 100 200\n"
								 "6 touch-moved 2 110.9 210\n"
								 "7 touch-ended 2 120 220\n"
								 "8 mouse-down 300 400\n"
								 "9 mouse-move 310 405\n"
								 "10 mouse-up 320 410\n";
		const std::string output = dir + "/out" + renderer + ".txt";
		int code = waitFor(spawn({"--renderer", renderer, "--virtual-clock", "--frames", "60", "--capture-frame",
									 "30", "--capture-file", capture, "--script", script},
			output));
		const std::string log = readFile(output);
		ASSERT_EQ(code, 0) << log;

		std::vector<std::string> lines = appLines(log);
		ASSERT_FALSE(lines.empty()) << log;
		EXPECT_EQ(lines.front(), std::string("init renderer ") + renderer + " size 1024x768 orientation 1");
		EXPECT_EQ(lines.back(), "terminate after 60 frames");
		int frames = 0;
		std::vector<std::string> touches;
		for (const std::string& line : lines)
		{
			if (line.rfind("frame ", 0) == 0)
			{
				++frames;
				// Every step is one refresh of the virtual clock.
				EXPECT_EQ(line, "frame " + std::to_string(frames) + " step 0.016667");
			}
			if (line.rfind("touch", 0) == 0 || line.rfind("key", 0) == 0)
				touches.push_back(line);
		}
		EXPECT_EQ(frames, 60);
		EXPECT_EQ(touches, (std::vector<std::string>{"touchBegan 100 200", "keyDown LBUTTON", "touchMoved 110 210",
							   "touchEnded 120 220", "keyUp LBUTTON", "touchBegan 300 400", "keyDown LBUTTON",
							   "touchMoved 310 405", "touchEnded 320 410", "keyUp LBUTTON"}));

		expectPictureOfFrame(capture, 30);
	}
}

TEST_F(EndToEnd, LaunchNotificationUrlRotationAndActivationReachTheApplication)
{
	const std::string script = dir + "/script.txt";
	std::ofstream(script) << "3 rotate 4\n"
							 "4 rotate 2\n"
							 "5 resign\n"
							 "8 activate\n"
							 "9 notification lives-full\n"
							 "10 key-down SPACE\n";
	const std::string output = dir + "/out.txt";
	int code = waitFor(spawn({"--virtual-clock", "--frames", "10", "--script", script, "--local-notification",
								 "daily-bonus", "--url", "quarry://level/3"},
		output));
	const std::string log = readFile(output);
	ASSERT_EQ(code, 0) << log;
	std::vector<std::string> events;
	for (const std::string& line : appLines(log))
		if (line.rfind("frame ", 0) != 0)
			events.push_back(line);
	EXPECT_EQ(events, (std::vector<std::string>{
						  "init renderer 1 size 1024x768 orientation 1",
						  "notification daily-bonus",
						  "loadFromUrl quarry://level/3",
						  "activate 1", "activateAudio 1",
						  "resolutionChanged 1024x768", "orientationChanged 3",
						  "activate 0", "activateAudio 0",
						  "activate 1", "activateAudio 1",
						  "notification lives-full",
						  "keyDown SPACE",
						  "activate 0", "activateAudio 0",
						  // Refreshes 5 to 7 went by inactive.
						  "terminate after 7 frames",
					  }))
		<< log;
}

// The game stops its frame loop (the test application does on Pause):
// the frames it skips count, so the run ends at its limit whether or not
// the game starts the loop again. A run that hangs is killed and fails.
TEST_F(EndToEnd, RunEndsAtTheFrameLimitWhenTheGameStopsItsLoop)
{
	struct Case
	{
		const char* script;
		const char* last;
	};
	const Case cases[] = {
		{"5 key-down PAUSE\n", "terminate after 4 frames"},
		// Frames 5 to 9 are skipped; the loop runs again from refresh 10.
		{"5 key-down PAUSE\n6 key-up PAUSE\n10 key-down PAUSE\n", "terminate after 25 frames"},
		// Inactive, the application misses frames; they count the same.
		{"5 resign\n", "terminate after 4 frames"},
		{"5 resign\n8 activate\n", "terminate after 27 frames"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.script);
		const std::string script = dir + "/script.txt";
		std::ofstream(script) << c.script;
		const std::string output = dir + "/out.txt";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "30", "--script", script}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 0) << log;
		const std::vector<std::string> lines = appLines(log);
		ASSERT_FALSE(lines.empty()) << log;
		EXPECT_EQ(lines.back(), c.last) << log;
	}
}

// The capture frame counts as the frame limit and the script do: after
// frames the application skipped, the capture shows the last frame drawn
// before it.
TEST_F(EndToEnd, CaptureFrameCountsTheFramesTheApplicationSkipped)
{
	struct Case
	{
		const char* script;
		int captureFrame;
		int drawnFrame;
	};
	const Case cases[] = {
		{"5 resign\n8 activate\n", 30, 27},
		{"5 resign\n", 20, 4},
		{"5 key-down PAUSE\n", 20, 4},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.script);
		const std::string script = dir + "/script.txt";
		std::ofstream(script) << c.script;
		const std::string capture = dir + "/capture.png";
		std::remove(capture.c_str());
		const std::string output = dir + "/out.txt";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "40", "--capture-frame",
			std::to_string(c.captureFrame), "--capture-file", capture, "--script", script}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 0) << log;
		expectPictureOfFrame(capture, c.drawnFrame);
	}
}

// A run that ends before its capture frame (the script closes the window,
// or the frame limit comes first) fails and says so; the rest of the run
// ends as always, through the normal termination.
TEST_F(EndToEnd, CaptureNotWrittenFailsTheRun)
{
	struct Case
	{
		const char* script;
		const char* frames;
		const char* ended;
	};
	const Case cases[] = {
		{"20 close\n", "0", "ended after frame 19"},
		{"", "20", "ended after frame 20"},
		{"5 resign\n15 close\n", "0", "ended after frame 14"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.script);
		const std::string script = dir + "/script.txt";
		std::ofstream(script) << c.script;
		const std::string capture = dir + "/missed.png";
		const std::string output = dir + "/out.txt";
		std::vector<std::string> args = {"--virtual-clock", "--capture-frame", "30", "--capture-file", capture,
			"--script", script};
		if (std::string(c.frames) != "0")
			args.insert(args.end(), {"--frames", c.frames});
		const int code = waitFor(spawn(args, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 1) << log;
		EXPECT_NE(log.find("[ERROR] (SDLHost): Frame 30 was not captured to " + capture + ": the run " + c.ended),
			std::string::npos)
			<< log;
		EXPECT_FALSE(std::ifstream(capture).good());
		const std::vector<std::string> lines = appLines(log);
		ASSERT_FALSE(lines.empty()) << log;
		EXPECT_EQ(lines.back().rfind("terminate after", 0), 0u) << log;
	}
}

// A capture that cannot be written (its folder is missing, the disk is
// full, or has room for its first page only) ends the run at its frame
// through the normal termination and fails it; the one line about it says
// why, not that the run ended first. Nothing of it is left: no cut PNG at
// the path nor beside it, and a file that was there before stays as it was.
TEST_F(EndToEnd, CaptureThatCannotBeWrittenFailsTheRunWithItsReason)
{
	struct Case
	{
		std::string name;
		// Free pages left on a disk of its own; -1 for the missing folder.
		int freePages;
		// What the path holds before the run; nothing when empty.
		std::string older;
	};
	const Case cases[] = {
		{"missing folder", -1, ""},
		{"full disk", 0, ""},
		{"one page free", 1, ""},
		{"full disk, a capture there before", 0, "an older capture\n"},
		{"one page free, a capture there before", 1, "an older capture\n"},
	};
	std::string notRun;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		testsupport::SmallDisk disk("size=64k");
		std::string folder = dir + "/missing";
		if (c.freePages >= 0)
		{
			if (!disk.mounted())
			{
				notRun += "\n  " + c.name + ": " + disk.whyNot();
				continue;
			}
			folder = disk.dir();
			const std::string page = disk.path("page");
			if (!c.older.empty())
				std::ofstream(disk.path("capture.png"), std::ios::binary) << c.older;
			std::ofstream(page, std::ios::binary) << std::string(size_t(c.freePages) * 4096, 'p');
			ASSERT_TRUE(disk.fill());
			std::remove(page.c_str());
		}
		const std::string capture = folder + "/capture.png";
		const std::string output = dir + "/out.txt";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "40", "--capture-frame", "30",
			"--capture-file", capture}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 1) << log;
		const std::string prefix = "[ERROR] (SDLHost): ";
		std::vector<std::string> errors;
		std::istringstream in(log);
		for (std::string line; std::getline(in, line);)
			if (line.rfind(prefix, 0) == 0 || line.rfind("[ERROR] (AppController): ", 0) == 0 ||
				line.rfind("[ERROR] (io): ", 0) == 0)
				errors.push_back(line);
		ASSERT_EQ(errors.size(), 1u) << log;
		const std::string said = prefix + "Frame 30 was not captured to " + capture + ": ";
		EXPECT_EQ(errors[0].rfind(said, 0), 0u) << log;
		// The reason is the file's own: it names the file.
		EXPECT_NE(errors[0].find(capture, said.size()), std::string::npos) << log;
		EXPECT_EQ(log.find("Captured the screen"), std::string::npos) << log;
		const std::vector<std::string> lines = appLines(log);
		ASSERT_FALSE(lines.empty()) << log;
		EXPECT_EQ(lines.back(), "terminate after 30 frames") << log;
		if (c.freePages < 0)
			continue;
		if (c.older.empty())
			EXPECT_FALSE(std::ifstream(capture).good());
		else
			EXPECT_EQ(readFile(capture), c.older);
		std::vector<std::string> left;
		for (const std::string& name : namesIn(disk.dir()))
			if (name != testsupport::SmallDisk::FILLER && name != "capture.png")
				left.push_back(name);
		EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A capture path that exists and is no regular file is refused before the
// first frame, as a bad argument: a FIFO would hold the run at the capture
// frame until something reads it, a folder cannot take the file.
TEST_F(EndToEnd, CapturePathThatIsNoRegularFileIsRefusedAtTheStart)
{
	const std::string fifo = dir + "/fifo.png";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string folder = dir + "/folder.png";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	const std::string link = dir + "/link.png";
	ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
	const std::string output = dir + "/out.txt";
	for (const std::string& capture : {fifo, folder, link})
	{
		SCOPED_TRACE(capture);
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 2) << log;
		EXPECT_NE(log.find("Cannot capture to " + capture + ": not a regular file\n"), std::string::npos) << log;
		EXPECT_TRUE(appLines(log).empty()) << log;
		struct stat info;
		ASSERT_EQ(lstat(capture.c_str(), &info), 0);
		EXPECT_FALSE(S_ISREG(info.st_mode));
	}
}

// A link at the capture path leads the capture to the file it names, which
// is replaced whole; the link stays a link.
TEST_F(EndToEnd, CaptureThroughALinkReplacesTheFileItNames)
{
	const std::string target = dir + "/shots/target.png";
	ASSERT_EQ(mkdir((dir + "/shots").c_str(), 0700), 0);
	std::ofstream(target) << "older";
	const std::string link = dir + "/link.png";
	ASSERT_EQ(symlink("shots/target.png", link.c_str()), 0);
	const std::string output = dir + "/out.txt";
	const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
		"--capture-file", link}, output));
	EXPECT_EQ(code, 0) << readFile(output);
	struct stat info;
	ASSERT_EQ(lstat(link.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	expectPictureOfFrame(target, 3);
	EXPECT_EQ(namesIn(dir + "/shots"), std::vector<std::string>{"target.png"});
}

TEST_F(EndToEnd, SigtermEndsTheRunThroughNormalTermination)
{
	const std::string output = dir + "/out.txt";
	testsupport::ChildProcess program = spawn({"--virtual-clock"}, output);
	ASSERT_TRUE(program.running());
	// Before frame 20 the program may still be starting, when SIGTERM ends it at once.
	const bool running = testsupport::waitUntil(
		[&] { return readFile(output).find("frame 20 step") != std::string::npos; }, testsupport::HANG_BOUND);
	program.signal(SIGTERM);
	int code = waitFor(std::move(program));
	const std::string log = readFile(output);
	ASSERT_TRUE(running) << "no frame 20 within " << testsupport::HANG_BOUND.count() << " s\n" << log;
	EXPECT_EQ(code, 0) << log;
	std::vector<std::string> lines = appLines(log);
	ASSERT_FALSE(lines.empty()) << log;
	EXPECT_EQ(lines.back().rfind("terminate after", 0), 0u) << log;
}

// A script that is no regular file stops the program before it starts: a
// folder would be an empty script, /dev/zero a script read until memory runs
// out, and a FIFO would hold the start until something writes to it.
TEST_F(EndToEnd, ScriptThatIsNoRegularFileIsRefused)
{
	const std::string fifo = dir + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string output = dir + "/out.txt";
	for (const std::string& script : {dir, std::string("/dev/zero"), fifo})
	{
		SCOPED_TRACE(script);
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--script", script}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 2) << script << "\n" << log;
		EXPECT_NE(log.find("Cannot read script " + script + ": not a regular file\n"), std::string::npos) << log;
	}
}

// A bad option ends the program before its first frame: an empty capture
// file would otherwise be found out at the capture frame only.
TEST_F(EndToEnd, BadCommandLineExitsWithUsage)
{
	const std::vector<std::vector<std::string>> bad = {
		{"--scale", "7"},
		{"--virtual-clock", "--frames", "5", "--capture-frame", "3", "--capture-file", ""},
	};
	const std::string output = dir + "/out.txt";
	for (const std::vector<std::string>& args : bad)
	{
		SCOPED_TRACE(::testing::PrintToString(args));
		EXPECT_EQ(waitFor(spawn(args, output)), 2);
		const std::string log = readFile(output);
		EXPECT_NE(log.find("--virtual-clock"), std::string::npos) << log;
		EXPECT_TRUE(appLines(log).empty()) << log;
	}
}

} // namespace
