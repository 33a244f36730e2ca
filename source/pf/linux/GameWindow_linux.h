#ifndef PF_LINUX_GAMEWINDOW_H
#define PF_LINUX_GAMEWINDOW_H

struct SDL_Window;

namespace pf
{

/**
 * The application's SDL window, when it has one on an X server. The shell
 * owns the window; the services only draw into it or put dialogs over it.
 * A run under the offscreen video driver, or without SDL video, has none.
 */
class GameWindow
{
public:
	/** The window with the current GL context, else the first one SDL knows. */
	static SDL_Window* find();

	/** The X11 window of find(); 0 when there is no window on an X server. */
	static unsigned long x11Handle(SDL_Window* window);
};

} // pf

#endif
