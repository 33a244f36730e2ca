#include "TempAppData.h"
#include "pf/linux/LauncherImpl.h"

#include <pf/Launcher.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{

// Stand-ins for the desktop's opener and scheme query, written as scripts
// into a scratch folder. The opener records its arguments one per NUL.
class LauncherTest : public ::testing::Test
{
protected:
	pftest::TempAppData dir;

	std::string script(const std::string& name, const std::string& body)
	{
		dir.write(name, "#!/bin/sh\n" + body + "\n");
		::chmod(dir.path(name).c_str(), 0755);
		return dir.path(name);
	}

	std::string recordingOpener(int exitCode = 0)
	{
		return script("opener", "printf '%s\\0' \"$@\" > '" + dir.path("args") + "'\nexit " +
			std::to_string(exitCode));
	}

	std::string query()
	{
		return script("query",
			"printf '%s\\0' \"$@\" > '" + dir.path("query-args") + "'\n"
			"[ \"$1 $2 $3\" = 'query default x-scheme-handler/fb' ] && echo fb.desktop\n"
			"[ \"$1 $2 $3\" = 'query default x-scheme-handler/broken' ] && { echo x.desktop; exit 3; }\n"
			"exit 0");
	}

	std::vector<std::string> recorded(const std::string& name)
	{
		std::vector<std::string> args;
		const std::string data = dir.read(name);
		size_t start = 0;
		for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
			args.push_back(data.substr(start, end - start));
		return args;
	}
};

TEST_F(LauncherTest, OpensOnlyWellFormedWebAndMailUrlsAsOneArgument)
{
	const std::string hostile = "http://example.org/a?b=1;touch${IFS}'" + dir.path("pwned") +
		"'&c=$(touch${IFS}" + dir.path("pwned") + ")|`id`";
	const std::string accepted[] = {
		"http://example.org/",
		"HTTPS://Example.org:8443/path#frag",
		"mailto:someone@example.org?subject=Hi%20there",
		hostile,
	};
	pf::Launcher launcher(new pf::Launcher::Impl(recordingOpener(), query()));
	for (const std::string& url : accepted)
	{
		SCOPED_TRACE(url);
		EXPECT_TRUE(launcher.openURL(url));
		EXPECT_EQ(std::vector<std::string>{url}, recorded("args"));
	}
	EXPECT_FALSE(dir.exists("pwned"));
}

TEST_F(LauncherTest, RefusesOtherSchemesAndMalformedUrls)
{
	const std::string refused[] = {
		"",
		"example.org",
		"file:///etc/passwd",
		"javascript:alert(1)",
		"ftp://example.org/",
		"fb://profile",
		"-http://example.org/",
		"--help",
		"http:example.org",
		"http://",
		"http:///path",
		"http://exa mple.org/",
		"http://example.org/\nfile:///etc/passwd",
		"ht tp://example.org/",
	};
	pf::Launcher launcher(new pf::Launcher::Impl(recordingOpener(), query()));
	for (const std::string& url : refused)
	{
		SCOPED_TRACE(url);
		EXPECT_FALSE(launcher.openURL(url));
	}
	EXPECT_FALSE(dir.exists("args"));
}

TEST_F(LauncherTest, FailingOrMissingOpenerReportsFalse)
{
	pf::Launcher failing(new pf::Launcher::Impl(recordingOpener(4), query()));
	EXPECT_FALSE(failing.openURL("https://example.org/"));

	pf::Launcher missing(new pf::Launcher::Impl(dir.path("no-such-opener"), query()));
	EXPECT_FALSE(missing.openURL("https://example.org/"));
}

TEST_F(LauncherTest, CanOpenProgramAsksTheSchemeQuery)
{
	pf::Launcher launcher(new pf::Launcher::Impl(recordingOpener(), query()));
	EXPECT_TRUE(launcher.canOpenProgram("fb://"));
	EXPECT_EQ((std::vector<std::string>{"query", "default", "x-scheme-handler/fb"}), recorded("query-args"));
	EXPECT_TRUE(launcher.canOpenProgram("FB://profile/1"));
	EXPECT_FALSE(launcher.canOpenProgram("twitter://"));
	EXPECT_FALSE(launcher.canOpenProgram("broken://")); // answered, but the query failed
	EXPECT_FALSE(dir.exists("args"));                    // nothing was opened

	dir.write("query-args", "");
	const std::string invalid[] = {"", "://", "fb", "f;b://", "$(id)://", "-x://", "1fb://"};
	for (const std::string& url : invalid)
	{
		SCOPED_TRACE(url);
		EXPECT_FALSE(launcher.canOpenProgram(url));
	}
	EXPECT_EQ("", dir.read("query-args")); // never asked

	pf::Launcher missing(new pf::Launcher::Impl(recordingOpener(), dir.path("no-such-query")));
	EXPECT_FALSE(missing.canOpenProgram("fb://"));
}

} // namespace
