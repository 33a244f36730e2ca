#include "SDLHost_linux.h"
#include "../null/ManualDisplayLink.h"
#include "DesktopOSInterface_linux.h"
#include "CaptureFile_linux.h"
#include "SDLDisplayLink_linux.h"
#include <img/ImageWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <pf/VideoPlayer.h>
#include <pf/WebView.h>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>

namespace framework
{

namespace
{

enum { BEGAN, MOVED, ENDED, CANCELLED };

// The mouse acts as one finger with a fixed identity.
const char s_mouseTouch = 0;

// Finger identities as opaque pointers; odd values never equal the mouse's.
const void* fingerId(int64_t finger)
{
	return reinterpret_cast<const void*>(uintptr_t(finger) * 2 + 1);
}

void info(const char* format, const char* text)
{
	lang::log::log("SDLHost", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, format, text);
}

// While the game starts, SIGTERM and SIGINT end the process at once, as
// they end any program. SDL turns them into a quit event, but no event is
// looked at before the start-up is over, so a start-up that does not end (a
// save or a script that runs on) could only be killed. Nothing the player
// did can be lost yet, and every file is replaced in one step. Afterwards
// they end the run through the normal shutdown again.
class StartUpSignals
{
public:
	StartUpSignals()
	{
		struct sigaction plain;
		std::memset(&plain, 0, sizeof(plain));
		plain.sa_handler = SIG_DFL;
		sigemptyset(&plain.sa_mask);
		sigaction(SIGTERM, &plain, &m_term);
		sigaction(SIGINT, &plain, &m_interrupt);
	}

	~StartUpSignals()
	{
		sigaction(SIGTERM, &m_term, nullptr);
		sigaction(SIGINT, &m_interrupt, nullptr);
	}

	StartUpSignals(const StartUpSignals&) = delete;
	StartUpSignals& operator=(const StartUpSignals&) = delete;

private:
	struct sigaction m_term;
	struct sigaction m_interrupt;
};

} // namespace

SDLHost::SDLHost(int scale, bool virtualClock, const GLView::ContextApi& api) :
	m_scale(scale),
	m_virtualClock(virtualClock),
	m_api(api),
	m_window(nullptr),
	m_idleTimerDisabled(false),
	m_active(false),
	m_quit(false),
	m_mouseDown(false),
	m_skippedFrames(0)
{
	// Touches are fingers and the mouse is the mouse: no synthesis either way.
	SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
	SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		throw lang::Exception(lang::Format("Cannot start SDL video: {0}", SDL_GetError()));
	int rate = 60;
	SDL_DisplayMode mode;
	if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
		rate = mode.refresh_rate;
	if (virtualClock)
		m_displayLink.reset(new ManualDisplayLink);
	else
		m_displayLink.reset(new SDLDisplayLink(rate));
}

SDLHost::~SDLHost()
{
	destroyView();
	m_displayLink.reset();
	SDL_Quit();
}

AppController::Screen SDLHost::mainScreen() const
{
	// The configured device: a 768 x 1024 point portrait screen.
	return AppController::Screen{768.f, 1024.f, float(m_scale)};
}

View* SDLHost::createView(const AppController::Screen& screen, int bits, bool depth,
	const std::vector<gr::Context::PlatformType>& renderers)
{
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
	// The window shows the device held in landscape.
	int width = int(screen.height);
	int height = int(screen.width);
	m_window = SDL_CreateWindow("Quarry", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
		SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	if (!m_window)
		throw lang::Exception(lang::Format("Cannot create the window: {0}", SDL_GetError()));
	try
	{
		m_view.reset(new GLView(m_window, bits, depth, renderers, m_api));
	}
	catch (...)
	{
		SDL_DestroyWindow(m_window);
		m_window = nullptr;
		throw;
	}
	if (screen.scale != 1)
		m_view->setContentScaleFactor(screen.scale);
	m_view->layoutSubviews();
	return m_view.get();
}

void SDLHost::showWindow()
{
	if (m_window)
		SDL_ShowWindow(m_window);
}

void SDLHost::destroyView()
{
	m_view.reset();
	if (m_window)
	{
		SDL_DestroyWindow(m_window);
		m_window = nullptr;
	}
}

void SDLHost::setIdleTimerDisabled(bool disabled)
{
	m_idleTimerDisabled = disabled;
	if (disabled)
		SDL_DisableScreenSaver();
	else
		SDL_EnableScreenSaver();
}

App::KeyType SDLHost::keyFor(SDL_Keycode key)
{
	if (key >= SDLK_a && key <= SDLK_z)
		return App::KeyType(App::KEY_A + (key - SDLK_a));
	if (key >= SDLK_0 && key <= SDLK_9)
		return App::KeyType(App::KEY_0 + (key - SDLK_0));
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return App::KeyType(App::KEY_F1 + (key - SDLK_F1));
	switch (key)
	{
	case SDLK_PAGEDOWN: return App::KEY_PAGEDOWN;
	case SDLK_PAGEUP: return App::KEY_PAGEUP;
	case SDLK_HOME: return App::KEY_HOME;
	case SDLK_END: return App::KEY_END;
	case SDLK_INSERT: return App::KEY_INSERT;
	case SDLK_DELETE: return App::KEY_DELETE;
	case SDLK_RETURN: return App::KEY_RETURN;
	case SDLK_LSHIFT: case SDLK_RSHIFT: return App::KEY_SHIFT;
	case SDLK_LCTRL: case SDLK_RCTRL: return App::KEY_CONTROL;
	case SDLK_TAB: return App::KEY_TAB;
	case SDLK_SPACE: return App::KEY_SPACE;
	case SDLK_BACKSPACE: return App::KEY_BACKSPACE;
	case SDLK_PAUSE: return App::KEY_PAUSE;
	case SDLK_ESCAPE: return App::KEY_ESCAPE;
	case SDLK_LEFT: return App::KEY_LEFT;
	case SDLK_RIGHT: return App::KEY_RIGHT;
	case SDLK_UP: return App::KEY_UP;
	case SDLK_DOWN: return App::KEY_DOWN;
	case SDLK_KP_MULTIPLY: return App::KEY_MULTIPLY;
	case SDLK_KP_PLUS: return App::KEY_ADD;
	case SDLK_KP_MINUS: return App::KEY_SUBTRACT;
	case SDLK_KP_DIVIDE: return App::KEY_DIVIDE;
	case SDLK_ASTERISK: return App::KEY_ASTERISK;
	case SDLK_HASH: return App::KEY_HASH;
	case SDLK_CLEAR: return App::KEY_CLEAR;
	case SDLK_LALT: case SDLK_RALT: return App::KEY_ALT;
	case SDLK_MINUS: return App::KEY_DASH;
	case SDLK_VOLUMEUP: return App::KEY_VOLUME_UP;
	case SDLK_VOLUMEDOWN: return App::KEY_VOLUME_DOWN;
	case SDLK_AC_BACK: return App::KEY_BACK;
	case SDLK_MENU: return App::KEY_MENU;
	default: return App::KEY_NONE;
	}
}

void SDLHost::setActive(AppController& controller, bool active)
{
	if (active == m_active)
		return;
	m_active = active;
	if (active)
		controller.didBecomeActive();
	else
		controller.willResignActive();
}

void SDLHost::touch(AppController& controller, int phase, const void* id, float x, float y)
{
	ViewController* vc = controller.viewController();
	if (!vc)
		return;
	std::vector<ViewController::Touch> touches{{id, x, y}};
	switch (phase)
	{
	case BEGAN: vc->touchesBegan(touches); break;
	case MOVED: vc->touchesMoved(touches); break;
	case ENDED: vc->touchesEnded(touches); break;
	default: vc->touchesCancelled(touches); break;
	}
}

void SDLHost::handle(AppController& controller, const SDL_Event& event)
{
	switch (event.type)
	{
	case SDL_QUIT:
		m_quit = true;
		break;
	case SDL_WINDOWEVENT:
		if (!m_window || event.window.windowID != SDL_GetWindowID(m_window))
			break;
		switch (event.window.event)
		{
		case SDL_WINDOWEVENT_CLOSE: m_quit = true; break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
		case SDL_WINDOWEVENT_RESTORED: setActive(controller, true); break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
		case SDL_WINDOWEVENT_MINIMIZED: setActive(controller, false); break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			if (m_view)
				m_view->layoutSubviews();
			break;
		}
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
			break;
		if (event.type == SDL_MOUSEBUTTONDOWN && !m_mouseDown)
		{
			m_mouseDown = true;
			touch(controller, BEGAN, &s_mouseTouch, float(event.button.x), float(event.button.y));
		}
		else if (event.type == SDL_MOUSEBUTTONUP && m_mouseDown)
		{
			m_mouseDown = false;
			touch(controller, ENDED, &s_mouseTouch, float(event.button.x), float(event.button.y));
		}
		break;
	case SDL_MOUSEMOTION:
		if (event.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown)
			touch(controller, MOVED, &s_mouseTouch, float(event.motion.x), float(event.motion.y));
		break;
	case SDL_MOUSEWHEEL:
		if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0)
			break;
		if (App* app = App::get())
			app->mouseWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
		break;
	case SDL_FINGERDOWN:
	case SDL_FINGERMOTION:
	case SDL_FINGERUP:
	{
		int w = 0, h = 0;
		if (m_window)
			SDL_GetWindowSize(m_window, &w, &h);
		int phase = event.type == SDL_FINGERDOWN ? BEGAN : event.type == SDL_FINGERMOTION ? MOVED : ENDED;
		touch(controller, phase, fingerId(event.tfinger.fingerId), event.tfinger.x * float(w),
			event.tfinger.y * float(h));
		break;
	}
	case SDL_KEYDOWN:
	case SDL_KEYUP:
	{
		if (event.key.repeat)
			break;
		SDL_Keycode key = event.key.keysym.sym;
		if ((event.key.keysym.mod & KMOD_CTRL) &&
			(key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN))
		{
			// Ctrl+arrow turns the device: left and right to the two landscapes, up and down to the portraits.
			if (event.type == SDL_KEYDOWN)
				controller.orientationChanged(key == SDLK_UP ? 1 : key == SDLK_DOWN ? 2 : key == SDLK_LEFT ? 3 : 4);
			break;
		}
		App::KeyType mapped = keyFor(key);
		if (mapped != App::KEY_NONE)
			controller.keyEvent(mapped, event.type == SDL_KEYDOWN);
		break;
	}
	}
}

void SDLHost::apply(AppController& controller, const FrameScript::Event& event)
{
	switch (event.command)
	{
	case FrameScript::TOUCH_BEGAN: touch(controller, BEGAN, fingerId(event.finger), event.x, event.y); break;
	case FrameScript::TOUCH_MOVED: touch(controller, MOVED, fingerId(event.finger), event.x, event.y); break;
	case FrameScript::TOUCH_ENDED: touch(controller, ENDED, fingerId(event.finger), event.x, event.y); break;
	case FrameScript::TOUCH_CANCELLED:
		touch(controller, CANCELLED, fingerId(event.finger), event.x, event.y);
		break;
	case FrameScript::MOUSE_DOWN:
	case FrameScript::MOUSE_MOVE:
	case FrameScript::MOUSE_UP:
	{
		// Through the same path as the real mouse.
		SDL_Event e;
		SDL_zero(e);
		if (event.command == FrameScript::MOUSE_MOVE)
		{
			e.type = SDL_MOUSEMOTION;
			e.motion.x = int(event.x);
			e.motion.y = int(event.y);
		}
		else
		{
			e.type = event.command == FrameScript::MOUSE_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
			e.button.button = SDL_BUTTON_LEFT;
			e.button.x = int(event.x);
			e.button.y = int(event.y);
		}
		handle(controller, e);
		break;
	}
	case FrameScript::WHEEL:
	{
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEWHEEL;
		e.wheel.y = event.wheel;
		handle(controller, e);
		break;
	}
	case FrameScript::KEY_DOWN: controller.keyEvent(event.key, true); break;
	case FrameScript::KEY_UP: controller.keyEvent(event.key, false); break;
	case FrameScript::ROTATE: controller.orientationChanged(event.orientation); break;
	case FrameScript::RESIGN: setActive(controller, false); break;
	case FrameScript::ACTIVATE: setActive(controller, true); break;
	case FrameScript::NOTIFICATION: controller.didReceiveLocalNotification(event.text); break;
	case FrameScript::REMOTE_NOTIFICATION: controller.didReceiveRemoteNotification(event.text); break;
	case FrameScript::URL: controller.openURL(event.text); break;
	case FrameScript::CLOSE: m_quit = true; break;
	}
}

void SDLHost::captureScreen(const std::string& file)
{
	const std::vector<uint8_t> pixels = m_view->readPixels();
	io::ByteArrayOutputStream png;
	img::ImageWriter::writePNG(png, pixels.data(), m_view->backingWidth(), m_view->backingHeight(),
		gr::SurfaceFormat::SURFACE_A8B8G8R8);
	CaptureFile::write(file, png.data());
	info("Captured the screen to %s", file.c_str());
}

int SDLHost::run(AppController& controller, const CommandLine& options, FrameScript script)
{
	m_quit = false;
	m_skippedFrames = 0;
	const auto frameLimitReached = [&]() {
		return options.frames > 0 && controller.frames() + m_skippedFrames >= options.frames;
	};
	// The game ends the run itself through App::quit (the scripts' requestExit).
	const auto quitting = [&]() {
		App* app = controller.app();
		if (app && app->quitRequested())
			m_quit = true;
		return m_quit;
	};
	// Frames count on the display's refreshes whether the game draws them or
	// not, so frame K of --frames and --capture-frame is the input script's
	// refresh K (at the game's 60 frames a second) also after the game
	// stopped its loop or lost the focus. A capture between drawn frames
	// shows the last one, which the view keeps.
	bool captured = false;
	bool captureFailed = false;
	const auto frameDone = [&]() {
		const int64_t frame = controller.frames() + m_skippedFrames;
		if (options.captureFrame > 0 && frame == options.captureFrame && m_view)
		{
			// A capture that cannot be written (a missing folder, a full
			// disk) ends the run, which was made for it, with its own reason.
			try
			{
				captureScreen(options.captureFile);
				captured = true;
			}
			catch (const std::exception& e)
			{
				lang::log::log("SDLHost", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
					"Frame %d was not captured to %s: %s", options.captureFrame, options.captureFile.c_str(),
					e.what());
				captureFailed = true;
				m_quit = true;
			}
		}
		if (frameLimitReached())
			m_quit = true;
	};
	controller.setFrameObserver(frameDone);

	// Whatever escapes the application (launch, frame or event), of whatever
	// type, ends the run the same way: through the normal shutdown below, so
	// the saves are written, and then on to the caller.
	std::exception_ptr failure;
	try
	{
		{
			StartUpSignals startUp;
			controller.didFinishLaunching(options.launch);
		}
		if (!options.launch.url.empty())
			controller.openURL(options.launch.url);
		setActive(controller, true);

		int64_t refresh = 0;
		int stoppedRefreshes = 0;
		while (!quitting())
		{
			SDL_Event event;
			if (SDL_WaitEventTimeout(&event, m_displayLink->millisUntilNextRefresh()))
			{
				handle(controller, event);
				while (!quitting() && SDL_PollEvent(&event))
					handle(controller, event);
			}
			if (quitting() || m_displayLink->millisUntilNextRefresh() > 0)
				continue;
			++refresh;
			for (const FrameScript::Event& scripted : script.take(refresh))
			{
				if (quitting())
					break;
				apply(controller, scripted);
			}
			if (quitting())
				break;
			// Videos and web pages move on with every refresh, also while the
			// game has stopped its frame loop for them.
			pf::VideoPlayer::pollAll();
			pf::WebView::pollAll();
			// The frames the game skips, by stopping its loop or while it is
			// inactive, count too, so the run ends at its limit whatever the
			// game does.
			const bool skipping = !m_displayLink->isRunning();
			m_displayLink->refresh();
			if (!skipping)
				stoppedRefreshes = 0;
			else if (++stoppedRefreshes >= controller.frameInterval())
			{
				stoppedRefreshes = 0;
				++m_skippedFrames;
				frameDone();
			}
		}
	}
	catch (...)
	{
		failure = std::current_exception();
	}
	controller.setFrameObserver(nullptr);
	const int64_t frames = controller.frames() + m_skippedFrames;
	App* app = controller.app();
	const int code = app && app->quitRequested() ? app->quitCode() : 0;
	try
	{
		controller.willTerminate();
	}
	catch (...)
	{
		if (!failure)
			failure = std::current_exception();
	}
	// A capture asked for and not written is a failed run, even when it
	// ended early for a good reason.
	const bool captureMissed = options.captureFrame > 0 && !captured;
	if (captureMissed && !captureFailed)
		lang::log::log("SDLHost", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
			"Frame %d was not captured to %s: the run ended after frame %lld", options.captureFrame,
			options.captureFile.c_str(), static_cast<long long>(frames));
	if (failure)
		std::rethrow_exception(failure);
	return captureMissed && code == 0 ? 1 : code;
}

} // framework
