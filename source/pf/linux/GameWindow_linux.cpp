#include "GameWindow_linux.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace pf
{

SDL_Window* GameWindow::find()
{
	if (!SDL_WasInit(SDL_INIT_VIDEO))
		return nullptr;
	if (SDL_Window* current = SDL_GL_GetCurrentWindow())
		return current;
	// SDL numbers its windows from 1; the shell creates one, a test maybe a few.
	for (Uint32 id = 1; id <= 16; ++id)
		if (SDL_Window* window = SDL_GetWindowFromID(id))
			return window;
	return nullptr;
}

unsigned long GameWindow::x11Handle(SDL_Window* window)
{
	if (!window)
		return 0;
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
		return 0;
	return static_cast<unsigned long>(info.info.x11.window);
}

} // pf
