// The saved-table file: its check against damage, saves of the format
// written before the check, failures while saving, and saves interrupted
// by the process being killed.

#include "Encryption.h"
#include "EncryptionKeys.h"
#include "PersistentFile.h"
#include "lang/RecordingListener.h"
#include "pf/TempAppData.h"
#include "support/AsNobody.h"
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text)
{
	return Bytes(text.begin(), text.end());
}

std::string textOf(const lua::LuaTable& table)
{
	io::ByteArrayOutputStream out;
	table.write(out, 0, false);
	return std::string(out.data().begin(), out.data().end());
}

bool failingCipher(const Bytes&, const Bytes&, Bytes&)
{
	return false;
}

class PersistentFiles : public ::testing::Test
{
protected:
	pftest::TempAppData appData;
	lua::LuaState lua;
	lua::LuaTable owner{&lua};

	/** A high-score table of one generation: the three values tell which. */
	void fill(int generation)
	{
		lua::LuaTable scores(&lua);
		scores.setNumber("best", static_cast<float>(1000000 + generation));
		scores.setString("name", "say \"" + std::to_string(generation) + "\"\nand 'more'");
		lua::LuaTable levels(&lua);
		lua::LuaTable level(&lua);
		level.setNumber("stars", static_cast<float>(generation % 4));
		level.setString("generation", std::to_string(generation));
		levels.setTable(1, level);
		scores.setTable("levels", levels);
		// Long enough for whole cipher blocks inside a string literal, where
		// garbled bytes still read as a string.
		scores.setString("player", "player profile kept across the versions of the game, number " + std::to_string(generation));
		owner.setTable("highscores", scores);
	}

	/** The generation the loaded table belongs to; fails the test unless all values agree. */
	static int generationOf(const lua::LuaTable& scores)
	{
		const int generation = static_cast<int>(scores.getNumber("best")) - 1000000;
		EXPECT_EQ("say \"" + std::to_string(generation) + "\"\nand 'more'", scores.getString("name"));
		lua::LuaTable level = scores.getTable("levels").getTable(1);
		EXPECT_EQ(generation % 4, level.getNumber("stars"));
		EXPECT_EQ(std::to_string(generation), level.getString("generation"));
		EXPECT_EQ("player profile kept across the versions of the game, number " + std::to_string(generation),
			scores.getString("player"));
		EXPECT_EQ(4, scores.size());
		return generation;
	}

	/** What the format without a check line wrote: the bare text, encrypted. */
	static Bytes uncheckedFile(const std::string& text)
	{
		Bytes cipher;
		EXPECT_TRUE(encrypt(getVariableKey(), bytesOf(text), cipher));
		return cipher;
	}

	Bytes readBytes(const std::string& name) const { return bytesOf(appData.read(name)); }
	void writeBytes(const std::string& name, const Bytes& bytes) const
	{
		appData.write(name, std::string(bytes.begin(), bytes.end()));
	}
};

TEST_F(PersistentFiles, ADamagedByteNeverLoadsAsSomethingElse)
{
	fill(1234567 - 1000000);
	const std::string text = textOf(owner.getTable("highscores"));
	Bytes file;
	ASSERT_TRUE(encodePersistentFile(text, file));
	ASSERT_EQ(0u, file.size() % 16);

	// Every byte, and every kind of change to it: the bit the last block's
	// padding is most likely to survive, the top bit, all bits.
	int loaded = 0;
	for (size_t at = 0; at < file.size(); ++at)
	{
		for (unsigned char flip : {0x01, 0x80, 0xff})
		{
			Bytes damaged = file;
			damaged[at] ^= flip;
			PersistentFileLoad load = decodePersistentFile(lua, "highscores.lua", damaged);
			if (load.state == PersistentFileLoad::LOADED)
			{
				++loaded;
				EXPECT_EQ(text, textOf(load.table)) << "byte " << at << " ^ " << int(flip);
			}
			else
			{
				ASSERT_EQ(PersistentFileLoad::DAMAGED, load.state);
				EXPECT_EQ(0, load.table.size()) << "byte " << at << " ^ " << int(flip);
				EXPECT_FALSE(load.reason.empty());
			}
		}
	}
	// The digest covers every byte of the text, the tags every byte of the check line.
	EXPECT_EQ(0, loaded);
}

TEST_F(PersistentFiles, SavesWithoutTheCheckLineStillLoad)
{
	fill(7);
	writeBytes("highscores.lua", uncheckedFile(textOf(owner.getTable("highscores"))));
	PersistentFileLoad load = readPersistentFile(lua, "highscores.lua");
	ASSERT_EQ(PersistentFileLoad::LOADED, load.state) << load.reason;
	EXPECT_EQ(7, generationOf(load.table));
	EXPECT_FALSE(appData.exists("highscores.lua.bad"));
}

// save.txt was made by make_save.sh with sha256sum.
TEST_F(PersistentFiles, CheckLineMadeByOtherToolsIsAccepted)
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	std::ifstream in(std::string(root ? root : ".") + "/tests/common/data/save.txt", std::ios::binary);
	const Bytes plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(plain.empty());
	Bytes file;
	ASSERT_TRUE(encrypt(getVariableKey(), plain, file));
	PersistentFileLoad load = decodePersistentFile(lua, "save.lua", file);
	ASSERT_EQ(PersistentFileLoad::LOADED, load.state) << load.reason;
	EXPECT_EQ(1234567, load.table.getNumber("best"));
	EXPECT_EQ("say \"hi\"", load.table.getString("name"));
	EXPECT_EQ(3, load.table.getTable("levels").getTable(1).getNumber("stars"));
}

TEST_F(PersistentFiles, TextThatFailsIsKeptAsideAndNamesTheFile)
{
	struct Case
	{
		const char* what;
		std::string text;
		bool checked;
		int entriesKept;
		const char* reason;
	};
	const Case cases[] = {
		// One byte flipped in the middle of a save, as found on a device.
		{"does not compile", "best = 1234567\nname = \"a\x8b\x13 = 3\n", false, 0, "highscores.lua:2:"},
		{"fails while it runs", "a = 1\nb = 2\nc = math.floor(2.5)\nd = 4\n", false, 2, "highscores.lua:3:"},
		{"precompiled", std::string("\x1bLua") + "Q\x00\x01\x04", false, 0, "precompiled"},
		{"checked and fails while it runs", "a = 1\nb = 2\nc = math.floor(2.5)\n", true, 2, "highscores.lua:4:"},
	};
	for (const Case& c : cases)
	{
		Bytes file;
		if (c.checked)
			ASSERT_TRUE(encodePersistentFile(c.text, file));
		else
			file = uncheckedFile(c.text);
		writeBytes("highscores.lua", file);
		std::filesystem::remove(appData.path("highscores.lua.bad"));
		RecordingListener log;
		PersistentFileLoad load = readPersistentFile(lua, "highscores.lua");
		EXPECT_EQ(PersistentFileLoad::DAMAGED, load.state) << c.what;
		EXPECT_EQ(c.entriesKept, load.table.size()) << c.what;
		EXPECT_NE(std::string::npos, load.reason.find(c.reason)) << c.what << ": " << load.reason;
		EXPECT_EQ(file, readBytes("highscores.lua.bad")) << c.what;
		EXPECT_FALSE(appData.exists("highscores.lua")) << c.what;
		bool logged = false;
		for (const lang::log::Event& e : log.eventsWithTag("PersistentFile"))
			logged = logged || e.message.find("highscores.lua.bad") != std::string::npos;
		EXPECT_TRUE(logged) << c.what;
	}
}

TEST_F(PersistentFiles, MissingIsToldApartFromUnreadable)
{
	EXPECT_EQ(PersistentFileLoad::MISSING, readPersistentFile(lua, "settings.lua").state);
	EXPECT_FALSE(appData.exists("settings.lua.bad"));

	// A folder in the file's place: moved aside as well, so that the save
	// can go where it belongs.
	std::filesystem::create_directory(appData.path("settings.lua"));
	PersistentFileLoad load = readPersistentFile(lua, "settings.lua");
	EXPECT_EQ(PersistentFileLoad::UNREADABLE, load.state);
	EXPECT_NE(std::string::npos, load.reason.find("settings.lua")) << load.reason;
	EXPECT_TRUE(std::filesystem::is_directory(appData.path("settings.lua.bad")));
	EXPECT_FALSE(appData.exists("settings.lua"));

	// A name the app-data streams refuse touches nothing outside the folder.
	appData.write("inside.lua", "x");
	const std::string outside = "../" + std::filesystem::path(appData.dir()).filename().string() + "-outside.lua";
	std::ofstream(appData.path(outside)) << "player's other file";
	EXPECT_EQ(PersistentFileLoad::UNREADABLE, readPersistentFile(lua, outside).state);
	EXPECT_TRUE(std::filesystem::exists(appData.path(outside)));
	std::filesystem::remove(appData.path(outside));

	// A save that cannot be read (mode 000, read as another user) may be
	// whole: it stays where it is, and nothing may be saved over it.
	fill(3);
	writePersistentTable(owner, "highscores", "scores.lua");
	const Bytes whole = readBytes("scores.lua");
	chmod(appData.dir().c_str(), 0777);
	chmod(appData.path("scores.lua").c_str(), 0);
	PersistentFileLoad unreadable(PersistentFileLoad::LOADED, lua::LuaTable(&lua));
	{
		testsupport::AsNobody nobody;
		if (!nobody.switched())
			GTEST_SKIP() << nobody.whyNot();
		unreadable = readPersistentFile(lua, "scores.lua");
	}
	EXPECT_EQ(PersistentFileLoad::UNREADABLE, unreadable.state);
	EXPECT_TRUE(unreadable.keptInPlace);
	EXPECT_NE(std::string::npos, unreadable.reason.find("errno 13")) << unreadable.reason;
	EXPECT_FALSE(appData.exists("scores.lua.bad"));
	EXPECT_EQ(whole, readBytes("scores.lua"));
}

TEST_F(PersistentFiles, FailedEncryptionKeepsTheOldFile)
{
	fill(1);
	writePersistentTable(owner, "highscores", "highscores.lua");
	const Bytes before = readBytes("highscores.lua");

	fill(2);
	try
	{
		writePersistentTable(owner, "highscores", "highscores.lua", failingCipher);
		ADD_FAILURE() << "no exception";
	}
	catch (const lang::Exception& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("highscores.lua")) << e.what();
	}
	EXPECT_EQ(before, readBytes("highscores.lua"));
	EXPECT_FALSE(appData.exists("highscores.lua.tmp"));
	EXPECT_EQ(1, generationOf(readPersistentFile(lua, "highscores.lua").table));
}

TEST_F(PersistentFiles, AStaleTemporaryFileNeverShadowsTheSave)
{
	fill(1);
	writePersistentTable(owner, "highscores", "highscores.lua");
	// What a save cut short leaves: part of a newer file.
	const Bytes newer = readBytes("highscores.lua");
	writeBytes("highscores.lua.tmp", Bytes(newer.begin(), newer.begin() + newer.size() / 2));

	EXPECT_EQ(1, generationOf(readPersistentFile(lua, "highscores.lua").table));
	fill(2);
	writePersistentTable(owner, "highscores", "highscores.lua");
	EXPECT_EQ(2, generationOf(readPersistentFile(lua, "highscores.lua").table));
	EXPECT_FALSE(appData.exists("highscores.lua.tmp"));
}

// Text in a save runs as Lua. Text that runs on and on, or takes more and
// more memory, is stopped long before the start-up would seem to hang and
// is kept aside as damaged; it reaches no library while it runs.
TEST_F(PersistentFiles, TextThatRunsOnIsStoppedAndKeptAside)
{
	struct Case
	{
		const char* what;
		const char* text;
		const char* reason;
	};
	const Case cases[] = {
		{"runs on", "best = 1\nfor i = 1, 1e7 do best = i end\n", "instructions, the most it may run"},
		{"doubles a string", "s = 'x'\nfor i = 1, 27 do s = s .. s end\n", "bytes of memory"},
		{"reaches the string library", "s = ('x'):rep(2^27)\n", "attempt to index a string value"},
	};
	for (const Case& c : cases)
	{
		Bytes file;
		ASSERT_TRUE(encodePersistentFile(c.text, file));
		writeBytes("highscores.lua", file);
		std::filesystem::remove(appData.path("highscores.lua.bad"));
		PersistentFileLoad load = readPersistentFile(lua, "highscores.lua");
		EXPECT_EQ(PersistentFileLoad::DAMAGED, load.state) << c.what;
		EXPECT_NE(std::string::npos, load.reason.find(c.reason)) << c.what << ": " << load.reason;
		EXPECT_EQ(file, readBytes("highscores.lua.bad")) << c.what;
	}

	// The interpreter is as before: strings have their methods, and code
	// that is not a save runs without a budget.
	io::ByteArrayInputStream code("n = 0 for i = 1, 3e6 do n = n + 1 end s = ('ab'):rep(2)", 55);
	lua.compile(code, "after", nullptr);
	EXPECT_EQ(3000000, lua.globals().getNumber("n"));
	EXPECT_EQ("abab", lua.globals().getString("s"));
}

// Whatever the writer makes of a table loads again: the budget grows with
// the text. Each shape here is a few MiB of text; a list of small numbers
// asks the most per byte, about 0.5 instructions and 12 bytes of memory,
// well inside the budget's 4 and 64.
TEST_F(PersistentFiles, WhatTheWriterWritesLoadsWithinItsBudget)
{
	const char* const shapes[] = {
		"t = {} for i = 1, 2e6 do t[i] = 1 end",
		"t = {} for i = 1, 4e5 do t[i] = {} end",
		"t = {} for i = 1, 2e5 do t[i] = {a = true, b = -1/0} end",
		"t = {} for i = 1, 1e5 do t[-i] = {[true] = 0/0} end",
		"local s = {x = 'a string of some length to fill the line'} t = {} for i = 1, 1e5 do t[i] = s end",
		"local x = {y = 1} for i = 1, 14 do x = {a = x, b = x} end t = x",
		"t = {} for i = 1, 1e5 do t['k' .. i] = i end",
	};
	for (const char* shape : shapes)
	{
		io::ByteArrayInputStream code(shape, static_cast<int>(std::strlen(shape)));
		lua.compile(code, "shape", nullptr);
		lua::LuaTable saved(&lua);
		saved.setTable("t", lua.globals().getTable("t"));
		const std::string text = textOf(saved);
		Bytes file;
		ASSERT_TRUE(encodePersistentFile(text, file));
		PersistentFileLoad load = decodePersistentFile(lua, "shape.lua", file);
		ASSERT_EQ(PersistentFileLoad::LOADED, load.state) << shape << ": " << load.reason;
		// The same entries, though perhaps in another order.
		EXPECT_EQ(text.size(), textOf(load.table).size()) << shape;
		RecordProperty(shape, static_cast<int>(text.size()));
	}
}

// A file larger than any save can be is not read at all, only kept aside.
TEST_F(PersistentFiles, AFileLargerThanAnySaveIsKeptAsideUnread)
{
	writeBytes("highscores.lua", Bytes(16, 'x'));
	std::filesystem::resize_file(appData.path("highscores.lua"), MAX_PERSISTENT_FILE_SIZE + 1);
	PersistentFileLoad load = readPersistentFile(lua, "highscores.lua");
	EXPECT_EQ(PersistentFileLoad::UNREADABLE, load.state);
	EXPECT_NE(std::string::npos, load.reason.find("larger than any save")) << load.reason;
	EXPECT_EQ(MAX_PERSISTENT_FILE_SIZE + 1, std::filesystem::file_size(appData.path("highscores.lua.bad")));
}

// A child process saves new generations without pause and is killed at a
// random moment, over and over: each time the file on disk is one whole save.
TEST_F(PersistentFiles, KilledWhileSavingLeavesAWholeSave)
{
	fill(0);
	const auto started = std::chrono::steady_clock::now();
	writePersistentTable(owner, "highscores", "highscores.lua");
	// Kills land anywhere within the first few saves of a child, however
	// fast this disk is: the window widens while children complete no save.
	double window = 4.0 * std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::steady_clock::now() - started).count() + 500.0;
	std::mt19937 random(20240521);

	int newest = 0;
	int staleTemporaries = 0;
	for (int kill = 0; kill < 200; ++kill)
	{
		const pid_t child = fork();
		ASSERT_NE(-1, child);
		if (child == 0)
		{
			for (int generation = newest + 1;; ++generation)
			{
				fill(generation);
				try
				{
					writePersistentTable(owner, "highscores", "highscores.lua");
				}
				catch (...)
				{
					_exit(3);
				}
			}
		}
		std::this_thread::sleep_for(std::chrono::microseconds(
			std::uniform_int_distribution<long>(0, static_cast<long>(window))(random)));
		::kill(child, SIGKILL);
		int status = 0;
		ASSERT_EQ(child, waitpid(child, &status, 0));
		ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

		staleTemporaries += appData.exists("highscores.lua.tmp");
		PersistentFileLoad load = readPersistentFile(lua, "highscores.lua");
		ASSERT_EQ(PersistentFileLoad::LOADED, load.state) << "kill " << kill << ": " << load.reason;
		const int generation = generationOf(load.table);
		ASSERT_GE(generation, newest) << "kill " << kill;
		window *= generation > newest ? 0.8 : 1.25;
		newest = generation;
	}
	// The kills did interrupt saves, and saves did complete in between.
	EXPECT_GT(newest, 0);
	RecordProperty("stale_temporaries", staleTemporaries);
	RecordProperty("generations", newest);
}

} // namespace
