// The sample game played by the real program as a player plays it: headless
// on the virtual clock, over the data tree that the build makes from
// data/source, with the shell's input script tapping and dragging. The game
// logs what happens as "[game] ..." lines; its saves are read back through
// the engine's own reader.

#include "Encryption.h"
#include "EncryptionKeys.h"
#include "PersistentFile.h"
#include "ProgramFixture.h"
#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Format.h>
#include <lua/LuaState.h>
#include <gtest/gtest.h>
#include <cJSON.h>
#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace coretest
{
namespace
{

namespace fs = std::filesystem;

// Taps on the title's Play button and on the first level's tile.
const char* const TO_LEVEL_ONE = "20 mouse-down 512 440\n"
								 "22 mouse-up 512 440\n"
								 "40 mouse-down 264 208\n"
								 "42 mouse-up 264 208\n";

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

// Where the screens put their buttons, in points (the input script's units).
const char* const PLAY_BUTTON = "512 440";
const char* const LEVEL_TWO_TILE = "430 208";
const char* const PAUSE_BUTTON = "960 64";
const char* const PAUSED_LEVELS = "352 368";
const char* const PAUSED_RETRY = "672 368";
const char* const QUIT_BUTTON = "58 58";
const char* const LEADERBOARDS_BUTTON = "312 440";
const char* const ACHIEVEMENTS_BUTTON = "712 440";

/** A tap at frame on the point "x y". */
std::string tap(int frame, const std::string& at)
{
	return std::to_string(frame) + " mouse-down " + at + "\n" + std::to_string(frame + 2) + " mouse-up " + at + "\n";
}

/** A drag that starts at frame on x, y, pulls by dx, dy over ten frames and lets go ten frames later. */
std::string pull(int frame, int x, int y, int dx, int dy)
{
	std::string text = std::to_string(frame) + " mouse-down " + std::to_string(x) + " " + std::to_string(y) + "\n";
	for (int i = 1; i <= 5; ++i)
		text += std::to_string(frame + 2 * i) + " mouse-move " + std::to_string(x + dx * i / 5) + " " +
			std::to_string(y + dy * i / 5) + "\n";
	return text + std::to_string(frame + 20) + " mouse-up " + std::to_string(x + dx) + " " + std::to_string(y + dy) +
		"\n";
}

class SampleGameTest : public ProgramFixture
{
protected:
	/** A save of the app-data folder holding text, encrypted as the game writes its own. */
	void writeSave(const std::string& name, const std::string& text)
	{
		std::vector<unsigned char> bytes;
		ASSERT_TRUE(encodePersistentFile(text, bytes));
		std::ofstream(dir / "appdata" / name, std::ios::binary)
			.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	}

	/** The launcher's pouch on screen as the level logs it when it starts: x, y. */
	std::pair<int, int> pouchOf(int level) const
	{
		const std::vector<std::smatch> started =
			matching(runLines, "level " + std::to_string(level) + R"( started: .* launcher pouch at (\d+),(\d+))");
		if (started.empty())
			return {-1, -1};
		return {std::stoi(started.back()[1]), std::stoi(started.back()[2])};
	}

	/**
	 * Runs the game for frames with the input script; its exit code. A play
	 * of a few hundred frames takes minutes on a busy machine under the
	 * sanitizers; only a hang takes ten.
	 */
	int play(int frames, const std::string& input, std::vector<std::string> more = {})
	{
		std::ofstream(dir / "input.txt") << input;
		std::vector<std::string> args = {"--frames", std::to_string(frames), "--script", (dir / "input.txt").string()};
		args.insert(args.end(), more.begin(), more.end());
		const int exitCode = runHeadless(QUARRY_PROGRAM, QUARRY_GAME_DATA, args, 600);
		runLines = game();
		return exitCode;
	}

	/** The game's lines of the last run. */
	std::vector<std::string> runLines;

	/**
	 * The tests' environment for a run whose pixels nothing looks at: Mesa
	 * draws nothing (GALLIUM_NOOP), on the calling thread (GALLIUM_THREAD=0,
	 * as the soak runs it), so a copy that plays on the virtual clock
	 * until it is ended takes one core rather than the rasteriser's many.
	 */
	static std::vector<std::string> drawingNothing()
	{
		std::vector<std::string> entries;
		for (char** e = environ; *e; ++e)
		{
			const std::string entry = *e;
			if (entry.rfind("GALLIUM_NOOP=", 0) != 0 && entry.rfind("GALLIUM_THREAD=", 0) != 0)
				entries.push_back(entry);
		}
		entries.push_back("GALLIUM_NOOP=1");
		entries.push_back("GALLIUM_THREAD=0");
		return entries;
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

// A copy plays on its data root while the root is replaced: the folder is
// moved away and a fresh one put at its path (a backup put back), or the
// root, a link, is pointed at another folder. A second copy starts on the
// new folder (not refused: the first holds the other one), wins level 1 and
// ends. Then the first ends normally and saves: into the folder it started
// on, wherever that is now, so the next start on the path finds the win.
TEST_F(SampleGameTest, aWinOnAFolderPutAtTheRootPathOutlivesTheCopyThatPlayedBefore)
{
	struct Case
	{
		const char* what;
		bool linked;
	};
	const Case cases[] = {
		{"the root moved away, a fresh folder at its path", false},
		{"the root a link, pointed at another folder", true},
	};
	std::ofstream(dir / "input.txt") << TO_LEVEL_ONE << FIRST_SHOT;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const fs::path base = dir / (c.linked ? "linked" : "moved");
		const fs::path root = base / "root";
		// Where the first copy started, and where its saves belong.
		const fs::path started = base / "started";
		fs::create_directories(c.linked ? started : root);
		if (c.linked)
			fs::create_directory_symlink("started", root);
		const auto args = [&](std::vector<std::string> more) {
			more.insert(more.begin(),
				{"--virtual-clock", "--data-root", root.string(), "--bundle-root", QUARRY_GAME_DATA});
			return more;
		};

		// None of the copies' pixels count here.
		const std::vector<std::string> environment = drawingNothing();
		testsupport::ChildProcess first =
			startProgram(QUARRY_PROGRAM, args({"--frames", "1000000"}), (base / "first.txt").string(), &environment);
		ASSERT_TRUE(first.running());
		ASSERT_TRUE(waitForOutput((base / "first.txt").string(), "[game] saved results: 0 levels", HANG_SECONDS))
			<< readLog((base / "first.txt").string());
		if (c.linked)
		{
			fs::create_directory(base / "other");
			fs::create_directory_symlink("other", base / "root.new");
			fs::rename(base / "root.new", root);
		}
		else
		{
			fs::rename(root, started);
			fs::create_directory(root);
		}

		const ProgramRun second = runProgram(QUARRY_PROGRAM,
			args({"--frames", "600", "--script", (dir / "input.txt").string()}), (base / "second.txt").string(), 600,
			&environment);
		ASSERT_EQ(0, second.exitCode) << second.output;
		const std::vector<std::string> secondLines = linesStartingWith(second.output, "[game] ");
		const std::vector<std::smatch> won = matching(secondLines, R"(level 1 won score (\d+) stars \d best)");
		ASSERT_EQ(1u, won.size()) << second.output;

		ASSERT_FALSE(first.ended()) << readLog((base / "first.txt").string());
		first.signal(SIGTERM);
		EXPECT_EQ(0, waitForProgram(first, HANG_SECONDS)) << readLog((base / "first.txt").string());
		EXPECT_TRUE(fs::is_regular_file(started / "highscores.lua")) << "the first copy's save is not where it started";

		const ProgramRun next = runProgram(QUARRY_PROGRAM, args({"--frames", "10"}), (base / "next.txt").string(),
			HANG_SECONDS, &environment);
		ASSERT_EQ(0, next.exitCode) << next.output;
		EXPECT_EQ(std::vector<std::string>{"1 levels, total " + won[0][1].str()},
			linesStartingWith(next.output, "[game] saved results: "))
			<< next.output;
	}
}

// Losing the window's focus pauses a level (physics stops: the flyer in the
// air hangs where it is) until the player taps Resume.
TEST_F(SampleGameTest, focusLossPausesTheLevelUntilThePlayerResumes)
{
	ASSERT_EQ(0, play(400, std::string(TO_LEVEL_ONE) + FIRST_SHOT + "110 resign\n"
																	 "130 activate\n"
																	 "200 mouse-down 512 368\n"
																	 "202 mouse-up 512 368\n"))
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
						   "40 mouse-down 729 340\n"
						   "42 mouse-up 729 340\n"
						   "50 mouse-down 700 440\n"
						   "52 mouse-move 660 440\n"
						   "54 mouse-move 602 440\n"
						   "56 mouse-up 602 440\n"
						   "70 mouse-down 729 540\n"
						   "72 mouse-up 729 540\n"))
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
		return runHeadless(QUARRY_PROGRAM, QUARRY_GAME_DATA, {"--frames", "10"}, HANG_SECONDS, &env);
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

// Retrying a level with the same input gives the same play every time:
// the same blocks break in the same order, the next flyer comes at the
// same moment with the same score. Each try starts from a new physics
// world; one kept from the try before plays the same shot differently.
TEST_F(SampleGameTest, aRetryWithTheSameInputPlaysTheSame)
{
	writeSave("highscores.lua", "levels = { level1 = { score = 30000, stars = 3 } }\ntotal = 30000\n");
	const std::string toLevelTwo = tap(20, PLAY_BUTTON) + tap(40, LEVEL_TWO_TILE);
	ASSERT_EQ(0, play(60, toLevelTwo)) << output;
	const auto [x, y] = pouchOf(2);
	ASSERT_GT(x, 0) << output;

	// Three tries: a shot, then the pause panel's Retry. A try starts as
	// the tap on its tile or on Retry ends.
	const int tries = 3, length = 460;
	std::string input = toLevelTwo;
	for (int t = 0; t < tries; ++t)
	{
		const int start = 42 + t * length;
		input += pull(start + 30, x, y, -105, 30);
		input += tap(start + length - 30, PAUSE_BUTTON) + tap(start + length - 2, PAUSED_RETRY);
	}
	ASSERT_EQ(0, play(42 + tries * length + 10, input)) << output;

	// What each try logged, frames counted from its start: a try starts
	// when its first flyer is ready.
	std::vector<std::vector<std::string>> played;
	int startFrame = 0;
	const std::regex frameIn(R"(frame (\d+))");
	for (const std::string& line : runLines)
	{
		std::smatch m;
		const bool framed = std::regex_search(line, m, frameIn);
		if (framed && line.rfind("flyer1 ", 0) == 0 && line.find(" ready ") != std::string::npos)
		{
			played.emplace_back();
			startFrame = std::stoi(m[1]);
		}
		if (played.empty())
			continue;
		played.back().push_back(
			framed ? m.prefix().str() + "frame +" + std::to_string(std::stoi(m[1]) - startFrame) + m.suffix().str()
				   : line);
	}
	ASSERT_EQ(size_t(tries) + 1, played.size()) << output;
	// The try's first flyer is logged before the level's start line: the first try's comes with it.
	ASSERT_FALSE(matching(played[0], R"(break .*)").empty()) << output;
	for (int t = 1; t < tries; ++t)
	{
		std::vector<std::string> again = played[size_t(t)];
		EXPECT_EQ(played[0], again) << "try " << t + 1;
	}
}

// A flyer that leaves the level ends its flight at once, and the next one
// is ready a moment later: here the rock is shot backwards, away from the fort.
TEST_F(SampleGameTest, aFlyerOffTheLevelEndsItsFlightAtOnce)
{
	ASSERT_EQ(0, play(300, std::string(TO_LEVEL_ONE) + pull(70, 192, 515, 105, 10))) << output;
	const std::vector<std::smatch> ended = matching(runLines, R"(flyer1 flight ended: off the level \(frame (\d+).*)");
	ASSERT_EQ(1u, ended.size()) << output;
	const std::vector<std::smatch> ready = matching(runLines, R"(flyer2 FLYER_ROCK ready \(frame (\d+),.*)");
	ASSERT_EQ(1u, ready.size()) << output;
	// Let go at frame 90.
	EXPECT_LT(std::stoi(ready[0][1]) - 90, 90) << output;
	EXPECT_LE(std::stoi(ready[0][1]) - std::stoi(ended[0][1]), 20) << output;
}

// A shot straight up: the camera widens to keep the flyer in view, and it
// is back at the launcher for the next shot, which the same drag launches.
TEST_F(SampleGameTest, theCameraKeepsTheFlyerInViewAndComesBackForTheNextShot)
{
	const std::string input = std::string(TO_LEVEL_ONE) + pull(70, 192, 515, -10, 100);
	ASSERT_EQ(0, play(800, input + pull(700, 192, 515, -105, 30))) << output;
	const std::vector<std::smatch> ended = matching(runLines,
		R"(flyer1 flight ended: .* camera (\d\.\d\d) widest of (\d\.\d\d), out of view (\d+) frames\))");
	ASSERT_EQ(1u, ended.size()) << output;
	EXPECT_LT(std::stof(ended[0][1]), std::stof(ended[0][2]) - 0.05f) << ended[0][0];
	EXPECT_EQ("0", ended[0][3].str()) << ended[0][0];
	ASSERT_EQ(1u, matching(runLines, R"(flyer2 FLYER_ROCK ready .*)").size()) << output;
	EXPECT_EQ(1u, matching(runLines, R"(launch flyer2 FLYER_ROCK power 1\.00)").size()) << output;
}

// The wheel zooms the level, the launcher staying where it is across and
// the ground on its line; and back.
TEST_F(SampleGameTest, theWheelZoomsTheLevel)
{
	ASSERT_EQ(0, play(200, std::string(TO_LEVEL_ONE) + "62 wheel 3\n"
													   "130 wheel -3\n"))
		<< output;
	const std::vector<std::smatch> zooms = matching(runLines, R"(zoom (\d\.\d\d), launcher pouch at (-?\d+),(-?\d+))");
	ASSERT_EQ(2u, zooms.size()) << output;
	EXPECT_GT(std::stof(zooms[0][1]), 1.5f);
	EXPECT_EQ("192", zooms[0][2].str());
	// The pouch stands higher above the ground's line (at 672) by the zoom.
	EXPECT_NEAR((672 - 515) * std::stof(zooms[0][1]), 672 - std::stoi(zooms[0][3]), 2.0f);
	EXPECT_EQ("1.00", zooms[1][1].str());
	EXPECT_EQ("192", zooms[1][2].str());
	EXPECT_EQ("515", zooms[1][3].str());
}

// Escape goes one screen back in the menus and pauses (and resumes) a
// level; the pause panel's Levels button goes to the level choice; the
// title's quit button ends the run through the normal shutdown.
TEST_F(SampleGameTest, escapeGoesBackAndTheTitleQuits)
{
	ASSERT_EQ(0, play(600, tap(20, PLAY_BUTTON) + "40 key-down ESCAPE\n41 key-up ESCAPE\n" +
							   tap(60, "80 688") + "80 key-down ESCAPE\n81 key-up ESCAPE\n" + tap(100, PLAY_BUTTON) +
							   tap(120, "264 208") + "160 key-down ESCAPE\n161 key-up ESCAPE\n" +
							   "180 key-down ESCAPE\n181 key-up ESCAPE\n" + tap(200, PAUSE_BUTTON) +
							   tap(220, PAUSED_LEVELS) + "240 key-down ESCAPE\n241 key-up ESCAPE\n" +
							   tap(260, QUIT_BUTTON)))
		<< output;
	std::vector<std::string> seen;
	for (const std::string& line : runLines)
		if (line.rfind("screen ", 0) == 0 || line == "paused" || line == "resumed" || line == "quit")
			seen.push_back(line);
	EXPECT_EQ((std::vector<std::string>{"screen levels", "screen title", "screen settings", "screen title",
				  "screen levels", "screen play", "paused", "resumed", "paused", "resumed", "screen levels",
				  "screen title", "quit"}),
		seen)
		<< output;
	EXPECT_TRUE(fs::exists(dir / "appdata" / "settings.lua"));
}

// The title opens the leaderboard and achievement screens over the game:
// while one shows, the game hears no taps (Play does nothing); Escape and the
// close button close them. A won level reaches the local service, and the
// leaderboard opened after the win shows it.
TEST_F(SampleGameTest, theTitleOpensTheGameCenterScreensAndALevelReportsToThem)
{
	const std::string closeButton = "858 85";
	const std::string input = tap(20, LEADERBOARDS_BUTTON) + tap(26, PLAY_BUTTON) + "30 key-down ESCAPE\n" +
		"32 key-up ESCAPE\n" + tap(40, ACHIEVEMENTS_BUTTON) + tap(50, closeButton) + tap(60, PLAY_BUTTON) +
		tap(80, "264 208") + pull(110, 192, 515, -105, 30) +
		// After the win: back to the title, the leaderboard again, closed.
		"520 key-down ESCAPE\n522 key-up ESCAPE\n540 key-down ESCAPE\n542 key-up ESCAPE\n" +
		tap(560, LEADERBOARDS_BUTTON) + "600 key-down ESCAPE\n602 key-up ESCAPE\n";
	ASSERT_EQ(0, play(620, input)) << output;

	const auto positions = [&](const std::string& text) {
		std::vector<size_t> found;
		for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
			found.push_back(at);
		return found;
	};
	const std::vector<size_t> shown = positions("GameCenter screen shown: leaderboard");
	const std::vector<size_t> closed = positions("GameCenter screen closed: leaderboard");
	const std::vector<size_t> achievementsShown = positions("GameCenter screen shown: achievements");
	const std::vector<size_t> achievementsClosed = positions("GameCenter screen closed: achievements");
	const std::vector<size_t> levels = positions("[game] screen levels");
	const std::vector<size_t> won = positions("[game] level 1 won ");
	ASSERT_EQ(2u, shown.size()) << output;
	ASSERT_EQ(2u, closed.size()) << output;
	ASSERT_EQ(1u, achievementsShown.size()) << output;
	ASSERT_EQ(1u, achievementsClosed.size()) << output;
	ASSERT_FALSE(levels.empty()) << output;
	ASSERT_EQ(1u, won.size()) << output;
	EXPECT_LT(shown[0], closed[0]);
	EXPECT_LT(closed[0], achievementsShown[0]) << "Escape closed the first screen";
	EXPECT_LT(achievementsShown[0], achievementsClosed[0]);
	EXPECT_LT(achievementsClosed[0], levels[0]) << "Play, tapped while a screen showed, was not the game's";
	EXPECT_LT(won[0], shown[1]);
	EXPECT_LT(shown[1], closed[1]);
	EXPECT_EQ(2u, matching(runLines, "show leaderboards").size()) << output;
	EXPECT_TRUE(logged("show achievements")) << output;

	std::stringstream service;
	service << std::ifstream(dir / "appdata" / "gamecenter.json").rdbuf();
	EXPECT_NE(std::string::npos, service.str().find("\"quarry.free.level1\"")) << service.str();
	EXPECT_NE(std::string::npos, service.str().find("\"quarry.free.first_win\":\t100")) << service.str();
}

// Saves that decrypt and load but hold the wrong things: each field the game
// reads falls back to its default, the game plays (and wins a level where
// the damage was in what a win reads and writes), and the saves it writes
// are whole again.
TEST_F(SampleGameTest, damagedFieldsInTheSavesFallBackToTheirDefaults)
{
	struct Case
	{
		const char* file;
		const char* text;
		const char* settingsLine;
		int records;
		bool win;
	};
	const char* const plain = "sound on, volume 0.80, language en_EN";
	const Case cases[] = {
		{"highscores.lua", "levels = { level1 = 5 }\n", plain, 0, true},
		{"highscores.lua", "levels = { level1 = { score = 'x', stars = 3 } }\ntotal = 'x'\n", plain, 0, true},
		{"highscores.lua", "levels = { level1 = { score = 10, stars = 7 }, [1] = { score = 1, stars = 1 } }\n", plain,
			0, false},
		{"highscores.lua", "levels = 'all'\ntotal = 1/0\n", plain, 0, false},
		{"highscores.lua", "levels = { level3 = { score = 100, stars = 2 }, level4 = { score = 0/0, stars = 1 } }\n",
			plain, 1, false},
		{"settings.lua", "volume = 0/0\nlanguage = 5\nroot = { audioEnabled = 'yes' }\n", plain, 0, false},
		{"settings.lua", "volume = 7\nroot = 'x'\n", "sound on, volume 1.00, language en_EN", 0, false},
		{"settings.lua", "volume = -1/0\nroot = { audioEnabled = false }\nlanguage = 'de_DE'\n",
			"sound off, volume 0.80, language de_DE", 0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.file) + ": " + c.text);
		fs::remove_all(dir / "appdata");
		fs::create_directories(dir / "appdata");
		writeSave(c.file, c.text);
		ASSERT_EQ(0, c.win ? play(320, std::string(TO_LEVEL_ONE) + FIRST_SHOT) : play(30, "")) << output;
		EXPECT_TRUE(logged(std::string("settings: ") + c.settingsLine)) << output;
		EXPECT_EQ(1u, matching(runLines, "saved results: " + std::to_string(c.records) + " levels, total \\d+").size())
			<< output;

		lang::Ptr<lua::LuaState> lua = new lua::LuaState;
		const lua::LuaTable highscores = readSave(*lua, "highscores.lua");
		const lua::LuaTable settings = readSave(*lua, "settings.lua");
		const float volume = settings.getNumber("volume");
		EXPECT_TRUE(volume >= 0.0f && volume <= 1.0f) << volume;
		if (!c.win)
			continue;
		const std::vector<std::smatch> won = matching(runLines, R"(level 1 won score (\d+) stars (\d)( best)?)");
		ASSERT_EQ(1u, won.size()) << output;
		EXPECT_EQ(std::stoi(won[0][1]), highscores.getTable("levels").getTable("level1").getNumber("score"));
		EXPECT_EQ(std::stoi(won[0][1]), highscores.getNumber("total"));
	}
}

// The shipped game logic, the first level and two files the logic loads
// itself, each damaged as copies get damaged: the program goes on, and its
// log says why the file did not load, naming the file (and the entry of its
// archive) and what is wrong with it.
TEST_F(SampleGameTest, aDamagedScriptOrLevelIsLoggedWithWhatIsWrong)
{
	using Bytes = std::vector<unsigned char>;
	const fs::path bundle = dir / "bundle";
	fs::copy(QUARRY_GAME_DATA, bundle, fs::copy_options::recursive);
	const auto flip = [](size_t at) { return [at](Bytes& b) { b[at] ^= 0x01; }; };
	// The archive inside, changed and encrypted again.
	const auto inside = [](const std::function<void(Bytes&)>& change) {
		return [change](Bytes& b) {
			Bytes plain;
			ASSERT_TRUE(decrypt(getStaticKey(), b, plain));
			change(plain);
			ASSERT_TRUE(encrypt(getStaticKey(), plain, b));
		};
	};
	struct Damage
	{
		const char* what;
		std::function<void(Bytes&)> damage;
		// The whole reason, PATH standing for the file's path and NAME for
		// its archive entry's name; or, ending in "*", its start, which the
		// archive reader's own description of the failure follows.
		std::string reason;
	};
	const std::string padding =
		"Cannot decrypt PATH: the padding of its last block is wrong (damaged, or not encrypted under the static key)";
	const std::string notBlocks = "Cannot decrypt PATH: its size, {0} bytes, is not a whole number of 16-byte cipher "
								  "blocks (cut short, bytes added, or never encrypted)";
	const auto size = [&](int bytes) { return lang::Format(notBlocks, bytes).format(); };
	std::vector<Damage> damages = {
		{"cut inside a cipher block", [](Bytes& b) { b.resize(5005); }, size(5005)},
		{"cut at the end of a cipher block", [](Bytes& b) { b.resize(4096); }, padding},
		{"a block of bytes added", [](Bytes& b) { b.insert(b.end(), 16, 0); }, padding},
		{"emptied", [](Bytes& b) { b.clear(); }, "Cannot decrypt PATH: the file is empty"},
		{"its last byte flipped", [&](Bytes& b) { flip(b.size() - 1)(b); }, padding},
		{"the plain text in its place",
			[](Bytes& b) {
				const std::string text = "filename = 'level1.lua'\n";
				b.assign(text.begin(), text.end());
			},
			size(24)},
		{"a byte of its archive's signature flipped", flip(3), "Cannot unpack PATH: Error opening 7zip file. Error *"},
		{"a byte of its packed text flipped", flip(200),
			"Cannot unpack PATH: Error extracting archive entry NAME. Error *"},
		// Its header would lie past its end.
		{"its archive cut short", inside([](Bytes& b) { b.resize(100); }),
			"Cannot unpack PATH: Error opening 7zip file. Error 6: the archive does not open: the archive ends before "
			"what its header declares"},
	};
	struct File
	{
		const char* name;
		std::string input;
		int frames;
		const char* prefix;
		const char* end;
		// 1 where the start-up cannot go on without the file (the screens of ui.lua).
		int exitCode;
	};
	const File files[] = {
		{"scripts_common/gamelogic.lua", "", 10, "[ERROR] (GameLua): Loading gamelogic failed: ", "", 0},
		{"levels/level1.lua", TO_LEVEL_ONE, 60, "[ERROR] (GameLua): Unable to load level, reason: ", ".", 0},
		{"scripts_common/ui.lua", "", 10,
			"[ERROR] (GameLua): Unable to load lua file scripts_common/ui.lua to object: ", "", 1},
		{"scripts/themes.lua", "", 10, "[ERROR] (GameLua): Unable to load lua file scripts/themes.lua: ", "", 0},
	};
	const auto readBytes = [](const fs::path& path) {
		std::ifstream in(path, std::ios::binary);
		return Bytes{std::istreambuf_iterator<char>(in), {}};
	};
	const auto writeBytes = [](const fs::path& path, const Bytes& bytes) {
		std::ofstream(path, std::ios::binary | std::ios::trunc)
			.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	};
	for (const File& f : files)
	{
		const fs::path path = bundle / "data_ipad" / f.name;
		const Bytes shipped = readBytes(path);
		std::vector<Damage> cases = damages;
		if (path.filename() == "level1.lua")
		{
			const Bytes other = readBytes(bundle / "data_ipad" / "levels" / "level2.lua");
			cases.push_back({"another level's file in its place", [other](Bytes& b) { b = other; },
				"data_ipad/levels/level1.lua names another file, level2.lua, as its own"});
		}
		for (const Damage& d : cases)
		{
			SCOPED_TRACE(std::string(f.name) + ": " + d.what);
			Bytes bytes = shipped;
			d.damage(bytes);
			ASSERT_FALSE(HasFatalFailure());
			writeBytes(path, bytes);
			std::ofstream(dir / "input.txt") << f.input;
			ASSERT_EQ(f.exitCode, runHeadless(QUARRY_PROGRAM, bundle.string(),
							 {"--frames", std::to_string(f.frames), "--script", (dir / "input.txt").string()}, HANG_SECONDS))
				<< output;
			const std::vector<std::string> lines = linesStartingWith(output, f.prefix);
			ASSERT_EQ(1u, lines.size()) << output;
			const std::string& line = lines[0];

			std::string reason = d.reason;
			for (const auto& [mark, value] : {std::make_pair(std::string("PATH"), path.string()),
					 std::make_pair(std::string("NAME"), path.filename().string())})
			{
				const size_t at = reason.find(mark);
				if (at != std::string::npos)
					reason.replace(at, mark.size(), value);
			}
			if (reason.back() != '*')
			{
				EXPECT_EQ(reason + f.end, line);
				continue;
			}
			reason.pop_back();
			EXPECT_EQ(0u, line.find(reason)) << line;
			const size_t said = line.find(": ", line.find(" Error "));
			ASSERT_NE(std::string::npos, said) << line;
			EXPECT_GT(line.size(), said + 2 + std::string(f.end).size()) << line << ": the reader says why";
		}
		writeBytes(path, shipped);
	}
}

/** The pixels of a PNG file as R, G, B, A bytes, with its size. */
struct Picture
{
	int width = 0, height = 0;
	std::vector<unsigned char> pixels;
};

Picture readPicture(const fs::path& png)
{
	Picture p;
	img::ImageReader reader(new io::FileInputStream(png.string()), io::FileFormat::PNG);
	p.width = reader.surfaceWidth();
	p.height = reader.surfaceHeight();
	p.pixels.resize(size_t(p.width) * p.height * 4);
	reader.readSurface(p.pixels.data(), p.width * 4, p.width, p.height, gr::SurfaceFormat::SURFACE_A8B8G8R8, nullptr,
		gr::SurfaceFormat::SURFACE_UNKNOWN);
	return p;
}

// At --scale 2 the game looks as it does at scale 1, with twice the pixels:
// a frame at scale 2, each 2 x 2 block averaged, is the frame at scale 1 but
// for the edges that the sharper art and fonts draw differently.
TEST_F(SampleGameTest, aFrameAtScaleTwoIsTheFrameAtScaleOneSharper)
{
	struct Case
	{
		const char* what;
		std::string input;
		int frame;
	};
	const Case cases[] = {
		{"the title", "", 30},
		{"a level, the rock in flight", std::string(TO_LEVEL_ONE) + FIRST_SHOT, 130},
		{"the pause panel", std::string(TO_LEVEL_ONE) + tap(60, PAUSE_BUTTON), 90},
		{"the level choice in German", "10 key-down ESCAPE\n" + tap(20, "80 688") + tap(40, "729 540") +
			"60 key-down ESCAPE\n" + tap(80, PLAY_BUTTON), 110},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		Picture frames[2];
		for (int scale : {1, 2})
		{
			const fs::path png = dir / ("scale" + std::to_string(scale) + ".png");
			fs::remove_all(dir / "appdata");
			fs::create_directories(dir / "appdata");
			ASSERT_EQ(0, play(c.frame + 5, c.input,
							 {"--scale", std::to_string(scale), "--capture-frame", std::to_string(c.frame),
								 "--capture-file", png.string()}))
				<< output;
			frames[scale - 1] = readPicture(png);
		}
		const Picture& one = frames[0];
		const Picture& two = frames[1];
		ASSERT_EQ(1024, one.width);
		ASSERT_EQ(768, one.height);
		ASSERT_EQ(2 * one.width, two.width);
		ASSERT_EQ(2 * one.height, two.height);
		double sum = 0;
		size_t far = 0;
		for (int y = 0; y < one.height; ++y)
			for (int x = 0; x < one.width; ++x)
				for (int k = 0; k < 3; ++k)
				{
					int block = 0;
					for (int dy = 0; dy < 2; ++dy)
						for (int dx = 0; dx < 2; ++dx)
							block += two.pixels[((size_t(2 * y + dy) * two.width) + 2 * x + dx) * 4 + k];
					const double d = std::abs(block / 4.0 - one.pixels[(size_t(y) * one.width + x) * 4 + k]);
					sum += d;
					far += d > 48;
				}
		const double values = 3.0 * one.width * one.height;
		EXPECT_LT(sum / values, 2.0) << "mean difference of a colour value";
		EXPECT_LT(far / values, 0.01) << "share of values far off";
	}
}

/** What the columns at the seam of a level's hills and grass show. */
struct Seam
{
	/** Columns (in points) that show the hills there at all. */
	int withHills = 0;
	/** Columns (in points) where sky shows between the hills and the grass. */
	std::vector<int> skyBetween;
};

// The 60 points above the ground's line (672 points down), column by column:
// sky (light blue) with green above it (the hills) and green below it (the
// grass and its tufts). Edges of up to two points between the runs are the
// blends of neighbouring colours and do not count; a block has more.
Seam seamOf(const Picture& p, int scale)
{
	const int line = 672 * scale;
	const int top = line - 60 * scale;
	Seam seam;
	for (int x = 0; x < p.width; x += scale)
	{
		std::string runs;
		char last = 0;
		int length = 0;
		const auto close = [&]() {
			if (last == 'o' && length <= 2 * scale)
				return;
			if (runs.empty() || runs.back() != last)
				runs += last;
		};
		for (int y = top; y < line; ++y)
		{
			const unsigned char* c = &p.pixels[(size_t(y) * p.width + x) * 4];
			const int r = c[0], g = c[1], b = c[2];
			char kind = 'o';
			if (g > r + 40 && g > b + 40)
				kind = 'g';
			else if (b > g && g > r + 15 && r >= 150)
				kind = 's';
			if (kind != last && length > 0)
				close();
			length = kind == last ? length + 1 : 1;
			last = kind;
		}
		close();
		seam.withHills += runs.find('g') != std::string::npos;
		if (runs.find("gsg") != std::string::npos)
			seam.skyBetween.push_back(x / scale);
	}
	return seam;
}

// The hills stand on the ground's line however close the camera comes: no
// sky shows between them and the grass at the level's normal view, zoomed in
// by the wheel as far as it goes, or with the camera closing in on a flight,
// at both scales.
TEST_F(SampleGameTest, theHillsMeetTheGrassAtEveryZoom)
{
	writeSave("highscores.lua", "levels = { level1 = { score = 30000, stars = 3 } }\ntotal = 30000\n");
	const std::string toLevelTwo = tap(20, PLAY_BUTTON) + tap(40, LEVEL_TWO_TILE);
	struct Case
	{
		const char* what;
		std::string input;
		int frame;
		// A line the game logs when the camera is where the case wants it.
		const char* logged;
	};
	const Case cases[] = {
		{"level 1, the normal view", TO_LEVEL_ONE, 120, LEVEL_ONE_STARTED},
		{"level 1, zoomed in to the wheel's limit", std::string(TO_LEVEL_ONE) + "62 wheel 10\n", 140,
			"zoom 3.00, launcher pouch at 192,203"},
		{"level 2, the camera closing in on a flight", toLevelTwo + pull(72, 185, 551, -105, 30), 140,
			"launch flyer1 FLYER_ROCK power 1.00"},
	};
	for (const Case& c : cases)
		for (int scale : {1, 2})
		{
			SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
			const fs::path png = dir / "seam.png";
			ASSERT_EQ(0, play(c.frame + 5, c.input,
							 {"--scale", std::to_string(scale), "--capture-frame", std::to_string(c.frame),
								 "--capture-file", png.string()}))
				<< output;
			ASSERT_TRUE(logged(c.logged)) << output;
			const Picture frame = readPicture(png);
			ASSERT_EQ(1024 * scale, frame.width);
			const Seam seam = seamOf(frame, scale);
			EXPECT_GT(seam.withHills, 900) << "the hills reach the seam";
			EXPECT_TRUE(seam.skyBetween.empty())
				<< seam.skyBetween.size() << " columns show sky between the hills and the grass, the first at x = "
				<< seam.skyBetween.front();
		}
}

// The third level's best line, as tools/balance finds it: the rock at 65
// degrees brings down the tower's top, the heavy ball at 42.5 degrees the
// cellar. Blocks still fall and hit after the last target is out, when the
// level has ended.
const char* const LEVEL_THREE_SHOTS = "222 mouse-down 210 536\n"
									  "224 mouse-move 194 571\n"
									  "226 mouse-move 177 607\n"
									  "232 mouse-up 177 607\n"
									  "654 mouse-down 210 536\n"
									  "656 mouse-move 182 562\n"
									  "658 mouse-move 153 588\n"
									  "664 mouse-up 153 588\n";

/**
 * The pixels of the text fill in the box x0, y0 - x1, y1 of p: those of the
 * box's brightest colour that covers at least minimum pixels (the fill of a
 * label's glyphs is one colour), each as x and its row below the first row.
 */
std::set<std::pair<int, int>> textFill(const Picture& p, int x0, int y0, int x1, int y1, size_t minimum)
{
	std::map<uint32_t, size_t> counts;
	const auto colour = [&](int x, int y) {
		const unsigned char* c = &p.pixels[(size_t(y) * p.width + x) * 4];
		return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
	};
	for (int y = y0; y < y1; ++y)
		for (int x = x0; x < x1; ++x)
			++counts[colour(x, y)];
	const auto brightness = [](uint32_t c) { return (c >> 16) + (c >> 8 & 255) + (c & 255); };
	uint32_t fill = 0;
	bool found = false;
	for (const auto& [c, n] : counts)
		if (n >= minimum && (!found || brightness(c) > brightness(fill)))
			fill = c, found = true;
	std::set<std::pair<int, int>> pixels;
	int top = -1;
	for (int y = y0; y < y1 && found; ++y)
		for (int x = x0; x < x1; ++x)
			if (colour(x, y) == fill)
			{
				if (top < 0)
					top = y;
				pixels.insert({x, y - top});
			}
	return pixels;
}

// The third level won with blocks still scoring after its end: the score
// the level ended with is the one the log, the saved best and the
// leaderboard hold, and the one shown. Under the result panel the score over
// the level (the number the panel repeats) and the best below it are in one
// font, right-aligned alike: the same number is the same pixels.
TEST_F(SampleGameTest, theScoreShownAtTheEndIsTheScoreSaved)
{
	writeSave("highscores.lua",
		"levels = { level1 = { score = 31610, stars = 3 }, level2 = { score = 39410, stars = 3 } }\ntotal = 71020\n");
	const fs::path png = dir / "result.png";
	ASSERT_EQ(0, play(1105, tap(20, PLAY_BUTTON) + tap(40, "594 208") + LEVEL_THREE_SHOTS,
					 {"--capture-frame", "1100", "--capture-file", png.string()}))
		<< output;
	ASSERT_EQ(1u, matching(runLines, R"(level 3 started: 3 targets, 4 flyers, launcher pouch at 210,535)").size())
		<< output;
	const std::vector<std::smatch> won = matching(runLines, R"(level 3 won score (\d+) stars (\d) best)");
	ASSERT_EQ(1u, won.size()) << output;
	const int score = std::stoi(won[0][1]);

	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	const lua::LuaTable highscores = readSave(*lua, "highscores.lua");
	EXPECT_EQ(score, highscores.getTable("levels").getTable("level3").getNumber("score"));
	EXPECT_EQ(71020 + score, highscores.getNumber("total"));

	std::stringstream service;
	service << std::ifstream(dir / "appdata" / "gamecenter.json").rdbuf();
	cJSON* json = cJSON_Parse(service.str().c_str());
	const cJSON* board = cJSON_GetObjectItem(cJSON_GetObjectItem(json, "scores"), "quarry.free.level3");
	ASSERT_TRUE(cJSON_IsObject(board) && cJSON_GetArraySize(board) == 1) << service.str();
	EXPECT_EQ(score, cJSON_GetArrayItem(board, 0)->valueint) << service.str();
	cJSON_Delete(json);

	// The score's value and the best's, in the score bar and under it.
	const Picture frame = readPicture(png);
	ASSERT_EQ(1024, frame.width);
	const std::set<std::pair<int, int>> shown = textFill(frame, 140, 16, 290, 60, 100);
	const std::set<std::pair<int, int>> best = textFill(frame, 140, 66, 290, 110, 100);
	EXPECT_GT(best.size(), 300u);
	EXPECT_TRUE(shown == best) << "the score over the level is drawn otherwise than the saved best, " << score
							   << "; pixels of the one or the other only: " << [&] {
									  std::vector<std::pair<int, int>> apart;
									  std::set_symmetric_difference(shown.begin(), shown.end(), best.begin(),
										  best.end(), std::back_inserter(apart));
									  return apart.size();
								  }();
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
	const Pixel button = at(485, 450);
	EXPECT_GT(button.g, button.r + 40);
	EXPECT_GT(button.g, button.b + 40);
}

} // namespace
} // coretest
