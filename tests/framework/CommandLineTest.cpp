#include <framework/linux/CommandLine_linux.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using framework::CommandLine;

namespace
{

CommandLine parse(std::vector<const char*> args)
{
	args.insert(args.begin(), "quarry");
	return CommandLine::parse(int(args.size()), args.data());
}

/** Puts an environment variable back as it was. */
struct SavedVariable
{
	std::string name;
	bool had;
	std::string value;
	explicit SavedVariable(const char* n) : name(n), had(getenv(n) != nullptr), value(had ? getenv(n) : "") {}
	~SavedVariable()
	{
		if (had)
			setenv(name.c_str(), value.c_str(), 1);
		else
			unsetenv(name.c_str());
	}
};

/** A fresh folder under /tmp, removed with what is in it when the object goes. */
struct TempFolder
{
	std::string path;
	TempFolder()
	{
		char name[] = "/tmp/quarry-cmdline-XXXXXX";
		if (mkdtemp(name))
			path = name;
	}
	~TempFolder()
	{
		if (!path.empty())
			std::system(("rm -rf '" + path + "'").c_str());
	}
};

TEST(CommandLine, DefaultsFollowTheDesktopConventions)
{
	SavedVariable home("HOME"), xdg("XDG_DATA_HOME");
	const TempFolder player;
	ASSERT_FALSE(player.path.empty());
	setenv("XDG_DATA_HOME", "/xdg/data", 1);
	CommandLine line = parse({});
	EXPECT_EQ(line.launch.appDataRoot, "/xdg/data/quarry");
	setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored, as the convention says
	setenv("HOME", player.path.c_str(), 1);
	EXPECT_EQ(parse({}).launch.appDataRoot, player.path + "/.local/share/quarry");
	unsetenv("XDG_DATA_HOME");
	EXPECT_EQ(parse({}).launch.appDataRoot, player.path + "/.local/share/quarry");

	const std::string bundle = line.launch.bundleRoot;
	EXPECT_EQ(bundle.substr(bundle.size() - 5), "/data");
	EXPECT_EQ(line.frames, 0);
	EXPECT_EQ(line.captureFrame, 0);
	EXPECT_FALSE(line.virtualClock);
	EXPECT_EQ(line.scale, 1);
	EXPECT_TRUE(line.launch.renderers.empty());
}

// Without an absolute XDG_DATA_HOME or HOME, ~ is the home folder of the
// user's account, never the folder the program was started in.
TEST(CommandLine, WithoutHomeTheAccountsHomeFolderHoldsTheDataRoot)
{
	const passwd* account = getpwuid(geteuid());
	struct stat folder;
	if (account == nullptr || account->pw_dir == nullptr || account->pw_dir[0] != '/' ||
		stat(account->pw_dir, &folder) != 0 || !S_ISDIR(folder.st_mode))
		GTEST_SKIP() << "the tests' user " << geteuid() << " has no home folder in its account, or not there";
	const std::string expected = std::string(account->pw_dir) + "/.local/share/quarry";
	SavedVariable home("HOME"), xdg("XDG_DATA_HOME");
	const char* const homes[] = {nullptr, "", "player"};
	for (const char* value : homes)
	{
		SCOPED_TRACE(value ? "HOME=\"" + std::string(value) + "\"" : "no HOME");
		if (value)
			setenv("HOME", value, 1);
		else
			unsetenv("HOME");
		unsetenv("XDG_DATA_HOME");
		EXPECT_EQ(parse({}).launch.appDataRoot, expected);
		setenv("XDG_DATA_HOME", "relative", 1);
		EXPECT_EQ(parse({}).launch.appDataRoot, expected);
		// A root given, and the usage, need no home folder.
		EXPECT_EQ(parse({"--data-root", "/d"}).launch.appDataRoot, "/d");
		EXPECT_TRUE(parse({"--help"}).help);
	}
}

// A home folder that does not exist (HOME naming a missing folder, or a
// file) is no place for saves: the run is refused, asking for --data-root.
// The folder XDG_DATA_HOME names is the data folder itself, taken missing
// or not (the program makes it).
TEST(CommandLine, AHomeFolderThatDoesNotExistHoldsNoDataRoot)
{
	SavedVariable home("HOME"), xdg("XDG_DATA_HOME");
	const TempFolder there;
	ASSERT_FALSE(there.path.empty());
	const std::string file = there.path + "/file";
	std::ofstream(file) << "not a folder";
	struct Case
	{
		std::string name;
		std::string home;
		std::string why;
	};
	const Case cases[] = {
		{"a missing folder", there.path + "/missing", "does not exist"},
		{"a folder in a missing one", there.path + "/missing/home", "does not exist"},
		{"a file", file, "is no folder"},
		{"a folder in a file", file + "/home", "does not exist"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		setenv("HOME", c.home.c_str(), 1);
		unsetenv("XDG_DATA_HOME");
		try
		{
			parse({});
			ADD_FAILURE() << "HOME=" << c.home << " was taken";
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(std::string(e.what()), "No data root: XDG_DATA_HOME names no absolute folder and HOME names the "
											 "folder " + c.home + ", which " + c.why +
					"; give one with --data-root DIR");
		}
		EXPECT_EQ(parse({"--data-root", "/d"}).launch.appDataRoot, "/d");
		EXPECT_TRUE(parse({"--help"}).help);
		setenv("XDG_DATA_HOME", (there.path + "/missing-data").c_str(), 1);
		EXPECT_EQ(parse({}).launch.appDataRoot, there.path + "/missing-data/quarry");
	}
}

TEST(CommandLine, Options)
{
	CommandLine line = parse({"--data-root", "/d", "--bundle-root", "/b", "--scale", "2", "--renderer", "1,0",
		"--virtual-clock", "--frames", "60", "--capture-frame", "30", "--capture-file", "out.png", "--script",
		"s.txt", "--url", "quarry://x", "--local-notification", "bonus", "--remote-notification", "{}"});
	EXPECT_EQ(line.launch.appDataRoot, "/d");
	EXPECT_EQ(line.launch.bundleRoot, "/b");
	EXPECT_EQ(line.scale, 2);
	EXPECT_EQ(line.launch.renderers,
		(std::vector<gr::Context::PlatformType>{gr::Context::PLATFORM_GLES2, gr::Context::PLATFORM_GLES1}));
	EXPECT_TRUE(line.virtualClock);
	EXPECT_EQ(line.frames, 60);
	EXPECT_EQ(line.captureFrame, 30);
	EXPECT_EQ(line.captureFile, "out.png");
	EXPECT_EQ(line.scriptFile, "s.txt");
	EXPECT_EQ(line.launch.url, "quarry://x");
	EXPECT_EQ(line.launch.localNotification, "bonus");
	EXPECT_EQ(line.launch.remoteNotification, "{}");
}

TEST(CommandLine, BadOptionsThrow)
{
	const std::vector<std::vector<const char*>> bad = {
		{"--nope"}, {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--scale", "3"},
		{"--renderer", "2"}, {"--renderer", "1,"}, {"--renderer", ""}, {"--capture-frame", "-1"},
		{"--data-root", ""}, {"--capture-file", ""},
	};
	for (const auto& args : bad)
		EXPECT_THROW(parse(args), lang::Exception) << args[0];

	// An empty data root would put the saves into the working folder; an
	// empty capture file would fail only at the capture frame, after the run.
	for (const char* option : {"--data-root", "--capture-file"})
	{
		try
		{
			parse({option, ""});
			ADD_FAILURE() << option << " \"\" was taken";
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ("Bad value \"\" for option " + std::string(option), e.what());
		}
	}
}

} // namespace
