// Alerts as SDL message boxes over a game window on the test X server. The
// player's keys come from another process. Every wait here is bounded: a box
// that never shows or never closes fails the test with a message saying
// which. The boxes cover other windows, so the test runs alone.
#include <pf/AlertView.h>
#include <pf/AlertViewDelegate.h>

#include "lang/RecordingListener.h"
#include "support/BoundedWait.h"
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sstream>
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

// What the player saw, as its exit code.
enum PlayerOutcome
{
	PRESSED = 0,
	NO_DISPLAY = 2,
	NO_BOX = 3,
	BOX_STAYED = 4,
};

// The player: waits for the box, presses and releases the key in it, then
// waits for the box to go. A box the key did not close is taken off the
// server (its client killed), so that show() returns and the test can say
// what went wrong.
int pressInBox(const std::string& display, const std::string& title, KeySym key)
{
	XSetErrorHandler(ignoreErrors);
	Display* x = XOpenDisplay(display.c_str());
	if (!x)
		return NO_DISPLAY;
	Window box = 0;
	if (!testsupport::waitUntil([&] { return (box = findWindow(x, title)) != 0; }, testsupport::HANG_BOUND))
	{
		XCloseDisplay(x);
		return NO_BOX;
	}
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
	int outcome = PRESSED;
	if (!testsupport::waitUntil([&] { return findWindow(x, title) == 0; }, testsupport::HANG_BOUND))
	{
		XKillClient(x, box);
		XSync(x, False);
		outcome = BOX_STAYED;
	}
	XCloseDisplay(x);
	return outcome;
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
			_exit(pressInBox(display, title, c.key));
		}
		const int index = pf::AlertView::show(title, "Unsaved levels", c.buttons, &delegate);
		const std::string sdlError = SDL_GetError();
		// The box is gone once show() returned: the player sees it go in a
		// moment, however busy the machine, unless it never showed.
		int status = 0;
		if (!testsupport::waitForChild(player, std::chrono::seconds(30), &status))
			FAIL() << "no message box titled \"" << title << "\" showed on " << display << "; show() answered "
				   << index << " (SDL: " << sdlError << "; a server without X core fonts refuses the box)";
		ASSERT_TRUE(WIFEXITED(status)) << "the player ended with " << testsupport::describeStatus(status);
		ASSERT_NE(WEXITSTATUS(status), NO_DISPLAY) << "the player could not open " << display;
		ASSERT_NE(WEXITSTATUS(status), NO_BOX) << "no message box titled \"" << title << "\" showed within "
											 << testsupport::HANG_BOUND.count() << " s";
		ASSERT_NE(WEXITSTATUS(status), BOX_STAYED) << "the box stayed open " << testsupport::HANG_BOUND.count()
												 << " s after its key";
		ASSERT_EQ(WEXITSTATUS(status), PRESSED);
		EXPECT_EQ(index, c.index);
		EXPECT_TRUE(delegate.isDone());
		EXPECT_EQ(delegate.getResult(), c.index);
	}
}

// What a game saw of its alerts on a server that could not show them.
struct RefusedAlerts
{
	int first = -2;
	bool heard = false;
	int heardIndex = -2;
	int second = -2;
	int warnings = 0;
};

// The game's side, in a process of its own so that a show() that never
// returned still ends the test: one line of figures on the pipe.
void runGameAgainstRefusingServer(const std::string& display, int out)
{
	setenv("DISPLAY", display.c_str(), 1);
	SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
	if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_CreateWindow("game", 0, 0, 320, 240, SDL_WINDOW_SHOWN))
		_exit(2);
	RecordingListener log;
	RefusedAlerts seen;
	pf::AlertViewDelegate delegate;
	seen.first = pf::AlertView::show("Connection lost", "Try again later", {"Cancel", "Retry", "Quit"}, &delegate);
	seen.heard = delegate.isDone();
	seen.heardIndex = delegate.getResult();
	// The game goes on: the next alert is answered as well.
	seen.second = pf::AlertView::show("Still offline", "", {"OK"});
	for (const lang::log::Event& e : log.eventsWithTag("pf"))
		seen.warnings += e.priority == lang::log::WARNING && e.message.find("Could not show a message box") == 0;
	const std::string line = std::to_string(seen.first) + " " + std::to_string(seen.heard) + " " +
		std::to_string(seen.heardIndex) + " " + std::to_string(seen.second) + " " + std::to_string(seen.warnings) + "\n";
	_exit(write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 3);
}

// A server with its built-in fonts only has no core font that the message
// box can draw its text with, whatever fonts the machine has: SDL refuses
// the box. The alert is answered with the cancel button and a warning, and
// the game is not left waiting.
TEST(AlertRefusedTest, AnAlertTheServerCannotShowIsAnsweredWithCancel)
{
	if (!testsupport::PrivateXServer::available())
		GTEST_SKIP() << "Xvfb is not installed";
	testsupport::PrivateXServer server({"-fp", "built-ins"});
	ASSERT_FALSE(server.display().empty()) << server.error();

	int report[2];
	ASSERT_EQ(pipe(report), 0);
	const pid_t game = fork();
	ASSERT_GE(game, 0);
	if (game == 0)
	{
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		close(report[0]);
		runGameAgainstRefusingServer(server.display(), report[1]);
	}
	close(report[1]);
	std::string line;
	const bool answered = testsupport::waitUntil([&] {
		pollfd p = {report[0], POLLIN, 0};
		char buffer[64];
		ssize_t n = 0;
		if (poll(&p, 1, 0) > 0 && (n = read(report[0], buffer, sizeof buffer)) > 0)
			line.append(buffer, static_cast<size_t>(n));
		return n < 0 || (p.revents & POLLHUP) != 0 || (!line.empty() && line.back() == '\n');
	}, testsupport::HANG_BOUND);
	close(report[0]);
	int status = 0;
	const bool ended = testsupport::waitForChild(game, testsupport::HANG_BOUND, &status);
	ASSERT_TRUE(answered) << "the alerts on " << server.display() << " did not return within "
						  << testsupport::HANG_BOUND.count() << " s";
	ASSERT_TRUE(ended) << "the game's process did not end after its alerts";
	ASSERT_EQ(testsupport::describeStatus(status), "exit 0") << "the game's process had no window (exit 2) or no pipe (exit 3)";

	RefusedAlerts seen;
	std::istringstream(line) >> seen.first >> seen.heard >> seen.heardIndex >> seen.second >> seen.warnings;
	EXPECT_EQ(seen.first, 0);
	EXPECT_TRUE(seen.heard);
	EXPECT_EQ(seen.heardIndex, 0);
	EXPECT_EQ(seen.second, 0);
	EXPECT_EQ(seen.warnings, 2) << line;
}

} // namespace
