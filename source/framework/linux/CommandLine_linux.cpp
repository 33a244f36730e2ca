#include "CommandLine_linux.h"
#include <lang/Exception.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace framework
{

namespace
{

int parseInt(const std::string& option, const std::string& text, int low, int high)
{
	char* end = nullptr;
	long value = strtol(text.c_str(), &end, 10);
	if (text.empty() || *end != 0 || value < low || value > high)
		throw lang::Exception(lang::Format("Bad value {1} for option {0}", option, text));
	return int(value);
}

std::vector<gr::Context::PlatformType> parseRenderers(const std::string& option, const std::string& text)
{
	std::vector<gr::Context::PlatformType> list;
	size_t start = 0;
	while (start <= text.size())
	{
		size_t comma = text.find(',', start);
		if (comma == std::string::npos)
			comma = text.size();
		list.push_back(gr::Context::PlatformType(parseInt(option, text.substr(start, comma - start), 0, 1)));
		start = comma + 1;
	}
	return list;
}

// How a home folder fails to be one: "does not exist", "is no folder", or
// "" where it is one, or may be as far as can be told (one the program may
// not look into is left to the data root's own checks). A home folder is
// never made: an account without one names one that must not exist
// (nobody's /nonexistent), and saves under a home folder the program made,
// as root could, would be where no one looks for them. The folders under
// it are made, as is a missing XDG_DATA_HOME, as the desktop's rules ask.
std::string missingFolder(const char* home)
{
	struct stat info;
	if (::stat(home, &info) == 0)
		return S_ISDIR(info.st_mode) ? std::string() : "is no folder";
	return errno == ENOENT || errno == ENOTDIR ? "does not exist" : std::string();
}

} // namespace

std::string CommandLine::defaultAppDataRoot()
{
	const char* xdg = getenv("XDG_DATA_HOME");
	if (xdg && *xdg == '/')
		return std::string(xdg) + "/quarry";
	const char* home = getenv("HOME");
	if (home && *home == '/')
	{
		const std::string missing = missingFolder(home);
		if (!missing.empty())
			throw lang::Exception(lang::Format(
				"No data root: XDG_DATA_HOME names no absolute folder and HOME names the folder {0}, which {1}; "
				"give one with --data-root DIR",
				home, missing));
		return std::string(home) + "/.local/share/quarry";
	}
	// Without HOME the home folder is the one the user's account names, as
	// the desktop libraries take it; a root relative to whatever folder the
	// program was started in would scatter the saves.
	std::vector<char> buffer(16384);
	passwd entry;
	passwd* found = nullptr;
	const uid_t user = geteuid();
	const int error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
	if (error == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
	{
		const std::string missing = missingFolder(found->pw_dir);
		if (!missing.empty())
			throw lang::Exception(lang::Format(
				"No data root: HOME and XDG_DATA_HOME name no absolute folder and the account of user {0} names the "
				"home folder {1}, which {2}; give one with --data-root DIR",
				std::to_string(user), found->pw_dir, missing));
		return std::string(found->pw_dir) + "/.local/share/quarry";
	}
	throw lang::Exception(lang::Format(
		"No data root: HOME and XDG_DATA_HOME name no absolute folder and the account of user {0} names no home "
		"folder{1}; give one with --data-root DIR",
		std::to_string(user), error != 0 ? " (" + std::string(std::strerror(error)) + ")" : std::string()));
}

std::string CommandLine::defaultBundleRoot()
{
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	if (n <= 0)
		return "data";
	std::string exe(buf, size_t(n));
	return exe.substr(0, exe.rfind('/') + 1) + "data";
}

const char* CommandLine::usage()
{
	return "Options:\n"
		"  --data-root DIR         app-data folder (default $XDG_DATA_HOME/quarry, or\n"
		"                          ~/.local/share/quarry where XDG_DATA_HOME is unset, empty\n"
		"                          or relative; ~ is $HOME, or the account's home folder where\n"
		"                          HOME is unset, empty or relative, and must exist)\n"
		"  --bundle-root DIR       bundle folder (default: data beside the executable)\n"
		"  --scale 1|2             device pixels per point (default 1)\n"
		"  --renderer LIST         renderers to try instead of the configured ones: 1 = OpenGL ES 2.0,\n"
		"                          0 = OpenGL ES 1.1, e.g. 0 or 1,0\n"
		"  --virtual-clock         every refresh exactly 1/60 s later, none waited for while\n"
		"                          frames run\n"
		"  --frames N              terminate normally after frame N; the frames the game skips\n"
		"                          (its frame loop stopped, or inactive) count too, so at 60\n"
		"                          frames a second frame N is the input script's refresh N\n"
		"  --capture-frame K       write the screen to a PNG right after frame K, counted as for\n"
		"                          --frames; a run that ends before frame K fails\n"
		"  --capture-file FILE     the PNG to write (default capture.png)\n"
		"  --script FILE           feed input events from a frame-indexed script\n"
		"  --url URL               open the application with a URL\n"
		"  --local-notification E  launched from the local notification of event E\n"
		"  --remote-notification J launched from a remote notification with JSON payload J\n"
		"  --help                  this text\n";
}

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
	CommandLine line;
	line.launch.bundleRoot = defaultBundleRoot();
	for (int i = 1; i < argc; ++i)
	{
		const std::string option = argv[i];
		if (option == "--help" || option == "-h")
		{
			line.help = true;
			continue;
		}
		if (option == "--virtual-clock")
		{
			line.virtualClock = true;
			continue;
		}
		if (i + 1 >= argc)
			throw lang::Exception(lang::Format("Unknown option or missing value: {0}", option));
		const std::string value = argv[++i];
		if (option == "--data-root")
		{
			// An empty root would put every save into the working folder.
			if (value.empty())
				throw lang::Exception(lang::Format("Bad value {1} for option {0}", option, "\"\""));
			line.launch.appDataRoot = value;
		}
		else if (option == "--bundle-root")
			line.launch.bundleRoot = value;
		else if (option == "--scale")
			line.scale = parseInt(option, value, 1, 2);
		else if (option == "--renderer")
			line.launch.renderers = parseRenderers(option, value);
		else if (option == "--frames")
			line.frames = parseInt(option, value, 1, 1 << 30);
		else if (option == "--capture-frame")
			line.captureFrame = parseInt(option, value, 1, 1 << 30);
		else if (option == "--capture-file")
		{
			// Found out now: an empty one would fail only at the capture frame.
			if (value.empty())
				throw lang::Exception(lang::Format("Bad value {1} for option {0}", option, "\"\""));
			line.captureFile = value;
		}
		else if (option == "--script")
			line.scriptFile = value;
		else if (option == "--url")
			line.launch.url = value;
		else if (option == "--local-notification")
			line.launch.localNotification = value;
		else if (option == "--remote-notification")
			line.launch.remoteNotification = value;
		else
			throw lang::Exception(lang::Format("Unknown option: {0}", option));
	}
	// Only when none was given (and not for the usage): a root given needs no home folder.
	if (line.launch.appDataRoot.empty() && !line.help)
		line.launch.appDataRoot = defaultAppDataRoot();
	return line;
}

} // framework
