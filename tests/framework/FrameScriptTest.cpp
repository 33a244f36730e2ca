/*
 * Tests the frame script, which turns text lines of "refresh command arguments" into events. They
 * cover parsing, handing events out by refresh count, error messages that name the bad line, and
 * the numeric limits of every field. The fixture gives each test its own temporary folder and
 * checks loading from files: line endings, the cap on line length and the refusal of anything but
 * regular files.
 */
#include "support/BoundedWait.h"
#include <framework/linux/FrameScript_linux.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using framework::App;
using framework::FrameScript;

namespace
{

TEST(FrameScript, ParsesEveryCommandAndHandsThemOutByRefresh)
{
	FrameScript script = FrameScript::parse(
		"# a comment\n"
		"\n"
		"12 touch-ended 1 101.5 202\n"
		"10 touch-began 1 100 200\r\n"
		"11 touch-moved 1 101 201\n"
		"11 mouse-down 5 6\n"
		"13 key-down SPACE\n"
		"13 key-up KEY_ZOOM\n"
		"14 rotate 4\n"
		"15 resign\n"
		"16 activate\n"
		"17 notification daily bonus\n"
		"18 remote-notification {\"aps\": {\"alert\": \"hi\"}}\n"
		"19 url quarry://level/2\n"
		"20 close\n"
		"21 wheel -3\n");
	// Sixteen lines less the comment and the blank one leave 14 events.
	ASSERT_EQ(script.events().size(), 14u);

	// The earliest refresh in the script is 10, so nothing is due by 9.
	EXPECT_TRUE(script.take(9).empty());
	// take hands out every event not yet taken whose refresh is at most its argument, ordered by
	// refresh: here refresh 10 and both refresh 11 lines.
	std::vector<FrameScript::Event> due = script.take(11);
	ASSERT_EQ(due.size(), 3u);
	EXPECT_EQ(due[0].command, FrameScript::TOUCH_BEGAN);
	EXPECT_EQ(due[0].finger, 1);
	EXPECT_EQ(due[0].y, 200.f);
	EXPECT_EQ(due[1].command, FrameScript::TOUCH_MOVED);
	EXPECT_EQ(due[2].command, FrameScript::MOUSE_DOWN) << "same refresh: script order";
	// Only the refresh 12 touch is left at or below 12.
	EXPECT_EQ(script.take(12).at(0).x, 101.5f);

	due = script.take(100);
	// Refreshes 13 to 21 give the remaining ten, and done() turns true once none are left.
	ASSERT_EQ(due.size(), 10u);
	EXPECT_EQ(due[0].key, App::KEY_SPACE);
	EXPECT_EQ(due[1].key, App::KEY_ZOOM);
	EXPECT_EQ(due[2].orientation, 4);
	EXPECT_EQ(due[5].text, "daily bonus");
	EXPECT_EQ(due[6].text, "{\"aps\": {\"alert\": \"hi\"}}");
	EXPECT_EQ(due[7].text, "quarry://level/2");
	EXPECT_EQ(due[8].command, FrameScript::CLOSE);
	EXPECT_EQ(due[9].command, FrameScript::WHEEL);
	EXPECT_EQ(due[9].wheel, -3);
	EXPECT_TRUE(script.done());
}

TEST(FrameScript, MalformedLinesNameTheirLine)
{
	const char* bad[] = {
		"touch-began 1 2 3",     // no refresh
		"0 resign",              // refreshes count from 1
		"1.5 resign",
		"3 jump",
		"3 touch-began 1 2",
		"3 touch-began -1 2 3",
		"3 mouse-up 2",
		"3 key-down NOPE",
		"3 rotate 5",
		"3 rotate x",
		"3 notification",
		"3 resign now",
		"3 wheel",
		"3 wheel 0",
		"3 wheel 1.5",
		"3 wheel 1e12",
		"3 wheel 2 3",
		"3",
		// Numbers out of the range of what they become.
		"1e300 resign",
		"9.3e18 resign",
		"nan resign",
		"inf resign",
		"3 touch-began 1e10 2 3",
		"3 touch-began nan 2 3",
		"3 touch-began 1 1e300 3",
		"3 mouse-move 2 -1e39",
		"3 rotate nan",
		"3 wheel nan",
	};
	for (const char* line : bad)
	{
		try
		{
			FrameScript::parse(std::string("1 activate\n") + line + "\n");
			ADD_FAILURE() << "accepted: " << line;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(std::string(e.what()).rfind("Script line 2:", 0), 0u) << e.what();
		}
	}
}

TEST(FrameScript, LargestNumbersInRange)
{
	// 9223372036854774784 is 2^63 − 1024, just under the signed 64-bit limit; 2147483647 is the
	// largest int, and ±3.4e38 sits just inside the float range.
	FrameScript script = FrameScript::parse("9223372036854774784 touch-began 2147483647 -3.4e38 3.4e38\n");
	ASSERT_EQ(script.events().size(), 1u);
	EXPECT_EQ(script.events()[0].refresh, 9223372036854774784LL);
	EXPECT_EQ(script.events()[0].finger, 2147483647);
	EXPECT_EQ(script.events()[0].x, -3.4e38f);
}

class FrameScriptFile : public ::testing::Test
{
protected:
	std::string dir;

	void SetUp() override
	{
		// mkdtemp fills in the Xs in place, so name then holds the created folder's path.
		char name[] = "/tmp/quarry-script-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		dir = name;
	}

	void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

	std::string write(const std::string& name, const std::string& text)
	{
		const std::string path = dir + "/" + name;
		// The temporary stream is flushed and closed at the end of this statement, so the file is
		// complete before its path is returned.
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	// Returns the error text, with "IOException: " in front of read failures so tests can tell
	// them from parse errors; "(loaded)" means nothing was thrown.
	static std::string failure(const std::string& path)
	{
		try
		{
			FrameScript::load(path);
		}
		catch (const io::IOException& e)
		{
			return std::string("IOException: ") + e.what();
		}
		catch (const lang::Exception& e)
		{
			return e.what();
		}
		return "(loaded)";
	}
};

TEST_F(FrameScriptFile, ReadsLineByLine)
{
	// Refreshes are out of order and line endings mixed, yet events() come back ordered by
	// refresh.
	const std::string path = write("script.txt", "# start\r\n2 close\r\n1 touch-began 1 5 6\n3 resign");
	FrameScript script = FrameScript::load(path);
	ASSERT_EQ(script.events().size(), 3u);
	EXPECT_EQ(script.events()[0].command, FrameScript::TOUCH_BEGAN);
	EXPECT_EQ(script.events()[1].command, FrameScript::CLOSE);
	EXPECT_EQ(script.events()[2].command, FrameScript::RESIGN) << "last line without a line feed";

	const std::string malformed = write("bad.txt", "1 close\n\n3 jump\n");
	EXPECT_EQ(failure(malformed), "Script line 3: unknown command jump");
	EXPECT_EQ(failure(dir + "/missing.txt").rfind("IOException: Cannot read script", 0), 0u);
}

TEST_F(FrameScriptFile, LineLengthIsCapped)
{
	const std::string longest = "1 url quarry://" + std::string(FrameScript::MAX_LINE_LENGTH - 15, 'x');
	ASSERT_EQ(longest.size(), FrameScript::MAX_LINE_LENGTH);
	// The text is everything after "1 url ", which is six bytes shorter than the line.
	EXPECT_EQ(FrameScript::load(write("longest.txt", longest + "\n")).events().at(0).text.size(),
		FrameScript::MAX_LINE_LENGTH - 6);

	// One more byte than the cap fails, and the message gives the cap as 65536 bytes.
	EXPECT_EQ(failure(write("long.txt", "1 close\n" + longest + "x\n")), "Script line 2: longer than 65536 bytes");
	// A file of zeros has no line feed at all.
	EXPECT_EQ(failure(write("zeros.bin", std::string(1 << 20, '\0'))), "Script line 1: longer than 65536 bytes");
}

// Nothing is read from what is not a regular file: a folder would read as an
// empty script, a device without end would be read until memory runs out,
// and opening a FIFO would wait for a writer.
TEST_F(FrameScriptFile, OnlyRegularFilesAreRead)
{
	const std::string fifo = dir + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string link = dir + "/link";
	ASSERT_EQ(symlink(write("script.txt", "1 close\n").c_str(), link.c_str()), 0);
	// The link is followed: it loads the one event of the file it points to.
	EXPECT_EQ(FrameScript::load(link).events().size(), 1u) << "a link to a script is the script";

	for (const std::string& path : {dir, std::string("/dev/zero"), std::string("/dev/null"), fifo})
	{
		// Loading runs on its own thread so a blocking open cannot hang the test; the lambda holds
		// path by reference, which lasts because get() waits within the same iteration.
		std::future<std::string> result = std::async(std::launch::async, [&] { return failure(path); });
		if (result.wait_for(testsupport::HANG_BOUND) != std::future_status::ready)
		{
			// Give the blocked open its writer, so the test ends.
			close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
			ADD_FAILURE() << path << ": still loading after " << testsupport::HANG_BOUND.count() << " s";
		}
		EXPECT_EQ(result.get(), "IOException: Cannot read script " + path + ": not a regular file");
	}
}

} // namespace
