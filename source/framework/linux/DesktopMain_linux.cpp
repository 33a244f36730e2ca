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
#include <cstdio>
#include <sys/stat.h>

namespace framework
{

namespace
{

// The app-data root is where saves go; make it (and missing parents) on first run.
void makeFolders(const std::string& path)
{
	for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
	{
		mkdir(path.substr(0, slash).c_str(), 0700);
		if (slash == std::string::npos)
			break;
	}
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
		makeFolders(options.launch.appDataRoot);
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
