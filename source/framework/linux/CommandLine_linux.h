#ifndef FRAMEWORK_LINUX_COMMANDLINE_H
#define FRAMEWORK_LINUX_COMMANDLINE_H

#include "AppController_linux.h"
#include <string>

namespace framework
{

/** The desktop shell's command-line options. */
struct CommandLine
{
	AppController::LaunchOptions launch;
	/** Refreshes every exact 1/60 s of a virtual clock, none waited for while frames run. */
	bool virtualClock = false;
	/** Terminate normally after this many frames, skipped ones included (see SDLHost::run); 0 runs until closed. */
	int frames = 0;
	/** Capture the screen right after this frame, counted as for frames; 0 captures nothing. */
	int captureFrame = 0;
	std::string captureFile = "capture.png";
	std::string scriptFile;
	/** Device pixels per point: 1 or 2. */
	int scale = 1;
	bool help = false;

	/** Throws lang::Exception naming the bad option. */
	static CommandLine parse(int argc, const char* const* argv);
	static const char* usage();
	/**
	 * $XDG_DATA_HOME/quarry, else ~/.local/share/quarry: ~ is $HOME, else
	 * the home folder of the user's account. Throws lang::Exception saying
	 * so when neither names an absolute folder.
	 */
	static std::string defaultAppDataRoot();
	/** The "data" folder beside the executable. */
	static std::string defaultBundleRoot();
};

} // framework

#endif
