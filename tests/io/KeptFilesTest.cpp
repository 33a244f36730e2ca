// Files of the app-data root that did not load: set aside under a name of
// their own, never over an older copy, or kept where they are.

#include <io/AppDataFolder.h>
#include <io/KeptFiles.h>
#include <io/detail/Roots.h>
#include "lang/RecordingListener.h"
#include "support/DescriptorLimit.h"
#include "support/FileText.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

class KeptFilesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::string base = fs::temp_directory_path().string() + "/quarry-kept-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(&base[0]));
		m_dir = base;
		m_appdata = io::detail::appdataPath();
		io::detail::setAppdataPath(m_dir);
	}

	void TearDown() override
	{
		io::detail::setAppdataPath(m_appdata);
		fs::remove_all(m_dir);
	}

	std::string path(const std::string& name) const { return m_dir + "/" + name; }
	void write(const std::string& name, const std::string& bytes) const
	{
		std::ofstream(path(name), std::ios::binary) << bytes;
	}
	std::string read(const std::string& name) const { return testsupport::readFile(path(name)); }

	static size_t count(RecordingListener& log, int priority, const std::string& part)
	{
		size_t found = 0;
		for (const lang::log::Event& e : log.events())
			found += e.priority == priority && e.message.find(part) != std::string::npos;
		return found;
	}

	std::string m_dir;
	std::string m_appdata;
};

// Each damage of a file is kept under the first free name, so a second one
// never replaces the first, which may hold older progress; a name taken by
// anything at all (here an empty folder) is passed over. With every name
// taken, the file stays where it is and nothing may be saved over it.
TEST_F(KeptFilesTest, SetAsideCopiesAreNeverReplaced)
{
	const std::string name = "settings.lua";
	fs::create_directory(path("settings.lua.bad.3"));
	io::KeptFiles kept;
	const char* const names[] = {"settings.lua.bad", "settings.lua.bad.1", "settings.lua.bad.2",
		"settings.lua.bad.4", "settings.lua.bad.5", "settings.lua.bad.6", "settings.lua.bad.7",
		"settings.lua.bad.8", "settings.lua.bad.9"};
	for (int damage = 0; damage < 9; ++damage)
	{
		write(name, "damage " + std::to_string(damage));
		RecordingListener log;
		EXPECT_EQ(io::KeptFiles::SET_ASIDE, kept.damaged(name, "it does not decrypt", "test")) << damage;
		EXPECT_FALSE(fs::exists(path(name))) << damage;
		EXPECT_EQ(1u, count(log, lang::log::WARNING,
						  "settings.lua did not load (it does not decrypt); it is kept as " + path(names[damage])))
			<< damage;
	}
	for (int damage = 0; damage < 9; ++damage)
		EXPECT_EQ("damage " + std::to_string(damage), read(names[damage])) << names[damage];
	EXPECT_TRUE(fs::is_empty(path("settings.lua.bad.3")));
	EXPECT_FALSE(kept.keeps(name));

	write(name, "the newest damage");
	RecordingListener log;
	EXPECT_EQ(io::KeptFiles::KEPT, kept.damaged(name, "it does not decrypt", "test"));
	EXPECT_EQ("the newest damage", read(name));
	EXPECT_EQ("damage 0", read("settings.lua.bad"));
	EXPECT_EQ(1u, count(log, lang::log::ERROR, "settings.lua did not load (it does not decrypt) and could not be "
											   "moved aside, so it is not saved over: every name for a copy set "
											   "aside, settings.lua.bad to settings.lua.bad.9, is taken"));
	EXPECT_TRUE(kept.keeps(name));
	EXPECT_TRUE(kept.refuses(name, "Saving settings.lua refused", "test"));
	EXPECT_EQ(1u, count(log, lang::log::ERROR, "Saving settings.lua refused: settings.lua did not load and could "
											   "not be moved aside, so it is not saved over"));
	EXPECT_FALSE(kept.refuses("other.lua", "Saving other.lua refused", "test"));
}

// An empty file holds nothing: it is not set aside (an older copy stays
// the only one, and takes no name from a later one), and may be saved over.
TEST_F(KeptFilesTest, AnEmptyFileIsNotSetAside)
{
	write("settings.lua.bad", "an older copy");
	write("settings.lua", "");
	io::KeptFiles kept;
	RecordingListener log;
	EXPECT_EQ(io::KeptFiles::EMPTY, kept.damaged("settings.lua", "it is empty", "test"));
	EXPECT_EQ("an older copy", read("settings.lua.bad"));
	EXPECT_TRUE(fs::exists(path("settings.lua")));
	EXPECT_FALSE(fs::exists(path("settings.lua.bad.1")));
	EXPECT_FALSE(kept.refuses("settings.lua", "Saving settings.lua refused", "test"));
	EXPECT_EQ(1u, count(log, lang::log::WARNING, "settings.lua did not load (it is empty); it is empty, holds nothing to keep"));
}

// A read that failed: what is in the file's place decides. Nothing there
// is a missing file, whatever the failure said; a FIFO is no file to read
// and is set aside; a regular file, or a place that cannot be looked at
// (no descriptor left, made for real), stays where it is, also when the
// failure gave no reason.
TEST_F(KeptFilesTest, AFileThatCannotBeReadStaysWhereItIs)
{
	io::KeptFiles kept;
	EXPECT_EQ(io::KeptFiles::MISSING, kept.unreadable("settings.lua", "", "test"));
	EXPECT_EQ(io::KeptFiles::MISSING, kept.unreadable("sub/settings.lua", "", "test"));

	ASSERT_EQ(0, mkfifo(path("fifo.lua").c_str(), 0600));
	EXPECT_EQ(io::KeptFiles::SET_ASIDE, kept.unreadable("fifo.lua", "not a regular file", "test"));
	EXPECT_TRUE(fs::is_fifo(path("fifo.lua.bad")));

	write("settings.lua", "whole");
	{
		RecordingListener log;
		EXPECT_EQ(io::KeptFiles::KEPT, kept.unreadable("settings.lua", "", "test"));
		EXPECT_EQ(1u, count(log, lang::log::ERROR, "settings.lua did not load (it cannot be read: no reason given); "
												   "it stays where it is and is not saved over"));
		EXPECT_TRUE(kept.refuses("settings.lua", "Saving settings.lua refused", "test"));
		EXPECT_EQ(1u, count(log, lang::log::ERROR,
						  "Saving settings.lua refused: settings.lua cannot be read, so it is not saved over"));
	}

	write("scores.lua", "whole");
	io::AppDataFolder::Kind kind;
	io::KeptFiles::Outcome outcome;
	{
		testsupport::DescriptorLimit none;
		if (!none.limited())
			GTEST_SKIP() << "RLIMIT_NOFILE could not be lowered";
		kind = io::AppDataFolder::kindOf("scores.lua");
		outcome = kept.unreadable("scores.lua", "Failed to open scores.lua with errno 24", "test");
	}
	EXPECT_EQ(io::AppDataFolder::UNKNOWN, kind);
	EXPECT_EQ(io::KeptFiles::KEPT, outcome);
	EXPECT_EQ("whole", read("scores.lua"));
	EXPECT_FALSE(fs::exists(path("scores.lua.bad")));
	EXPECT_TRUE(kept.keeps("scores.lua"));
	EXPECT_EQ(io::AppDataFolder::REGULAR, io::AppDataFolder::kindOf("scores.lua"));
}

} // namespace
