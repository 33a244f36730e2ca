#include "DesktopMain_linux.h"
#include "GLContextFactory_linux.h"
#include <framework/StdoutLogger.h>
#include <cstdio>

int main(int argc, char** argv)
{
	// Line by line, so a log read through a pipe is never behind.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	framework::StdoutLogger logger;
	framework::AppController::Hooks hooks{framework::configure, framework::init};
	return framework::runDesktop(argc, argv, hooks, framework::createGLContext);
}
