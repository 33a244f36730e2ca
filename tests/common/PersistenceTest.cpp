// The player's saved tables as the scripts see them: saving, loading at the
// next start, the load-failure messages and what becomes of a damaged save.

#include "GameLuaFixture.h"
#include <filesystem>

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
		"//tmp/" + outside,
	};
	for (const std::string& name : names)
	{
		EXPECT_NE("no exception", errorOf("savePersistentLuaFile('" + name + "', 'settings')")) << name;
		EXPECT_NE("no exception", errorOf("saveLuaFile('" + name + "', 'settings', false)")) << name;
	}
	EXPECT_FALSE(std::filesystem::exists(appData.path("../" + outside)));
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

} // namespace
} // coretest
