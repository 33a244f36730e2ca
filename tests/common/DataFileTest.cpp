/*
 * Tests two things: reading encrypted bundle files, which are 7z archives whose entry zero is
 * loaded into a Lua table, and writing and reading encrypted saves in the app-data directory. The
 * DataFiles fixture gives each test a fresh temporary directory with bundle and appdata
 * subdirectories. It points io::detail's roots at them and restores the old roots afterwards.
 * Archives from the source tree are encrypted with the static key before being written as bundles,
 * and saves are checked on disk under the variable key. Helpers turn a thrown lang::Exception into
 * its message and count warnings that name a text.
 */
#include "BundleFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include "PersistentFile.h"
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <io/detail/Roots.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<unsigned char>;

std::string dataDir()
{
	// Uses QUARRY_SOURCE_DIR as the source-tree root when set, otherwise the current directory.
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	return std::string(root ? root : ".") + "/tests/common/data";
}

Bytes readFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// Reads the whole file; a file that cannot be opened gives an empty vector.
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
	// Creates or truncates the file; the temporary stream closes at the end of the statement.
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The table's text as written to a stream, to compare with what a save holds after its check line.
std::string text(const lua::LuaTable& table)
{
	io::ByteArrayOutputStream out;
	table.write(out, 0, false);
	return std::string(out.data().begin(), out.data().end());
}

// Only lang::Exception is turned into its message. Any other exception leaves the helper, and no
// exception gives "(no exception)".
std::string failure(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "(no exception)";
}

// Counts the warnings that name a text, for its own lifetime.
struct WarningCounter : lang::log::Listener
{
	explicit WarningCounter(const std::string& text) : text(text) { lang::log::addListener(this); }
	~WarningCounter() { lang::log::removeListener(this); }
	void onLogEvent(const lang::log::Event& e) override
	{
		// The bool adds 1 for each warning whose message contains text and 0 for anything else.
		count += e.priority == lang::log::WARNING && e.message.find(text) != std::string::npos;
	}
	std::string text;
	int count = 0;
};

// Fresh bundle and app-data roots for each test.
class DataFiles : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/quarry-common-XXXXXX";
		// mkdtemp replaces the six X characters in place, so pattern then holds the new
		// directory's path.
		if (!::mkdtemp(pattern))
			throw std::runtime_error("mkdtemp failed");
		m_dir = pattern;
		fs::create_directory(m_dir + "/bundle");
		fs::create_directory(m_dir + "/appdata");
		// The old roots are kept so TearDown can put them back for later tests.
		m_oldBundle = io::detail::bundlePath();
		m_oldAppdata = io::detail::appdataPath();
		io::detail::setBundlePath(m_dir + "/bundle");
		io::detail::setAppdataPath(m_dir + "/appdata");
	}

	void TearDown() override
	{
		io::detail::setBundlePath(m_oldBundle);
		io::detail::setAppdataPath(m_oldAppdata);
		std::error_code ignored;
		// The error_code overload keeps a failed cleanup from throwing out of TearDown.
		fs::remove_all(m_dir, ignored);
	}

	std::string bundle(const std::string& name) const { return m_dir + "/bundle/" + name; }
	std::string appdata(const std::string& name) const { return m_dir + "/appdata/" + name; }

	// Checks what the level test data holds: the count, the world attributes, and the second
	// block's position and material.
	static void expectLevel(const lua::LuaTable& level)
	{
		EXPECT_EQ(2, level.getNumber("count"));
		lua::LuaTable world = level.getTable("worldAttributes");
		EXPECT_EQ(-10, world.getNumber("gravity"));
		EXPECT_EQ("Test level", world.getString("name"));
		EXPECT_TRUE(world.getBoolean("sleep"));
		lua::LuaTable blocks = level.getTable("blocks");
		EXPECT_EQ(-3.25f, blocks.getTable(2).getNumber("x"));
		EXPECT_EQ("stone", blocks.getTable(2).getString("material"));
	}

	lua::LuaState m_lua;

private:
	std::string m_dir;
	std::string m_oldBundle;
	std::string m_oldAppdata;
};

TEST_F(DataFiles, BundleFileLoadsEntryZeroIntoATable)
{
	Bytes cipher;
	ASSERT_TRUE(encrypt(getStaticKey(), readFile(dataDir() + "/level.7z"), cipher));
	writeFile(bundle("level.lua"), cipher);

	// The path is given here with a leading slash and elsewhere without one; both resolve under
	// the bundle root.
	expectLevel(readBundleTable(m_lua, "/level.lua"));
	EXPECT_EQ("level.lua", openBundleEntry("level.lua")->toString());
}

// level.lua was made by make_bundle.sh with the 7z tool and openssl.
TEST_F(DataFiles, BundleFileMadeWithOpensslLoads)
{
	// The file in the repository decrypts only under the default static key, so builds with
	// another key skip this test.
	if (!QUARRY_STATIC_KEY_IS_DEFAULT)
		GTEST_SKIP() << "the fixture is encrypted under the default static key";
	// Reads straight from the data directory, without encrypting again.
	io::detail::setBundlePath(dataDir());
	expectLevel(readBundleTable(m_lua, "level.lua"));
}

TEST_F(DataFiles, BundleFileFailures)
{
	// Not decryptable: the message names the file and what its bytes tell.
	const std::pair<Bytes, std::string> undecryptable[] = {
		{Bytes(64, 0x5a), "the padding of its last block is wrong (damaged, or not encrypted under the static key)"},
		{Bytes(65, 0x5a), "its size, 65 bytes, is not a whole number of 16-byte cipher blocks (cut short, bytes added, "
						  "or never encrypted)"},
		{Bytes(), "the file is empty"},
	};
	for (const auto& [bytes, why] : undecryptable)
	{
		// Each case must give "Cannot decrypt", the full path and the reason, exactly.
		writeFile(bundle("garbage.lua"), bytes);
		EXPECT_EQ("Cannot decrypt " + bundle("garbage.lua") + ": " + why,
			failure([&] { readBundleTable(m_lua, "garbage.lua"); }));
	}

	Bytes cipher;
	// level.txt is encrypted as it is, with no 7z container, so decryption works and unpacking
	// fails.
	ASSERT_TRUE(encrypt(getStaticKey(), readFile(dataDir() + "/level.txt"), cipher));
	writeFile(bundle("plain.lua"), cipher);
	// find() == 0 checks only the prefix; the rest of libarchive's message is not pinned.
	EXPECT_EQ(0u, failure([&] { readBundleTable(m_lua, "plain.lua"); })
					  .find("Cannot unpack " + bundle("plain.lua") + ": Error opening 7zip file. Error "));

	// A missing bundle throws IOException.
	EXPECT_THROW(readBundleTable(m_lua, "missing.lua"), io::IOException);
}

// A 7z header of eight bytes that declares 28557696 files, and nothing of
// them, is refused as damaged, inside a bundle file as well, and the log
// says why.
TEST_F(DataFiles, BundleFileWhoseArchiveDeclaresMillionsOfFilesIsRefused)
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	Bytes cipher;
	ASSERT_TRUE(encrypt(getStaticKey(), readFile(std::string(root ? root : ".") + "/tests/io/data/huge-file-count.7z"),
		cipher));
	writeFile(bundle("huge.lua"), cipher);

	const std::string why = "the archive does not open: the archive's header is damaged";
	// Listening starts before either read, so both refusals are counted.
	WarningCounter refusals("7z: " + why);
	const std::string refused = "Cannot unpack " + bundle("huge.lua") + ": Error opening 7zip file. Error 16: " + why;
	// rfind(refused, 0) == 0 is a prefix test; both entry points must report the same refusal.
	EXPECT_EQ(0u, failure([&] { readBundleTable(m_lua, "huge.lua"); }).rfind(refused, 0));
	EXPECT_EQ(0u, failure([&] { openBundleEntry("huge.lua"); }).rfind(refused, 0));
	EXPECT_EQ(2, refusals.count);
}

TEST_F(DataFiles, SavedTableLoadsBackEqual)
{
	lua::LuaTable owner(&m_lua);
	lua::LuaTable saved(&m_lua);
	saved.setNumber("best", 12345);
	saved.setString("name", "quote \" and \n newline");
	saved.setBoolean("music", false);
	lua::LuaTable nested(&m_lua);
	nested.setNumber(1, 0.5f);
	nested.setString(2, "two");
	saved.setTable("levels", nested);
	owner.setTable("highscores", saved);

	// Writes owner's highscores field to highscores.lua in the app-data root.
	writePersistentTable(owner, "highscores", "highscores.lua");

	// On disk: the check line and the table's text, encrypted under the variable key.
	Bytes plain;
	ASSERT_TRUE(decrypt(getVariableKey(), readFile(appdata("highscores.lua")), plain));
	const std::string onDisk(plain.begin(), plain.end());
	// The check line has a fixed size, and the table's text starts right after it.
	ASSERT_GE(onDisk.size(), size_t(CHECK_LINE_SIZE));
	EXPECT_EQ(0u, onDisk.find("-- save sha256: "));
	EXPECT_EQ(text(saved), onDisk.substr(CHECK_LINE_SIZE));

	PersistentFileLoad load = readPersistentFile(m_lua, "highscores.lua");
	EXPECT_EQ(PersistentFileLoad::LOADED, load.state);
	lua::LuaTable loaded = load.table;
	// Pair order in the text follows Lua's hashing, so entries are compared one by one.
	EXPECT_EQ(4, loaded.size());
	EXPECT_EQ(12345, loaded.getNumber("best"));
	EXPECT_EQ("quote \" and \n newline", loaded.getString("name"));
	EXPECT_TRUE(loaded.isBoolean("music"));
	EXPECT_FALSE(loaded.getBoolean("music"));
	EXPECT_EQ(2, loaded.getTable("levels").size());
	EXPECT_EQ(0.5f, loaded.getTable("levels").getNumber(1));
	EXPECT_EQ("two", loaded.getTable("levels").getString(2));
	// A successful save and load leave no temporary or bad copy behind.
	EXPECT_FALSE(fs::exists(appdata("highscores.lua.tmp")));
	EXPECT_FALSE(fs::exists(appdata("highscores.lua.bad")));
}

TEST_F(DataFiles, SavingANameThatHoldsNoTableLeavesTheFile)
{
	Bytes before = {'o', 'l', 'd', 0, 0xff};
	writeFile(appdata("settings.lua"), before);
	lua::LuaTable owner(&m_lua);
	owner.setString("settings", "not a table");

	// The first name holds a string and the second holds nothing; neither call writes a file.
	writePersistentTable(owner, "settings", "settings.lua");
	writePersistentTable(owner, "nothing", "other.lua");

	EXPECT_EQ(before, readFile(appdata("settings.lua")));
	EXPECT_FALSE(fs::exists(appdata("other.lua")));
}

// Each damaged save is moved aside under a name of its own: an older copy,
// which may hold older progress, is never replaced.
TEST_F(DataFiles, UndecryptableSaveLoadsEmptyAndIsMovedAsideAsBad)
{
	// A bad copy already exists, so the damaged saves are numbered from .1 on.
	writeFile(appdata("settings.lua.bad"), {'o', 'l', 'd', 'e', 'r'});
	struct Case
	{
		const char* what;
		Bytes bytes;
		const char* aside;
	} cases[] = {
		{"damaged", Bytes(48, 0x33), "settings.lua.bad.1"},
		{"odd length", Bytes(21, 0x7e), "settings.lua.bad.2"},
		// What a save looks like when encryption failed at save time.
		{"plain text", {'a', ' ', '=', ' ', '1', '\n'}, "settings.lua.bad.3"},
	};
	for (const Case& c : cases)
	{
		writeFile(appdata("settings.lua"), c.bytes);
		// Keyed to the aside name, so exactly one warning must say where this save went.
		WarningCounter warnings(c.aside);
		PersistentFileLoad load = readPersistentFile(m_lua, "settings.lua");
		EXPECT_EQ(PersistentFileLoad::DAMAGED, load.state) << c.what;
		EXPECT_EQ(0, load.table.size()) << c.what;
		EXPECT_EQ(c.bytes, readFile(appdata(c.aside))) << c.what;
		// Out of the way of the next save.
		EXPECT_FALSE(fs::exists(appdata("settings.lua"))) << c.what;
		// The player's data is not gone silently: the log says where it went.
		EXPECT_EQ(1, warnings.count) << c.what;
	}
	// After all three cases, each copy still holds its own bytes.
	for (const Case& c : cases)
		EXPECT_EQ(c.bytes, readFile(appdata(c.aside))) << c.what;
	EXPECT_EQ((Bytes{'o', 'l', 'd', 'e', 'r'}), readFile(appdata("settings.lua.bad")));

	// An empty file holds nothing: it is not set aside, and takes no name.
	writeFile(appdata("settings.lua"), Bytes());
	// Counts any warning that names a bad copy while the empty file is read.
	WarningCounter warnings("settings.lua.bad");
	PersistentFileLoad load = readPersistentFile(m_lua, "settings.lua");
	EXPECT_EQ(PersistentFileLoad::DAMAGED, load.state);
	EXPECT_FALSE(load.keptInPlace);
	EXPECT_EQ(0, load.table.size());
	// No fourth bad copy is made, and the empty file stays where it was.
	EXPECT_FALSE(fs::exists(appdata("settings.lua.bad.4")));
	EXPECT_TRUE(fs::exists(appdata("settings.lua")));
	EXPECT_EQ(0, warnings.count);
}

} // namespace
