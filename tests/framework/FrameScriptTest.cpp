#include <framework/linux/FrameScript_linux.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>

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
	ASSERT_EQ(script.events().size(), 14u);

	EXPECT_TRUE(script.take(9).empty());
	std::vector<FrameScript::Event> due = script.take(11);
	ASSERT_EQ(due.size(), 3u);
	EXPECT_EQ(due[0].command, FrameScript::TOUCH_BEGAN);
	EXPECT_EQ(due[0].finger, 1);
	EXPECT_EQ(due[0].y, 200.f);
	EXPECT_EQ(due[1].command, FrameScript::TOUCH_MOVED);
	EXPECT_EQ(due[2].command, FrameScript::MOUSE_DOWN) << "same refresh: script order";
	EXPECT_EQ(script.take(12).at(0).x, 101.5f);

	due = script.take(100);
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

TEST(FrameScript, MissingFileThrows)
{
	EXPECT_THROW(FrameScript::load("/nonexistent/script.txt"), lang::Exception);
}

} // namespace
