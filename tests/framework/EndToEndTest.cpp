// The quarry program with the test application, run headless on SDL's
// offscreen driver and the virtual clock.
#include "app/TestApp.h"
#include "support/AsNobody.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FuseFolder.h"
#include "support/KernelSetting.h"
#include "support/ProgramCopy.h"
#include "support/SmallDisk.h"
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{

const uid_t NOBODY = testsupport::AsNobody::NOBODY;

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

/** The names in a folder but the one given. */
std::vector<std::string> namesBeside(const std::string& folder, const std::string& name)
{
	std::vector<std::string> names = namesIn(folder);
	names.erase(std::remove(names.begin(), names.end(), name), names.end());
	return names;
}

/**
 * Runs run on a thread of its own, where every process it starts is killed
 * by the kernel (SIGSYS) at its first of the system calls: at its first
 * rename, a capture killed between putting its new file beside the file
 * and renaming it over it; at its first extended attribute set, one killed
 * between making its new file and marking it. Each leaves what a kill at
 * that instant leaves, every time. run waits for what it starts (a process
 * started from a thread is killed when that thread ends) and answers its
 * exit code. The rule is the thread's alone; -1 and whyNot set where the
 * kernel does not take it.
 */
template <typename Run>
int diesAtItsFirst(const std::vector<uint32_t>& calls, Run run, std::string& whyNot)
{
	int code = -1;
	std::thread([&]() {
		std::vector<sock_filter> rules = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
		for (size_t i = 0; i < calls.size(); ++i)
			rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], uint8_t(calls.size() - i), 0));
		rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
		rules.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
		const sock_fprog program = {static_cast<unsigned short>(rules.size()), rules.data()};
		if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
			syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
			whyNot = std::string("the kernel takes no seccomp filter here: ") + std::strerror(errno);
		else
			code = run();
	}).join();
	return code;
}

const std::vector<uint32_t> RENAMES = {__NR_renameat, __NR_renameat2
#ifdef __NR_rename
	, __NR_rename
#endif
};
const std::vector<uint32_t> ATTRIBUTE_SETS = {__NR_fsetxattr, __NR_setxattr, __NR_lsetxattr};

/** The extended attributes of a file (ACLs among them), by name. */
std::vector<std::pair<std::string, std::string>> attributesOf(const std::string& file)
{
	std::vector<std::pair<std::string, std::string>> attributes;
	char names[4096];
	const ssize_t length = listxattr(file.c_str(), names, sizeof names);
	for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names + at)) + 1)
	{
		char value[4096];
		const ssize_t size = getxattr(file.c_str(), names + at, value, sizeof value);
		attributes.emplace_back(names + at, std::string(value, size_t(std::max<ssize_t>(size, 0))));
	}
	std::sort(attributes.begin(), attributes.end());
	return attributes;
}

/**
 * A POSIX ACL as its extended attribute holds it (its version, then its
 * entries), giving these permissions to the file's owner, the user nobody,
 * the owning group, the mask and others.
 */
std::string aclBytes(uint16_t owner, uint16_t nobody, uint16_t group, uint16_t mask, uint16_t other)
{
	struct Entry
	{
		uint16_t tag, permissions;
		uint32_t id;
	};
	const uint32_t version = 2;
	const uint32_t none = uint32_t(-1);
	const Entry entries[] = {
		{0x01, owner, none}, {0x02, nobody, NOBODY}, {0x04, group, none}, {0x10, mask, none}, {0x20, other, none}};
	std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
	bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
	return bytes;
}

/** The file's owner and nobody read-write, the owning group nothing, mask read-write, others nothing. */
std::string aclGivingNobodyWhatTheGroupIsDenied()
{
	return aclBytes(6, 6, 0, 6, 0);
}

/** A default ACL: the owner and nobody all, the owning group read and enter, mask all, others nothing. */
std::string defaultAclGivingNobodyAll()
{
	return aclBytes(7, 7, 5, 7, 0);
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

/** The line the run said about its capture when it failed, or "". */
std::string captureError(const std::string& log)
{
	std::istringstream in(log);
	for (std::string line; std::getline(in, line);)
		if (line.rfind("[ERROR] (SDLHost): Frame ", 0) == 0)
			return line;
	return std::string();
}

/**
 * Who runs the program in a test of what its user may not do: root may
 * write any file, so a test run as root runs it as nobody; any other user
 * runs it as itself. Only root can give a file to another user than the
 * runner (othersFiles).
 */
struct Runner
{
	uid_t user;
	gid_t group;
	bool othersFiles;

	static Runner restricted()
	{
		if (geteuid() == 0)
			return {NOBODY, NOBODY, true};
		return {uid_t(-1), gid_t(-1), false};
	}

	uid_t uid() const { return user == uid_t(-1) ? geteuid() : user; }
	gid_t gid() const { return group == gid_t(-1) ? getegid() : group; }
};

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
		// Under /tmp, not in the build tree: a test that runs the program as
		// another user gives that user folders in here, and the checkout may
		// sit in a folder only its owner may enter.
		char name[] = "/tmp/quarry-e2e-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		dir = name;
	}

	void TearDown() override
	{
		if (!HasFailure())
			std::system(("rm -rf '" + dir + "'").c_str());
	}

	/**
	 * The program with args, its output to the file output; killed when the
	 * result goes while it still runs. Run as user and group when given,
	 * with a data root of that user's, from a copy that user may reach.
	 */
	testsupport::ChildProcess spawn(const std::vector<std::string>& args, const std::string& output,
		uid_t user = uid_t(-1), gid_t group = gid_t(-1))
	{
		std::string root = dir + "/appdata";
		if (user != uid_t(-1))
		{
			root += "-" + std::to_string(user);
			mkdir(root.c_str(), 0700);
			EXPECT_EQ(chown(root.c_str(), user, group), 0) << root;
		}
		std::vector<std::string> all = {user != uid_t(-1) ? copyPath() : QUARRY_EXECUTABLE, "--data-root", root};
		all.insert(all.end(), args.begin(), args.end());
		std::vector<char*> argv;
		for (std::string& a : all)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		testsupport::ChildProcess program =
			testsupport::ChildProcess::start(argv.data(), environ, output, std::string(), user, group);
		EXPECT_TRUE(program.running());
		return program;
	}

	/**
	 * Why the program cannot be run as user and group here, for the test to
	 * skip: no copy of it could be made where that user may reach it, or
	 * the copy did not run (see testsupport::ProgramCopy). "" when it can.
	 */
	std::string whyItCannotRunAs(uid_t user, gid_t group)
	{
		return copy().whyItCannotRunAs(user, group);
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

	/**
	 * Where a row's program reaches folder: the folder itself, or with
	 * throughFuse its view through bindfs, a file system that makes no
	 * unnamed files, which fuse then holds mounted. "" where it could not
	 * be mounted, fuse->whyNot() saying why, for the row to be left out.
	 */
	static std::string seenThrough(const std::string& folder, bool throughFuse,
		std::optional<testsupport::FuseFolder>& fuse)
	{
		if (!throughFuse)
			return folder;
		fuse.emplace(folder, folder + "-fuse");
		return fuse->mounted() ? fuse->path() : std::string();
	}

	/** The path of the program's copy that another user may run (see whyItCannotRunAs). */
	std::string copyPath() { return copy().path(); }

private:
	/** The program's copy that another user may run, made when first asked for. */
	testsupport::ProgramCopy& copy()
	{
		if (!m_copy)
			m_copy = std::make_unique<testsupport::ProgramCopy>(QUARRY_EXECUTABLE);
		return *m_copy;
	}

	std::unique_ptr<testsupport::ProgramCopy> m_copy;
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
// the path nor beside it, not the empty file made through a link to reach
// a capture not yet there, and a file that was there before stays as it was.
TEST_F(EndToEnd, CaptureThatCannotBeWrittenFailsTheRunWithItsReason)
{
	struct Case
	{
		std::string name;
		// Free pages left on a disk of its own; -1 for the missing folder.
		int freePages;
		// What the path holds before the run; nothing when empty.
		std::string older;
		// Whether the path is a link to the capture on the disk, not yet there.
		bool throughLink = false;
	};
	const Case cases[] = {
		{"missing folder", -1, ""},
		{"full disk", 0, ""},
		{"one page free", 1, ""},
		{"full disk, a capture there before", 0, "an older capture\n"},
		{"one page free, a capture there before", 1, "an older capture\n"},
		{"full disk, through a link to a capture not yet there", 0, "", true},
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
		std::string capture = folder + "/capture.png";
		if (c.throughLink)
		{
			const std::string link = dir + "/link.png";
			ASSERT_EQ(symlink(capture.c_str(), link.c_str()), 0);
			capture = link;
		}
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
		if (c.throughLink)
		{
			struct stat info;
			ASSERT_EQ(lstat(capture.c_str(), &info), 0);
			EXPECT_TRUE(S_ISLNK(info.st_mode));
		}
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

// A link at the capture path is followed as the kernel follows it for any
// open, never looked into by the program: a link to a file not yet there
// makes that file and stays a link, a loop of links fails naming it and
// stays, and a link the kernel does not follow (another user's in a sticky
// folder, with fs.protected_symlinks on) leaves the file it names as it was.
TEST_F(EndToEnd, CaptureFollowsALinkAsTheKernelDoes)
{
	const std::string output = dir + "/out.txt";
	std::string notRun;
	{
		SCOPED_TRACE("a link to a file not yet there");
		ASSERT_EQ(mkdir((dir + "/shots").c_str(), 0700), 0);
		const std::string link = dir + "/new.png";
		ASSERT_EQ(symlink("shots/new.png", link.c_str()), 0);
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", link}, output));
		EXPECT_EQ(code, 0) << readFile(output);
		struct stat info;
		ASSERT_EQ(lstat(link.c_str(), &info), 0);
		EXPECT_TRUE(S_ISLNK(info.st_mode));
		expectPictureOfFrame(dir + "/shots/new.png", 3);
		EXPECT_EQ(namesIn(dir + "/shots"), std::vector<std::string>{"new.png"});
	}
	{
		SCOPED_TRACE("a loop of links");
		const std::string loop = dir + "/loop";
		ASSERT_EQ(mkdir(loop.c_str(), 0700), 0);
		ASSERT_EQ(symlink("b.png", (loop + "/a.png").c_str()), 0);
		ASSERT_EQ(symlink("a.png", (loop + "/b.png").c_str()), 0);
		const std::string capture = loop + "/a.png";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 1) << log;
		EXPECT_NE(captureError(log).find(capture + ": Too many levels of symbolic links (errno 40)"),
			std::string::npos) << log;
		for (const char* name : {"/a.png", "/b.png"})
		{
			struct stat info;
			ASSERT_EQ(lstat((loop + name).c_str(), &info), 0) << name;
			EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
		}
		EXPECT_EQ(namesIn(loop), (std::vector<std::string>{"a.png", "b.png"}));
	}
	{
		SCOPED_TRACE("another user's link in a sticky folder");
		const std::string sticky = dir + "/sticky";
		const std::string secret = dir + "/secret.png";
		const std::string capture = sticky + "/shot.png";
		ASSERT_EQ(mkdir(sticky.c_str(), 0700), 0);
		ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
		std::ofstream(secret) << "root's own\n";
		ASSERT_EQ(symlink(secret.c_str(), capture.c_str()), 0);
		if (geteuid() != 0 || lchown(capture.c_str(), NOBODY, NOBODY) != 0)
			notRun += "\n  another user's link in a sticky folder: giving a link to nobody needs root";
		else
		{
			testsupport::KernelSetting protectedLinks("fs/protected_symlinks", "1");
			const int probe = open(capture.c_str(), O_RDONLY | O_CLOEXEC);
			if (probe >= 0)
				close(probe);
			if (!protectedLinks.set())
				notRun += "\n  another user's link in a sticky folder: " + protectedLinks.whyNot();
			else if (probe >= 0)
				notRun += "\n  another user's link in a sticky folder: the kernel here follows it";
			else
			{
				const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
					"--capture-file", capture}, output));
				const std::string log = readFile(output);
				EXPECT_EQ(code, 1) << log;
				EXPECT_NE(captureError(log).find(capture + ": Permission denied (errno 13)"), std::string::npos)
					<< log;
			}
			// Not compared with EXPECT_EQ: a PNG in its place would flood the log.
			EXPECT_TRUE(readFile(secret) == "root's own\n") << "the file the link names was replaced";
			struct stat info;
			ASSERT_EQ(lstat(capture.c_str(), &info), 0);
			EXPECT_TRUE(S_ISLNK(info.st_mode));
			EXPECT_EQ(namesIn(sticky), std::vector<std::string>{"shot.png"});
			EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"appdata", "loop", "new.png", "out.txt", "secret.png",
										"shots", "sticky"}));
		}
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// The file a capture replaces keeps its mode and its owner and group, also
// through a link: a capture made by root of another user's private file
// must not leave it root's and readable by everyone. A runner that may
// not give the new file the older one's group (one it is not in) leaves
// it the group it was made with, the runner's or a set-gid folder's, where
// the older file gives its group just what it gives others: no one gains
// or loses access. A set-gid file keeps its bit and its group where the
// runner may give them (root, or a member of its group). A new file is
// made as any other, by the runner's umask.
TEST_F(EndToEnd, CaptureKeepsTheModeAndOwnerOfTheFileItReplaces)
{
	// Groups nobody is not in, but where a row runs it with one.
	const gid_t USERS = 100;
	const gid_t THIRD = 4;
	struct Case
	{
		std::string name;
		// The owner of the older file; -1 for the test's user and no file before.
		uid_t owner;
		mode_t mode;
		bool throughLink;
		// The older file's group where not -1, and whether nobody, who owns
		// it, captures, and with which group.
		gid_t group;
		bool byNobody;
		gid_t nobodysGroup;
		// The group of the set-gid folder the file is in, where not -1.
		gid_t folderGroup;
		// The new file's group where not the older one's.
		gid_t newGroup;
	};
	const uid_t self = geteuid();
	const gid_t none = gid_t(-1);
	const Case cases[] = {
		{"another user's private file", NOBODY, 0600, false, none, false, none, none, none},
		{"a file of mode 0604", self, 0604, false, none, false, none, none, none},
		{"a file of mode 0640 through a link", self, 0640, true, none, false, none, none, none},
		{"no file before", uid_t(-1), 0640, false, none, false, none, none, none},
		{"a set-gid file of mode 2640", self, 02640, false, none, false, none, none, none},
		{"nobody's file of mode 0644 of a group nobody is not in, by nobody", NOBODY, 0644, false, USERS, true,
			NOBODY, none, NOBODY},
		{"nobody's file of mode 0644 of a group nobody is not in, by nobody, in a set-gid folder of a third group",
			NOBODY, 0644, false, USERS, true, NOBODY, THIRD, THIRD},
		{"nobody's set-gid file of mode 2664 of its group, in a set-gid folder of that group, by nobody in it", NOBODY,
			02664, false, USERS, true, USERS, USERS, none},
		{"nobody's set-gid file of mode 2755 of its group, by nobody in it", NOBODY, 02755, false, USERS, true, USERS,
			none, none},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.byNobody && self != 0)
		{
			notRun += "\n  " + c.name + ": running the program as nobody needs root";
			continue;
		}
		const std::string folder = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		const std::string target = folder + "/capture.png";
		std::string capture = target;
		gid_t group = getegid();
		if (c.owner != uid_t(-1))
		{
			std::ofstream(target) << "older";
			if (c.owner != self)
			{
				group = c.group != gid_t(-1) ? c.group : NOBODY;
				if (chown(target.c_str(), c.owner, group) != 0)
				{
					notRun += "\n  " + c.name + ": giving a file to another user needs root";
					continue;
				}
			}
			ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
		}
		if (c.throughLink)
		{
			capture = dir + "/link" + std::to_string(row) + ".png";
			ASSERT_EQ(symlink(target.c_str(), capture.c_str()), 0);
		}
		if (c.byNobody)
		{
			// Its folder is nobody's, and nobody passes through the test's.
			ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
			ASSERT_EQ(chown(folder.c_str(), NOBODY, c.folderGroup != none ? c.folderGroup : NOBODY), 0);
			ASSERT_EQ(chmod(folder.c_str(), c.folderGroup != none ? 02700 : 0700), 0);
			const std::string whyNot = whyItCannotRunAs(NOBODY, c.nobodysGroup);
			if (!whyNot.empty())
			{
				notRun += "\n  " + c.name + ": the program cannot be run as nobody here: " + whyNot;
				continue;
			}
		}
		if (c.newGroup != none)
			group = c.newGroup;
		// 027 takes from a new file what 022, the usual one, leaves.
		const mode_t umaskBefore = umask(027);
		testsupport::ChildProcess program = spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output, c.byNobody ? NOBODY : uid_t(-1), c.byNobody ? c.nobodysGroup : none);
		umask(umaskBefore);
		EXPECT_EQ(waitFor(std::move(program)), 0) << readFile(output);
		expectPictureOfFrame(target, 3);
		struct stat info;
		ASSERT_EQ(stat(target.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, c.mode);
		EXPECT_EQ(info.st_uid, c.owner == uid_t(-1) ? self : c.owner);
		EXPECT_EQ(info.st_gid, group);
		EXPECT_EQ(namesIn(folder), std::vector<std::string>{"capture.png"});
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// The file a capture replaces keeps the access its ACL gives and the
// extended attributes it has, also where the file system makes no unnamed
// files (FUSE): the owning group an ACL denies does not gain the mask's
// access, nor does a user it lets in lose it. A file without an ACL keeps
// none in a folder whose default ACL would give the new file one (on the
// test's disk, a tmpfs, through FUSE): no one the folder's ACL names gains
// access. A new file made through FUSE gets the mode of a new file alone.
// Nothing the capture marks its new file with stays on the file.
TEST_F(EndToEnd, CaptureKeepsTheAclAndAttributesOfTheFileItReplaces)
{
	enum Disk
	{
		TEST_DISK,
		TMPFS,
		THROUGH_FUSE,
	};
	struct Case
	{
		std::string name;
		bool acl;
		Disk disk;
		// A default ACL on the folder that lets nobody in; the file then has
		// no user attribute, which not every tmpfs keeps.
		bool folderAcl;
		// A file there before the capture.
		bool older;
	};
	const Case cases[] = {
		{"a file with an ACL and a user attribute", true, TEST_DISK, false, true},
		{"a file with a user attribute", false, TEST_DISK, false, true},
		{"a file with an ACL and a user attribute, through FUSE", true, THROUGH_FUSE, false, true},
		{"a file without an ACL in a folder with a default ACL", false, TEST_DISK, true, true},
		{"a file without an ACL in a folder with a default ACL, on a tmpfs", false, TMPFS, true, true},
		{"a file without an ACL in a folder with a default ACL, through FUSE", false, THROUGH_FUSE, true, true},
		{"no file before, in a folder with a default ACL, through FUSE", false, THROUGH_FUSE, true, false},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::optional<testsupport::SmallDisk> disk;
		std::string folder = dir + "/row" + std::to_string(++row);
		if (c.disk == TMPFS)
		{
			disk.emplace();
			if (!disk->mounted())
			{
				notRun += "\n  " + c.name + ": " + disk->whyNot();
				continue;
			}
			folder = disk->path("row");
		}
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		std::optional<testsupport::FuseFolder> fuse;
		const std::string seen = seenThrough(folder, c.disk == THROUGH_FUSE, fuse);
		if (seen.empty())
		{
			notRun += "\n  " + c.name + ": " + fuse->whyNot();
			continue;
		}
		const std::string target = folder + "/capture.png";
		// The group nogroup where the test may give it (root), as measured;
		// the test's own beside a default ACL, so that nobody is only named
		// by that ACL.
		const gid_t group = geteuid() == 0 && !c.folderAcl ? NOBODY : getegid();
		if (c.older)
		{
			std::ofstream(target) << "older";
			ASSERT_EQ(chown(target.c_str(), geteuid(), group), 0);
			ASSERT_EQ(chmod(target.c_str(), c.acl ? 0600 : c.folderAcl ? 0660 : 0640), 0);
		}
		if (c.acl)
		{
			const std::string acl = aclGivingNobodyWhatTheGroupIsDenied();
			ASSERT_EQ(setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
				<< std::strerror(errno);
		}
		if (c.older && !c.folderAcl && setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0)
		{
			notRun += "\n  " + c.name + ": the test's disk keeps no user attributes: " + std::strerror(errno);
			continue;
		}
		if (c.folderAcl)
		{
			const std::string acl = defaultAclGivingNobodyAll();
			if (setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
			{
				notRun += "\n  " + c.name + ": the disk keeps no ACLs: " + std::strerror(errno);
				continue;
			}
		}
		const auto attributes = attributesOf(target);
		struct stat before = {};
		before.st_mode = 0640;
		before.st_uid = geteuid();
		before.st_gid = getegid();
		if (c.older)
		{
			ASSERT_EQ(stat(target.c_str(), &before), 0);
		}

		// 027 takes from a new file what 022, the usual one, leaves.
		const mode_t umaskBefore = umask(027);
		testsupport::ChildProcess program = spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", seen + "/capture.png"}, output);
		umask(umaskBefore);
		EXPECT_EQ(waitFor(std::move(program)), 0) << readFile(output);
		expectPictureOfFrame(target, 3);
		EXPECT_EQ(attributesOf(target), attributes);
		struct stat after;
		ASSERT_EQ(stat(target.c_str(), &after), 0);
		EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
		EXPECT_EQ(after.st_uid, before.st_uid);
		EXPECT_EQ(after.st_gid, before.st_gid);
		EXPECT_EQ(namesIn(folder), std::vector<std::string>{"capture.png"});
		if ((c.acl || c.folderAcl) && geteuid() == 0)
		{
			// The user the file's ACL lets in may still read and write it,
			// for real, and the one its folder's ACL names alone may not;
			// reached from its folder, whatever the folders above allow.
			ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
			const int place = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
			ASSERT_GE(place, 0);
			testsupport::AsNobody nobody;
			ASSERT_TRUE(nobody.switched()) << nobody.whyNot();
			const int readable = openat(place, "capture.png", (c.acl ? O_RDWR : O_RDONLY) | O_CLOEXEC);
			const int error = errno;
			close(place);
			if (c.acl)
				EXPECT_GE(readable, 0) << "nobody, whom the ACL lets read and write, cannot: " << std::strerror(error);
			else
				EXPECT_LT(readable, 0) << "nobody, whom only the folder's default ACL names, may read it";
			if (readable >= 0)
				close(readable);
		}
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// Where the new file cannot be given the access and attributes of the file
// it would replace (a file system that refuses to set them), the capture
// fails saying so, and the file stays as it was: never a file with wider
// access than the one it replaced.
TEST_F(EndToEnd, CaptureThatCannotKeepTheAclOrAttributesLeavesTheFileAndSaysWhy)
{
	struct Case
	{
		std::string name;
		std::string attribute;
		std::string value;
		std::string said;
	};
	const Case cases[] = {
		{"an ACL", "system.posix_acl_access", aclGivingNobodyWhatTheGroupIsDenied(),
			"access control list (system.posix_acl_access)"},
		{"a user attribute", "user.note", "kept", "extended attribute user.note"},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string folder = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		const std::string target = folder + "/capture.png";
		std::ofstream(target) << "older";
		ASSERT_EQ(chmod(target.c_str(), 0600), 0);
		if (setxattr(target.c_str(), c.attribute.c_str(), c.value.data(), c.value.size(), 0) != 0)
		{
			notRun += "\n  " + c.name + ": the test's disk keeps none: " + std::strerror(errno);
			continue;
		}
		const auto attributes = attributesOf(target);
		// Seen through bindfs, the file's attributes can be read but not set.
		testsupport::FuseFolder fuse(folder, folder + "-fuse", {"--xattr-ro"});
		if (!fuse.mounted())
		{
			notRun += "\n  " + c.name + ": " + fuse.whyNot();
			continue;
		}
		const std::string capture = fuse.path() + "/capture.png";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 1) << log;
		EXPECT_NE(captureError(log).find(": Failed to give the new file of " + capture + " the older one's " + c.said +
					  ": Permission denied (errno 13); the older file there is kept"),
			std::string::npos)
			<< log;
		EXPECT_TRUE(readFile(target) == "older") << "the file was replaced";
		EXPECT_EQ(attributesOf(target), attributes);
		EXPECT_EQ(namesIn(folder), std::vector<std::string>{"capture.png"});
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// Any name the file system allows can be captured to: the new file's name
// beside it does not grow with the file's, also where the file system
// makes no unnamed files (FUSE).
TEST_F(EndToEnd, CaptureToANameOfAnyLengthTheFileSystemAllows)
{
	struct Case
	{
		std::string name;
		size_t length;
		bool older;
		bool fuse;
	};
	const Case cases[] = {
		{"255 bytes, a file there before", 255, true, false},
		{"245 bytes, no file before", 245, false, false},
		{"255 bytes through FUSE, a file there before", 255, true, true},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string folder = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		std::optional<testsupport::FuseFolder> fuse;
		const std::string seen = seenThrough(folder, c.fuse, fuse);
		if (seen.empty())
		{
			notRun += "\n  " + c.name + ": " + fuse->whyNot();
			continue;
		}
		const std::string name = std::string(c.length - 4, 'n') + ".png";
		if (c.older)
			std::ofstream(folder + "/" + name) << "older";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", seen + "/" + name}, output));
		EXPECT_EQ(code, 0) << readFile(output);
		expectPictureOfFrame(folder + "/" + name, 3);
		EXPECT_EQ(namesIn(folder), std::vector<std::string>{name});
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A capture to a link that reaches no file says what is true of what is
// there: the link is kept (no older file is, as there was none), and where
// the file it leads to cannot be made, the reason names that file's folder,
// missing or not the runner's to write.
TEST_F(EndToEnd, CaptureToALinkThatReachesNoFileSaysWhatIsThere)
{
	const Runner runner = Runner::restricted();
	// The runner passes through the test's folder to the rows' folders.
	ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
	const std::string output = dir + "/out.txt";
	struct Case
	{
		std::string name;
		// The links, each a name and what it names, the first the capture's.
		std::vector<std::pair<std::string, std::string>> links;
		// A folder the runner may not write, made in the row's folder.
		std::string readOnly;
		// After the row's folder in the reason.
		std::string reason;
		bool restricted;
	};
	std::vector<std::pair<std::string, std::string>> chain;
	for (int link = 41; link > 0; --link)
		chain.emplace_back(std::to_string(link) + ".png", std::to_string(link - 1) + ".png");
	const Case cases[] = {
		{"a loop of links", {{"a.png", "b.png"}, {"b.png", "a.png"}}, "",
			"/a.png: Too many levels of symbolic links (errno 40)", false},
		{"a chain of links longer than the kernel follows, to no file", chain, "",
			"/41.png: Too many levels of symbolic links (errno 40)", false},
		{"a link to a file in a missing folder", {{"a.png", "missing/a.png"}}, "",
			"/a.png names in its folder ROW/missing: No such file or directory (errno 2)", false},
		{"a chain of links to a file in a missing folder", {{"a.png", "b.png"}, {"b.png", "missing/b.png"}}, "",
			"/a.png names in its folder ROW/missing: No such file or directory (errno 2)", false},
		{"a link to a file in a folder the runner may not write", {{"a.png", "shut/a.png"}}, "shut",
			"/a.png names in its folder ROW/shut: Permission denied (errno 13)", true},
	};
	std::string notRun;
	bool runs = true;
	if (runner.othersFiles)
	{
		const std::string whyNot = whyItCannotRunAs(runner.user, runner.group);
		runs = whyNot.empty();
		if (!runs)
			notRun += "\n  rows run as nobody: the program cannot be run as nobody here: " + whyNot;
	}
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.restricted && !runs)
			continue;
		const std::string folder = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		for (const auto& link : c.links)
			ASSERT_EQ(symlink(link.second.c_str(), (folder + "/" + link.first).c_str()), 0);
		if (!c.readOnly.empty())
		{
			ASSERT_EQ(mkdir((folder + "/" + c.readOnly).c_str(), 0555), 0);
		}
		if (c.restricted)
		{
			ASSERT_EQ(chown(folder.c_str(), runner.uid(), runner.gid()), 0);
			ASSERT_EQ(lchown((folder + "/" + c.links[0].first).c_str(), runner.uid(), runner.gid()), 0);
		}
		const std::vector<std::string> names = namesIn(folder);
		const std::string capture = folder + "/" + c.links[0].first;
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output, c.restricted ? runner.user : uid_t(-1),
			c.restricted ? runner.group : gid_t(-1)));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 1) << log;
		std::string reason = c.reason;
		if (reason.find("ROW") != std::string::npos)
			reason.replace(reason.find("ROW"), 3, folder);
		const std::string said = captureError(log);
		EXPECT_NE(said.find(folder + reason + "; the link there is kept"), std::string::npos) << log;
		EXPECT_EQ(said.find("older file"), std::string::npos) << log;
		EXPECT_EQ(namesIn(folder), names);
		for (const auto& link : c.links)
		{
			struct stat info;
			ASSERT_EQ(lstat((folder + "/" + link.first).c_str(), &info), 0) << link.first;
			EXPECT_TRUE(S_ISLNK(info.st_mode)) << link.first;
		}
		if (!c.readOnly.empty())
		{
			EXPECT_TRUE(namesIn(folder + "/" + c.readOnly).empty());
		}
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A capture its runner may not make leaves the file there as it was, and
// the run says why: a file the runner may not write is not replaced (as
// one it could not open for writing never was); where the new file cannot
// be put beside it (a folder the runner may not write) the reason names
// the folder. Nor is a file replaced whose owner the runner may not give
// the new file (another user's, in a sticky folder or one the runner's
// group may write), or whose group it may not give where the group has
// other access than others, also in a set-gid folder: the file would
// leave its owner, its group's access go to the new file's group, or the
// group's members gain what others have. Nor is a set-gid file replaced
// whose bit the kernel takes from a runner not in its group, nor one whose
// group the runner may not give, whatever its mode: who runs the new file
// would be given another group.
TEST_F(EndToEnd, CaptureTheRunnerMayNotMakeLeavesTheFileAndSaysWhy)
{
	const Runner runner = Runner::restricted();
	// The runner passes through the test's folder to the rows' folders.
	ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
	const std::string output = dir + "/out.txt";
	if (runner.othersFiles)
	{
		const std::string whyNot = whyItCannotRunAs(runner.user, runner.group);
		if (!whyNot.empty())
			GTEST_SKIP() << "the program cannot be run as nobody here: " << whyNot;
	}
	// The runner's, in a row.
	const uid_t RUNNER = uid_t(-1);
	// Another user and groups the runner is not in, as the rows need them.
	const uid_t OTHER_USER = 1;
	const gid_t OTHER_GROUP = 100;
	const gid_t THIRD_GROUP = 4;
	// The folder's group where it is the file's.
	const gid_t FILES = gid_t(-1);
	const std::string groupRefused =
		" the older one's group (gid 100): Operation not permitted (errno 1); the older file there is kept";
	struct Case
	{
		std::string name;
		mode_t folderMode;
		gid_t folderGroup;
		// The older file's owner and group, which the folder has too; the
		// runner's where RUNNER.
		uid_t owner;
		gid_t group;
		mode_t fileMode;
		// The runner's group where not RUNNER.
		gid_t runnerGroup;
		// After the folder's path or the file's, in the reason.
		bool namesFolder;
		std::string reason;
	};
	const uid_t self = geteuid();
	const Case cases[] = {
		{"a file the runner may not write", 0700, FILES, RUNNER, RUNNER, 0444, RUNNER, false,
			" for writing: Permission denied (errno 13); the older file there is kept"},
		{"a folder the runner may not write", 0500, FILES, RUNNER, RUNNER, 0644, RUNNER, true,
			": Permission denied (errno 13)"},
		{"another user's file in a sticky folder", 01777, FILES, self, getegid(), 0666, RUNNER, false,
			" the older one's owner (uid " + std::to_string(self) +
				"): Operation not permitted (errno 1); the older file there is kept"},
		{"another user's file the runner's group may write", 0775, FILES, OTHER_USER, OTHER_GROUP, 0664, OTHER_GROUP,
			false, " the older one's owner (uid 1): Operation not permitted (errno 1); the older file there is kept"},
		{"the runner's file of a group it is not in, which has more than others", 0700, FILES, RUNNER, OTHER_GROUP,
			0640, RUNNER, false, groupRefused},
		{"the runner's file of a group it is not in, which has nothing where others read", 0700, FILES, RUNNER,
			OTHER_GROUP, 0604, RUNNER, false, groupRefused},
		{"the runner's file of a group it is not in, which reads where others write too", 0700, FILES, RUNNER,
			OTHER_GROUP, 0646, RUNNER, false, groupRefused},
		{"the runner's file of a group it is not in, which has less than others, in a set-gid folder of a third group",
			02775, THIRD_GROUP, RUNNER, OTHER_GROUP, 0604, RUNNER, false, groupRefused},
		{"the runner's set-gid file of a group it is not in, in a set-gid folder of that group", 02775, FILES, RUNNER,
			OTHER_GROUP, 02664, RUNNER, false,
			" the older one's mode (2664): it has 0664, as the set-gid bit stays only for a member of the file's group"
			" (gid 100); the older file there is kept"},
		{"the runner's set-gid file of a group it is not in, which has just what others have", 0700, FILES, RUNNER,
			OTHER_GROUP, 02755, RUNNER, false, groupRefused},
		{"the runner's set-gid file of a group it is not in, which reads as others do", 0700, FILES, RUNNER,
			OTHER_GROUP, 02644, RUNNER, false, groupRefused},
		{"the runner's set-gid file of a group it is not in, which has just what others have, in a set-gid folder of a "
			"third group the runner is in", 02775, THIRD_GROUP, RUNNER, OTHER_GROUP, 02644, THIRD_GROUP, false,
			groupRefused},
	};
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const uid_t fileOwner = c.owner == RUNNER ? runner.uid() : c.owner;
		const gid_t fileGroup = c.group == RUNNER ? runner.gid() : c.group;
		const gid_t runnerGroup = c.runnerGroup == RUNNER ? runner.group : c.runnerGroup;
		if ((c.owner != RUNNER || c.group != RUNNER || c.runnerGroup != RUNNER) && !runner.othersFiles)
		{
			notRun += "\n  " + c.name + ": giving a file to another user or group than the runner's needs root";
			continue;
		}
		const std::string folder = dir + "/row" + std::to_string(++row);
		const std::string capture = folder + "/capture.png";
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		std::ofstream(capture) << "older";
		ASSERT_EQ(chown(capture.c_str(), fileOwner, fileGroup), 0);
		ASSERT_EQ(chmod(capture.c_str(), c.fileMode), 0);
		ASSERT_EQ(chown(folder.c_str(), fileOwner, c.folderGroup == FILES ? fileGroup : c.folderGroup), 0);
		ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output, runner.user, runnerGroup));
		const std::string log = readFile(output);
		EXPECT_EQ(code, 1) << log;
		const std::string said = captureError(log);
		EXPECT_NE(said.find(capture), std::string::npos) << log;
		EXPECT_NE(said.find((c.namesFolder ? " folder " + folder : capture) + c.reason), std::string::npos) << log;
		EXPECT_TRUE(readFile(capture) == "older") << "the file was replaced";
		struct stat info;
		ASSERT_EQ(lstat(capture.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, c.fileMode);
		EXPECT_EQ(info.st_uid, fileOwner);
		EXPECT_EQ(info.st_gid, fileGroup);
		EXPECT_EQ(namesIn(folder), std::vector<std::string>{"capture.png"});
		chmod(folder.c_str(), 0700);
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A file system may answer a change of owner with success and change
// nothing (bindfs with chown-ignore and chgrp-ignore): the capture goes by
// what its new file then has, not by that answer. A file that would leave
// its owner, or its group where the group has other access than others or
// the file is set-gid, is not replaced, and the run says what the new file
// has; one whose owner and group the new file has is, as is one that gives
// its group just what it gives others (the new file keeps the runner's).
TEST_F(EndToEnd, CaptureWhereTheFileSystemIgnoresAChangeOfOwnerGoesByWhatTheNewFileHas)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "giving files to other users, and mounting bindfs, needs root";
	const uid_t DAEMON = 1;
	const gid_t USERS = 100;
	struct Case
	{
		std::string name;
		uid_t owner;
		gid_t group;
		mode_t mode;
		// After the file's path in the reason; captured where empty, the
		// new file then of group newGroup.
		std::string reason;
		gid_t newGroup;
	};
	const Case cases[] = {
		{"nobody's file of mode 0640 of the group users", NOBODY, USERS, 0640,
			" the older one's owner (uid 65534): it has uid 0; the older file there is kept", 0},
		{"daemon's file of mode 0666", DAEMON, DAEMON, 0666,
			" the older one's owner (uid 1): it has uid 0; the older file there is kept", 0},
		{"root's file of mode 0640 of the group users", 0, USERS, 0640,
			" the older one's group (gid 100): it has gid 0; the older file there is kept", 0},
		{"root's set-gid file of mode 2755 of the group users", 0, USERS, 02755,
			" the older one's group (gid 100): it has gid 0; the older file there is kept", 0},
		{"root's file of mode 0644 of the group users", 0, USERS, 0644, "", 0},
		{"root's own set-gid file of mode 2750", 0, 0, 02750, "", 0},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string folder = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		const std::string target = folder + "/capture.png";
		std::ofstream(target) << "older";
		ASSERT_EQ(chown(target.c_str(), c.owner, c.group), 0);
		ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
		testsupport::FuseFolder fuse(folder, folder + "-fuse", {"-o", "chown-ignore,chgrp-ignore"});
		if (!fuse.mounted())
		{
			notRun += "\n  " + c.name + ": " + fuse.whyNot();
			continue;
		}
		const auto attributes = attributesOf(target);
		const std::string capture = fuse.path() + "/capture.png";
		const int code = waitFor(spawn({"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture}, output));
		const std::string log = readFile(output);
		struct stat info;
		ASSERT_EQ(stat(target.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, c.mode);
		if (c.reason.empty())
		{
			EXPECT_EQ(code, 0) << log;
			expectPictureOfFrame(target, 3);
			EXPECT_EQ(info.st_uid, c.owner);
			EXPECT_EQ(info.st_gid, c.newGroup);
		}
		else
		{
			EXPECT_EQ(code, 1) << log;
			EXPECT_NE(captureError(log).find(": Failed to give the new file of " + capture + c.reason),
				std::string::npos) << log;
			// Not compared with EXPECT_EQ: a PNG in its place would flood the log.
			EXPECT_TRUE(readFile(target) == "older") << "the file was replaced";
			EXPECT_EQ(info.st_uid, c.owner);
			EXPECT_EQ(info.st_gid, c.group);
			EXPECT_EQ(attributesOf(target), attributes);
		}
		EXPECT_EQ(namesIn(folder), std::vector<std::string>{"capture.png"});
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A capture killed while it writes leaves nothing that stays: what it left
// beside the file (killed at its rename, as its new file waits there under
// a name of its own) is gone after the next capture to the same file, but
// not while another process holds it open, as a copy still writing it
// does. Also on a file system that makes no unnamed files (FUSE), where
// the new file has a name from the start: there a capture killed as that
// file appears, before it could mark it as a capture's, may leave one file
// no later capture can prove its own.
TEST_F(EndToEnd, CaptureRemovesWhatAKilledCaptureLeftButNotWhatALiveOneWrites)
{
	enum Where
	{
		DISK,
		FUSE
	};
	struct Case
	{
		std::string name;
		Where where;
		// Run as another user than root, who may mark a file only as its owner.
		bool restricted;
	};
	const Case cases[] = {
		{"a folder of the test's disk", DISK, false},
		{"a folder of the test's disk, the runner not root", DISK, true},
		{"a FUSE folder, which makes no unnamed files", FUSE, false},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	const Runner runner = Runner::restricted();
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string shots = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
		uid_t user = uid_t(-1);
		gid_t group = gid_t(-1);
		if (c.restricted)
		{
			if (!runner.othersFiles)
			{
				notRun += "\n  " + c.name + ": the test runs as such a user, in the first row";
				continue;
			}
			// The runner passes through the test's folder to its own.
			ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
			ASSERT_EQ(chown(shots.c_str(), runner.uid(), runner.gid()), 0);
			const std::string whyNot = whyItCannotRunAs(runner.user, runner.group);
			if (!whyNot.empty())
			{
				notRun += "\n  " + c.name + ": the program cannot be run as nobody here: " + whyNot;
				continue;
			}
			user = runner.user;
			group = runner.group;
		}
		std::optional<testsupport::FuseFolder> fuse;
		shots = seenThrough(shots, c.where == FUSE, fuse);
		if (shots.empty())
		{
			notRun += "\n  " + c.name + ": " + fuse->whyNot();
			continue;
		}
		const std::string capture = shots + "/capture.png";
		const std::vector<std::string> args = {"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture};
		std::string whyNot;
		const int killed =
			diesAtItsFirst(RENAMES, [&]() { return waitFor(spawn(args, output, user, group)); }, whyNot);
		if (!whyNot.empty())
		{
			notRun += "\n  " + c.name + ": " + whyNot;
			continue;
		}
		EXPECT_EQ(killed, 128 + SIGSYS) << readFile(output);
		const std::vector<std::string> left = namesBeside(shots, "capture.png");
		ASSERT_EQ(left.size(), 1u) << "what a capture killed at its rename left: " << ::testing::PrintToString(left);
		const std::string leftover = shots + "/" + left[0];
		{
			SCOPED_TRACE("the next capture, while another process holds what the killed one left");
			const int held = open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
			ASSERT_GE(held, 0);
			EXPECT_EQ(waitFor(spawn(args, output, user, group)), 0) << readFile(output);
			expectPictureOfFrame(capture, 3);
			EXPECT_EQ(namesBeside(shots, "capture.png"), left);
			close(held);
		}
		{
			SCOPED_TRACE("the next capture, once nothing holds it");
			EXPECT_EQ(waitFor(spawn(args, output, user, group)), 0) << readFile(output);
			expectPictureOfFrame(capture, 3);
			EXPECT_EQ(namesIn(shots), std::vector<std::string>{"capture.png"});
		}
		{
			// Where the new file has a name from its making, a kill before
			// its mark leaves it unmarked, and still a capture's own.
			SCOPED_TRACE("killed before its mark, then the next capture");
			const int code =
				diesAtItsFirst(ATTRIBUTE_SETS, [&]() { return waitFor(spawn(args, output, user, group)); }, whyNot);
			EXPECT_EQ(code, 128 + SIGSYS) << readFile(output);
			EXPECT_EQ(namesBeside(shots, "capture.png").size(), c.where == FUSE ? 1u : 0u)
				<< ::testing::PrintToString(namesBeside(shots, "capture.png"));
			EXPECT_EQ(waitFor(spawn(args, output, user, group)), 0) << readFile(output);
			expectPictureOfFrame(capture, 3);
			EXPECT_EQ(namesIn(shots), std::vector<std::string>{"capture.png"});
		}
		{
			SCOPED_TRACE("killed as its new file appears, three times, then the next capture");
			for (int kill = 0; kill < 3; ++kill)
			{
				const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
				ASSERT_GE(watch, 0);
				ASSERT_GE(inotify_add_watch(watch, shots.c_str(), IN_CREATE | IN_MOVED_TO), 0);
				testsupport::ChildProcess program = spawn(args, output, user, group);
				struct pollfd ready = {watch, POLLIN, 0};
				const auto deadline = std::chrono::steady_clock::now() + testsupport::HANG_BOUND;
				bool appeared = false;
				while (!appeared && std::chrono::steady_clock::now() < deadline)
					appeared = poll(&ready, 1, 100) == 1;
				program.signal(SIGKILL);
				close(watch);
				const int code = waitFor(std::move(program));
				ASSERT_TRUE(appeared) << "no new file in " << shots << " within " << testsupport::HANG_BOUND.count()
									  << " s\n" << readFile(output);
				EXPECT_TRUE(code == 128 + SIGKILL || code == 0) << code;
			}
			EXPECT_EQ(waitFor(spawn(args, output, user, group)), 0) << readFile(output);
			expectPictureOfFrame(capture, 3);
			EXPECT_EQ(namesIn(shots), std::vector<std::string>{"capture.png"});
		}
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A capture removes beside its file only what a capture of its own left
// and no one holds: the name a capture gives its new file is no proof that
// a capture made what has it. A file a killed capture left stays while
// another process holds it by any lock, a lease, or open for writing (its
// later writes stay in a file that has its name), or while it has another
// name; a user's file under such a name stays, as does another user's.
TEST_F(EndToEnd, CaptureRemovesOnlyWhatACaptureLeftAndNoOneHolds)
{
	enum Hold
	{
		NOTHING,
		POSIX_LOCK,
		OFD_LOCK,
		READ_LEASE,
		WRITING,
		SECOND_NAME
	};
	struct Case
	{
		std::string name;
		// A user's file beside the capture: its name, or, when empty, the
		// name a killed capture's new file had (the rows before found it);
		// none when null, and the row is about what a killed capture left.
		const char* usersFile;
		// Another user's file in a sticky folder (the runner root).
		bool othersFile;
		// How the test, another process, holds the file.
		Hold hold;
	};
	const Case cases[] = {
		{"a killed capture's file another process holds a POSIX lock on", nullptr, false, POSIX_LOCK},
		{"a killed capture's file another process holds an open file description lock on", nullptr, false, OFD_LOCK},
		{"a killed capture's file another process holds a read lease on", nullptr, false, READ_LEASE},
		{"a killed capture's file another process writes", nullptr, false, WRITING},
		{"a killed capture's file that has a second name", nullptr, false, SECOND_NAME},
		{"a user's file named as a capture's new file once was", "cap.png.1-2.tmp", false, NOTHING},
		{"a user's file named nearly so", "cap.png.2024-06.tmp", false, NOTHING},
		{"a user's file under the name a killed capture's new file had", "", false, NOTHING},
		{"another user's private file there, in a sticky folder", "", true, NOTHING},
	};
	const std::string output = dir + "/out.txt";
	const std::string own = "a user's own\n";
	// The name a killed capture's new file had, once a row found it.
	std::string newName;
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.othersFile && geteuid() != 0)
		{
			notRun += "\n  " + c.name + ": giving a file to another user needs root";
			continue;
		}
		const std::string folder = dir + "/row" + std::to_string(++row);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		const std::string capture = folder + "/cap.png";
		std::ofstream(capture) << "older";
		const std::vector<std::string> args = {"--virtual-clock", "--frames", "5", "--capture-frame", "3",
			"--capture-file", capture};
		std::string file;
		if (!c.usersFile)
		{
			std::string whyNot;
			const int killed = diesAtItsFirst(RENAMES, [&]() { return waitFor(spawn(args, output)); }, whyNot);
			if (!whyNot.empty())
			{
				notRun += "\n  " + c.name + ": " + whyNot;
				continue;
			}
			EXPECT_EQ(killed, 128 + SIGSYS) << readFile(output);
			const std::vector<std::string> left = namesBeside(folder, "cap.png");
			ASSERT_EQ(left.size(), 1u) << "what a capture killed at its rename left: "
									   << ::testing::PrintToString(left);
			newName = left[0];
			file = folder + "/" + newName;
		}
		else
		{
			if (!*c.usersFile && newName.empty())
			{
				notRun += "\n  " + c.name + ": no row before found the name a killed capture's new file has";
				continue;
			}
			file = folder + "/" + (*c.usersFile ? c.usersFile : newName);
			std::ofstream(file) << own;
			if (c.othersFile)
			{
				ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
				ASSERT_EQ(chmod(file.c_str(), 0600), 0);
				ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
			}
		}
		struct stat before;
		ASSERT_EQ(stat(file.c_str(), &before), 0);
		int held = -1;
		if (c.hold != NOTHING && c.hold != SECOND_NAME)
		{
			held = open(file.c_str(), (c.hold == READ_LEASE ? O_RDONLY : O_WRONLY | O_APPEND) | O_CLOEXEC);
			ASSERT_GE(held, 0) << file;
		}
		if (c.hold == POSIX_LOCK)
		{
			ASSERT_EQ(lockf(held, F_TLOCK, 0), 0) << std::strerror(errno);
		}
		if (c.hold == OFD_LOCK)
		{
			struct flock lock = {};
			lock.l_type = F_WRLCK;
			lock.l_whence = SEEK_SET;
			ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0) << std::strerror(errno);
		}
		if (c.hold == READ_LEASE)
		{
			// Broken, the lease would tell this process by SIGIO, which ends it.
			ASSERT_EQ(fcntl(held, F_SETSIG, SIGURG), 0);
			ASSERT_EQ(fcntl(held, F_SETLEASE, F_RDLCK), 0) << std::strerror(errno);
		}
		if (c.hold == SECOND_NAME)
		{
			ASSERT_EQ(link(file.c_str(), (folder + "/second.png").c_str()), 0);
		}
		const int code = waitFor(spawn(args, output));
		if (c.hold == WRITING)
		{
			EXPECT_EQ(write(held, "later", 5), 5);
		}
		EXPECT_EQ(code, 0) << readFile(output);
		expectPictureOfFrame(capture, 3);
		std::vector<std::string> stays = {file.substr(folder.size() + 1)};
		if (c.hold == SECOND_NAME)
			stays.push_back("second.png");
		std::sort(stays.begin(), stays.end());
		EXPECT_EQ(namesBeside(folder, "cap.png"), stays);
		struct stat after;
		if (stat(file.c_str(), &after) == 0)
		{
			EXPECT_EQ(after.st_ino, before.st_ino);
			const std::string content = readFile(file);
			if (c.usersFile)
			{
				EXPECT_TRUE(content == own) << "a user's file was changed";
			}
			if (c.hold == WRITING)
			{
				EXPECT_TRUE(content.size() >= 5 && content.compare(content.size() - 5, 5, "later") == 0)
					<< "the later write is not in the file";
			}
		}
		if (held >= 0)
			close(held);
		chmod(folder.c_str(), 0700);
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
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

// Without an absolute HOME or XDG_DATA_HOME, the data root is in the home
// folder of the user's account; a user whose account names none (here one
// with no account at all) is refused at the start with the reason, as a
// bad option is, and nothing is made in the folder the program was started
// in. So is one whose home folder does not exist, which is not made: the
// one nobody's account names (/nonexistent on Debian), and a HOME naming a
// missing folder, also for root, who could make it. A root given on the
// command line needs no home folder.
TEST_F(EndToEnd, WithoutAHomeFolderTheRunAsksForADataRoot)
{
	const uid_t stranger = 4000000;
	if (geteuid() != 0)
		GTEST_SKIP() << "running the program as a user without an account needs root";
	if (getpwuid(stranger) != nullptr)
		GTEST_SKIP() << "uid " << stranger << " has an account here";
	// The user passes through the test's folder to the one it starts in.
	ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
	const std::string whyNot = whyItCannotRunAs(stranger, stranger);
	if (!whyNot.empty())
		GTEST_SKIP() << "the program cannot be run as uid " << stranger << " here: " << whyNot;
	// The home folder nobody's account names, where it names one that does
	// not exist.
	std::string nobodysHome;
	if (const passwd* account = getpwuid(NOBODY))
	{
		struct stat info;
		if (account->pw_dir && account->pw_dir[0] == '/' && stat(account->pw_dir, &info) != 0 && errno == ENOENT)
			nobodysHome = account->pw_dir;
	}
	const std::string noAccount = "No data root: HOME and XDG_DATA_HOME name no absolute folder and the account of user " +
		std::to_string(stranger) + " names no home folder; give one with --data-root DIR\n";
	struct Case
	{
		std::string name;
		uid_t user;
		// The environment's HOME; none when null; MISSING for one in the
		// folder the program starts in that is not there.
		const char* home;
		// A root given on the command line, in the test's folder.
		bool givesRoot;
		// The line that refuses the run.
		std::string said;
	};
	const char* const MISSING = "MISSING";
	const uid_t self = geteuid();
	const Case cases[] = {
		{"no HOME", stranger, nullptr, false, noAccount},
		{"an empty HOME", stranger, "", false, noAccount},
		{"a relative HOME", stranger, "home", false, noAccount},
		{"no HOME, a root given", stranger, nullptr, true, ""},
		{"nobody, whose account names a home folder that does not exist", NOBODY, nullptr, false,
			"No data root: HOME and XDG_DATA_HOME name no absolute folder and the account of user " +
				std::to_string(NOBODY) + " names the home folder " + nobodysHome + ", which does not exist; give one "
				"with --data-root DIR\n"},
		{"nobody with its account's HOME", NOBODY, nobodysHome.c_str(), false,
			"No data root: XDG_DATA_HOME names no absolute folder and HOME names the folder " + nobodysHome +
				", which does not exist; give one with --data-root DIR\n"},
		{"root with HOME naming a missing folder", self, MISSING, false,
			"No data root: XDG_DATA_HOME names no absolute folder and HOME names the folder START/missing, which does "
			"not exist; give one with --data-root DIR\n"},
	};
	const std::string output = dir + "/out.txt";
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (c.user == NOBODY && nobodysHome.empty())
		{
			notRun += "\n  " + c.name + ": nobody's account here names no missing home folder";
			continue;
		}
		const std::string start = dir + "/start" + std::to_string(++row);
		ASSERT_EQ(mkdir(start.c_str(), 0700), 0);
		ASSERT_EQ(chown(start.c_str(), c.user, c.user), 0);
		const std::string root = start + "/given";
		std::vector<std::string> args = {"/usr/bin/env", "-C", start, "-u", "HOME", "-u", "XDG_DATA_HOME"};
		if (c.home == MISSING)
			args.push_back("HOME=" + start + "/missing");
		else if (c.home)
			args.push_back("HOME=" + std::string(c.home));
		args.push_back(copyPath());
		if (c.givesRoot)
			args.insert(args.end(), {"--data-root", root});
		args.insert(args.end(), {"--virtual-clock", "--frames", "2"});
		std::vector<char*> argv;
		for (std::string& a : args)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		const int code =
			waitFor(testsupport::ChildProcess::start(argv.data(), environ, output, std::string(), c.user, c.user));
		const std::string log = readFile(output);
		if (c.givesRoot)
		{
			EXPECT_EQ(code, 0) << log;
			struct stat info;
			EXPECT_EQ(stat(root.c_str(), &info), 0) << root;
		}
		else
		{
			EXPECT_EQ(code, 2) << log;
			std::string said = c.said;
			if (said.find("START") != std::string::npos)
				said.replace(said.find("START"), 5, start);
			EXPECT_NE(log.find(said), std::string::npos) << log;
			EXPECT_NE(log.find("--data-root DIR"), std::string::npos) << log;
			EXPECT_TRUE(appLines(log).empty()) << log;
		}
		EXPECT_EQ(namesIn(start), c.givesRoot ? std::vector<std::string>{"given"} : std::vector<std::string>{})
			<< "made in the folder the program started in";
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

} // namespace
