// The sample game played by the real program as a player plays it: headless
// on the virtual clock, over the data tree that the build makes from
// data/source, with the shell's input script tapping and dragging. The game
// logs what happens as "[game] ..." lines; its saves are read back through
// the engine's own reader.

#include "PersistentFile.h"
#include "ProgramFixture.h"
#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lua/LuaState.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace coretest
{
namespace
{

namespace fs = std::filesystem;

// Taps on the title's Play button and on the first level's tile.
const char* const TO_LEVEL_ONE = "20 mouse-down 512 470\n"
								 "22 mouse-up 512 470\n"
								 "40 mouse-down 332 300\n"
								 "42 mouse-up 332 300\n";

// The first level's launcher pouch, as the level logs it when it starts.
const char* const LEVEL_ONE_STARTED = "level 1 started: 2 targets, 3 flyers, launcher pouch at 192,515";

// A drag from the pouch back and down, let go at frame 100: the rock flies
// into the wooden hut.
const char* const FIRST_SHOT = "70 mouse-down 192 515\n"
							   "72 mouse-move 171 522\n"
							   "74 mouse-move 150 529\n"
							   "76 mouse-move 130 536\n"
							   "78 mouse-move 109 543\n"
							   "80 mouse-move 88 551\n"
							   "100 mouse-up 88 551\n";

class SampleGameTest : public ProgramFixture
{
protected:
	/** Runs the game for frames with the input script; its exit code. */
	int play(int frames, const std::string& input, std::vector<std::string> more = {})
	{
		std::ofstream(dir / "input.txt") << input;
		std::vector<std::string> args = {"--frames", std::to_string(frames), "--script", (dir / "input.txt").string()};
		args.insert(args.end(), more.begin(), more.end());
		return runHeadless(QUARRY_PROGRAM, QUARRY_GAME_DATA, args, 120);
	}

	std::vector<std::string> game() const { return linesStartingWith(output, "[game] "); }

	/** The game's lines that match pattern, each with its submatches. */
	std::vector<std::smatch> matching(const std::vector<std::string>& lines, const std::string& pattern) const
	{
		std::vector<std::smatch> found;
		const std::regex re(pattern);
		for (const std::string& line : lines)
		{
			std::smatch m;
			if (std::regex_match(line, m, re))
				found.push_back(m);
		}
		return found;
	}

	bool logged(const std::string& line) const
	{
		const std::vector<std::string> lines = game();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

	/** A saved table of the app-data folder, read as the engine reads it. */
	lua::LuaTable readSave(lua::LuaState& lua, const std::string& name) const
	{
		std::ifstream file(dir / "appdata" / name, std::ios::binary);
		const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
		PersistentFileLoad load = decodePersistentFile(lua, name, bytes);
		EXPECT_EQ(PersistentFileLoad::LOADED, load.state) << name << ": " << load.reason;
		return load.table;
	}
};

// One shot: the rock leaves the launcher, blocks break, the score climbs
// with each, the level is won with the best score so far, "highscores.lua"
// holds it after the run, and the next start of the game reads it back.
TEST_F(SampleGameTest, aShotBreaksTheFortAndTheBestScoreSurvivesARestart)
{
	ASSERT_EQ(0, play(600, std::string(TO_LEVEL_ONE) + FIRST_SHOT)) << output;
	const std::vector<std::string> lines = game();
	ASSERT_TRUE(logged(LEVEL_ONE_STARTED)) << output;
	ASSERT_EQ(1u, matching(lines, R"(launch flyer1 FLYER_ROCK power 1\.00)").size()) << output;

	const std::vector<std::smatch> breaks = matching(lines, R"(break (\w+) (\w+) score (\d+))");
	ASSERT_FALSE(breaks.empty()) << output;
	int last = 0;
	for (const std::smatch& b : breaks)
	{
		const int score = std::stoi(b[3]);
		EXPECT_GT(score, last) << b[0];
		last = score;
	}
	EXPECT_EQ(2u, matching(lines, R"(break \w+ TARGET score \d+)").size()) << output;

	const std::vector<std::smatch> won = matching(lines, R"(level 1 won score (\d+) stars (\d) best)");
	ASSERT_EQ(1u, won.size()) << output;
	const int score = std::stoi(won[0][1]);
	const int stars = std::stoi(won[0][2]);
	EXPECT_GT(score, last);
	EXPECT_EQ(3, stars);

	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	const lua::LuaTable highscores = readSave(*lua, "highscores.lua");
	const lua::LuaTable record = highscores.getTable("levels").getTable("level1");
	EXPECT_EQ(score, record.getNumber("score"));
	EXPECT_EQ(stars, record.getNumber("stars"));
	EXPECT_EQ(score, highscores.getNumber("total"));

	ASSERT_EQ(0, play(10, "")) << output;
	EXPECT_TRUE(logged("saved results: 1 levels, total " + std::to_string(score))) << output;
	EXPECT_TRUE(logged("best level1 = " + std::to_string(score) + " (3 stars)")) << output;
}

// Losing the window's focus pauses a level (physics stops: the flyer in the
// air hangs where it is) until the player taps Resume.
TEST_F(SampleGameTest, focusLossPausesTheLevelUntilThePlayerResumes)
{
	ASSERT_EQ(0, play(400, std::string(TO_LEVEL_ONE) + FIRST_SHOT + "110 resign\n"
																	 "130 activate\n"
																	 "200 mouse-down 512 420\n"
																	 "202 mouse-up 512 420\n"))
		<< output;
	const std::vector<std::string> lines = game();
	const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
	ASSERT_TRUE(logged("paused")) << output;
	ASSERT_TRUE(logged("resumed")) << output;
	const std::vector<std::smatch> breaks = matching(lines, R"(break .*)");
	ASSERT_FALSE(breaks.empty()) << output;
	// Nothing breaks while the game stands still: the first break comes after the resume.
	EXPECT_LT(at("paused"), at("resumed"));
	EXPECT_LT(at("resumed"), at(breaks.front()[0]));
}

// The settings screen: sound off, the volume slid to a half and German
// chosen, all kept in "settings.lua" for the next start.
TEST_F(SampleGameTest, settingsAreKeptForTheNextStart)
{
	ASSERT_EQ(0, play(120, "20 mouse-down 80 688\n"
						   "22 mouse-up 80 688\n"
						   "40 mouse-down 680 310\n"
						   "42 mouse-up 680 310\n"
						   "50 mouse-down 700 408\n"
						   "52 mouse-move 660 408\n"
						   "54 mouse-move 610 408\n"
						   "56 mouse-up 610 408\n"
						   "70 mouse-down 680 506\n"
						   "72 mouse-up 680 506\n"))
		<< output;
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	const lua::LuaTable settings = readSave(*lua, "settings.lua");
	EXPECT_FALSE(settings.getTable("root").getBoolean("audioEnabled"));
	EXPECT_FLOAT_EQ(0.5f, settings.getNumber("volume"));
	EXPECT_EQ("de_DE", settings.getString("language"));

	ASSERT_EQ(0, play(5, "")) << output;
	EXPECT_TRUE(logged("settings: sound off, volume 0.50, language de_DE")) << output;
}

// A first start on a machine without a sound server or a sound card, in an
// environment that hides whatever this machine has: the sound libraries
// print nothing and the game says in one line that it runs without sound,
// beside the records of the saves that a first start does not find. The
// user's choice for the sound library (ALSOFT_DRIVERS, or its settings
// file) stands, and ALSA plays where its default device opens.
TEST_F(SampleGameTest, aFirstStartWithoutSoundSaysSoInOneLine)
{
	const std::string here = dir.string();
	fs::create_directories(dir / "config");
	fs::create_directories(dir / "run");
	std::ofstream(dir / "asound.conf") << "";
	std::ofstream(dir / "asound-null.conf") << "pcm.!default { type null }\n";
	std::ofstream(dir / "pulse-client.conf") << "autospawn = no\n";
	const auto environment = [&](const std::vector<std::pair<std::string, std::string>>& extra) {
		std::map<std::string, std::string> values;
		const std::vector<std::string> hidden = {"ALSOFT_", "PULSE_", "JACK_", "ALSA_", "XDG_", "HOME", "DISPLAY",
			"WAYLAND_DISPLAY"};
		for (char** e = environ; *e; ++e)
		{
			const std::string entry = *e;
			const std::string name = entry.substr(0, entry.find('='));
			if (std::none_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return name.rfind(h, 0) == 0; }))
				values[name] = entry.substr(name.size() + 1);
		}
		values["HOME"] = here + "/home";
		values["XDG_CONFIG_HOME"] = here + "/config";
		values["XDG_CONFIG_DIRS"] = here + "/xdg";
		values["XDG_RUNTIME_DIR"] = here + "/run";
		values["PULSE_SERVER"] = "unix:" + here + "/run/no-server";
		values["PULSE_CLIENTCONFIG"] = here + "/pulse-client.conf";
		values["JACK_DEFAULT_SERVER"] = "quarry-test-no-server";
		values["JACK_NO_START_SERVER"] = "1";
		values["ALSA_CONFIG_PATH"] = here + "/asound.conf";
		for (const auto& [name, value] : extra)
			values[name] = value;
		std::vector<std::string> entries;
		for (const auto& [name, value] : values)
			entries.push_back(name + "=" + value);
		return entries;
	};
	const auto firstStart = [&](const std::vector<std::pair<std::string, std::string>>& extra) {
		fs::remove_all(dir / "appdata");
		const std::vector<std::string> env = environment(extra);
		return runHeadless(QUARRY_PROGRAM, QUARRY_GAME_DATA, {"--frames", "10"}, 120, &env);
	};
	const auto soundLines = [&]() { return linesStartingWith(output, "[ERROR] (Audio): "); };
	const std::string silent = "No sound device could be opened; audio output runs silent";

	// The sound library's null back end touches no device: what it prints is the program's own.
	ASSERT_EQ(0, firstStart({{"ALSOFT_DRIVERS", "null"}})) << output << errors;
	const std::string quietErrors = errors;
	EXPECT_TRUE(soundLines().empty()) << output;

	ASSERT_EQ(0, firstStart({})) << output << errors;
	EXPECT_EQ(quietErrors, errors);
	EXPECT_EQ(std::vector<std::string>{silent}, soundLines()) << output;
	for (const char* save : {"highscores.lua", "settings.lua", "bi_data.lua"})
		EXPECT_NE(std::string::npos, output.find("[WARNING] (Throwable): Created Throwable( \"Failed to open " +
											   (dir / "appdata" / save).string() + " with errno 2\" )"))
			<< save << "\n"
			<< output;

	std::ofstream(dir / "config" / "alsoft.conf") << "[general]\n  drivers = null\n";
	ASSERT_EQ(0, firstStart({})) << output << errors;
	EXPECT_TRUE(soundLines().empty()) << "the settings file's back end plays: " << output;
	fs::remove(dir / "config" / "alsoft.conf");

	ASSERT_EQ(0, firstStart({{"ALSA_CONFIG_PATH", here + "/asound-null.conf"}})) << output << errors;
	EXPECT_EQ(quietErrors, errors);
	EXPECT_TRUE(soundLines().empty()) << "ALSA plays: " << output;
}

struct Pixel
{
	int r, g, b;
};

// The title screen as the program shows it: sky at the top, the earth at
// the bottom, the green Play button in the middle, drawn from the built
// sheets, composites and fonts.
TEST_F(SampleGameTest, theTitleScreenIsDrawnFromTheBuiltContent)
{
	const fs::path png = dir / "title.png";
	ASSERT_EQ(0, play(40, "", {"--capture-frame", "30", "--capture-file", png.string()})) << output;
	img::ImageReader reader(new io::FileInputStream(png.string()), io::FileFormat::PNG);
	const int width = reader.surfaceWidth();
	const int height = reader.surfaceHeight();
	ASSERT_EQ(1024, width);
	ASSERT_EQ(768, height);
	std::vector<unsigned char> pixels(size_t(width) * height * 4);
	reader.readSurface(pixels.data(), width * 4, width, height, gr::SurfaceFormat::SURFACE_A8B8G8R8, nullptr,
		gr::SurfaceFormat::SURFACE_UNKNOWN);
	const auto at = [&](int x, int y) {
		const unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
		return Pixel{p[0], p[1], p[2]};
	};
	const Pixel sky = at(20, 10);
	EXPECT_GT(sky.b, sky.r + 60);
	const Pixel earth = at(300, 740);
	EXPECT_GT(earth.r, earth.g);
	EXPECT_GT(earth.g, earth.b);
	const Pixel button = at(485, 480);
	EXPECT_GT(button.g, button.r + 40);
	EXPECT_GT(button.g, button.b + 40);
}

} // namespace
} // coretest
