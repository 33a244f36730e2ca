#ifndef FRAMEWORK_LINUX_DESKTOPMAIN_H
#define FRAMEWORK_LINUX_DESKTOPMAIN_H

#include "AppController_linux.h"

namespace framework
{

/**
 * The program after main's logger: reads the command line, runs the
 * application in an SDL window until it terminates. Returns the exit code:
 * 0 after a normal run (the game's own code when it asked to quit), 1 when
 * the launch or the run failed with an exception of any type (after the
 * normal shutdown, see SDLHost::run) or another program holds the data root
 * (see DataRootLock), 2 for a bad command line.
 */
int runDesktop(int argc, const char* const* argv, const AppController::Hooks& hooks,
	const AppController::ContextFactory& contextFactory);

} // framework

#endif
