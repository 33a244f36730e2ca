// The real program (quarry) run as a player runs it, headless: a small
// encrypted game logic of the test's own prints what it sees through _G.print,
// the shell's input script plays touches, keys and the wheel into it.

#include "BundleFile.h"
#include "GameAppFixture.h"
#include "ProgramFixture.h"
#include <game/Qb3dWriter.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace coretest
{
namespace
{

namespace fs = std::filesystem;

// The start-up callbacks and a frame that prints the input tables.
const char* const INPUT_LOGIC = R"(
	function updateValues() end
	function onLoadLuaFileFail() end
	function createStartUpAssets() end
	function gamePaused() end
	function gameResumed() end
	frame = 0
	local function text(value) return _G.tostring(value) end
	function update(dt, rawDt)
		frame = frame + 1
		_G.print("seen " .. frame .. " cursor " .. text(cursor.x) .. "," .. text(cursor.y)
			.. " LBUTTON " .. text(keyPressed.LBUTTON) .. "," .. text(keyReleased.LBUTTON) .. "," .. text(keyHold.LBUTTON)
			.. " KEY_BACK " .. text(keyPressed.KEY_BACK) .. "," .. text(keyReleased.KEY_BACK) .. "," .. text(keyHold.KEY_BACK)
			.. " wheel " .. text(cursor.wheel) .. "," .. text(cursor.wheelTriggered))
	end
	function draw() end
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
		const std::vector<unsigned char> bytes = packBundleFile(coretest::withPlatformCallbacks(luaText));
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
			std::streamsize(bytes.size()));
	}

	/** Runs the program headless on the virtual clock; its exit code, -1 when it had to be killed. */
	int runProgram(std::vector<std::string> args, int seconds = 60)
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

// The game's requestExit ends the run through the normal shutdown: exit
// code 0, and the saves are written (the next run finds them).
TEST_F(GameProgramTest, RequestExitEndsTheRunAndTheSavesAreWritten)
{
	writeGameLogic(R"(
		function updateValues() _G.print("marker " .. _G.tostring(settings.marker)) end
		function onLoadLuaFileFail() end
		function createStartUpAssets() end
		function gamePaused() end
		function gameResumed() end
		frame = 0
		function update()
			frame = frame + 1
			_G.print("frame " .. frame)
			if frame == 5 then
				settings.marker = "kept"
				requestExit()
			end
		end
		function draw() end
	)");
	ASSERT_EQ(0, runProgram({"--frames", "100"})) << output;
	EXPECT_EQ(std::vector<std::string>{"nil"}, printed("marker "));
	EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5"}), printed("frame ")) << output;

	ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
	EXPECT_EQ(std::vector<std::string>{"kept"}, printed("marker "));
}

// error() in the script's "update": one "Game crashed" event, then the run
// ends through the normal shutdown (the saves of the state so far are
// written) with exit code 1.
TEST_F(GameProgramTest, ErrorInUpdateIsReportedOnceAndEndsTheRunWithTheSaves)
{
	writeGameLogic(R"(
		function updateValues() _G.print("marker " .. _G.tostring(settings.marker)) end
		function onLoadLuaFileFail() end
		function createStartUpAssets() end
		function gamePaused() end
		function gameResumed() end
		frame = 0
		function update()
			frame = frame + 1
			_G.print("frame " .. frame)
			if frame == 3 and not settings.marker then
				settings.marker = "before the crash"
				_G.error("script failure")
			end
		end
		function draw() end
	)");
	ASSERT_EQ(1, runProgram({"--frames", "100"})) << output;
	EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), printed("frame "));
	std::vector<AnalyticsEvent> crashes;
	for (const AnalyticsEvent& e : events())
		if (e.name == "Game crashed")
			crashes.push_back(e);
	ASSERT_EQ(1u, crashes.size());
	EXPECT_NE(std::string::npos, crashes[0].params["exception"].find("script failure"));
	EXPECT_NE(std::string::npos, output.find("script failure"));

	ASSERT_EQ(0, runProgram({"--frames", "1"})) << output;
	EXPECT_EQ(std::vector<std::string>{"before the crash"}, printed("marker "));
}

// Without a game logic (or with one that does not load) the program still
// starts, runs its frames and ends normally.
TEST_F(GameProgramTest, RunsWithoutAGameLogic)
{
	ASSERT_EQ(0, runProgram({"--frames", "10"})) << output;
	EXPECT_NE(std::string::npos, output.find("Loading gamelogic failed")) << output;

	writeGameLogic("function update(");
	ASSERT_EQ(0, runProgram({"--frames", "10", "--renderer", "0"})) << output;
	EXPECT_NE(std::string::npos, output.find("Loading gamelogic failed")) << output;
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
		function updateValues() end
		function onLoadLuaFileFail() end
		function gamePaused() end
		function gameResumed() end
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

} // namespace
} // coretest
