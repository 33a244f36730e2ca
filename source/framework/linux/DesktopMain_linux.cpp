#include "DesktopMain_linux.h"
#include "CaptureFile_linux.h"
#include "CommandLine_linux.h"
#include "DataRootLock_linux.h"
#include "FrameScript_linux.h"
#include "SDLHost_linux.h"
#include <lang/Exception.h>
#include <lang/log.h>
#include <lua/LuaException.h>
#include <pf/linux/ChildProcess_linux.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace framework
{

namespace
{

// As the program's other lines give a failure.
std::string reason(int error)
{
	return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
}

// The app-data root is where saves go; make it (and missing parents) on
// first run. "" where it is a folder then, or a link to one; otherwise why
// it is none, for the run to be refused at its start: played on, it would
// lose every save of the session and still end as a success. Only a root
// that cannot be made or is no folder is refused. An existing folder is
// played on whatever its mode, as is one that turns read-only during the
// run: its saves fail one by one and say so, and one the program may not
// read is locked by a file in it (see DataRootLock).
std::string makeRoot(const std::string& path)
{
	// The first part that could not be made says why the root is missing;
	// a part that is there already (EEXIST, even through a link to nothing)
	// is looked at below.
	std::string failed;
	int error = 0;
	for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
	{
		const std::string part = path.substr(0, slash);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST && error == 0)
		{
			failed = part;
			error = errno;
		}
		if (slash == std::string::npos)
			break;
	}
	struct stat info;
	if (::stat(path.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode) ? std::string() : "is no folder: " + reason(ENOTDIR);
	const int reached = errno;
	if (error != 0)
		return "cannot be made: " + (failed != path ? failed + ": " : std::string()) + reason(error);
	// There, but leading nowhere: a link to nothing, a loop of links.
	return "cannot be reached: " + reason(reached);
}

// The helper programs the run started (the browser's opener, the mail
// composer) are collected on a thread that logs; it stops when the run
// ends, before the program's log, which outlives the run, goes.
struct HelpersCollected
{
	~HelpersCollected() { pf::ChildProcess::stopCollecting(); }
};

} // namespace

int runDesktop(int argc, const char* const* argv, const AppController::Hooks& hooks,
	const AppController::ContextFactory& contextFactory)
{
	HelpersCollected helpers;
	CommandLine options;
	FrameScript script;
	try
	{
		options = CommandLine::parse(argc, argv);
		if (options.help)
		{
			printf("Usage: %s [options]\n%s", argc > 0 ? argv[0] : "quarry", CommandLine::usage());
			return 0;
		}
		if (!options.scriptFile.empty())
			script = FrameScript::load(options.scriptFile);
		// Found out now, not at the capture frame after the whole run: a
		// FIFO would hold the run there until something reads it.
		if (options.captureFrame > 0)
			CaptureFile::check(options.captureFile);
	}
	catch (const lang::Exception& e)
	{
		fprintf(stderr, "%s\n%s", e.what(), CommandLine::usage());
		return 2;
	}
	catch (const std::exception& e)
	{
		// Not a bad option: out of memory reading the script, say.
		fprintf(stderr, "Cannot start: %s\n", e.what());
		return 2;
	}
	catch (...)
	{
		fprintf(stderr, "Cannot start: unknown exception\n");
		return 2;
	}
	try
	{
		const std::string unusable = makeRoot(options.launch.appDataRoot);
		if (!unusable.empty())
		{
			fprintf(stderr, "The data root %s %s\n", options.launch.appDataRoot.c_str(), unusable.c_str());
			return 2;
		}
		// One program owns a root for its whole run (DataRootLock says why):
		// a second one would break the saves of the first.
		const DataRootLock rootLock(options.launch.appDataRoot);
		if (rootLock.state() == DataRootLock::TAKEN)
		{
			fprintf(stderr, "Another copy of the game is running on the data root %s; this one ends\n",
				options.launch.appDataRoot.c_str());
			return 1;
		}
		// A root that takes no lock (one the program may neither read nor
		// keep its lock file in, a file system that refuses flock) is still
		// played on, with a warning: refusing it would cost the one program
		// its game for a second one that may never come.
		if (rootLock.state() == DataRootLock::UNAVAILABLE)
			lang::log::log("AppController", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
				"The data root %s cannot be locked (errno %d): a second copy of the game on it would not be refused",
				options.launch.appDataRoot.c_str(), rootLock.error());
		// The saves go to the folder held, not to one put at its path later.
		// The controller goes before the lock and lets go of the folder.
		options.launch.appDataFolder = rootLock.descriptor();
		SDLHost host(options.scale, options.virtualClock);
		AppController controller(host, contextFactory, hooks);
		return host.run(controller, options, script);
	}
	catch (const std::exception& e)
	{
		// Any failure of the launch or the run, engine exception or not; the
		// run has ended through the normal shutdown by now (see SDLHost::run).
		// The scripts' throwException and error(""), failing a frame, have no
		// message, only the call stack.
		lang::log::log("AppController", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "%s",
			lua::LuaException::reasonOf(e).c_str());
		return 1;
	}
	catch (...)
	{
		lang::log::log("AppController", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
			"The run ended with an unknown exception");
		return 1;
	}
}

} // framework
