/*
 * Tests the file-backed streams, each test in a fresh temporary directory. SetUp creates that
 * directory and saves the bundle and app-data roots; TearDown restores both roots and deletes the
 * directory, so a test may point the roots anywhere. Bundle and app-data names are joined to their
 * root after slashes and dot segments are normalised, and a name that would leave the root is
 * refused. The tests check messages exactly, and check that directories, links, FIFOs and devices
 * are refused for reading. They also check that app-data saves go through a .tmp file that
 * replaces the target only when done, and that a failed save keeps the old file.
 */
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <io/detail/Roots.h>
#include "support/SmallDisk.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Catches only IOException; a call that throws nothing returns a fixed marker, which the cases use
// to state that an open or save went through.
std::string messageOf(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const io::IOException& e)
	{
		return e.what();
	}
	return "(no exception)";
}

class FileStreams : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::string base = fs::temp_directory_path().string() + "/quarry-io-XXXXXX";
		// mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is passed.
		ASSERT_NE(nullptr, mkdtemp(&base[0]));
		m_dir = base;
		// The roots are process-wide, so they are saved here and put back in TearDown.
		m_bundle = io::detail::bundlePath();
		m_appdata = io::detail::appdataPath();
	}

	void TearDown() override
	{
		io::detail::setBundlePath(m_bundle);
		io::detail::setAppdataPath(m_appdata);
		fs::remove_all(m_dir);
	}

	std::string path(const std::string& rel) const { return m_dir + "/" + rel; }

	void writeFile(const std::string& rel, const std::string& content) const
	{
		fs::create_directories(fs::path(path(rel)).parent_path());
		// Parent folders are made first because the ofstream does not create them; binary mode
		// keeps the content byte-exact.
		std::ofstream(path(rel), std::ios::binary) << content;
	}

	// Reads at most 1 MiB: a path that turned into a device must not hang the test.
	std::string readFile(const std::string& rel) const
	{
		std::ifstream in(path(rel), std::ios::binary);
		std::string text(1 << 20, '\0');
		in.read(&text[0], text.size());
		// gcount is the count actually read, so a shorter file trims to its length.
		text.resize(in.gcount());
		return text;
	}

	// symlink_status does not follow links, so a dangling link or a FIFO still counts as existing.
	bool exists(const std::string& rel) const { return fs::exists(fs::symlink_status(path(rel))); }

	static std::string readAll(io::InputStream& in)
	{
		// Relies on available() giving the exact count left and on one read delivering all of it.
		std::string text(in.available(), '\0');
		EXPECT_EQ(static_cast<int>(text.size()), in.read(&text[0], static_cast<int>(text.size())));
		return text;
	}

	std::string m_dir;
	std::string m_bundle;
	std::string m_appdata;
};

} // namespace

TEST_F(FileStreams, BundleNamesOpenUnderTheBundleRoot)
{
	writeFile("bundle/data/x.lua", "return 1");
	io::detail::setBundlePath(path("bundle"));
	// Leading slash, backslash, "." and "sub/.." all normalise to one path, which toString shows
	// joined to the root.
	for (const char* name : {"/data/x.lua", "data/x.lua", "data/./x.lua", "data\\x.lua", "data/sub/../x.lua"})
	{
		io::BundleInputStream in(name);
		EXPECT_EQ(path("bundle/data/x.lua"), in.toString()) << name;
		EXPECT_EQ("return 1", readAll(in)) << name;
	}
	// errno 2 is ENOENT; the message carries the joined path, not the name as given.
	EXPECT_EQ("Failed to open " + path("bundle/missing.lua") + " with errno 2",
		messageOf([] { io::BundleInputStream in("missing.lua"); }));
}

TEST_F(FileStreams, RootsStartAtTheWorkingDirectory)
{
	// Before any test sets them, both roots are ".", so names resolve against the working
	// directory.
	EXPECT_EQ(".", io::detail::bundlePath());
	EXPECT_EQ(".", io::detail::appdataPath());

	writeFile("settings.lua", "x = 1");
	char old[4096];
	ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
	ASSERT_EQ(0, chdir(m_dir.c_str()));
	std::string name, text;
	{
		// Each stream lives in its own scope, so it closes before the working directory is changed
		// back; the output's byte is in the file by then.
		io::AppDataInputStream in("settings.lua");
		name = in.toString();
		text = readAll(in);
	}
	{
		io::AppDataOutputStream out("saved.lua");
		EXPECT_EQ("saved.lua", out.toString());
		out.write("y", 1);
	}
	ASSERT_EQ(0, chdir(old));
	// With the root ".", toString keeps the bare name with no "./" before it.
	EXPECT_EQ("settings.lua", name);
	EXPECT_EQ("x = 1", text);
	EXPECT_EQ("y", readFile("saved.lua"));
}

TEST_F(FileStreams, LongPathsAreShortenedInOpenFailures)
{
	// The path is shown whole up to 128 characters, else as "... " and its last 124.
	for (size_t length : {128u, 129u, 200u})
	{
		std::string full = path("");
		full += std::string(length - full.size(), 'n');
		ASSERT_EQ(length, full.size());
		// At 200 characters the message shows "... " and the last 124, 128 characters in all, the
		// same as the longest path shown whole.
		std::string shown = length < 129 ? full : "... " + full.substr(length - 124);
		EXPECT_EQ("Failed to open " + shown + " with errno 2",
			messageOf([&] { io::FileInputStream in(full); })) << length;
	}
	// Output into a missing folder fails at open with ENOENT.
	EXPECT_EQ("Failed to open " + path("no/such/dir") + " with errno 2",
		messageOf([&] { io::FileOutputStream out(path("no/such/dir")); }));
}

TEST_F(FileStreams, ReadingSkippingAndSeekingAFile)
{
	writeFile("f.bin", "0123456789abcdefghijklmno");
	io::FileInputStream in(path("f.bin"));
	char buf[32] = {};

	// available() is size minus position: 25, then 15 after reading 10.
	EXPECT_EQ(25, in.available());
	EXPECT_EQ(10, in.read(buf, 10));
	EXPECT_EQ(15, in.available());
	EXPECT_EQ(1, in.read(buf, 1));
	EXPECT_EQ('a', buf[0]) << "available() keeps the position";

	// A skip past the end reports the full 100; available() there is 0, not negative.
	EXPECT_EQ(100, in.skip(100));
	EXPECT_EQ(0, in.read(buf, 10));
	EXPECT_EQ(0, in.available()) << "past the end nothing is left to read";

	EXPECT_TRUE(in.seek(-3, io::InputStream::SEEKMODE_END));
	EXPECT_EQ(3, in.read(buf, 32));
	EXPECT_EQ("mno", std::string(buf, 3));
	// A seek before the start returns false; the seek to 2 then leaves 23, and a negative read
	// count reads nothing.
	EXPECT_FALSE(in.seek(-1, io::InputStream::SEEKMODE_BEGIN));
	EXPECT_TRUE(in.seek(2, io::InputStream::SEEKMODE_BEGIN));
	EXPECT_EQ(0, in.read(buf, -4));
	EXPECT_EQ(23, in.available());

	// A skip that would go before the start throws, with the count in the message.
	EXPECT_EQ("Failed to skip -100 bytes from " + path("f.bin"), messageOf([&] { in.skip(-100); }));
}

// A failing read must not pass for the end of the file.
TEST_F(FileStreams, ReadErrorsAreReported)
{
	// The first page of the process's own memory is never mapped: reading
	// it fails with EIO.
	const std::string mem = "/proc/self/mem";
	if (access(mem.c_str(), R_OK) != 0)
		GTEST_SKIP() << "needs " << mem;
	io::FileInputStream in(mem);
	char buf[16];
	// The failure comes as an exception, not a return of 0 that a caller could take for end of
	// file.
	EXPECT_EQ("Failed to read 16 bytes from " + mem, messageOf([&] { in.read(buf, 16); }));
	// The error stays with the file; asking what is left reports it too.
	EXPECT_EQ("Failed to seek " + mem, messageOf([&] { in.available(); }));
}

TEST_F(FileStreams, DrainingAFileKeepsItsPath)
{
	writeFile("f.bin", std::string(3000, 'q'));
	io::FileInputStream file(path("f.bin"));
	// Draining a sized file copies all 3000 bytes, keeps the file's path as its name and leaves
	// the file at its end.
	io::ByteArrayInputStream copy(file);
	EXPECT_EQ(path("f.bin"), copy.toString());
	EXPECT_EQ(3000, copy.available());
	EXPECT_EQ(0, file.available());
}

TEST_F(FileStreams, DirectoriesAreRefused)
{
	fs::create_directories(path("root/sub"));
	io::detail::setBundlePath(path("root"));
	io::detail::setAppdataPath(path("root"));

	struct Case
	{
		const char* what;
		std::function<void()> open;
		std::string message;
	};
	const std::string sub = path("root/sub");
	// errno 21 is EISDIR. A trailing slash stays in the message: "" gives root/ and "sub/" gives
	// sub/, while app-data output adds "for writing,".
	const Case cases[] = {
		{"file", [&] { io::FileInputStream in(sub); }, "Failed to open " + sub + " with errno 21"},
		{"bundle dir", [] { io::BundleInputStream in("sub"); }, "Failed to open " + sub + " with errno 21"},
		{"bundle root", [] { io::BundleInputStream in(""); }, "Failed to open " + path("root/") + " with errno 21"},
		{"app-data dir", [] { io::AppDataInputStream in("sub/"); }, "Failed to open " + sub + "/ with errno 21"},
		{"app-data root", [] { io::AppDataInputStream in("/"); }, "Failed to open " + path("root/") + " with errno 21"},
		{"app-data output", [] { io::AppDataOutputStream out("sub"); },
			"Failed to open " + sub + " for writing, with errno 21"},
		{"plain output", [&] { io::FileOutputStream out(sub); }, "Failed to open " + sub + " with errno 21"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.message, messageOf(c.open)) << c.what;
	// A refused save leaves no .tmp file beside the folder and nothing inside it.
	EXPECT_FALSE(exists("root/sub.tmp"));
	EXPECT_TRUE(fs::is_empty(path("root/sub")));
}

TEST_F(FileStreams, NamesCannotLeaveTheirRoot)
{
	writeFile("secret.txt", "secret");
	writeFile("root/sub/keep.txt", "keep");
	io::detail::setBundlePath(path("root"));
	io::detail::setAppdataPath(path("root"));

	// Each name climbs above the root through ".." with forward slashes, backslashes or leading
	// slashes; all three stream kinds refuse it, with the name as given in the message.
	const char* const escaping[] = {"../secret.txt", "sub/../../secret.txt", "sub/../sub/../../secret.txt",
		"/../secret.txt", "\\..\\secret.txt", "/\\..\\secret.txt", "..", "sub/../.."};
	for (const char* name : escaping)
	{
		std::string expected = std::string("Path name ") + name + " leads outside its root folder";
		EXPECT_EQ(expected, messageOf([&] { io::BundleInputStream in(name); })) << name;
		EXPECT_EQ(expected, messageOf([&] { io::AppDataInputStream in(name); })) << name;
		EXPECT_EQ(expected, messageOf([&] { io::AppDataOutputStream out(name); })) << name;
	}
	// The file outside is untouched, and no save left a temporary file beside it.
	EXPECT_EQ("secret", readFile("secret.txt"));
	EXPECT_FALSE(exists("secret.txt.tmp"));

	// Extra leading slashes only disappear into a non-empty root; joined to
	// an empty one the name would be absolute.
	io::detail::setBundlePath("");
	EXPECT_EQ("Path name //" + path("secret.txt") + " leads outside its root folder",
		messageOf([&] { io::BundleInputStream in("//" + path("secret.txt")); }));
	io::detail::setBundlePath(path("root"));

	// Dots that are part of names, and ".." that stays inside, are fine.
	writeFile("root/a/x..y", "1");
	writeFile("root/a/b./c", "2");
	writeFile("root/..hidden", "3");
	// ".." counts as a step up only as a whole segment, so "x..y", "b." and "..hidden" are plain
	// names, and "sub/.." returns to the root and goes on inside.
	const std::pair<const char*, const char*> inside[] = {
		{"a/x..y", "1"}, {"a/b./c", "2"}, {"..hidden", "3"}, {"sub/../a/x..y", "1"}, {"/sub/../a/b./c", "2"}};
	for (const auto& c : inside)
	{
		io::BundleInputStream in(c.first);
		EXPECT_EQ(c.second, readAll(in)) << c.first;
		io::AppDataInputStream in2(c.first);
		EXPECT_EQ(c.second, readAll(in2)) << c.first;
	}
}

TEST_F(FileStreams, AppDataWriteReplacesTheFileOnlyWhenDone)
{
	fs::create_directories(path("root"));
	io::detail::setAppdataPath(path("root"));
	writeFile("root/a.lua", "old contents");
	{
		// The leading slash is dropped into the root; until the stream ends the bytes go to
		// a.lua.tmp and a.lua keeps its old contents.
		io::AppDataOutputStream out("/a.lua");
		EXPECT_EQ(path("root/a.lua"), out.toString());
		out.write("new", 3);
		EXPECT_EQ("old contents", readFile("root/a.lua"));
		EXPECT_TRUE(exists("root/a.lua.tmp"));
	}
	// Leaving scope without commit still replaces the file and removes the temporary one.
	EXPECT_EQ("new", readFile("root/a.lua"));
	EXPECT_FALSE(exists("root/a.lua.tmp"));

	// A new file, written in pieces.
	{
		io::AppDataOutputStream out("b.lua");
		for (char c : std::string("pieces"))
			out.write(&c, 1);
	}
	EXPECT_EQ("pieces", readFile("root/b.lua"));

	EXPECT_EQ("Failed to open " + path("root/nodir/c.lua") + " for writing, with errno 2",
		messageOf([] { io::AppDataOutputStream out("nodir/c.lua"); }));
}

// The app-data root on a disk with no free block left: whatever the size,
// the failure is reported by the call that saves, never the old file lost.
TEST_F(FileStreams, FailedAppDataWriteKeepsTheOldFile)
{
	// Where the small disk cannot be mounted the test is skipped, giving the reason.
	testsupport::SmallDisk disk("size=64k");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	io::detail::setAppdataPath(disk.dir());
	// The old contents hold a zero byte, so all 13 bytes are compared rather than stopping there.
	const std::string old("old\0contents\n", 13);

	// A short write fails only when flushed, a long one already while writing.
	struct Case
	{
		const char* what;
		int size;
		std::string writeError;
	};
	const Case cases[] = {
		{"fails on commit", 3, "(no exception)"},
		{"fails while writing", 100000, "Failed to write 100000 bytes to " + disk.path("a.lua")},
	};
	for (const Case& c : cases)
	{
		std::ofstream(disk.path("a.lua"), std::ios::binary) << old;
		// The old file is written before fill, so only the new bytes find no room.
		ASSERT_TRUE(disk.fill());
		std::string bytes(c.size, 'n');
		{
			io::AppDataOutputStream out("a.lua");
			EXPECT_EQ(c.writeError, messageOf([&] { out.write(bytes.data(), c.size); })) << c.what;
			// In both cases commit throws; find returning 0 checks the message's prefix, leaving
			// the errno number open.
			EXPECT_EQ(0u, messageOf([&] { out.commit(); }).find("Failed to save " + disk.path("a.lua") + " (errno "))
				<< c.what;
		}
		// After the failed save a.lua is still a regular file with the old 13 bytes, and no .tmp
		// remains.
		EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(disk.path("a.lua")))) << c.what;
		std::ifstream in(disk.path("a.lua"), std::ios::binary);
		EXPECT_EQ(old, std::string(std::istreambuf_iterator<char>(in), {})) << c.what;
		EXPECT_FALSE(fs::exists(disk.path("a.lua.tmp"))) << c.what;
		// Room comes back before the next case writes the old file again.
		disk.unfill();
	}

	// With room again the same save goes through.
	{
		io::AppDataOutputStream out("a.lua");
		out.write("new", 3);
		out.commit();
		// A second commit raises nothing; a write after commit is refused with ": it is
		// committed".
		out.commit();
		EXPECT_EQ("Failed to write 1 bytes to " + disk.path("a.lua") + ": it is committed",
			messageOf([&] { out.write("x", 1); }));
	}
	std::ifstream in(disk.path("a.lua"), std::ios::binary);
	EXPECT_EQ("new", std::string(std::istreambuf_iterator<char>(in), {}));
}

// Links put into the app-data root, by another program or a player: a read
// refuses them, a save neither writes through them nor leaves one in place
// of the file, and nothing outside the root changes.
TEST_F(FileStreams, LinksInTheAppDataRootAreNeverFollowed)
{
	fs::create_directories(path("root"));
	fs::create_directories(path("elsewhere"));
	io::detail::setAppdataPath(path("root"));
	const std::string outside = path("elsewhere/player.txt");

	// errno 40 is ELOOP, which an open that does not follow links gives when the last part of the
	// name is a link.
	const std::string refusedRead = "Failed to open " + path("root/a.lua") + " with errno 40";
	const std::string refusedSub = "Failed to open " + path("root/sub/player.txt");
	struct Case
	{
		const char* what;
		const char* link;
		std::string target;
		const char* name;
		// What reading and saving the name say; a save without a message went through.
		std::string read;
		std::string save;
	};
	// A link named as the .tmp file is replaced rather than written through, so those saves
	// succeed; a link named a.lua is refused for reading but replaced by a save; a link in place
	// of a folder gives ENOTDIR, 20, for both.
	const Case cases[] = {
		{"temporary file linked to a file outside", "root/a.lua.tmp", outside, "a.lua",
			"Failed to open " + path("root/a.lua") + " with errno 2", "(no exception)"},
		{"temporary file linked to a name outside", "root/a.lua.tmp", path("elsewhere/new.txt"), "a.lua",
			"Failed to open " + path("root/a.lua") + " with errno 2", "(no exception)"},
		{"file linked to a file outside", "root/a.lua", outside, "a.lua", refusedRead, "(no exception)"},
		// O_DIRECTORY with O_NOFOLLOW finds the link no folder.
		{"folder linked to a folder outside", "root/sub", path("elsewhere"), "sub/player.txt",
			refusedSub + " with errno 20", refusedSub + " for writing, with errno 20"},
	};
	for (const Case& c : cases)
	{
		writeFile("elsewhere/player.txt", "the player's own");
		// The targets are paths outside root; the new.txt target does not exist, so that link
		// dangles.
		fs::create_symlink(c.target, path(c.link));

		EXPECT_EQ(c.read, messageOf([&] { io::AppDataInputStream in(c.name); })) << c.what;
		EXPECT_EQ(c.save, messageOf([&] {
			io::AppDataOutputStream out(c.name);
			out.write("saved", 5);
			out.commit();
		})) << c.what;

		EXPECT_EQ("the player's own", readFile("elsewhere/player.txt")) << c.what;
		EXPECT_FALSE(exists("elsewhere/new.txt")) << c.what;
		EXPECT_FALSE(exists("elsewhere/player.txt.tmp")) << c.what;
		// A save that went through leaves a.lua a regular file, not the link, holding the saved
		// bytes.
		if (c.save == "(no exception)")
		{
			EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("root/a.lua")))) << c.what;
			EXPECT_EQ("saved", readFile("root/a.lua")) << c.what;
			EXPECT_FALSE(exists("root/a.lua.tmp")) << c.what;
		}
		// Root is rebuilt and any file made at the dangling target removed, so each case starts
		// with no links.
		fs::remove_all(path("root"));
		fs::create_directories(path("root"));
		fs::remove(path("elsewhere/new.txt"));
	}
}

// A FIFO, a device or a socket in place of a file would make a read wait
// for a writer or never end: they are refused at once. The test holds each
// FIFO open for reading and writing itself, so that not even a plain open
// of one would wait.
TEST_F(FileStreams, OnlyRegularFilesAreRead)
{
	fs::create_directories(path("root"));
	io::detail::setAppdataPath(path("root"));
	io::detail::setBundlePath(path("root"));
	ASSERT_EQ(0, mkfifo(path("root/fifo.lua").c_str(), 0600));
	ASSERT_EQ(0, mkfifo(path("root/fifo.lua.tmp").c_str(), 0600));
	// O_NONBLOCK keeps the test's own opens of the FIFOs from waiting.
	const int held = ::open(path("root/fifo.lua").c_str(), O_RDWR | O_NONBLOCK);
	const int heldTemporary = ::open(path("root/fifo.lua.tmp").c_str(), O_RDWR | O_NONBLOCK);
	ASSERT_LE(0, held);
	ASSERT_LE(0, heldTemporary);
	// The FIFO holds a byte, so a refusal cannot come from it being empty.
	ASSERT_EQ(1, ::write(held, "x", 1));

	const std::string refused = " it is not a regular file";
	EXPECT_EQ("Failed to open " + path("root/fifo.lua") + ":" + refused,
		messageOf([] { io::AppDataInputStream in("fifo.lua"); }));
	EXPECT_EQ("Failed to open " + path("root/fifo.lua") + ":" + refused,
		messageOf([] { io::BundleInputStream in("fifo.lua"); }));
	// /dev/null is a device and is refused by the plain FileInputStream too.
	EXPECT_EQ("Failed to open /dev/null:" + refused, messageOf([] { io::FileInputStream in("/dev/null"); }));

	// A save replaces the FIFO, and one in place of its temporary file.
	{
		io::AppDataOutputStream out("fifo.lua");
		out.write("x = 1", 5);
		out.commit();
	}
	// symlink_status checks that the FIFO itself was replaced, not just that a read works.
	ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path("root/fifo.lua")))) << "a read of it would wait";
	EXPECT_EQ("x = 1", readFile("root/fifo.lua"));
	EXPECT_FALSE(exists("root/fifo.lua.tmp"));
	::close(held);
	::close(heldTemporary);
}

TEST_F(FileStreams, PlainFileOutput)
{
	{
		// The path is normalised: "x/.." disappears although x does not exist.
		io::FileOutputStream out(path("x/../out.bin"));
		EXPECT_EQ(path("out.bin"), out.toString());
		out.write("abc", 3);
		out.write("", 0);
	}
	EXPECT_EQ("abc", readFile("out.bin"));

	// /dev/full fails every write with ENOSPC; the 100000-byte write reports it at once, naming
	// the count and the path.
	if (fs::exists("/dev/full"))
	{
		std::string bytes(100000, 'n');
		io::FileOutputStream full("/dev/full");
		EXPECT_EQ("Failed to write 100000 bytes to /dev/full",
			messageOf([&] { full.write(bytes.data(), static_cast<int>(bytes.size())); }));
	}
}
