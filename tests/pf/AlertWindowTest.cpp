// Alerts as SDL message boxes over a game window on the test X server. The
// player's keys come from another process; a box that did not close
// shows as CTest's timeout for this test. The boxes cover other windows, so
// the test runs alone.
#include <pf/AlertView.h>
#include <pf/AlertViewDelegate.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Other tests' windows may go while the search looks at them: no X error
// ends the player.
int ignoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

// The top-level window with this title, or 0.
Window findWindow(Display* display, const std::string& title)
{
	Window root, parent;
	Window* children = nullptr;
	unsigned int count = 0;
	Window found = 0;
	if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
		return 0;
	for (unsigned int i = 0; i < count && !found; ++i)
	{
		// SDL names its boxes in UTF-8, which XFetchName does not return.
		XTextProperty name;
		if (XGetWMName(display, children[i], &name) && name.value)
		{
			if (title == std::string(reinterpret_cast<const char*>(name.value), name.nitems))
				found = children[i];
			XFree(name.value);
		}
	}
	if (children)
		XFree(children);
	return found;
}

// The player: waits for the box, then presses and releases the key in it.
void pressInBox(const std::string& display, const std::string& title, KeySym key)
{
	XSetErrorHandler(ignoreErrors);
	Display* x = XOpenDisplay(display.c_str());
	if (!x)
		return;
	// Until it shows; a box that never does ends as the test's timeout.
	Window box;
	while (!(box = findWindow(x, title)))
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// Sent at once: the box finds the keys in its queue when it starts reading it.
	XKeyEvent event = {};
	event.display = x;
	event.window = box;
	event.root = DefaultRootWindow(x);
	event.same_screen = True;
	event.keycode = XKeysymToKeycode(x, key);
	event.type = KeyPress;
	XSendEvent(x, box, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
	event.type = KeyRelease;
	XSendEvent(x, box, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
	XFlush(x);
	XCloseDisplay(x);
}

class AlertWindowTest : public ::testing::Test
{
protected:
	SDL_Window* window = nullptr;
	std::string display;

	void SetUp() override
	{
		const char* name = std::getenv("QUARRY_TEST_DISPLAY");
		if (!name || !*name)
			GTEST_SKIP() << "no test X server (QUARRY_TEST_DISPLAY is not set)";
		display = name;
		setenv("DISPLAY", name, 1);
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		window = SDL_CreateWindow("game", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
		ASSERT_NE(window, nullptr) << SDL_GetError();
	}

	void TearDown() override
	{
		if (window)
			SDL_DestroyWindow(window);
		SDL_Quit();
	}
};

// Escape is the cancel button, the first button; Return the first of the
// others, or the cancel button when it is alone.
TEST_F(AlertWindowTest, KeysCloseTheBoxWithTheirButtons)
{
	struct Case
	{
		std::vector<std::string> buttons;
		KeySym key;
		int index;
	};
	const Case cases[] = {
		{{"Cancel", "Save", "Discard"}, XK_Escape, 0},
		{{"Cancel", "Save", "Discard"}, XK_Return, 1},
		{{"OK"}, XK_Return, 0},
		{{"OK"}, XK_Escape, 0},
	};
	int n = 0;
	for (const Case& c : cases)
	{
		const std::string title = "Alert " + std::to_string(++n);
		SCOPED_TRACE(title);
		pf::AlertViewDelegate delegate;
		// The player is a process of its own: SDL forks to show the box, and
		// a thread of ours could hold a lock that the box's process then needs.
		const pid_t player = fork();
		ASSERT_GE(player, 0);
		if (player == 0)
		{
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			pressInBox(display, title, c.key);
			_exit(0);
		}
		const int index = pf::AlertView::show(title, "Unsaved levels", c.buttons, &delegate);
		waitpid(player, nullptr, 0);
		EXPECT_EQ(index, c.index);
		EXPECT_TRUE(delegate.isDone());
		EXPECT_EQ(delegate.getResult(), c.index);
	}
}

} // namespace
