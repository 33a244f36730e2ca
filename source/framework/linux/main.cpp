#include "DesktopMain_linux.h"
#include "GLContextFactory_linux.h"
#include <audio/AudioDrivers.h>
#include <framework/StdoutLogger.h>
#include <cstdio>

int main(int argc, char** argv)
{
	// Line by line, so a log read through a pipe is never behind.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	// The sound library takes its back ends from the environment, which is
	// safe to change only while this is the one thread.
	audio::AudioDrivers::choose();
	framework::StdoutLogger logger;
	framework::AppController::Hooks hooks{framework::configure, framework::init};
	return framework::runDesktop(argc, argv, hooks, framework::createGLContext);
}
