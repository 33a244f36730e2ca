/*
 * Plays a movie through the Linux video player into a real SDL window on the X server named by
 * QUARRY_TEST_DISPLAY, reads pixels back over a second X connection, and drives the close button
 * and Escape through SDL events. The fixture's pump stands for the shell's loop: SDL_PumpEvents,
 * then VideoPlayer::pollAll, every 10 ms on the test thread, so the window's events and the
 * player's turn both happen there. Announcements logs starts, cancels and ends, and each step of
 * the test waits for its entry before it goes on.
 */
#include "TempBundle.h"
#include "TestVideos.h"
#include "support/BoundedWait.h"

#include <pf/VideoPlayer.h>
#include <pf/linux/VideoPlayerImpl.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Pixel
{
	int r, g, b;
};

class Announcements : public pf::VideoPlayerListener
{
public:
	std::vector<std::string> log;
	void onVideoStarted(pf::VideoPlayer&, pf::VideoPlayerPlayListItem item) override { log.push_back("started " + item.path); }
	void onVideoCancelled(pf::VideoPlayer&) override { log.push_back("cancelled"); }
	void onVideoEnded(pf::VideoPlayer&, pf::VideoPlayerPlayListItem item, PlaybackEndReason reason, float, float) override
	{
		log.push_back("ended " + item.path + " " + std::to_string(reason));
	}
	// Compares whole entries, so "ended green.ogg 2" does not match an end with another reason.
	bool heard(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

/**
 * A game window on the test X server (QUARRY_TEST_DISPLAY), with its own
 * X connection for screenshots.
 */
class VideoWindowTest : public ::testing::Test
{
protected:
	SDL_Window* window = nullptr;
	Display* display = nullptr;
	Window xid = 0;

	void SetUp() override
	{
		const char* name = std::getenv("QUARRY_TEST_DISPLAY");
		if (!name || !*name)
			GTEST_SKIP() << "no test X server (QUARRY_TEST_DISPLAY is not set)";
		// This process talks to the test server only.
		setenv("DISPLAY", name, 1);
		// The x11 driver is forced so the window has an X window id, checked just below, for
		// XGetImage to read.
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		window = SDL_CreateWindow("video", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
		ASSERT_NE(window, nullptr) << SDL_GetError();
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
		ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
		xid = info.info.x11.window;
		display = XOpenDisplay(name);
		ASSERT_NE(display, nullptr);

		// Black before the movie; no SDL surface, which would replace the window.
		XSetWindowBackground(display, xid, BlackPixel(display, DefaultScreen(display)));
		XClearWindow(display, xid);
		// A condition that is never true makes this a plain 200 ms of pumping, time for the server
		// to show the cleared window.
		pump([] { return false; }, std::chrono::milliseconds(200));
	}

	void TearDown() override
	{
		// TearDown also runs after a skip or a failed assertion in SetUp, so the display and
		// window are closed only if they were made.
		if (display)
			XCloseDisplay(display);
		if (window)
			SDL_DestroyWindow(window);
		SDL_Quit();
	}

	/** The shell's run loop: events, then the players' turn; until done() or the time is up. */
	static bool pump(const std::function<bool()>& done,
		std::chrono::milliseconds timeout = testsupport::HANG_BOUND)
	{
		const auto deadline = std::chrono::steady_clock::now() + timeout;
		while (!done())
		{
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			SDL_PumpEvents();
			pf::VideoPlayer::pollAll();
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return true;
	}

	Pixel pixelAt(int x, int y)
	{
		// XSync makes the server handle every earlier request before the pixel is read.
		XSync(display, False);
		XImage* image = XGetImage(display, xid, x, y, 1, 1, AllPlanes, ZPixmap);
		// -1 in each channel is never green, so a failed read counts as no movie.
		if (!image)
			return Pixel{-1, -1, -1};
		const unsigned long p = XGetPixel(image, 0, 0);
		// The shifts of 16 and 8 give 0 to 255 per channel where the red and green masks are
		// 0xff0000 and 0x00ff00; a pixel 0x00ff00 then reads as r 0, g 255, b 0.
		const Pixel out{static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
			static_cast<int>(p & image->blue_mask)};
		XDestroyImage(image);
		return out;
	}

	// Loose limits: any pixel with green above 180 and red and blue below 80 counts.
	static bool isGreen(const Pixel& p) { return p.g > 180 && p.r < 80 && p.b < 80; }
};

TEST_F(VideoWindowTest, MoviePlaysInTheGameWindow)
{
	pftest::TempBundle bundle;
	// 30 frames at 10 frames a second give 3 s of solid colour without sound.
	ASSERT_TRUE(pftest::makeTestVideo(bundle.path("green.ogg"), 30, "solid-color foreground-color=0xff00ff00", false));
	// The window must not be green before play, so a green reading later comes from the movie.
	ASSERT_FALSE(isGreen(pixelAt(160, 120)));

	Announcements heard;
	lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
	player->addListener(&heard);
	player->setSource("green.ogg");
	player->play();
	player->show();
	ASSERT_NE(player->impl().delegate(), nullptr);
	// A game window exists here, so the delegate draws into it.
	EXPECT_TRUE(player->impl().delegate()->isWindowed());

	ASSERT_TRUE(pump([&] { return heard.heard("started green.ogg"); })) << ::testing::PrintToString(heard.log);
	// The screenshot shows the movie's frames, scaled to the whole window.
	ASSERT_TRUE(pump([&] { return isGreen(pixelAt(160, 120)); }));
	// Two corners and a point low on the left show the frame covers the whole 320 by 240 window,
	// not only its centre.
	for (const auto& [x, y] : {std::pair<int, int>{4, 4}, {315, 235}, {40, 200}})
	{
		const Pixel p = pixelAt(x, y);
		EXPECT_TRUE(isGreen(p)) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
	}

	// A click on the close button in the top-left corner cancels playback.
	SDL_Event click = {};
	// A button release at (10, 10) sent to this window's id.
	click.type = SDL_MOUSEBUTTONUP;
	click.button.windowID = SDL_GetWindowID(window);
	click.button.button = SDL_BUTTON_LEFT;
	click.button.x = 10;
	click.button.y = 10;
	SDL_PushEvent(&click);
	ASSERT_TRUE(pump([&] { return heard.heard("cancelled"); })) << ::testing::PrintToString(heard.log);
	// Exactly two entries: a cancel is not followed by an end.
	EXPECT_EQ(heard.log, (std::vector<std::string>{"started green.ogg", "cancelled"}));

	// Escape leaves a movie the user controls, as the player's own Done would.
	heard.log.clear();
	// play() after the cancel starts the same source again.
	player->play();
	ASSERT_TRUE(pump([&] { return heard.heard("started green.ogg"); }));
	SDL_Event escape = {};
	escape.type = SDL_KEYDOWN;
	escape.key.windowID = SDL_GetWindowID(window);
	escape.key.keysym.sym = SDLK_ESCAPE;
	SDL_PushEvent(&escape);
	// Escape ends the movie with reason 2, heard as an end and not a cancel.
	ASSERT_TRUE(pump([&] { return heard.heard("ended green.ogg 2"); })) << ::testing::PrintToString(heard.log);
}

} // namespace
