// Lua sources packed by the tool and read back through the engine's read
// chain: the entry holds the source's bytes, and data tables and levels
// come back as the same tables the source makes.
#include "ContentFixture.h"

#include "BlockCatalogue.h"
#include "BundleFile.h"
#include "LuaPacker.h"

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <fstream>
#include <iterator>

namespace
{

using contenttest::ContentTest;

// Writes a table through its own write method into a string, with the same arguments at every
// call, so two tables compare by their written text.
std::string textOf(const lua::LuaTable& table)
{
	io::ByteArrayOutputStream out;
	table.write(out, 0, false);
	return std::string(out.data().begin(), out.data().end());
}

// What the source makes when run as the engine runs a data file.
std::string tableOfSource(lua::LuaState& lua, const std::string& text)
{
	lua::LuaTable table(&lua);
	io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
	table.read(in);
	return textOf(table);
}

std::string entryText(const std::string& path)
{
	io::FileInputStream file(path);
	lang::Ptr<io::ZipEntryInputStream> entry = openBundleEntry(file);
	std::string text;
	char buffer[256];
	// Reads 256 bytes at a time until read returns zero or less, so an entry of any length comes
	// back whole and an empty entry gives an empty string.
	for (int n; (n = entry->read(buffer, sizeof buffer)) > 0;)
		text.append(buffer, static_cast<size_t>(n));
	return text;
}

class LuaPackerTest : public ContentTest
{
};

TEST_F(LuaPackerTest, packedFilesHoldTheSourceAndReadBackAsItsTables)
{
	struct Case
	{
		const char* kind;
		const char* file;
		std::string text;
	};
	// The cases cover a comment line, signed and exponent numbers, escaped quotes with decimal
	// byte escapes, nested tables with an explicit index, a level with a world table, a script and
	// an empty source.
	const Case cases[] = {
		{"data", "starLimits.lua", "-- limits\nlevel1 = { 100, 200, 300 }\nlevel2 = { 1.5, -2, 1e6 }\n"},
		{"data", "mixed.lua", "name = \"G\\195\\164ste \\\"quoted\\\"\\n\"\nflag = true\nnested = { a = { b = { 1, "
			"'two', false } }, [3] = 'three' }\nempty = {}\n"},
		{"level", "level7.lua", "filename = \"level7.lua\"\ntheme = 'hills'\nworld = {\n  b1 = { definition = "
			"'WOOD_BAR', x = 10, y = -2.5, angle = 90 },\n  t = { definition = 'TARGET', x = 12, y = 0 },\n}\n"},
		{"script", "gamelogic.lua", "local count = 0\nfunction update(dt) count = count + dt end\n"
			"function draw() return math.floor(count) end\n"},
		{"data", "empty.lua", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.file);
		const std::string input = source(c.file, c.text);
		const std::string output = out(c.file);
		const std::string kind = c.kind;
		// The level packer gets a null catalogue here, so WOOD_BAR and TARGET need not be known
		// definitions.
		if (kind == "data")
			content::LuaPacker::packData(input, output);
		else if (kind == "level")
			content::LuaPacker::packLevel(input, output, nullptr);
		else
			content::LuaPacker::packScript(input, output);

		// The entry must equal the source byte for byte, so the comment in starLimits.lua survives
		// and empty.lua packs to an empty entry.
		EXPECT_EQ(c.text, entryText(output));
		if (kind == "script")
			continue;
		// A fresh state for each case keeps globals made by one case out of the next case's table.
		lang::Ptr<lua::LuaState> lua = new lua::LuaState;
		io::FileInputStream file(output);
		const lua::LuaTable table = readBundleTable(*lua, file);
		EXPECT_EQ(tableOfSource(*lua, c.text), textOf(table));
		// Without this check, a read chain that returned nothing on both sides would pass the
		// comparison above; only the empty source may give empty text.
		EXPECT_FALSE(textOf(table).empty() && !c.text.empty());
	}
}

TEST_F(LuaPackerTest, theSameSourcePacksToTheSameBytes)
{
	// No time stamps or random padding: a rebuild changes no file.
	const std::string input = source("data.lua", "a = { 1, 2, 3 }\n");
	// The second output has the same file name in another folder, so anything the packer derives
	// from the name is equal too.
	std::filesystem::create_directories(out("again"));
	content::LuaPacker::packData(input, out("data.lua"));
	content::LuaPacker::packData(input, out("again/data.lua"));
	auto bytes = [](const std::string& path) {
		std::ifstream in(path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	};
	// Two missing or unreadable outputs would both read as empty and compare equal; this check
	// rules that out.
	EXPECT_FALSE(bytes(out("data.lua")).empty());
	EXPECT_EQ(bytes(out("data.lua")), bytes(out("again/data.lua")));
}

TEST_F(LuaPackerTest, levelObjectsAreCheckedAgainstTheBlockDefinitions)
{
	const std::string blocks = source("blocks.lua", "group 'blocks_wood'\nblock { definition = 'WOOD_BAR' }\n");
	// The catalogue knows only WOOD_BAR, so the STEEL_BAR in the bad level is unknown.
	content::BlockCatalogue catalogue(blocks);
	const std::string good = source("level1.lua", "filename = 'level1.lua'\nworld = { a = { definition = "
		"'WOOD_BAR' } }\n");
	EXPECT_EQ("no exception", messageOf([&] { content::LuaPacker::packLevel(good, out("level1.lua"), &catalogue); }));
	const std::string bad = source("level2.lua", "filename = 'level2.lua'\nworld = {\n  a = { definition = "
		"'WOOD_BAR' },\n  b = { definition = 'STEEL_BAR' },\n}\n");
	EXPECT_EQ(bad + ":4: world.b: STEEL_BAR is not a block definition",
		messageOf([&] { content::LuaPacker::packLevel(bad, out("level2.lua"), &catalogue); }));
	// Without the definitions only the shape of the level is checked.
	EXPECT_EQ("no exception", messageOf([&] { content::LuaPacker::packLevel(bad, out("level2.lua"), nullptr); }));
}

} // namespace
