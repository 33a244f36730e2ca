/*
 * Tests how PathName normalises a path and splits it into drive, directory, basename and
 * extension, how it joins a directory and a name, and what parent, filename and copies give. It
 * also tests where its fixed 500-byte buffer overflows and how guessFileFormat and toString map
 * extensions to FileFormat kinds and back. Each test runs a table of cases through one check, and
 * each failure is labelled with its input.
 */
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <gtest/gtest.h>
#include <memory>

using io::PathName;

namespace
{

// Expected texts for the whole path and each of its four pieces; a piece the path lacks is
// expected as "", not null.
struct Pieces
{
	const char* full;
	const char* drive;
	const char* dir;
	const char* base;
	const char* ext;
};

// Compares all five accessors with EXPECT_STREQ, so each must return a C string; `what` names the
// input in any failure.
void expectPieces(const PathName& p, const Pieces& e, const std::string& what)
{
	EXPECT_STREQ(e.full, p.toString()) << what;
	EXPECT_STREQ(e.drive, p.drive()) << what;
	EXPECT_STREQ(e.dir, p.directory()) << what;
	EXPECT_STREQ(e.base, p.basename()) << what;
	EXPECT_STREQ(e.ext, p.extension()) << what;
}

// Returns the IOException text from building a PathName, or "(no exception)", so a path that fits
// fails the EXPECT_EQ with a readable value.
std::string overflowMessage(const std::string& path)
{
	try
	{
		PathName p(path);
	}
	catch (const io::IOException& e)
	{
		return e.what();
	}
	return "(no exception)";
}

} // namespace

TEST(PathName, NormalisesAndSplits)
{
	struct Case
	{
		const char* input;
		Pieces expected;
	};
	// Backslashes become slashes, "." steps drop, and ".." takes away the piece before it, so
	// "a/b/../c" becomes "a/c". The extension starts at the last dot of the last piece and
	// includes it: "a.b.mp3" splits into "a.b" and ".mp3", ".hidden" has an empty basename, and
	// "a/b/.." splits into "." and ".".
	const Case cases[] = {
		{"C:\\dir\\f.txt", {"C:/dir/f.txt", "C:", "/dir/", "f", ".txt"}},
		{"a/./b", {"a/b", "", "a/", "b", ""}},
		{"./a", {"a", "", "", "a", ""}},
		{"a/b/../c", {"a/c", "", "a/", "c", ""}},
		{"a/../b", {"b", "", "", "b", ""}},
		{"/../x", {"x", "", "", "x", ""}},
		{"x/y/../../z", {"z", "", "", "z", ""}},
		{"a/b/./../c", {"a/c", "", "a/", "c", ""}},
		{"a\\..\\b.png", {"b.png", "", "", "b", ".png"}},
		// A leading ".." stops the normalisation; trailing "." and ".." stay.
		{"../a/./b", {"../a/./b", "", "../a/./", "b", ""}},
		{"a/b/..", {"a/b/..", "", "a/b/", ".", "."}},
		{"a/.", {"a/.", "", "a/", "", "."}},
		// Dots inside names are not path steps.
		{"a/x..y", {"a/x..y", "", "a/", "x.", ".y"}},
		{"a/b./c", {"a/b./c", "", "a/b./", "c", ""}},
		{"a/..b/c", {"a/..b/c", "", "a/..b/", "c", ""}},
		{"a/.../b", {"a/.../b", "", "a/.../", "b", ""}},
		{"a./b", {"a./b", "", "a./", "b", ""}},
		{"dir.old/file", {"dir.old/file", "", "dir.old/", "file", ""}},
		{".hidden", {".hidden", "", "", "", ".hidden"}},
		{"a/b/", {"a/b/", "", "a/b/", "", ""}},
		{"a.b.mp3", {"a.b.mp3", "", "", "a.b", ".mp3"}},
		{"", {"", "", "", "", ""}},
	};
	for (const Case& c : cases)
		expectPieces(PathName(c.input), c.expected, c.input);
	expectPieces(PathName(), {"", "", "", "", ""}, "default");
}

TEST(PathName, JoinsADirectoryAndAName)
{
	struct Case
	{
		const char* dir;
		const char* name;
		const char* full;
	};
	// Exactly one separator ends up between directory and name, whichever side brings it and
	// whether it is a slash or a backslash. An empty or "." directory leaves the name alone, and
	// the joined path is normalised. Only one separator is merged: "data" + "//x" keeps "data//x".
	const Case cases[] = {
		{"data", "/x.png", "data/x.png"},
		{"data/", "x.png", "data/x.png"},
		{"data", "\\x.png", "data/x.png"},
		{"data\\", "x.png", "data/x.png"},
		{"", "/x.png", "/x.png"},
		{"", "x.png", "x.png"},
		{".", "settings.lua", "settings.lua"},
		{"/b", "a/../c", "/b/c"},
		{"/b", "", "/b/"},
		{"data", "//x", "data//x"},
	};
	for (const Case& c : cases)
		EXPECT_STREQ(c.full, PathName(c.dir, c.name).toString()) << c.dir << " + " << c.name;
}

TEST(PathName, ParentAndFilename)
{
	struct Case
	{
		const char* path;
		const char* parent;
		const char* filename;
	};
	// The parent drops the last piece and its slash, so "a/b/" has parent "a" and an empty
	// filename. "/x" has an empty parent, not "/".
	const Case cases[] = {
		{"a/b/c.png", "a/b", "c.png"},
		{"a/b/", "a", ""},
		{"file", "", "file"},
		{"/x", "", "x"},
		{"C:/dir/f.txt", "C:/dir", "f.txt"},
		{"", "", ""},
	};
	for (const Case& c : cases)
	{
		PathName p(c.path);
		EXPECT_STREQ(c.parent, p.parent().toString()) << c.path;
		EXPECT_EQ(c.filename, p.filename()) << c.path;
	}
}

TEST(PathName, CopiesKeepTheirOwnPieces)
{
	// The original is destroyed before the copies are checked, so a copy whose pieces pointed into
	// the original's storage would fail here.
	std::unique_ptr<PathName> original(new PathName("C:/dir/f.txt"));
	PathName copy(*original);
	PathName assigned("other");
	assigned = *original;
	original.reset();
	for (const PathName* p : {&copy, &assigned})
		expectPieces(*p, {"C:/dir/f.txt", "C:", "/dir/", "f", ".txt"}, "copy");
	// Assigning to itself must leave the path whole.
	assigned = assigned;
	EXPECT_STREQ("C:/dir/f.txt", assigned.toString());
}

TEST(PathName, BufferOverflowBoundary)
{
	// A path of one piece costs 1 + (L + 2) + (L + 1) bytes of the 500.
	const std::string fits(248, 'a');
	EXPECT_STREQ(fits.c_str(), PathName(fits).toString());

	// 249 characters cost 1 + 251 + 250 = 502, one byte past 248's 1 + 250 + 249 = 500.
	const std::string tooLong(249, 'a');
	EXPECT_EQ("Path name buffer overflow, 502 bytes. Initial path name was \"" + tooLong + "\".",
		overflowMessage(tooLong));

	// The full path alone no longer fits: nothing is named yet.
	EXPECT_EQ("Path name buffer overflow, 501 bytes. Initial path name was \"\".",
		overflowMessage(std::string(498, 'a')));
	// That first count is L + 3: 498 gives 501 and 100000 gives 100003.
	EXPECT_EQ("Path name buffer overflow, 100003 bytes. Initial path name was \"\".",
		overflowMessage(std::string(100000, 'a')));
	// 497 characters pass the first count at exactly 500 and fail on the whole one-piece cost, 1 +
	// 499 + 498 = 998, now naming the path.
	EXPECT_EQ("Path name buffer overflow, 998 bytes. Initial path name was \"" + std::string(497, 'a') + "\".",
		overflowMessage(std::string(497, 'a')));

	// Each piece costs one more byte: three pieces leave room for 247 characters.
	const std::string threePieces = std::string(100, 'd') + "/" + std::string(142, 'f') + ".png";
	EXPECT_STREQ(threePieces.c_str(), PathName(threePieces).toString());
	EXPECT_THROW(PathName(threePieces + "x"), io::IOException);
	// A joined path counts both parts: 200 + 200 characters overflow, 100 + 100 fit.
	EXPECT_THROW(PathName(std::string(200, 'd'), std::string(200, 'f')), io::IOException);
	EXPECT_NO_THROW(PathName(std::string(100, 'd'), std::string(100, 'f')));
}

TEST(FileFormat, GuessedFromTheExtension)
{
	struct Case
	{
		const char* name;
		io::FileFormat format;
	};
	// Extensions match in any case, ".jpeg" and ".tiff" have aliases, and only the last piece's
	// extension counts, so "dir.mp3/file" is UNKNOWN.
	const Case cases[] = {
		{"a.bmp", io::FileFormat::BMP},
		{"a.tga", io::FileFormat::TGA},
		{"a.jpg", io::FileFormat::JPG},
		{"photo.JpEg", io::FileFormat::JPG},
		{"a.dds", io::FileFormat::DDS},
		{"a.psd", io::FileFormat::PSD},
		{"a.PNG", io::FileFormat::PNG},
		{"a.pcx", io::FileFormat::PCX},
		{"a.pnm", io::FileFormat::PNM},
		{"a.gif", io::FileFormat::GIF},
		{"scan.tif", io::FileFormat::TIF},
		{"scan.tiff", io::FileFormat::TIF},
		{"a.pvr", io::FileFormat::PVR},
		{"a.wav", io::FileFormat::WAV},
		{"a.b.mp3", io::FileFormat::MP3},
		{"a.hgr", io::FileFormat::HGR},
		{"a.raw", io::FileFormat::RAW},
		{"noext", io::FileFormat::UNKNOWN},
		{"archive.zip", io::FileFormat::UNKNOWN},
		{"a.unknown", io::FileFormat::UNKNOWN},
		{"dir.mp3/file", io::FileFormat::UNKNOWN},
		{"trailing.", io::FileFormat::UNKNOWN},
		{"", io::FileFormat::UNKNOWN},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.format, io::guessFileFormat(c.name)) << c.name;
}

TEST(FileFormat, NamesOfTheKinds)
{
	// Listed in the enum's order from 0, since the loop casts each index to a FileFormat.
	const char* const names[] = {"UNKNOWN", "BMP", "TGA", "JPG", "DDS", "PSD", "PNG", "PCX",
		"PNM", "GIF", "TIF", "PVR", "WAV", "MP3", "HGR", "RAW"};
	for (int i = 0; i < 16; ++i)
	{
		io::FileFormat f = static_cast<io::FileFormat>(i);
		EXPECT_STREQ(names[i], io::toString(f));
		// Every kind's name leads back to the kind.
		EXPECT_EQ(i == 0 ? io::FileFormat::UNKNOWN : f, io::guessFileFormat(std::string("x.") + names[i]));
	}
	// A value past the last kind, 16, is named "UNKNOWN".
	EXPECT_STREQ("UNKNOWN", io::toString(static_cast<io::FileFormat>(16)));
}
