// The real program (quarry) run as a player runs it, headless: a small
// encrypted game logic of the test's own prints what it sees through _G.print,
// the shell's input script plays touches, keys and the wheel into it.

#include "BundleFile.h"
#include "GameCenterScreens.h"
#include "GameAppFixture.h"
#include "PersistentFile.h"
#include "ProgramFixture.h"
#include "support/FileText.h"
#include "support/ProgramCopy.h"
#include "support/SetAsideCopies.h"
#include "support/SmallDisk.h"
#include <audio/AudioDrivers.h>
#include <game/Qb3dWriter.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <gtest/gtest.h>
#include <cJSON.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <dlfcn.h>
#include <pwd.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <vector>

namespace coretest
{
namespace
{

namespace fs = std::filesystem;

// The callbacks the program calls, doing nothing; writeGameLogic puts them
// first, so a script defines only those it uses.
const char* const NO_OP_LOGIC = R"(
	function updateValues() end
	function onLoadLuaFileFail() end
	function createStartUpAssets() end
	function gamePaused() end
	function gameResumed() end
	function update() end
	function draw() end
)";

// A frame that prints the input tables.
const char* const INPUT_LOGIC = R"(
	frame = 0
	local function text(value) return _G.tostring(value) end
	function update(dt, rawDt)
		frame = frame + 1
		_G.print("seen " .. frame .. " cursor " .. text(cursor.x) .. "," .. text(cursor.y)
			.. " LBUTTON " .. text(keyPressed.LBUTTON) .. "," .. text(keyReleased.LBUTTON) .. "," .. text(keyHold.LBUTTON)
			.. " KEY_BACK " .. text(keyPressed.KEY_BACK) .. "," .. text(keyReleased.KEY_BACK) .. "," .. text(keyHold.KEY_BACK)
			.. " wheel " .. text(cursor.wheel) .. "," .. text(cursor.wheelTriggered))
	end
)";

class GameProgramTest : public ProgramFixture
{
protected:
	void SetUp() override
	{
		ProgramFixture::SetUp();
		ASSERT_FALSE(HasFatalFailure());
		// The shaders the program preloads, from the repository's data.
		fs::create_directories(dir / "bundle" / "data_ipad");
		fs::copy(fs::path(QUARRY_DATA_DIR) / "data_ipad" / "shaders", dir / "bundle" / "data_ipad" / "shaders");
	}

	void writeGameLogic(const std::string& luaText)
	{
		const fs::path path = dir / "bundle" / "data_ipad" / "scripts_common" / "gamelogic.lua";
		fs::create_directories(path.parent_path());
		const std::vector<unsigned char> bytes = packBundleFile(coretest::withPlatformCallbacks(NO_OP_LOGIC + luaText));
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
			std::streamsize(bytes.size()));
	}

	/** Runs the program headless on the virtual clock; its exit code, -1 when it had to be killed. */
	int runProgram(std::vector<std::string> args, int seconds = HANG_SECONDS)
	{
		return runHeadless(QUARRY_PROGRAM, (dir / "bundle").string(), std::move(args), seconds);
	}

	/** The lines the game logic printed that start with prefix, without it. */
	std::vector<std::string> printed(const std::string& prefix) const
	{
		return linesStartingWith(output, prefix);
	}

	std::vector<AnalyticsEvent> events() const
	{
		std::stringstream text;
		text << std::ifstream(dir / "appdata" / "analytics.jsonl").rdbuf();
		return analyticsEvents(text.str());
	}
};

TEST_F(GameProgramTest, InputScriptReachesTheGamesTables)
{
	writeGameLogic(INPUT_LOGIC);
	std::ofstream(dir / "input.txt") << "3 touch-began 1 100 200\n"
										"4 touch-moved 1 110.5 210\n"
										"5 touch-ended 1 120 220\n"
										"6 key-down KEY_BACK\n"
										"7 key-up KEY_BACK\n"
										"8 wheel 2\n"
										"10 key-down KEY_BACK\n"
										"10 key-up KEY_BACK\n";
	ASSERT_EQ(0, runProgram({"--frames", "11", "--script", (dir / "input.txt").string()})) << output;
	EXPECT_EQ((std::vector<std::string>{
				  "1 cursor nil,nil LBUTTON false,false,false KEY_BACK false,false,false wheel nil,nil",
				  "2 cursor nil,nil LBUTTON false,false,false KEY_BACK false,false,false wheel nil,nil",
				  "3 cursor 100,200 LBUTTON true,false,true KEY_BACK false,false,false wheel nil,nil",
				  "4 cursor 110,210 LBUTTON false,false,true KEY_BACK false,false,false wheel nil,nil",
				  "5 cursor 120,220 LBUTTON false,true,false KEY_BACK false,false,false wheel nil,nil",
				  "6 cursor 120,220 LBUTTON false,false,false KEY_BACK true,false,true wheel nil,nil",
				  "7 cursor 120,220 LBUTTON false,false,false KEY_BACK false,true,false wheel nil,nil",
				  "8 cursor 120,220 LBUTTON false,false,false KEY_BACK false,false,false wheel 2,true",
				  "9 cursor 120,220 LBUTTON false,false,false KEY_BACK false,false,false wheel 2,false",
				  "10 cursor 120,220 LBUTTON false,false,false KEY_BACK true,true,false wheel 2,false",
				  "11 cursor 120,220 LBUTTON false,false,false KEY_BACK false,false,false wheel 2,false",
			  }),
		printed("seen "))
		<< output;
}

// The frames of --capture-frame count as those of the input script, also
// while the window has lost the focus: after 30 refreshes without it, frame
// 60 comes before the script closes the window at 70 and is written. A
// capture the run does not reach fails the run and says so.
TEST_F(GameProgramTest, CaptureFrameCountsAsTheInputScriptAfterAFocusLoss)
{
	writeGameLogic(INPUT_LOGIC);
	std::ofstream(dir / "input.txt") << "5 resign\n35 activate\n70 close\n";
	const fs::path png = dir / "shot.png";
	const std::vector<std::string> args = {"--script", (dir / "input.txt").string(), "--capture-file", png.string(),
		"--capture-frame"};

	std::vector<std::string> reached = args;
	reached.push_back("60");
	ASSERT_EQ(0, runProgram(reached)) << output;
	EXPECT_EQ(4u + 35u, printed("seen ").size()) << "frames drawn while active: 1 to 4 and 35 to 69";
	ASSERT_TRUE(fs::exists(png)) << output;
	img::ImageReader reader(new io::FileInputStream(png.string()), io::FileFormat::PNG);
	EXPECT_EQ(1024, reader.surfaceWidth());
	EXPECT_EQ(768, reader.surfaceHeight());
	fs::remove(png);

	std::vector<std::string> missed = args;
	missed.push_back("80");
	ASSERT_EQ(1, runProgram(missed)) << output;
	EXPECT_NE(std::string::npos,
		output.find("[ERROR] (SDLHost): Frame 80 was not captured to " + png.string() + ": the run ended after frame 69"))
		<< output;
	EXPECT_FALSE(fs::exists(png));
}

// The scripts open the leaderboard screen in the real program: it shows over
// the game, the taps while it shows are its own, and Escape closes it; the
// game's taps after it are the game's again.
TEST_F(GameProgramTest, TheLeaderboardScreenOpensFromTheScriptsAndEscapeClosesIt)
{
	writeGameLogic(std::string(INPUT_LOGIC) + R"(
		leaderboards = { total = "quarry.total" }
		achievements = {}
		function hideLoadingLeaderboards() _G.print("leaderboard asked") end
		local report = update
		function update(dt, rawDt)
			report(dt, rawDt)
			if frame == 5 then showLeaderboards() end
		end
		function draw() setBGColor(40, 160, 40) end
	)");
	std::ofstream(dir / "input.txt") << "10 touch-began 1 500 400\n"
										"11 touch-ended 1 500 400\n"
										"15 key-down ESCAPE\n"
										"16 key-up ESCAPE\n"
										"20 touch-began 1 500 400\n"
										"21 touch-ended 1 500 400\n";
	const fs::path png = dir / "screen.png";
	ASSERT_EQ(0, runProgram({"--frames", "22", "--script", (dir / "input.txt").string(), "--capture-frame", "12",
					 "--capture-file", png.string()}))
		<< output;
	EXPECT_EQ(std::vector<std::string>{""}, printed("leaderboard asked")) << output;
	EXPECT_NE(std::string::npos, output.find("GameCenter screen shown: leaderboard")) << output;
	EXPECT_NE(std::string::npos, output.find("GameCenter screen closed: leaderboard")) << output;
	const std::vector<std::string> seen = printed("seen ");
	ASSERT_EQ(22u, seen.size()) << output;
	for (int frame : {10, 11})
		EXPECT_NE(std::string::npos, seen[frame - 1].find("LBUTTON false,false,false")) << seen[frame - 1];
	EXPECT_NE(std::string::npos, seen[19].find("LBUTTON true,false,true")) << seen[19];

	// Frame 12: the game's green dimmed around the screen's panel.
	img::ImageReader reader(new io::FileInputStream(png.string()), io::FileFormat::PNG);
	ASSERT_EQ(1024, reader.surfaceWidth());
	ASSERT_EQ(768, reader.surfaceHeight());
	std::vector<unsigned char> pixels(1024 * 768 * 4);
	reader.readSurface(pixels.data(), 1024 * 4, 1024, 768, gr::SurfaceFormat::SURFACE_A8B8G8R8, nullptr,
		gr::SurfaceFormat::SURFACE_UNKNOWN);
	const auto at = [&pixels](int x, int y) {
		const unsigned char* p = &pixels[(size_t(y) * 1024 + size_t(x)) * 4];
		return std::vector<int>{p[0], p[1], p[2]};
	};
	const std::vector<int> dimmed = at(20, 400);
	EXPECT_GT(dimmed[1], dimmed[0]);
	EXPECT_LT(dimmed[1], 100) << "the game shows through, darker";
	// The screen's panel, in the program's 16-bit colours.
	const std::vector<int> panel = at(140, 700);
	const int expected[] = {0x1E, 0x25, 0x33};
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(expected[i], panel[i], 8) << "the panel, channel " << i;
}

// Twenty boards do not fit the leaderboard screen: in the real program the
// wheel scrolls its list to the end, and so does a drag up that starts in
// the list, even one that ends on the close button, at either scale and in
// either orientation the game allows; the
// scroll bar's thumb, at the top of the margin right of the list at first,
// is then at its bottom. The game sees neither the wheel nor the drag.
TEST_F(GameProgramTest, TheWheelAndADragScrollALongLeaderboardToItsEnd)
{
	std::string boards = "{ total = 'quarry.total'";
	for (int i = 1; i < 20; ++i)
		boards += ", level" + std::to_string(i) + " = 'quarry.level" + std::to_string(i) + "'";
	writeGameLogic(std::string(INPUT_LOGIC) + "leaderboards = " + boards + " }" + R"(
		achievements = {}
		function resolutionChanged() end
		local report = update
		function update(dt, rawDt)
			report(dt, rawDt)
			if frame == 5 then showLeaderboards() end
		end
	)");
	// The script's touches are in points.
	const GameCenterScreens::Layout points(1024, 768, 20);
	const int x = points.list.left() + points.list.width() / 2;
	const gr::Rect close = points.closeButton;
	const std::string at = " " + std::to_string(close.left() + 5) + " " + std::to_string(close.top() + 5) + "\n";
	const std::string drag = "8 touch-began 1 " + std::to_string(x) + " " + std::to_string(points.list.bottom() - 5) +
		"\n9 touch-moved 1 " + std::to_string(x) + " " + std::to_string(points.list.top()) + "\n10 touch-moved 1" + at +
		"11 touch-ended 1" + at;
	struct Case
	{
		const char* what;
		int scale;
		std::string script;
		bool scrolled;
	};
	const Case cases[] = {
		{"no input", 1, "", false},
		{"the wheel", 1, "8 wheel -1\n9 wheel -10\n", true},
		{"a drag", 1, drag, true},
		{"the wheel, turned to the other landscape", 1, "6 rotate 4\n8 wheel -10\n", true},
		{"no input at scale 2", 2, "", false},
		{"a drag at scale 2", 2, drag, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::ofstream(dir / "input.txt") << c.script;
		const fs::path png = dir / "screen.png";
		ASSERT_EQ(0, runProgram({"--frames", "13", "--scale", std::to_string(c.scale), "--script",
						 (dir / "input.txt").string(), "--capture-frame", "12", "--capture-file", png.string()}))
			<< output;
		EXPECT_NE(std::string::npos, output.find("GameCenter screen shown: leaderboard")) << output;
		EXPECT_EQ(std::string::npos, output.find("GameCenter screen closed")) << output;
		const std::vector<std::string> seen = printed("seen ");
		ASSERT_EQ(13u, seen.size()) << output;
		for (int frame = 8; frame <= 13; ++frame)
			EXPECT_NE(std::string::npos, seen[frame - 1].find("LBUTTON false,false,false KEY_BACK false,false,false "
																"wheel nil,nil"))
				<< seen[frame - 1];

		const int width = 1024 * c.scale;
		const int height = 768 * c.scale;
		img::ImageReader reader(new io::FileInputStream(png.string()), io::FileFormat::PNG);
		ASSERT_EQ(width, reader.surfaceWidth());
		ASSERT_EQ(height, reader.surfaceHeight());
		std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
		reader.readSurface(pixels.data(), width * 4, width, height, gr::SurfaceFormat::SURFACE_A8B8G8R8, nullptr,
			gr::SurfaceFormat::SURFACE_UNKNOWN);
		const auto brightness = [&pixels, width](int px, int py) {
			const unsigned char* p = &pixels[(size_t(py) * size_t(width) + size_t(px)) * 4];
			return p[0] + p[1] + p[2];
		};
		// The thumb is the lighter part of the bar.
		const GameCenterScreens::Layout layout(width, height, 20);
		const int barX = (layout.list.right() + layout.panel.right()) / 2;
		const int top = brightness(barX, layout.list.top() + 2);
		const int bottom = brightness(barX, layout.list.bottom() - 3);
		if (c.scrolled)
			EXPECT_GT(bottom, top + 60) << "the thumb at the bottom";
		else
			EXPECT_GT(top, bottom + 60) << "the thumb at the top";
		fs::remove(png);
	}
}

// The game's requestExit ends the run through the normal shutdown: exit
// code 0, and the saves are written (the next run finds them).
TEST_F(GameProgramTest, RequestExitEndsTheRunAndTheSavesAreWritten)
{
	writeGameLogic(R"(
		function updateValues() _G.print("marker " .. _G.tostring(settings.marker)) end
		frame = 0
		function update()
			frame = frame + 1
			_G.print("frame " .. frame)
			if frame == 5 then
				settings.marker = "kept"
				requestExit()
			end
		end
	)");
	ASSERT_EQ(0, runProgram({"--frames", "100"})) << output;
	EXPECT_EQ(std::vector<std::string>{"nil"}, printed("marker "));
	EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5"}), printed("frame ")) << output;

	ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
	EXPECT_EQ(std::vector<std::string>{"kept"}, printed("marker "));
}

// The ways a script fails a frame, and what the log and the crash event
// say first: error() with a message, the scripts' throwException, which has
// none, and a message of nothing, which leaves only the call stack.
const struct ScriptFailure
{
	const char* failure;
	const char* reason;
} SCRIPT_FAILURES[] = {
	{"_G.error('script failure')", "script failure"},
	{"throwException('not part of the exception')", "an exception without a message"},
	{"_G.error('')", "an exception without a message"},
};

// A failure in the script's "update", error() with a message or the
// scripts' throwException, which has none: one "Game crashed" event, then
// the run ends through the normal shutdown (the saves of the state so far
// are written) with exit code 1. The event and the log's error line say why.
TEST_F(GameProgramTest, ErrorInUpdateIsReportedOnceAndEndsTheRunWithTheSaves)
{
	for (const ScriptFailure& c : SCRIPT_FAILURES)
	{
		SCOPED_TRACE(c.failure);
		fs::remove_all(dir / "appdata");
		fs::create_directories(dir / "appdata");
		writeGameLogic(std::string(R"(
			function updateValues() _G.print("marker " .. _G.tostring(settings.marker)) end
			frame = 0
			function update()
				frame = frame + 1
				_G.print("frame " .. frame)
				if frame == 3 and not settings.marker then
					settings.marker = "before the crash"
					)") + c.failure + R"(
				end
			end
		)");
		ASSERT_EQ(1, runProgram({"--frames", "100"})) << output;
		EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), printed("frame "));
		std::vector<AnalyticsEvent> crashes;
		for (const AnalyticsEvent& e : events())
			if (e.name == "Game crashed")
				crashes.push_back(e);
		ASSERT_EQ(1u, crashes.size());
		EXPECT_EQ(0u, crashes[0].params["exception"].find(c.reason)) << crashes[0].params["exception"];
		const std::vector<std::string> errors = linesStartingWith(output, "[ERROR] (AppController): ");
		ASSERT_EQ(1u, errors.size()) << output;
		EXPECT_EQ(0u, errors[0].find(c.reason)) << errors[0];
		// Both say where in the script it failed.
		const std::regex stack(R"(Call stack:\n[^\n]*gamelogic\.lua\(\d+\)\n)");
		EXPECT_TRUE(std::regex_search(crashes[0].params["exception"], stack)) << crashes[0].params["exception"];
		EXPECT_TRUE(std::regex_search(output.substr(output.find("[ERROR] (AppController): ")), stack)) << output;

		ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
		EXPECT_EQ(std::vector<std::string>{"before the crash"}, printed("marker "));
	}
}

// A failure in the script's "draw" ends the run too; its error line says
// why, and where in the script, also when the failure has no message.
TEST_F(GameProgramTest, ErrorInDrawSaysWhereItFailed)
{
	for (const ScriptFailure& c : SCRIPT_FAILURES)
	{
		SCOPED_TRACE(c.failure);
		writeGameLogic(std::string(R"(
			frame = 0
			function draw()
				frame = frame + 1
				if frame == 3 then
					)") + c.failure + R"(
				end
			end
		)");
		ASSERT_EQ(1, runProgram({"--frames", "100"})) << output;
		const size_t error = output.find("[ERROR] (AppController): ");
		ASSERT_NE(std::string::npos, error) << output;
		const std::string text = output.substr(error + std::strlen("[ERROR] (AppController): "));
		EXPECT_EQ(0u, text.find(std::string(c.reason) + "\nCall stack:\n")) << text;
		EXPECT_TRUE(std::regex_search(text, std::regex(R"(^Call stack:\n[^\n]*gamelogic\.lua\(\d+\)\n)",
			std::regex::multiline))) << text;
	}
}

// Without a game logic (or with one that does not load) the program still
// starts, runs its frames and ends normally, and its log says why the logic
// did not load.
TEST_F(GameProgramTest, RunsWithoutAGameLogic)
{
	const auto reason = [&]() {
		const std::vector<std::string> lines =
			linesStartingWith(output, "[ERROR] (GameLua): Loading gamelogic failed: ");
		return lines.size() == 1 ? lines[0] : std::to_string(lines.size()) + " lines";
	};
	ASSERT_EQ(0, runProgram({"--frames", "10"})) << output;
	EXPECT_EQ(0u, reason().find("Failed to open ")) << output;

	writeGameLogic("function update(");
	ASSERT_EQ(0, runProgram({"--frames", "10", "--renderer", "0"})) << output;
	EXPECT_EQ(0u, reason().find("Error while compiling Lua: ")) << output;

	// The scripts' own exception has no message, nor has error(""), whose
	// text is only its call stack; the line still says what ended the load.
	for (const char* failure : {"throwException('not used')", "_G.error('')"})
	{
		SCOPED_TRACE(failure);
		writeGameLogic(failure);
		ASSERT_EQ(0, runProgram({"--frames", "10"})) << output;
		EXPECT_EQ("an exception without a message", reason()) << output;
	}
}

// Particles, a textured object and the resource manager in the real program:
// the scripts load a sheet through the resource manager, spawn particles of
// it, then release it while the particles fly and the object still shows it.
TEST_F(GameProgramTest, EffectsOutliveTheSheetTheScriptsRelease)
{
	const fs::path content = dir / "bundle" / "data_ipad";
	auto writeSheet = [&content](const std::string& name, uint32_t argb) {
		std::vector<uint32_t> pixels(32 * 32, argb);
		lang::Ptr<io::ByteArrayOutputStream> png = new io::ByteArrayOutputStream(0);
		img::ImageWriter::writePNG(*png, pixels.data(), 32, 32, gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8R8G8B8));
		std::ofstream(content / (name + ".png"), std::ios::binary)
			.write(reinterpret_cast<const char*>(png->data().data()), std::streamsize(png->data().size()));
		game::Qb3dWriter payload;
		payload.i16(1).utf(name + ".png").i16(1).sprite(name + "_sprite", 0, 0, 32, 32, 16, 16);
		std::ofstream(content / (name + ".dat"), std::ios::binary)
			<< game::Qb3dWriter::file(game::Qb3dWriter().chunk("SPRT", payload));
	};
	writeSheet("fx", 0xFFFF8000u);
	writeSheet("wood", 0xFF806040u);
	writeGameLogic(R"(
		function createStartUpAssets()
			ResourceManager.native_createSpriteSheet('fx.dat')
			ResourceManager.native_createSpriteSheet('wood.dat')
			_G.print("texture memory " .. _G.tostring(g_usedTextureMemory > 0))
		end
		particleTable = {particles = {spark = {sprites = {'fx_sprite'}, lifeTime = -1, minVel = 40, maxVel = 80,
			minAngleEmitter = 0, maxAngleEmitter = 360, minScaleBegin = 1, maxScaleBegin = 1, ignoreLimits = true}}}
		objects.world = {} screen = {x = 0, y = 0}
		frame = 0
		function update(dt)
			frame = frame + 1
			if frame == 2 then
				createBox('box', 'fx_sprite', 10, 10, 1.6, 1.6, 1, 0, 0, true, false, 1) setTexture('box', 'wood')
				_G.particles.native_addParticlesWithMode({definitionName = 'spark', amount = 50, x = 500, y = 300,
					w = 200, h = 100, mode = 3})
			elseif frame == 4 then
				ResourceManager.native_releaseSpriteSheet('fx.dat')
				ResourceManager.native_releaseSpriteSheet('wood.dat')
				_G.print("texture memory " .. _G.tostring(g_usedTextureMemory))
			end
			updateMenuParticlesNative(dt)
		end
		function draw()
			drawGameNative(-1)
			drawMenuParticlesNative()
		end
	)");
	for (const char* renderer : {"1", "0"})
	{
		ASSERT_EQ(0, runProgram({"--frames", "8", "--renderer", renderer})) << output;
		EXPECT_EQ((std::vector<std::string>{"true", "0"}), printed("texture memory ")) << output;
	}
}

// A frame that saves the settings at frame 3 and says whether that worked;
// the settings' marker, printed at start-up, shows what was loaded.
const char* const SAVING_LOGIC = R"(
	function updateValues() _G.print("marker " .. _G.tostring(settings.marker)) end
	function onLoadLuaFileFail(message) _G.print("failed " .. message) end
	frame = 0
	function update()
		frame = frame + 1
		if frame == 3 then
			settings.marker = "run " .. _G.tostring(marker)
			_G.print("saved " .. _G.tostring(savePersistentLuaFile("settings.lua", "settings")))
		end
	end
)";

// The data root turns read-only between two runs: saving fails, the game
// says so to its scripts and the log and plays on to its end, and the
// files of the run before are there whole when the folder is writable again.
TEST_F(GameProgramTest, AnUnwritableDataRootCostsTheSavesNotTheGame)
{
	testsupport::SmallDisk disk("size=1m");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	writeGameLogic(std::string("marker = 'first'\n") + SAVING_LOGIC);
	ASSERT_EQ(0, runProgram({"--data-root", disk.dir(), "--frames", "5"})) << output;
	EXPECT_EQ(std::vector<std::string>{"true"}, printed("saved "));

	ASSERT_TRUE(disk.setReadOnly(true));
	writeGameLogic(std::string("marker = 'second'\n") + SAVING_LOGIC);
	EXPECT_EQ(0, runProgram({"--data-root", disk.dir(), "--frames", "5"})) << output;
	EXPECT_EQ(std::vector<std::string>{"run first"}, printed("marker "));
	EXPECT_EQ(std::vector<std::string>{"false"}, printed("saved ")) << output;
	EXPECT_NE(std::string::npos, output.find("Saving settings.lua failed")) << output;

	ASSERT_TRUE(disk.setReadOnly(false));
	ASSERT_EQ(0, runProgram({"--data-root", disk.dir(), "--frames", "1"})) << output;
	EXPECT_EQ(std::vector<std::string>{"run first"}, printed("marker "));
}

// FIFOs in place of the saves, the settings, the analytics log and the
// services' files: the start-up reads none of them, sets the saves aside
// and runs, where it used to wait for a writer that never came.
TEST_F(GameProgramTest, FifosInTheDataRootDoNotHoldUpTheStartUp)
{
	writeGameLogic(SAVING_LOGIC);
	const char* const names[] = {"settings.lua", "highscores.lua", "bi_data.lua", "gamepurchases.lua",
		"appsettings.json", "analytics.jsonl", "gamecenter.json", "ratingprompt.json", "localnotifications.json"};
	for (const char* name : names)
		ASSERT_EQ(0, mkfifo((dir / "appdata" / name).c_str(), 0600)) << name;
	ASSERT_EQ(0, runProgram({"--frames", "5"})) << "the start-up waited on a FIFO\n" << output;
	EXPECT_EQ(std::vector<std::string>{"true"}, printed("saved "));
	for (const char* name : {"settings.lua", "highscores.lua", "bi_data.lua"})
	{
		EXPECT_TRUE(fs::is_fifo(dir / "appdata" / (std::string(name) + ".bad"))) << name;
		EXPECT_TRUE(fs::is_regular_file(dir / "appdata" / name)) << name;
	}
	for (const char* name : {"appsettings.json", "gamecenter.json", "ratingprompt.json", "localnotifications.json"})
		EXPECT_TRUE(fs::is_fifo(dir / "appdata" / (std::string(name) + ".bad"))) << name;
	EXPECT_EQ((std::vector<std::string>{"highscores.lua", "settings.lua", "bi_data.lua", "gamepurchases.lua"}),
		printed("failed Load failed:"))
		<< output;
}

// Schedules a notification on the second frame and prints whether it was.
const char* const SCHEDULING_LOGIC = R"(
	frame = 0
	function update()
		frame = frame + 1
		if frame == 2 then
			_G.print("scheduled " .. _G.tostring(addNotificationAfter("fresh", 600, "Later")))
		end
	end
)";

// A notification scheduled until 2100.
const char* const SCHEDULE = R"([{"eventName": "earlier", "fireDate": 4102444800000, "alertBody": "Earlier", "sound": false}])";

// The notification schedule, the settings and the launch count, damaged
// (the count a whole value with text after it): the start-up moves them to
// ".bad" and says so, and the new schedule and count go to files of their
// own. With every set-aside name taken they stay as they are, and the game
// hears that nothing was scheduled.
TEST_F(GameProgramTest, DamagedServiceFilesAreSetAsideBeforeTheGameSavesOverThem)
{
	writeGameLogic(SCHEDULING_LOGIC);
	const fs::path data = dir / "appdata";
	const std::string schedule = SCHEDULE;
	const std::pair<std::string, std::string> files[] = {
		{"localnotifications.json", schedule.substr(0, schedule.size() - 1)},
		{"appsettings.json", R"({"notifications": false, "useTestAds": tru)"},
		{"ratingprompt.json", R"({"launches": 5} this is no JSON }}})"},
	};
	for (const bool movable : {true, false})
	{
		SCOPED_TRACE(movable ? "moved aside" : "kept in place");
		for (const auto& [name, damaged] : files)
		{
			std::ofstream(data / name, std::ios::binary) << damaged;
			testsupport::removeSetAside((data / name).string());
			if (!movable)
				testsupport::takeSetAsideNames((data / name).string());
		}
		ASSERT_EQ(0, runProgram({"--frames", "3"})) << output;
		for (const auto& [name, damaged] : files)
		{
			EXPECT_EQ(damaged, testsupport::readFile(data / (movable ? name + ".bad" : name))) << name;
			EXPECT_NE(std::string::npos, output.find(name + " did not load (")) << name << "\n" << output;
		}
		EXPECT_EQ(std::vector<std::string>{movable ? "true" : "false"}, printed("scheduled ")) << output;
		if (movable)
		{
			const std::string now = testsupport::readFile(data / "localnotifications.json");
			EXPECT_NE(std::string::npos, now.find("\"fresh\"")) << now;
			EXPECT_EQ(std::string::npos, now.find("\"earlier\"")) << now;
			EXPECT_EQ("{\n\t\"launches\":\t1\n}", testsupport::readFile(data / "ratingprompt.json"));
		}
	}
}

// The sandbox store's file, damaged: it is moved to ".bad" with its
// products and a paid purchase not yet delivered, before the next purchase
// writes the queue; with every set-aside name taken it stays as it is.
// Only builds with the sandbox store have it.
TEST_F(GameProgramTest, ADamagedSandboxStoreIsSetAsideBeforeAPurchaseIsSavedOverIt)
{
#if QUARRY_SANDBOX_STORE_BUILT
	writeGameLogic(R"(
		function onPayment(id, status, error) _G.print("payment " .. id .. "," .. status .. "," .. error) end
		frame = 0
		function update()
			frame = frame + 1
			if frame == 2 then iapBuyItem("coins", "onPayment") end
		end
	)");
	const fs::path file = dir / "appdata" / "sandbox_store.json";
	const std::string damaged = R"({"products": [{"id": "coins", "title": "Coins", "price": 0.99}],
		"unfinished": [{"transaction": "sandbox-4", "state": "purchased", "product": "coins"}], "nextTransaction": 5)";
	for (const bool movable : {true, false})
	{
		SCOPED_TRACE(movable ? "moved aside" : "kept in place");
		std::ofstream(file, std::ios::binary) << damaged;
		testsupport::removeSetAside(file.string());
		if (!movable)
			testsupport::takeSetAsideNames(file.string());
		ASSERT_EQ(0, runProgram({"--frames", "4"})) << output;
		EXPECT_NE(std::string::npos, output.find("sandbox_store.json did not load (")) << output;
		EXPECT_EQ(std::vector<std::string>{"coins,2,3"}, printed("payment ")) << "an empty store lists nothing";
		EXPECT_EQ(damaged, testsupport::readFile(movable ? fs::path(file.string() + ".bad") : file));
		EXPECT_TRUE(fs::exists(file));
	}
#else
	GTEST_SKIP() << "the build has no sandbox store (QUARRY_SANDBOX_STORE)";
#endif
}

// A disk with no free block: the game hears that its notification was not
// scheduled, and the schedule keeps what it held.
TEST_F(GameProgramTest, ANotificationThatCannotBeSavedIsNotScheduled)
{
	testsupport::SmallDisk disk("size=1m");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	writeGameLogic(SCHEDULING_LOGIC);
	std::ofstream(disk.path("localnotifications.json"), std::ios::binary) << SCHEDULE;
	ASSERT_TRUE(disk.fill());
	EXPECT_EQ(0, runProgram({"--data-root", disk.dir(), "--frames", "3"})) << output;
	EXPECT_EQ(std::vector<std::string>{"false"}, printed("scheduled ")) << output;
	EXPECT_EQ(SCHEDULE, testsupport::readFile(disk.path("localnotifications.json")));
	EXPECT_NE(std::string::npos, output.find("Notification fresh not scheduled")) << output;
}

// A save whose text runs forever (its checksum is right: it was written so)
// is stopped, set aside, and reported to the scripts; the game starts. As
// after any error in a save's text, the table keeps what was assigned.
TEST_F(GameProgramTest, ASaveThatRunsForeverIsSetAsideAndTheGameStarts)
{
	writeGameLogic(SAVING_LOGIC);
	std::vector<unsigned char> bytes;
	ASSERT_TRUE(encodePersistentFile("marker = 'looping'\nwhile true do end\n", bytes));
	std::ofstream(dir / "appdata" / "settings.lua", std::ios::binary)
		.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	ASSERT_EQ(0, runProgram({"--frames", "5"})) << "the start-up ran the save on\n" << output;
	EXPECT_EQ(std::vector<std::string>{"looping"}, printed("marker "));
	EXPECT_EQ(std::vector<std::string>{"settings.lua"}, printed("failed Load failed:"));
	EXPECT_TRUE(fs::exists(dir / "appdata" / "settings.lua.bad"));
	EXPECT_NE(std::string::npos, output.find("instructions, the most it may run")) << output;
}

// SIGTERM while the start-up is still busy (here a game logic that never
// ends its first run) ends the program; once it runs, SIGTERM ends the run
// through the normal shutdown, with the saves.
TEST_F(GameProgramTest, SigtermEndsAStartUpThatDoesNotEnd)
{
	const std::string log = (dir / "output.txt").string();
	const std::vector<std::string> args = {"--virtual-clock", "--data-root", (dir / "appdata").string(),
		"--bundle-root", (dir / "bundle").string(), "--frames", "1000000"};

	writeGameLogic("_G.print('starting')\nwhile true do end\n");
	testsupport::ChildProcess program = startProgram(QUARRY_PROGRAM, args, log);
	ASSERT_TRUE(program.running());
	ASSERT_TRUE(waitForOutput(log, "starting", HANG_SECONDS)) << "the start-up never reached the game logic\n"
												   << readLog(log);
	program.signal(SIGTERM);
	EXPECT_EQ(128 + SIGTERM, waitForProgram(program, HANG_SECONDS)) << "SIGTERM did not end the start-up\n"
																	 << readLog(log);

	writeGameLogic(R"(
		frame = 0
		function update()
			frame = frame + 1
			if frame == 2 then
				settings.marker = "kept"
				_G.print("running")
			end
		end
	)");
	program = startProgram(QUARRY_PROGRAM, args, log);
	ASSERT_TRUE(program.running());
	ASSERT_TRUE(waitForOutput(log, "running", HANG_SECONDS)) << readLog(log);
	program.signal(SIGTERM);
	EXPECT_EQ(0, waitForProgram(program, HANG_SECONDS)) << readLog(log);
	writeGameLogic(R"(
		function updateValues() _G.print("marker " .. _G.tostring(settings.marker)) end
	)");
	ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
	EXPECT_EQ(std::vector<std::string>{"kept"}, printed("marker "));
}

// Every save that lands in the data root is followed by an fsync of the
// folder, without which the rename may not survive a power loss. strace
// watches the real program's system calls.
TEST_F(GameProgramTest, ASaveSyncsItsFolderAfterTheRename)
{
	writeGameLogic(SAVING_LOGIC);
	const std::string appdata = (dir / "appdata").string();
	const std::string trace = (dir / "trace.txt").string();
	// LeakSanitizer cannot work under ptrace; the other runs of the program
	// in these tests look for leaks.
	const char* sanitizer = std::getenv("ASAN_OPTIONS");
	const std::string options = std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0";
	const ProgramRun run = coretest::runProgram("/usr/bin/strace",
		{"-f", "-qq", "-y", "-e", "trace=rename,renameat,renameat2,fsync,fdatasync", "-E", options, "-o", trace,
			QUARRY_PROGRAM, "--virtual-clock", "--data-root", appdata, "--bundle-root", (dir / "bundle").string(),
			"--frames", "5"},
		(dir / "output.txt").string(), 2 * HANG_SECONDS);
	if (run.exitCode != 0 && run.output.find("Operation not permitted") != std::string::npos)
		GTEST_SKIP() << "strace may not trace here: " << run.output;
	ASSERT_EQ(0, run.exitCode) << run.output;

	// The renames into the folder that wait for its fsync.
	std::vector<std::string> unsynced;
	int renames = 0;
	std::ifstream in(trace);
	for (std::string line; std::getline(in, line);)
	{
		if (line.find("rename") != std::string::npos && line.find(" = 0") != std::string::npos
			&& line.find(appdata) != std::string::npos)
		{
			unsynced.push_back(line);
			++renames;
		}
		else if (line.find("fsync(") != std::string::npos && line.find("<" + appdata + ">) = 0") != std::string::npos)
			unsynced.clear();
	}
	EXPECT_LE(4, renames) << "the frame's save and the shutdown's three";
	EXPECT_EQ(std::vector<std::string>{}, unsynced);
}

// The analytics log of a run that ended in the middle of an append (a
// crash, a power cut) ends in a line without its newline. The next run's
// lines are JSON each, the first of them on a line of its own, and the
// fragment stays as it was.
TEST_F(GameProgramTest, ARunAfterACutAnalyticsLineAddsLinesOfTheirOwn)
{
	const std::string fragment = R"({"time":2,"event":"Level won","par)";
	std::ofstream(dir / "appdata" / "analytics.jsonl", std::ios::binary) << fragment;
	writeGameLogic("");
	ASSERT_EQ(0, runProgram({"--frames", "2"})) << output;

	std::ifstream in(dir / "appdata" / "analytics.jsonl", std::ios::binary);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	ASSERT_LE(3u, lines.size()) << "the fragment, the session's start and its end";
	EXPECT_EQ(fragment, lines[0]);
	for (size_t i = 1; i < lines.size(); ++i)
	{
		cJSON* json = cJSON_Parse(lines[i].c_str());
		EXPECT_TRUE(cJSON_IsObject(json)) << "line " << i + 1 << ": " << lines[i];
		cJSON_Delete(json);
	}
	EXPECT_NE(std::string::npos, lines[1].find(R"("session":"start")")) << lines[1];
	EXPECT_NE(std::string::npos, lines.back().find(R"("session":"end")")) << lines.back();
}

// With HOME naming a folder that does not exist and a data root given, the
// run makes no home folder. The sound library's PulseAudio client keeps its
// files under the home folder and makes every folder on their way: its
// runtime folder as it looks for its server where XDG_RUNTIME_DIR is unset,
// its cookie when it reaches one. So it is left out, and the server is not
// asked, while a run with a home folder still asks it (a socket of the
// test's that takes each connection and closes it, as no server would).
// Skipped where that client cannot be loaded, or where a settings file of
// the machine's chooses the sound library's back ends (the program then
// leaves them be).
TEST_F(GameProgramTest, ARunWithAMissingHomeFolderMakesNone)
{
	// Kept loaded: a library unloaded before the leak check leaves what it
	// held without an owner.
	if (!dlopen("libpulse.so.0", RTLD_LAZY | RTLD_LOCAL))
		GTEST_SKIP() << "the PulseAudio client cannot be loaded here: " << dlerror();
	std::vector<std::string> settings = {"/etc/openal/alsoft.conf"};
	const char* dirs = std::getenv("XDG_CONFIG_DIRS");
	std::istringstream list(dirs && *dirs ? dirs : "/etc/xdg");
	for (std::string folder; std::getline(list, folder, ':');)
		if (!folder.empty())
			settings.push_back(folder + "/alsoft.conf");
	for (const std::string& file : settings)
		if (audio::AudioDrivers::configSetsDrivers(testsupport::readFile(file)))
			GTEST_SKIP() << file << " chooses the sound library's back ends";
	// The game's sound, as the game makes it at its start.
	writeGameLogic("function createStartUpAssets() res.createAudioOutput(2, 16, 22050) end");

	const std::string socketPath = (dir / "server").string();
	const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(server, 0) << std::strerror(errno);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	ASSERT_LT(socketPath.size(), sizeof address.sun_path) << socketPath;
	std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
	ASSERT_EQ(0, bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address)) << std::strerror(errno);
	ASSERT_EQ(0, listen(server, 16)) << std::strerror(errno);
	std::atomic<int> connections(0);
	std::atomic<bool> stop(false);
	std::thread taker([&] {
		while (!stop)
		{
			pollfd ready = {server, POLLIN, 0};
			if (poll(&ready, 1, 20) == 1)
			{
				const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
				if (client >= 0)
				{
					++connections;
					close(client);
				}
			}
		}
	});

	struct Case
	{
		const char* what;
		bool homeExists;
		// The server the client is told of, where it is.
		bool named;
	};
	const Case cases[] = {
		{"no server named", false, false},
		{"a server named", false, true},
		{"a home folder, a server named", true, true},
	};
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const fs::path home = dir / ("home" + std::to_string(++row));
		if (c.homeExists)
			fs::create_directory(home);
		// No other server to find: no display to ask, no runtime folder to
		// look in. The client's folders in the temporary folder go to the
		// test's.
		const fs::path temporary = dir / ("tmp" + std::to_string(row));
		fs::create_directory(temporary);
		std::vector<std::string> environment;
		for (char** e = environ; *e; ++e)
		{
			const std::string entry = *e;
			const std::string variable = entry.substr(0, entry.find('='));
			if (variable != "HOME" && variable != "XDG_RUNTIME_DIR" && variable != "XDG_CONFIG_HOME" &&
				variable != "DISPLAY" && variable != "WAYLAND_DISPLAY" && variable != "TMPDIR" &&
				variable.rfind("ALSOFT_", 0) != 0 && variable.rfind("PULSE_", 0) != 0)
				environment.push_back(entry);
		}
		environment.push_back("HOME=" + home.string());
		environment.push_back("TMPDIR=" + temporary.string());
		if (c.named)
			environment.push_back("PULSE_SERVER=unix:" + socketPath);
		const int before = connections;
		EXPECT_EQ(0, runHeadless(QUARRY_PROGRAM, (dir / "bundle").string(), {"--frames", "5"}, HANG_SECONDS,
			&environment))
			<< output << errors;
		if (c.homeExists)
		{
			// The connection may be taken just after the run ends.
			EXPECT_TRUE(testsupport::waitUntil([&] { return connections > before; }, testsupport::HANG_BOUND))
				<< "the server was not asked\n" << output;
		}
		else
		{
			EXPECT_FALSE(fs::exists(fs::symlink_status(home))) << "the run made the missing home folder " << home;
			EXPECT_EQ(before, connections.load()) << "the server was asked";
		}
	}
	stop = true;
	taker.join();
	close(server);
}

// A player's 2,000 records in "highscores", made on the first frame of a
// root that has none, saved every frame; the start-up prints how many it
// found, each frame its number.
const char* const RECORDS_LOGIC = R"(
	function updateValues() _G.print("records " .. (highscores.records and #highscores.records or 0)) end
	frame = 0
	function update()
		frame = frame + 1
		if not highscores.records then
			highscores.records = {}
			for i = 1, 2000 do highscores.records[i] = {score = i * 10, level = i % 10 + 1} end
		end
		highscores.records[1].score = frame
		if not savePersistentLuaFile("highscores.lua", "highscores") then _G.print("not saved " .. frame) end
		_G.print("frame " .. frame)
	end
)";

class DataRootTest : public GameProgramTest
{
protected:
	std::string appdata() const { return (dir / "appdata").string(); }

	std::string logOf(const std::string& copy) const { return (dir / (copy + ".txt")).string(); }

	std::string errorsOf(const std::string& copy) const { return (dir / (copy + "-errors.txt")).string(); }

	/**
	 * Starts a copy of the program on the test's data root, its output to
	 * logOf(copy), its errors to errorsOf(copy); killed when the result goes
	 * while it still runs.
	 */
	testsupport::ChildProcess startCopy(const std::string& copy, std::vector<std::string> args) const
	{
		args.insert(args.begin(), {"--virtual-clock", "--data-root", appdata(), "--bundle-root",
									  (dir / "bundle").string()});
		std::vector<std::string> command = player;
		command.push_back(QUARRY_PROGRAM);
		command.insert(command.end(), args.begin(), args.end());
		const std::string program = command.front();
		command.erase(command.begin());
		return startProgram(program, command, logOf(copy), nullptr, errorsOf(copy));
	}

	/**
	 * From here on the copies run as a player for whom the modes of files
	 * count: root passes every check of a mode, so when the tests run as
	 * root the copies run as nobody, who gets the data root and can reach
	 * the bundle; otherwise as the tests' own user.
	 */
	void playAsAUserWhenRoot()
	{
		if (geteuid() != 0)
			return;
		const passwd* nobody = getpwnam("nobody");
		ASSERT_NE(nullptr, nobody) << "no user nobody to play as";
		player = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
			"--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
		fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
				fs::perms::others_read | fs::perms::others_exec);
		ASSERT_EQ(0, chown(appdata().c_str(), nobody->pw_uid, nobody->pw_gid)) << std::strerror(errno);
	}

	/** The command before the program's own when the copies run as another user (see playAsAUserWhenRoot). */
	std::vector<std::string> player;

	void TearDown() override
	{
		// A root a test made unreadable would keep its files from being removed.
		chmod(appdata().c_str(), 0700);
		GameProgramTest::TearDown();
	}

	/** The message a refused copy writes. */
	std::string refusal() const
	{
		return "Another copy of the game is running on the data root " + appdata() + "; this one ends";
	}

	/** The frames the copy's game has run, as far as its log says. */
	size_t framesOf(const std::string& copy) const { return linesStartingWith(readLog(logOf(copy)), "frame ").size(); }
};

// Two copies started at once on one root (a double start from the desktop),
// both saving 2,000 records every frame: a save is replaced in one step, so
// highscores.lua must never be seen empty or cut short (its cipher text is
// whole blocks of 16 bytes), and no save may fail for the other copy's sake
// (its temporary file taken away). One copy is refused; the other plays 300
// frames and ends on SIGTERM, and the records are all there for the next
// start. The copies run until the test ends them, so the first is still there
// whenever the second comes to the root, however slow its start.
TEST_F(DataRootTest, TwoCopiesStartedAtOnceNeverLeaveASaveEmpty)
{
	writeGameLogic(RECORDS_LOGIC);
	ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
	const fs::path save = dir / "appdata" / "highscores.lua";
	ASSERT_TRUE(fs::is_regular_file(save));

	const std::string names[] = {"a", "b"};
	testsupport::ChildProcess copies[] = {startCopy(names[0], {"--frames", "1000000"}),
		startCopy(names[1], {"--frames", "1000000"})};
	ASSERT_TRUE(copies[0].running());
	ASSERT_TRUE(copies[1].running());
	int codes[] = {-1, -1};
	int empty = 0;
	int cut = 0;
	// Only a hang ends the watch: a sanitizer build on a busy machine takes its time.
	const auto deadline = std::chrono::steady_clock::now() + 2 * testsupport::HANG_BOUND;
	auto nextLook = std::chrono::steady_clock::now();
	for (bool done = false; !done && std::chrono::steady_clock::now() < deadline;)
	{
		// Short beside a save of 2,000 records, so the watch still looks
		// many times while one is written; without the pause it would take
		// a core from the copies and from the tests beside it.
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		struct stat info;
		if (stat(save.c_str(), &info) == 0)
		{
			if (info.st_size == 0)
				++empty;
			else if (info.st_size % 16 != 0)
				++cut;
		}
		if (std::chrono::steady_clock::now() < nextLook)
			continue;
		nextLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
		done = true;
		for (int i = 0; i < 2; ++i)
		{
			int status = 0;
			if (copies[i].ended(&status))
				codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			done = done && (!copies[i].running() || framesOf(names[i]) >= 300);
		}
	}
	for (int i = 0; i < 2; ++i)
		if (copies[i].running())
		{
			copies[i].signal(SIGTERM);
			codes[i] = waitForProgram(copies[i], HANG_SECONDS);
		}
	EXPECT_EQ(0, empty) << "times highscores.lua was seen empty";
	EXPECT_EQ(0, cut) << "times highscores.lua was seen cut short";
	for (const std::string& name : names)
		EXPECT_EQ(0u, linesStartingWith(readLog(logOf(name)), "not saved ").size())
			<< "saves of " << name << " that failed";

	const int refused = codes[0] == 1 ? 0 : 1;
	const std::string& other = names[1 - refused];
	EXPECT_EQ(1, codes[refused]) << readLog(logOf("a")) << readLog(logOf("b"));
	EXPECT_EQ(0, codes[1 - refused]) << readLog(logOf(other));
	EXPECT_NE(std::string::npos, readLog(errorsOf(names[refused])).find(refusal()))
		<< readLog(errorsOf(names[refused]));
	EXPECT_EQ(0u, framesOf(names[refused])) << "the refused copy ran the game";
	EXPECT_LE(300u, framesOf(other));

	ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
	EXPECT_EQ(std::vector<std::string>{"2000"}, printed("records ")) << output;
}

// A copy started while another one plays on the root is refused at once,
// with the message on its standard error and exit code 1, and writes
// nothing there (no session of its own in the analytics log); the first
// plays on. Once the first is killed (-9: the kernel drops its hold), the
// next start runs, and finds the records whole.
TEST_F(DataRootTest, ASecondCopyIsRefusedWhileTheFirstPlaysOn)
{
	writeGameLogic(RECORDS_LOGIC);
	testsupport::ChildProcess first = startCopy("first", {"--frames", "1000000"});
	ASSERT_TRUE(first.running());
	ASSERT_TRUE(waitForOutput(logOf("first"), "frame 5\n", HANG_SECONDS)) << readLog(logOf("first"));

	const ProgramRun second = coretest::runProgram(QUARRY_PROGRAM,
		{"--virtual-clock", "--data-root", appdata(), "--bundle-root", (dir / "bundle").string(), "--frames", "5"},
		logOf("second"), HANG_SECONDS, nullptr, errorsOf("second"));
	const size_t framesAtRefusal = framesOf("first");
	EXPECT_EQ(1, second.exitCode) << second.output << second.errors;
	EXPECT_NE(std::string::npos, second.errors.find(refusal())) << second.errors;
	EXPECT_EQ(std::string::npos, second.output.find("records ")) << "the refused copy started the game\n"
																 << second.output;

	// The first is still there and its frames go on.
	EXPECT_FALSE(first.ended()) << readLog(logOf("first"));
	EXPECT_TRUE(testsupport::waitUntil([&] { return framesOf("first") > framesAtRefusal + 10; },
		testsupport::HANG_BOUND))
		<< readLog(logOf("first"));
	const std::string sessions = testsupport::readFile(dir / "appdata" / "analytics.jsonl");
	size_t starts = 0;
	for (size_t at = sessions.find("\"session\":\"start\""); at != std::string::npos;
		 at = sessions.find("\"session\":\"start\"", at + 1))
		++starts;
	EXPECT_EQ(1u, starts) << sessions;

	first.signal(SIGKILL);
	EXPECT_EQ(128 + SIGKILL, waitForProgram(first, HANG_SECONDS));
	ASSERT_EQ(0, runProgram({"--frames", "2"})) << output;
	EXPECT_EQ(std::vector<std::string>{"2000"}, printed("records ")) << output;
	EXPECT_EQ(2u, printed("frame ").size()) << output;
}

// A lock file in the root, as runs of earlier versions left it, that the
// player cannot open: a link in its place, the player's own with mode 000,
// root's with mode 0600 (a run with sudo). None of them keeps the root from
// being held: a second copy is refused while the first plays on without a
// warning, and the file is left as it was. Without root the tests cannot
// make a file of another user, and only that case is skipped.
TEST_F(DataRootTest, ALockFileThePlayerCannotOpenStillLetsOnlyOneCopyIn)
{
	writeGameLogic(RECORDS_LOGIC);
	playAsAUserWhenRoot();
	ASSERT_FALSE(HasFatalFailure());
	const fs::path lock = dir / "appdata" / ".quarry.lock";
	struct stat root;
	ASSERT_EQ(0, stat(appdata().c_str(), &root));
	// Made by the tests' user with mode, then given to the player when players.
	const auto makeFile = [&](mode_t mode, bool players) {
		std::ofstream(lock).close();
		return chmod(lock.c_str(), mode) == 0 && (!players || chown(lock.c_str(), root.st_uid, root.st_gid) == 0);
	};
	struct Case
	{
		const char* what;
		std::function<bool()> make;
		bool anotherUsers;
	};
	const Case cases[] = {
		{"a link in its place", [&] { return symlink((dir / "elsewhere").c_str(), lock.c_str()) == 0; }, false},
		{"the player's own, mode 000", [&] { return makeFile(0, true); }, false},
		{"root's, mode 0600", [&] { return makeFile(0600, false); }, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.anotherUsers && player.empty())
			GTEST_SKIP() << "only root can leave a lock file of another user; the tests run as uid " << geteuid();
		std::error_code ignored;
		fs::remove(lock, ignored);
		ASSERT_TRUE(c.make()) << std::strerror(errno);
		struct stat before;
		ASSERT_EQ(0, lstat(lock.c_str(), &before));

		testsupport::ChildProcess first = startCopy("first", {"--frames", "1000000"});
		ASSERT_TRUE(first.running());
		ASSERT_TRUE(waitForOutput(logOf("first"), "frame 5\n", HANG_SECONDS))
			<< readLog(logOf("first")) << readLog(errorsOf("first"));
		testsupport::ChildProcess second = startCopy("second", {"--frames", "5"});
		EXPECT_EQ(1, waitForProgram(second, HANG_SECONDS)) << readLog(logOf("second")) << readLog(errorsOf("second"));
		EXPECT_NE(std::string::npos, readLog(errorsOf("second")).find(refusal())) << readLog(errorsOf("second"));
		EXPECT_EQ(0u, framesOf("second")) << "the refused copy ran the game";
		EXPECT_FALSE(first.ended()) << readLog(logOf("first"));
		first.signal(SIGTERM);
		EXPECT_EQ(0, waitForProgram(first, HANG_SECONDS)) << readLog(logOf("first"));
		EXPECT_EQ(std::string::npos, readLog(logOf("first")).find("cannot be locked")) << readLog(logOf("first"));

		struct stat after;
		ASSERT_EQ(0, lstat(lock.c_str(), &after));
		EXPECT_EQ(before.st_ino, after.st_ino);
		EXPECT_EQ(before.st_mode, after.st_mode);
		EXPECT_EQ(before.st_uid, after.st_uid);
		EXPECT_EQ(before.st_size, after.st_size);
	}
	EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "the link was followed";
}

// A root the player may write and enter but not read (mode 0300) cannot be
// opened for flock; the lock file ".quarry.lock" in it holds the root instead,
// made by the first copy or the one an earlier version left: a second copy
// is refused while the first plays on, saving every frame, and the saves
// are whole for the next start (none cut, emptied or set aside as .bad).
// Where that file cannot be opened either (a link at its name, which is not
// followed; a root the player cannot write, where it cannot be made; root's,
// mode 0600) the root takes no lock, and both copies play, each with a
// warning that a second copy would not be refused. Without root the tests
// cannot make a file of another user, and only that case is skipped.
TEST_F(DataRootTest, ARootThatCannotBeReadIsLockedByAFileInItWhereOneCanBeOpened)
{
	writeGameLogic(RECORDS_LOGIC);
	playAsAUserWhenRoot();
	ASSERT_FALSE(HasFatalFailure());
	const fs::path root = dir / "appdata";
	const fs::path lock = root / ".quarry.lock";
	struct stat folder;
	ASSERT_EQ(0, stat(appdata().c_str(), &folder));
	// Made by the tests' user with mode, then given to the player when players.
	const auto makeFile = [&](mode_t mode, bool players) {
		std::ofstream(lock).close();
		return chmod(lock.c_str(), mode) == 0 && (!players || chown(lock.c_str(), folder.st_uid, folder.st_gid) == 0);
	};
	struct Case
	{
		const char* what;
		mode_t mode;
		std::function<bool()> make;
		/** errno of the warning; 0 when the root is locked. */
		int error;
		bool anotherUsers;
	};
	const Case cases[] = {
		{"mode 0300", 0300, [] { return true; }, 0, false},
		{"mode 0300, the player's lock file of an earlier version", 0300, [&] { return makeFile(0600, true); }, 0,
			false},
		{"mode 0300, a link at the lock file's name", 0300,
			[&] { return symlink((dir / "elsewhere").c_str(), lock.c_str()) == 0; }, ELOOP, false},
		{"mode 0100, no lock file to be made", 0100, [] { return true; }, EACCES, false},
		{"mode 0300, root's lock file of mode 0600", 0300, [&] { return makeFile(0600, false); }, EACCES, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.anotherUsers && player.empty())
			GTEST_SKIP() << "only root can leave a lock file of another user; the tests run as uid " << geteuid();
		ASSERT_EQ(0, chmod(appdata().c_str(), 0700));
		for (const fs::directory_entry& entry : fs::directory_iterator(root))
			fs::remove_all(entry.path());
		ASSERT_TRUE(c.make()) << std::strerror(errno);
		struct stat before = {};
		const bool lockBefore = lstat(lock.c_str(), &before) == 0;
		ASSERT_EQ(0, chmod(appdata().c_str(), c.mode));
		const std::string warning = "[WARNING] (AppController): The data root " + appdata() +
			" cannot be locked (errno " + std::to_string(c.error) +
			"): a second copy of the game on it would not be refused";

		testsupport::ChildProcess first = startCopy("first", {"--frames", "1000000"});
		ASSERT_TRUE(first.running());
		ASSERT_TRUE(waitForOutput(logOf("first"), "frame 5\n", HANG_SECONDS))
			<< readLog(logOf("first")) << readLog(errorsOf("first"));
		testsupport::ChildProcess second = startCopy("second", {"--frames", "5"});
		const int secondCode = waitForProgram(second, HANG_SECONDS);
		const size_t framesAtSecond = framesOf("first");
		if (c.error == 0)
		{
			EXPECT_EQ(1, secondCode) << readLog(logOf("second")) << readLog(errorsOf("second"));
			EXPECT_NE(std::string::npos, readLog(errorsOf("second")).find(refusal())) << readLog(errorsOf("second"));
			EXPECT_EQ(0u, framesOf("second")) << "the refused copy ran the game";
		}
		else
		{
			EXPECT_EQ(0, secondCode) << readLog(logOf("second")) << readLog(errorsOf("second"));
			EXPECT_NE(std::string::npos, readLog(logOf("second")).find(warning)) << readLog(logOf("second"));
			EXPECT_EQ(5u, framesOf("second")) << readLog(logOf("second"));
		}
		// The first plays on after the second, saving as before.
		EXPECT_TRUE(testsupport::waitUntil([&] { return framesOf("first") > framesAtSecond + 10; },
			testsupport::HANG_BOUND))
			<< readLog(logOf("first"));
		EXPECT_FALSE(first.ended()) << readLog(logOf("first"));
		first.signal(SIGTERM);
		EXPECT_EQ(0, waitForProgram(first, HANG_SECONDS)) << readLog(logOf("first"));
		const std::string firstLog = readLog(logOf("first"));
		if (c.error == 0)
		{
			EXPECT_EQ(std::string::npos, firstLog.find("cannot be locked")) << firstLog;
			EXPECT_EQ(std::vector<std::string>{}, linesStartingWith(firstLog, "not saved ")) << firstLog;
			testsupport::ChildProcess next = startCopy("next", {"--frames", "1"});
			EXPECT_EQ(0, waitForProgram(next, HANG_SECONDS)) << readLog(logOf("next"));
			EXPECT_EQ(std::vector<std::string>{"2000"}, linesStartingWith(readLog(logOf("next")), "records "))
				<< readLog(logOf("next"));
		}
		else
		{
			EXPECT_NE(std::string::npos, firstLog.find(warning)) << firstLog;
		}

		ASSERT_EQ(0, chmod(appdata().c_str(), 0700));
		if (c.error == 0)
		{
			for (const fs::directory_entry& entry : fs::directory_iterator(root))
			{
				const std::string name = entry.path().filename().string();
				EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, ".bad") == 0) << name << " set aside";
			}
			struct stat save;
			ASSERT_EQ(0, stat((root / "highscores.lua").c_str(), &save));
			EXPECT_EQ(0, save.st_size % 16) << "highscores.lua cut short";
		}
		struct stat after;
		if (lockBefore)
		{
			ASSERT_EQ(0, lstat(lock.c_str(), &after));
			EXPECT_EQ(before.st_ino, after.st_ino);
			EXPECT_EQ(before.st_mode, after.st_mode);
			EXPECT_EQ(before.st_uid, after.st_uid);
		}
		else
		{
			EXPECT_EQ(c.error == 0, lstat(lock.c_str(), &after) == 0) << "a lock file made where none can be";
		}
	}
	EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "the link was followed";
}

// A data root that cannot be made or is no folder ends the run at its start,
// before the game runs a frame, with exit code 2 and one line on standard
// error naming the root and why: played on, every save of the session would
// fail and the run would still end as a success. A root that is a folder is
// played as before whatever the player may do in it, one of mode 0500
// included (its saves fail and say so, as when it turns read-only during a
// run), and so is one the player may make: in a folder of its own, under a
// HOME of its own, at a missing XDG_DATA_HOME. Without root the tests cannot
// make a folder of another user, and only those rows are left out.
TEST_F(DataRootTest, ARootThatCannotBeMadeOrIsNoFolderEndsTheRunAtItsStart)
{
	writeGameLogic(RECORDS_LOGIC);
	playAsAUserWhenRoot();
	ASSERT_FALSE(HasFatalFailure());
	struct stat players;
	ASSERT_EQ(0, stat(appdata().c_str(), &players));
	const bool asRoot = geteuid() == 0;
	// The player reaches a copy of the program: the checkout may sit in a
	// folder only its owner may enter.
	std::unique_ptr<testsupport::ProgramCopy> copy;
	if (asRoot)
	{
		copy = std::make_unique<testsupport::ProgramCopy>(QUARRY_PROGRAM);
		const std::string whyNot = copy->whyItCannotRunAs(players.st_uid, players.st_gid);
		if (!whyNot.empty())
			GTEST_SKIP() << "the program cannot be run as the player here: " << whyNot;
	}
	const auto mine = [&](const fs::path& path) {
		ASSERT_EQ(0, lchown(path.c_str(), players.st_uid, players.st_gid)) << path << ": " << std::strerror(errno);
	};
	const auto folder = [&](const fs::path& path, mode_t mode) {
		ASSERT_EQ(0, mkdir(path.c_str(), mode)) << path << ": " << std::strerror(errno);
		mine(path);
	};
	const auto link = [&](const fs::path& target, const fs::path& path) {
		ASSERT_EQ(0, symlink(target.c_str(), path.c_str())) << path << ": " << std::strerror(errno);
		mine(path);
	};
	struct Case
	{
		std::string what;
		// The row's folder is root's, not the player's.
		bool othersFolder;
		// The row's folder's mode, given after make.
		mode_t mode;
		// Makes what the row needs in its folder.
		std::function<void(const fs::path&)> make;
		// --data-root, in the row's folder; none where null: HOME is then
		// the row's folder.
		const char* root;
		// XDG_DATA_HOME in the row's folder where not null; unset otherwise.
		const char* xdg;
		// The root the program takes, in the row's folder.
		const char* taken;
		// What the refusal says after the root, "AT" for the row's folder;
		// "" where the run is played.
		const char* said;
		// Whether a played run's saves are written.
		bool saves;
	};
	const Case cases[] = {
		{"a file", false, 0755, [&](const fs::path& at) { std::ofstream(at / "file").close(); mine(at / "file"); },
			"file", nullptr, "file", "is no folder: Not a directory (errno 20)", false},
		{"a root under a file", false, 0755,
			[&](const fs::path& at) { std::ofstream(at / "file").close(); mine(at / "file"); }, "file/quarry", nullptr,
			"file/quarry", "cannot be made: Not a directory (errno 20)", false},
		{"a missing root in the player's folder of mode 0555", false, 0555, [](const fs::path&) {}, "quarry", nullptr,
			"quarry", "cannot be made: Permission denied (errno 13)", false},
		{"the player's root in its folder of mode 0555", false, 0555,
			[&](const fs::path& at) { folder(at / "quarry", 0700); }, "quarry", nullptr, "quarry", "", true},
		{"a missing root in another user's folder", true, 0755, [](const fs::path&) {}, "quarry", nullptr, "quarry",
			"cannot be made: Permission denied (errno 13)", false},
		{"the player's root in another user's folder", true, 0755,
			[&](const fs::path& at) { folder(at / "quarry", 0700); }, "quarry", nullptr, "quarry", "", true},
		{"the player's root in another user's private folder", true, 0700,
			[&](const fs::path& at) { folder(at / "quarry", 0700); }, "quarry", nullptr, "quarry",
			"cannot be made: Permission denied (errno 13)", false},
		{"HOME a folder of the player's of mode 0555", false, 0555, [](const fs::path&) {}, nullptr, nullptr,
			".local/share/quarry", "cannot be made: AT/.local: Permission denied (errno 13)", false},
		{"HOME another user's folder", true, 0755, [](const fs::path&) {}, nullptr, nullptr, ".local/share/quarry",
			"cannot be made: AT/.local: Permission denied (errno 13)", false},
		{"HOME the player's folder", false, 0700, [](const fs::path&) {}, nullptr, nullptr, ".local/share/quarry", "",
			true},
		{"a missing XDG_DATA_HOME in the player's HOME", false, 0700, [](const fs::path&) {}, nullptr, "xdg/data",
			"xdg/data/quarry", "", true},
		{"a link to nothing", false, 0755, [&](const fs::path& at) { link(at / "nothing", at / "link"); }, "link",
			nullptr, "link", "cannot be reached: No such file or directory (errno 2)", false},
		{"a loop of links", false, 0755,
			[&](const fs::path& at) {
				link(at / "second", at / "link");
				link(at / "link", at / "second");
			},
			"link", nullptr, "link", "cannot be reached: Too many levels of symbolic links (errno 40)", false},
		{"a link to the player's folder", false, 0755,
			[&](const fs::path& at) {
				folder(at / "folder", 0700);
				link(at / "folder", at / "link");
			},
			"link", nullptr, "folder", "", true},
		{"the player's root of mode 0500", false, 0755, [&](const fs::path& at) { folder(at / "quarry", 0500); },
			"quarry", nullptr, "quarry", "", false},
	};
	// What is in a folder, to the bottom, as "name mode" lines.
	const auto listing = [](const fs::path& top) {
		std::vector<std::string> names;
		std::error_code error;
		for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error))
		{
			struct stat info;
			lstat(it->path().c_str(), &info);
			names.push_back(it->path().string() + " " + std::to_string(info.st_mode));
		}
		std::sort(names.begin(), names.end());
		return names;
	};
	std::string notRun;
	int row = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.othersFolder && !asRoot)
		{
			notRun += "\n  " + c.what + ": only root can make a folder of another user";
			continue;
		}
		const std::string name = "row" + std::to_string(++row);
		const fs::path at = dir / name;
		ASSERT_EQ(0, mkdir(at.c_str(), 0700));
		if (!c.othersFolder)
			mine(at);
		c.make(at);
		ASSERT_FALSE(HasFatalFailure());
		ASSERT_EQ(0, chmod(at.c_str(), c.mode));
		const std::vector<std::string> before = listing(at);

		std::vector<std::string> environment;
		for (char** e = environ; *e; ++e)
		{
			const std::string entry = *e;
			const std::string variable = entry.substr(0, entry.find('='));
			if (variable != "XDG_DATA_HOME" && variable != "ALSOFT_DRIVERS" && variable != "SDL_VIDEODRIVER" &&
				(c.root || variable != "HOME"))
				environment.push_back(entry);
		}
		if (!c.root)
			environment.push_back("HOME=" + at.string());
		if (c.xdg)
			environment.push_back("XDG_DATA_HOME=" + (at / c.xdg).string());
		environment.push_back("ALSOFT_DRIVERS=null");
		std::vector<std::string> args = {copy ? copy->path() : std::string(QUARRY_PROGRAM), "--virtual-clock",
			"--bundle-root", (dir / "bundle").string(), "--frames", "2"};
		if (c.root)
			args.insert(args.end(), {"--data-root", (at / c.root).string()});
		std::vector<char*> argv;
		for (std::string& a : args)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);
		std::vector<char*> envp;
		environment.push_back("SDL_VIDEODRIVER=offscreen");
		for (std::string& e : environment)
			envp.push_back(&e[0]);
		envp.push_back(nullptr);
		testsupport::ChildProcess run = testsupport::ChildProcess::start(argv.data(), envp.data(), logOf(name),
			errorsOf(name), asRoot ? players.st_uid : uid_t(-1), asRoot ? players.st_gid : gid_t(-1));
		ASSERT_TRUE(run.running());
		const int code = waitForProgram(run, HANG_SECONDS);
		const std::string log = readLog(logOf(name));
		const std::string errors = readLog(errorsOf(name));
		const fs::path taken = at / c.taken;
		if (*c.said)
		{
			std::string said = c.said;
			if (said.find("AT") != std::string::npos)
				said.replace(said.find("AT"), 2, at.string());
			EXPECT_EQ(2, code) << log << errors;
			EXPECT_EQ("The data root " + taken.string() + " " + said + "\n", errors) << log;
			EXPECT_EQ(0u, framesOf(name)) << "the refused run played\n" << log;
			EXPECT_EQ(before, listing(at)) << "the refused run changed the row's folder";
		}
		else
		{
			EXPECT_EQ(0, code) << log << errors;
			EXPECT_EQ("", errors) << log;
			EXPECT_EQ(2u, framesOf(name)) << log;
			EXPECT_EQ(c.saves ? 0u : 2u, linesStartingWith(log, "not saved ").size()) << log;
			EXPECT_EQ(c.saves, fs::is_regular_file(taken / "highscores.lua")) << taken;
		}
		// For the folder to be removed as the tests' user.
		chmod(at.c_str(), 0700);
	}
	if (!notRun.empty())
		GTEST_SKIP() << "rows not run:" << notRun;
}

// A root the player may write and enter but not list (mode 0300) cannot be
// opened for reading (a lock file holds it); the names in it are looked up
// all the same. The saves a first start finds missing are missing, not "cannot
// be read" and kept from being saved over; the saves are written (that the
// folder cannot be synced costs none of them), and the next start loads them.
TEST_F(DataRootTest, ARootThatCannotBeListedHasNoSavesAtFirstAndThenTheOnesMade)
{
	writeGameLogic(RECORDS_LOGIC);
	playAsAUserWhenRoot();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(0, chmod(appdata().c_str(), 0300));
	for (const std::string copy : {"first", "next"})
	{
		testsupport::ChildProcess run = startCopy(copy, {"--frames", "2"});
		ASSERT_TRUE(run.running());
		ASSERT_EQ(0, waitForProgram(run, HANG_SECONDS)) << readLog(logOf(copy)) << readLog(errorsOf(copy));
	}
	const std::string first = readLog(logOf("first"));
	EXPECT_EQ(std::string::npos, first.find("cannot be read")) << first;
	EXPECT_EQ(std::string::npos, first.find("stays where it is")) << first;
	EXPECT_EQ(std::vector<std::string>{"0"}, linesStartingWith(first, "records ")) << first;
	EXPECT_EQ(std::vector<std::string>{}, linesStartingWith(first, "not saved ")) << first;
	const std::string next = readLog(logOf("next"));
	EXPECT_EQ(std::vector<std::string>{"2000"}, linesStartingWith(next, "records ")) << next;
	EXPECT_EQ(std::vector<std::string>{}, linesStartingWith(next, "not saved ")) << next;
}

} // namespace
} // coretest
