#ifndef FRAMEWORK_LINUX_SDLHOST_H
#define FRAMEWORK_LINUX_SDLHOST_H

#include "AppController_linux.h"
#include "CommandLine_linux.h"
#include "FrameScript_linux.h"
#include "GLView_linux.h"
#include <SDL.h>
#include <memory>

namespace framework
{

/**
 * The SDL window system under the controller: the landscape window and
 * its GL view, the display link, and the run loop that turns window,
 * mouse, finger and key events (and a script's) into controller calls.
 * The same code runs on a display and under SDL's offscreen driver.
 */
class SDLHost : public AppController::Host
{
public:
	/** Initialises SDL's video; throws lang::Exception when there is none. */
	SDLHost(int scale, bool virtualClock, const GLView::ContextApi& api = GLView::ContextApi::sdl());
	~SDLHost() override;

	SDLHost(const SDLHost&) = delete;
	SDLHost& operator=(const SDLHost&) = delete;

	AppController::Screen mainScreen() const override;
	int statusBarOrientation() const override { return 3; }
	View* createView(const AppController::Screen& screen, int bits, bool depth,
		const std::vector<gr::Context::PlatformType>& renderers) override;
	void showWindow() override;
	void destroyView() override;
	DisplayLink& displayLink() override { return *m_displayLink; }
	void setIdleTimerDisabled(bool disabled) override;

	/**
	 * Launches, runs until the window closes, a signal comes, the game asks
	 * to quit (App::quit) or the frame limit is reached, then terminates and
	 * returns the game's quit code (0 when it did not ask). Frames count on
	 * the display's refreshes at the game's frame rate, whether they reached
	 * the application or the game skipped them (stopping its frame loop or
	 * being inactive): the frame limit and the capture frame of the options
	 * mean the same frame as the input script's refresh at 60 frames a
	 * second. A capture asked for and not written (the run ended first, or
	 * the file could not be written, which ends the run) is logged with
	 * why and makes the code 1 when it would be 0. An exception of
	 * any type from the application ends the run too: it terminates
	 * normally (the application is deleted, so the game saves) and the
	 * exception is then thrown on.
	 */
	int run(AppController& controller, const CommandLine& options, FrameScript script);

	/** Frames of the last run that the game skipped: its frame loop stopped or it was inactive. */
	int64_t skippedFrames() const { return m_skippedFrames; }

	GLView* glView() { return m_view.get(); }
	SDL_Window* window() { return m_window; }
	bool idleTimerDisabled() const { return m_idleTimerDisabled; }

	/** App key for an SDL key; KEY_NONE when it has none. */
	static App::KeyType keyFor(SDL_Keycode key);

	/** One window-system event: input, focus, close. */
	void handle(AppController& controller, const SDL_Event& event);
	/** Whether the run is to end (window closed, quit event, frame limit). */
	bool quitRequested() const { return m_quit; }

private:
	int m_scale;
	bool m_virtualClock;
	GLView::ContextApi m_api;
	std::unique_ptr<DisplayLink> m_displayLink;
	SDL_Window* m_window;
	std::unique_ptr<GLView> m_view;
	bool m_idleTimerDisabled;
	bool m_active;
	bool m_quit;
	bool m_mouseDown;
	int64_t m_skippedFrames;

	void apply(AppController& controller, const FrameScript::Event& event);
	/** Writes the view's last frame to a PNG file; throws when it cannot. */
	void captureScreen(const std::string& file);
	void touch(AppController& controller, int phase, const void* id, float x, float y);
	void setActive(AppController& controller, bool active);
};

} // framework

#endif
