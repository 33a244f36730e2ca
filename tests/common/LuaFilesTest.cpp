// Data files from the bundle: where loadLuaFile puts them, how each kind of
// failure ends, loading into objects, the existence check, and names that
// try to leave the bundle.

#include "GameLuaFixture.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <filesystem>

namespace coretest
{
namespace
{

class LuaFilesTest : public GameLuaFixture
{
protected:
	void SetUp() override
	{
		GameLuaFixture::SetUp();
		os.dataPath = "";
		app.setDataPath("data_ipad");
	}

	/** An encrypted data file under the data folder. */
	void writeData(const std::string& name, const std::string& luaText)
	{
		writeBundleFile("data_ipad/" + name, luaText);
	}
};

TEST_F(LuaFilesTest, LoadLuaFilePutsTheFileWhereAsked)
{
	// No table name: the file's globals become the game's; the flags do not matter.
	writeData("gamecenter/achievements.lua", "achievements = {first = {id = 'a1'}}\ncount = 2\n");
	run("loadLuaFile('gamecenter/achievements.lua', '', true, true)");
	EXPECT_EQ("a1", eval("achievements.first.id"));
	EXPECT_EQ("2", eval("count"));

	// A table name: a fresh table under it, replaced by the next file of that name.
	writeData("scripts/starLimits.lua", "level1 = {3000, 5000}\n");
	run("loadLuaFile('/scripts/starLimits.lua', 'starTable', false, true)");
	EXPECT_EQ("5000", eval("starTable.level1[2]"));
	EXPECT_EQ("nil", eval("level1"));
	writeData("scripts/other.lua", "other = true\n");
	run("loadLuaFile('scripts/other.lua', 'starTable', false, false)");
	EXPECT_EQ("nil", eval("starTable.level1"));
	EXPECT_EQ("true", eval("starTable.other"));

	// Into the block table, which the native side reads.
	writeData("scripts/themes.lua", "forest = {skyColor = {0.5, 0.25, 1}}\n");
	run("loadLuaFile('scripts/themes.lua', 'themes', true, false)");
	EXPECT_EQ("0.25", eval("blockTable.themes.forest.skyColor[2]"));
	EXPECT_EQ("nil", eval("themes"));
}

TEST_F(LuaFilesTest, BlockGroupsMergeIntoTheDefinitions)
{
	writeData("scripts/groups.lua",
		"wood = { {definition = 'WOOD_A', hp = 1}, {definition = 'WOOD_B', hp = 2},"
		"         {definition = 'WOOD_A', hp = 3}, name = {definition = 'NAMED_KEY'}, [4] = 'no table' }\n"
		"stone = { {hp = 7} }\n"
		"version = 3\n");
	run("blockTable.blocks.OLD = {hp = 0}");
	run("loadLuaFile('scripts/groups.lua', 'groups', true, true)");

	// The later definition of a name wins; "index" and "group" are added.
	EXPECT_EQ("3", eval("blockTable.blocks.WOOD_A.hp"));
	EXPECT_EQ("3", eval("blockTable.blocks.WOOD_A.index"));
	EXPECT_EQ("wood", eval("blockTable.blocks.WOOD_A.group"));
	EXPECT_EQ("2", eval("blockTable.blocks.WOOD_B.index"));
	// Without a definition name the empty name is used.
	EXPECT_EQ("stone", eval("blockTable.blocks[''].group"));
	// Entries that are no definitions are skipped; the old definitions stay.
	EXPECT_EQ("nil", eval("blockTable.blocks.NAMED_KEY"));
	EXPECT_EQ("0", eval("blockTable.blocks.OLD.hp"));
	EXPECT_EQ("nil", eval("blockTable.groups"));
	EXPECT_EQ("nil", eval("groups"));

	// Loaded as "blocks" instead, the file replaces the whole set.
	run("loadLuaFile('scripts/groups.lua', 'blocks', true, false)");
	EXPECT_EQ("nil", eval("blockTable.blocks.OLD"));
	EXPECT_EQ("3", eval("blockTable.blocks.version"));

	// Merging when the scripts put something else under "blocks" fails as a whole.
	RecordingListener log;
	run("blockTable.blocks = 5");
	run("loadLuaFile('scripts/groups.lua', 'groups', true, true)");
	EXPECT_EQ("5", eval("blockTable.blocks"));
	EXPECT_EQ(std::vector<std::string>{"Unable to load lua file scripts/groups.lua: Tried to get value blocks from "
									   "table, but type was NUMBER instead of TABLE\n"},
		messages(log, "GameLua", lang::log::ERROR));
}

TEST_F(LuaFilesTest, EachFailureIsLoggedAndStoresNothing)
{
	auto writeEncrypted = [&](const std::string& name, const std::vector<unsigned char>& plain) {
		std::vector<unsigned char> cipher;
		ASSERT_TRUE(encrypt(getStaticKey(), plain, cipher));
		bundle.write("data_ipad/" + name, std::string(cipher.begin(), cipher.end()));
	};
	writeEncrypted("notarchive.lua", {'x', ' ', '=', ' ', '1'});
	// The signature header of a 7z archive that holds nothing.
	std::vector<unsigned char> empty = {'7', 'z', 0xbc, 0xaf, 0x27, 0x1c, 0, 4, 0x8d, 0x9b, 0xd5, 0x0f};
	empty.resize(32);
	writeEncrypted("empty.lua", empty);
	bundle.write("data_ipad/plain.lua", "x = 1\n");
	writeData("syntax.lua", "x = = 1\n");
	writeData("library.lua", "x = math.floor(1.5)\n");
	writeData("scripts/folder.lua", "");

	// Each line says why, in the words of the part that failed.
	const std::pair<const char*, std::string> failures[] = {
		{"missing.lua", "Failed to open " + bundle.path("data_ipad/missing.lua") + " with errno 2"},
		{"scripts", "Failed to open " + bundle.path("data_ipad/scripts") + " with errno 21"},
		{"plain.lua", "Cannot decrypt " + bundle.path("data_ipad/plain.lua") + ": its size, 6 bytes, is not a whole "
			"number of 16-byte cipher blocks (cut short, bytes added, or never encrypted)"},
		{"notarchive.lua", "Cannot unpack " + bundle.path("data_ipad/notarchive.lua") + ": Error opening 7zip file. "
			"Error 17: the archive does not open: no 7z archive starts at its first byte"},
		{"empty.lua", "Cannot unpack " + bundle.path("data_ipad/empty.lua") + ": Entry index out of bounds! (index: 0, "
			"size: 0)"},
		{"syntax.lua", "Error while compiling Lua: [string \"file.lua\"]:1: unexpected symbol near '='"},
		{"library.lua", "[string \"file.lua\"]:1: attempt to index global 'math' (a nil value)\nCall stack:\n"},
	};
	for (const auto& [name, reason] : failures)
	{
		RecordingListener log;
		run("starTable = 'before' loadLuaFile('" + std::string(name) + "', 'starTable', false, false)");
		EXPECT_EQ("before", eval("starTable")) << name;
		const std::vector<std::string> lines = messages(log, "GameLua", lang::log::ERROR);
		ASSERT_EQ(1u, lines.size()) << name;
		EXPECT_EQ(0u, lines[0].find("Unable to load lua file " + std::string(name) + ": " + reason)) << lines[0];
	}

	// Run in the game's own table, what the file assigned before its error stays.
	writeData("partial.lua", "early = 1\nx = math.floor(1.5)\nlate = 1\n");
	run("loadLuaFile('partial.lua', '', false, false)");
	EXPECT_EQ("1", eval("early"));
	EXPECT_EQ("nil", eval("late"));
}

TEST_F(LuaFilesTest, LoadLuaFileToObject)
{
	writeData("scripts/menu.lua", "title = 'Menu'\nfunction open() return title end\n");

	// With a key: a new object table holding the file's globals and its three links.
	run("holder = {} loadLuaFileToObject('scripts/menu.lua', holder, 'menu')");
	EXPECT_EQ("Menu", eval("holder.menu.open()"));
	EXPECT_EQ("true", eval("holder.menu.this == holder.menu"));
	EXPECT_EQ("true", eval("holder.menu.gamelua == this"));
	EXPECT_EQ("true", eval("holder.menu._G == _G"));
	EXPECT_EQ("nil", eval("_G.rawget(holder.menu, 0)"));

	// Without a key: the file runs in the target itself.
	run("target = {keep = 1} loadLuaFileToObject('scripts/menu.lua', target, '')");
	EXPECT_EQ("Menu", eval("target.title"));
	EXPECT_EQ("1", eval("target.keep"));
	EXPECT_EQ("nil", eval("target.this"));

	// A failure is logged; nothing is stored.
	RecordingListener log;
	run("loadLuaFileToObject('scripts/missing.lua', holder, 'missing')");
	EXPECT_EQ("nil", eval("holder.missing"));
	EXPECT_EQ(std::vector<std::string>{"Unable to load lua file scripts/missing.lua to object: Failed to open " +
									   bundle.path("data_ipad/scripts/missing.lua") + " with errno 2\n"},
		messages(log, "GameLua", lang::log::ERROR));

	// Arguments are read strictly, three of them.
	const char* const wrongCalls[] = {
		"loadLuaFileToObject('scripts/menu.lua', holder, 5)",
		"loadLuaFileToObject('scripts/menu.lua', 'holder', 'k')",
		"loadLuaFileToObject(nil, holder, 'k')",
		"loadLuaFileToObject('scripts/menu.lua', holder)",
		"loadLuaFileToObject('scripts/menu.lua', holder, 'k', 'extra')",
	};
	for (const char* call : wrongCalls)
		EXPECT_NE("no exception", errorOf(call)) << call;
	EXPECT_EQ("nil", eval("holder.k"));
}

TEST_F(LuaFilesTest, CheckForLuaFileAnswersWithoutLoading)
{
	writeData("ran.lua", "ran = true\n");
	bundle.write("data_ipad/plain.lua", "not encrypted");
	EXPECT_EQ("true", eval("checkForLuaFile('ran.lua')"));
	EXPECT_EQ("nil", eval("ran"));
	EXPECT_EQ("true", eval("checkForLuaFile('plain.lua')"));
	EXPECT_EQ("false", eval("checkForLuaFile('missing.lua')"));
	EXPECT_EQ("false", eval("checkForLuaFile('')"));
}

TEST_F(LuaFilesTest, NamesCannotLeaveTheBundle)
{
	// A data file just outside the bundle root, and the same file inside.
	const std::filesystem::path root(bundle.dir());
	const std::string outsideDir = root.string() + "-outside";
	std::filesystem::create_directories(outsideDir);
	const std::vector<unsigned char> file = packBundleFile("secret = 'found'\n");
	std::ofstream(outsideDir + "/secret.lua", std::ios::binary)
		.write(reinterpret_cast<const char*>(file.data()), file.size());
	writeData("secret.lua", "secret = 'found'\n");
	run("loadLuaFile('secret.lua', 'inside', false, false)");
	ASSERT_EQ("found", eval("inside.secret"));

	const std::string outsideName = root.filename().string() + "-outside/secret.lua";
	const std::string names[] = {
		"../../" + outsideName,
		"../../../../../../../../" + outsideName,
		"scripts/../../../" + outsideName,
		outsideDir + "/secret.lua",
		"/" + outsideDir + "/secret.lua",
		"//" + outsideDir + "/secret.lua",
	};
	for (const std::string& name : names)
	{
		const std::string quoted = "'" + name + "'";
		EXPECT_EQ("false", eval("checkForLuaFile(" + quoted + ")")) << name;
		run("loadLuaFile(" + quoted + ", 'stolen', false, false)");
		EXPECT_EQ("nil", eval("stolen")) << name;
		run("holder = {} loadLuaFileToObject(" + quoted + ", holder, 'stolen')");
		EXPECT_EQ("nil", eval("holder.stolen")) << name;
		run("loadLuaFile(" + quoted + ", '', false, false)");
		EXPECT_EQ("nil", eval("secret")) << name;
	}
	std::filesystem::remove_all(outsideDir);
}

} // namespace
} // coretest
