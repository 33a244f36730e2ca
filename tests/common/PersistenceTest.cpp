// The player's saved tables as the scripts see them: saving, loading at the
// next start, the load-failure messages and what becomes of a damaged save.

#include "GameLuaFixture.h"
#include "PersistentFile.h"
#include "support/AsNobody.h"
#include "support/SetAsideCopies.h"
#include "support/SmallDisk.h"
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace coretest
{
namespace
{

class PersistenceTest : public GameLuaFixture
{
protected:
	/** Compiles a game-logic script whose "onLoadLuaFileFail" collects the messages in "messages". */
	void compileRecordingHandler()
	{
		writeBundleFile("gamelogic.lua",
			"messages = {}\n"
			"function updateValues() end\n"
			"function onLoadLuaFileFail(message) _G.table.insert(messages, message) end\n");
		game->compile("gamelogic.lua");
		ASSERT_TRUE(game->isGameLogicLoaded());
	}

	std::string received() { return eval("_G.table.concat(messages, '|')"); }

	/** Ends the game without letting its shutdown save over what a test put on disk. */
	void endWithoutSaving()
	{
		run("highscores = nil settings = nil bi_data = nil");
		game.reset();
	}
};

TEST_F(PersistenceTest, SavedTableComesBackAtTheNextStart)
{
	run("highscores = {best = 1234567, name = 'say \"hi\" and \\'bye\\'\\n', perfect = true,"
		" levels = {{stars = 3, time = 12.5}, {stars = 1, names = {'a', 'b'}}}}");
	run("savePersistentLuaFile('highscores.lua', 'highscores')");
	EXPECT_TRUE(appData.exists("highscores.lua"));
	EXPECT_FALSE(appData.exists("highscores.lua.tmp"));

	endWithoutSaving();
	createGame();
	EXPECT_EQ("1234567", eval("highscores.best"));
	EXPECT_EQ("say \"hi\" and 'bye'\n", eval("highscores.name"));
	EXPECT_EQ("true", eval("highscores.perfect"));
	EXPECT_EQ("12.5", eval("highscores.levels[1].time"));
	EXPECT_EQ("b", eval("highscores.levels[2].names[2]"));
	EXPECT_EQ("File Created:settings.lua|File Created:bi_data.lua",
		[&] {
			std::string joined;
			for (const std::string& m : game->failedLuaFiles())
				joined += (joined.empty() ? "" : "|") + m;
			return joined;
		}());
}

TEST_F(PersistenceTest, OnlyTablesAreSaved)
{
	appData.write("settings.lua", "previous");
	run("settings = 5 nothing = nil");
	run("saveLuaFile('settings.lua', 'settings', true)");
	run("savePersistentLuaFile('nothing.lua', 'nothing')");
	run("saveLuaFile('nothing.lua', 'nothing', false)");
	EXPECT_EQ("previous", appData.read("settings.lua"));
	EXPECT_FALSE(appData.exists("settings.lua.tmp"));
	EXPECT_FALSE(appData.exists("nothing.lua"));
	EXPECT_FALSE(appData.exists("nothing.lua.tmp"));
}

TEST_F(PersistenceTest, PlainSaveIsTextThatDoesNotLoadAsASave)
{
	run("settings = {volume = 0.5}");
	run("saveLuaFile('settings.lua', 'settings', false)");
	const std::string text = appData.read("settings.lua");
	EXPECT_EQ("volume = 0.5\n", text);

	endWithoutSaving();
	createGame();
	EXPECT_EQ("nil", eval("_G.next(settings)"));
	EXPECT_EQ("Load failed:settings.lua", game->failedLuaFiles().at(1));
	EXPECT_EQ(text, appData.read("settings.lua.bad"));
}

TEST_F(PersistenceTest, SaveNamesStayInsideTheAppDataFolder)
{
	run("settings = {volume = 1}");
	const std::string outside = std::filesystem::path(appData.dir()).filename().string() + "-outside.lua";
	const std::string names[] = {
		"../" + outside,
		"sub/../../" + outside,
	};
	for (const std::string& name : names)
	{
		EXPECT_NE("no exception", errorOf("savePersistentLuaFile('" + name + "', 'settings')")) << name;
		EXPECT_NE("no exception", errorOf("saveLuaFile('" + name + "', 'settings', false)")) << name;
	}
	EXPECT_FALSE(std::filesystem::exists(appData.path("../" + outside)));

	// Leading slashes name the folder: this is its "tmp" folder, which is
	// missing, so the save fails as any other that cannot be written.
	const std::string underTmp = "//tmp/" + outside;
	EXPECT_EQ("false", eval("savePersistentLuaFile('" + underTmp + "', 'settings')"));
	EXPECT_EQ("false", eval("saveLuaFile('" + underTmp + "', 'settings', false)"));
	EXPECT_FALSE(std::filesystem::exists("/tmp/" + outside));

	// One leading "/" names the folder itself.
	run("savePersistentLuaFile('/inside.lua', 'settings')");
	EXPECT_TRUE(appData.exists("inside.lua"));
}

TEST_F(PersistenceTest, FirstStartMessagesReachTheScriptInOrder)
{
	compileRecordingHandler();
	game->reportFailedLuaFiles();
	EXPECT_EQ("File Created:highscores.lua|File Created:settings.lua|File Created:bi_data.lua", received());
	EXPECT_TRUE(game->failedLuaFiles().empty());
	game->reportFailedLuaFiles();
	EXPECT_EQ("3", eval("#messages"));

	// The next start finds the three files the first one saved.
	game.reset();
	createGame();
	EXPECT_TRUE(game->failedLuaFiles().empty());
}

TEST_F(PersistenceTest, PlaceholderHandlerDoesNothing)
{
	// No game-logic handler: the registered function would find only itself.
	game->reportFailedLuaFiles();
	EXPECT_TRUE(game->failedLuaFiles().empty());
	EXPECT_EQ("no exception", errorOf("onLoadLuaFileFail('from a script')"));

	// A handler's error reaches the caller; the messages after it wait.
	endWithoutSaving();
	createGame();
	run("function onLoadLuaFileFail(message) if message == 'File Created:settings.lua' then _G.error('handler') end end");
	std::string error = "no exception";
	try
	{
		game->reportFailedLuaFiles();
	}
	catch (const lua::LuaException& e)
	{
		error = e.what();
	}
	EXPECT_NE(std::string::npos, error.find("handler")) << error;
	EXPECT_EQ(std::vector<std::string>{"File Created:bi_data.lua"}, game->failedLuaFiles());
}

// A save damaged on disk: found, moved aside before anything can save over
// it, and reported to the scripts; never loaded as something else.
TEST_F(PersistenceTest, DamagedSaveIsKeptAsideAndReported)
{
	run("highscores = {best = 1234567, player = 'a player name long enough to fill whole cipher blocks'}");
	game.reset();
	const std::string saved = appData.read("highscores.lua");
	ASSERT_GT(saved.size(), 160u);

	struct Case
	{
		const char* where;
		size_t at;
	};
	const Case cases[] = {
		{"first byte", 0},
		{"digest in the check line", 40},
		{"end of the check line", 95},
		{"middle", saved.size() / 2},
		{"last block", saved.size() - 16},
		{"last byte", saved.size() - 1},
	};
	for (const Case& c : cases)
	{
		std::string damaged = saved;
		damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x20);
		appData.write("highscores.lua", damaged);
		std::filesystem::remove(appData.path("highscores.lua.bad"));

		createGame();
		EXPECT_EQ(std::vector<std::string>{"Load failed:highscores.lua"}, game->failedLuaFiles()) << c.where;
		EXPECT_EQ("nil", eval("_G.next(highscores)")) << c.where;
		EXPECT_EQ(damaged, appData.read("highscores.lua.bad")) << c.where;
		compileRecordingHandler();
		game->reportFailedLuaFiles();
		EXPECT_EQ("Load failed:highscores.lua", received()) << c.where;

		// The shutdown saves the game's table; the damaged bytes stay aside.
		game.reset();
		EXPECT_EQ(damaged, appData.read("highscores.lua.bad")) << c.where;
	}
}

TEST_F(PersistenceTest, UnreadableSaveIsNotReportedAsCreated)
{
	endWithoutSaving();
	std::filesystem::create_directory(appData.path("settings.lua"));
	createGame();
	EXPECT_EQ((std::vector<std::string>{"File Created:highscores.lua", "Load failed:settings.lua",
				  "File Created:bi_data.lua"}),
		game->failedLuaFiles());
	run("settings.volume = 0.25");
	game.reset();

	// Moved aside, the settings could be saved where they belong.
	EXPECT_TRUE(std::filesystem::is_directory(appData.path("settings.lua.bad")));
	createGame();
	EXPECT_EQ("0.25", eval("settings.volume"));
	EXPECT_TRUE(game->failedLuaFiles().empty());
}

// The data root's disk refuses the save, made for real on a tmpfs of its
// own: the scripts get false and the log says why, the game goes on, and the
// file saved before stays whole.
TEST_F(PersistenceTest, ASaveThatCannotBeWrittenFailsAndTheGameGoesOn)
{
	struct Case
	{
		const char* what;
		std::function<bool(const testsupport::SmallDisk&)> fault;
		std::function<void(const testsupport::SmallDisk&)> undo;
	};
	const Case cases[] = {
		{"no free block", [](const testsupport::SmallDisk& d) { return d.fill(); },
			[](const testsupport::SmallDisk& d) { d.unfill(); }},
		{"no free inode",
			[](const testsupport::SmallDisk& d) {
				for (int i = 0; i < 100000; ++i)
					if (!std::ofstream(d.path("inode" + std::to_string(i))))
						return true;
				return false;
			},
			[](const testsupport::SmallDisk& d) {
				for (int i = 0; i < 100000; ++i)
					std::filesystem::remove(d.path("inode" + std::to_string(i)));
			}},
		{"read-only folder", [](const testsupport::SmallDisk& d) { return d.setReadOnly(true); },
			[](const testsupport::SmallDisk& d) { d.setReadOnly(false); }},
	};
	for (const Case& c : cases)
	{
		testsupport::SmallDisk disk("size=64k,nr_inodes=64");
		if (!disk.mounted())
			GTEST_SKIP() << disk.whyNot();
		io::detail::setAppdataPath(disk.dir());
		run("settings = {volume = 0.5}");
		ASSERT_EQ("true", eval("savePersistentLuaFile('settings.lua', 'settings')")) << c.what;
		std::ifstream before(disk.path("settings.lua"), std::ios::binary);
		const std::string saved((std::istreambuf_iterator<char>(before)), {});

		ASSERT_TRUE(c.fault(disk)) << c.what;
		RecordingListener log;
		run("settings.volume = 0.25");
		EXPECT_EQ("false", eval("savePersistentLuaFile('settings.lua', 'settings')")) << c.what;
		EXPECT_EQ("false", eval("saveLuaFile('settings.lua', 'settings', false)")) << c.what;
		const std::vector<std::string> errors = messages(log, "GameLua", lang::log::ERROR);
		ASSERT_EQ(2u, errors.size()) << c.what;
		EXPECT_EQ(0u, errors[0].find("Saving settings.lua failed: ")) << errors[0];

		c.undo(disk);
		std::ifstream after(disk.path("settings.lua"), std::ios::binary);
		EXPECT_EQ(saved, std::string(std::istreambuf_iterator<char>(after), {})) << c.what;
		EXPECT_FALSE(std::filesystem::exists(disk.path("settings.lua.tmp"))) << c.what;
		io::detail::setAppdataPath(appData.dir());
	}
}

// A damaged save whose set-aside names are all taken cannot be moved
// aside: it is then the only copy of the player's data, and neither the
// scripts nor the shutdown save over it.
TEST_F(PersistenceTest, ADamagedSaveThatCannotBeSetAsideIsNeverSavedOver)
{
	run("highscores = {best = 1234567}");
	game.reset();
	std::string damaged = appData.read("highscores.lua");
	damaged[damaged.size() / 2] ^= 0x20;
	appData.write("highscores.lua", damaged);
	testsupport::takeSetAsideNames(appData.path("highscores.lua"));

	RecordingListener log;
	createGame();
	EXPECT_EQ(std::vector<std::string>{"Load failed:highscores.lua"}, game->failedLuaFiles());
	EXPECT_EQ("false", eval("(savePersistentLuaFile('highscores.lua', 'highscores'))"));
	EXPECT_EQ("false", eval("(saveLuaFile('/highscores.lua', 'highscores', false))"));
	game.reset();
	EXPECT_EQ(damaged, appData.read("highscores.lua"));
	EXPECT_EQ(1u, messages(log, "PersistentFile", lang::log::ERROR).size());
	EXPECT_EQ(3u, messages(log, "GameLua", lang::log::ERROR).size());
}

// A save the game cannot read (mode 000, read as another user) may be
// whole: it stays where it is, and neither the scripts nor the shutdown
// save over it; the log says why.
TEST_F(PersistenceTest, AnUnreadableSaveIsNeverSavedOver)
{
	run("highscores = {best = 1234567}");
	game.reset();
	const std::string saved = appData.read("highscores.lua");
	chmod(appData.dir().c_str(), 0777);
	chmod(appData.path("highscores.lua").c_str(), 0);

	RecordingListener log;
	{
		testsupport::AsNobody nobody;
		if (!nobody.switched())
			GTEST_SKIP() << nobody.whyNot();
		createGame();
	}
	EXPECT_EQ("Load failed:highscores.lua", game->failedLuaFiles().at(0));
	EXPECT_EQ("false", eval("(savePersistentLuaFile('highscores.lua', 'highscores'))"));
	game.reset();
	EXPECT_EQ(saved, appData.read("highscores.lua"));
	EXPECT_FALSE(appData.exists("highscores.lua.bad"));
	const std::vector<std::string> errors = messages(log, "PersistentFile", lang::log::ERROR);
	ASSERT_EQ(1u, errors.size());
	EXPECT_EQ(0u, errors[0].find("highscores.lua did not load (it cannot be read: ")) << errors[0];
	EXPECT_EQ(2u, messages(log, "GameLua", lang::log::ERROR).size());
}

// A table that holds one sub-table under two keys is written twice over,
// so a few levels of them make text of any size. Up to the cap such a
// table is saved as it always was; past it the save raises a Lua error and
// the file saved before stays.
TEST_F(PersistenceTest, ASaveWhoseTextWouldPassTheCapIsRefused)
{
	run("shared = {x = 1} small = {a = shared, b = shared}");
	run("savePersistentLuaFile('small.lua', 'small')");
	run("big = {level = 0}");
	run("savePersistentLuaFile('big.lua', 'big')");
	const std::string saved = appData.read("big.lua");

	// 2^24 copies of the innermost table: about 150 MiB of text.
	run("local t = {x = 1} for i = 1, 24 do t = {a = t, b = t} end big = t");
	const std::string error = errorOf("savePersistentLuaFile('big.lua', 'big')");
	EXPECT_NE(std::string::npos, error.find("Lua table text would pass 67108864 bytes")) << error;
	EXPECT_EQ(saved, appData.read("big.lua"));
	EXPECT_FALSE(appData.exists("big.lua.tmp"));

	PersistentFileLoad small = readPersistentFile(lua, "small.lua");
	ASSERT_EQ(PersistentFileLoad::LOADED, small.state) << small.reason;
	EXPECT_EQ(1, small.table.getTable("a").getNumber("x"));
	EXPECT_EQ(1, small.table.getTable("b").getNumber("x"));
}

} // namespace
} // coretest
