/*
 * Drives the application's lifetime on the desktop. Launch builds the OS interface, file roots,
 * configuration, view, context and application in that order, and termination tears them down.
 * Activation events start or stop the frame loop on the host's display link, and each firing calls
 * update, which advances the context's clock by a clamped step and runs the application once. The
 * flags m_launched and m_terminated make teardown happen once, and m_insideUpdate keeps a frame
 * from re-entering itself.
 */
#include "AppController_linux.h"
#include "DesktopOSInterface_linux.h"
#include <framework/AppActivationListeners.h>
#include <io/detail/Roots.h>
#include <lang/log.h>
#include <pf/LocalNotifications.h>
#include <pf/VideoPlayer.h>
#include <pf/detail/RemoteNotifications.h>
#include <algorithm>
#include <cerrno>
#include <exception>

namespace framework
{

AppController::AppController(Host& host, ContextFactory contextFactory, Hooks hooks) :
	m_host(host),
	m_contextFactory(std::move(contextFactory)),
	m_hooks(std::move(hooks)),
	m_contentView(nullptr),
	m_oldtime(0),
	m_app(nullptr),
	m_screen{0, 0, 1},
	m_allowUpdate(false),
	m_insideUpdate(false),
	m_launched(false),
	m_terminated(false),
	m_holdsAppdataFolder(false),
	m_frames(0)
{
}

AppController::~AppController()
{
	try
	{
		// Only a launched controller that has not yet terminated tears down here, and exceptions
		// are logged so that none leaves the destructor.
		if (m_launched && !m_terminated)
			willTerminate();
	}
	catch (const std::exception& e)
	{
		lang::log::log("AppController", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "%s", e.what());
	}
	catch (...)
	{
		lang::log::log("AppController", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
			"Unknown exception at termination");
	}
	// The copy of the root folder shares its lock: kept, it would keep the
	// root taken after the run, from a next run in this process too.
	if (m_holdsAppdataFolder)
		io::detail::releaseAppdataFolder();
}

// Numbers 2, 3 and 4 map to upside down, landscape left and landscape right; 1 and any number
// outside 1..4 give portrait.
gr::Context::OrientationType AppController::mapOrientation(int platformOrientation)
{
	switch (platformOrientation)
	{
	case 2: return gr::Context::ORIENTATION_PORTRAIT_UPSIDEDOWN;
	case 3: return gr::Context::ORIENTATION_LANDSCAPE_LEFT;
	case 4: return gr::Context::ORIENTATION_LANDSCAPE_RIGHT;
	default: return gr::Context::ORIENTATION_PORTRAIT;
	}
}

void AppController::didFinishLaunching(const LaunchOptions& options)
{
	applicationDidFinishLaunching(options);
	// Nothing registers for push messages on the desktop; a payload the
	// application was launched with is still delivered.
	if (!options.remoteNotification.empty())
		didReceiveRemoteNotification(options.remoteNotification);
	// The notification that launched the application reaches the game once it is up.
	if (!options.localNotification.empty())
		didReceiveLocalNotification(options.localNotification);
}

void AppController::applicationDidFinishLaunching(const LaunchOptions& options)
{
	// Stops any link left running, so frames start only when startUpdate is called later.
	m_host.displayLink().invalidate();
	m_allowUpdate = true;
	m_insideUpdate = false;
	m_launched = true;

	m_screen = m_host.mainScreen();
	m_os.reset(new DesktopOSInterface(this));
	// The game stops the frame loop for a full-screen video; the end or the
	// cancel of its playlist starts the loop again through this interface.
	pf::VideoPlayer::setOSInterface(m_os.get());

	io::detail::setAppdataPath(options.appDataRoot);
	// The folder is held only when a descriptor (0 or above) was given and holding it succeeds;
	// the flag then makes the destructor release it.
	m_holdsAppdataFolder = options.appDataFolder >= 0 && io::detail::holdAppdataFolder(options.appDataFolder);
	if (options.appDataFolder >= 0 && !m_holdsAppdataFolder)
		lang::log::log("AppController", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
			"The data root %s is reached by its path (errno %d): a folder put at the path during the run gets its saves",
			options.appDataRoot.c_str(), errno);
	io::detail::setBundlePath(options.bundleRoot);

	// Pixel size: a screen of 320 by 480 points at scale 2 gives 640 by 960.
	m_config.width = int(m_screen.scale * m_screen.width);
	m_config.height = int(m_screen.scale * m_screen.height);
	m_config.orientation = mapOrientation(m_host.statusBarOrientation());

	m_hooks.configure(m_config, *m_os);
	if (!options.renderers.empty())
		m_config.renderer = options.renderers;

	// An orientation outside a non-empty allowed list becomes the list's first entry; an empty
	// list keeps the platform orientation.
	if (!m_config.autoOrientations.empty() && !isAllowedContextOrientation(m_config.orientation))
		m_config.orientation = m_config.autoOrientations.front();

	m_contentView = m_host.createView(m_screen, m_config.bits, m_config.depthbuffer, m_config.renderer);
	m_viewController.reset(new ViewController(m_contentView, m_config.autoOrientations));

	// Only the GL ES renderers create a context here; with any other renderer the context stays
	// unset and update never reaches the application.
	switch (m_contentView->selectedRenderer())
	{
	case gr::Context::PLATFORM_GLES1:
	case gr::Context::PLATFORM_GLES2:
		// The screen's pixel size, not the configured one: that is not read again.
		m_context = m_contextFactory(m_contentView->selectedRenderer(), int(m_screen.scale * m_screen.width),
			int(m_screen.scale * m_screen.height), m_config.orientation, [this]() { present(); });
		break;
	}
	m_viewController->setContext(m_context);
	m_host.showWindow();

	m_app = m_hooks.init(m_os.get(), m_context);
}

void AppController::openURL(const std::string& url)
{
	// A URL that arrives before launch first launches with default options, so that an application
	// exists to load it.
	if (!App::get())
		applicationDidFinishLaunching(LaunchOptions());
	if (App* app = App::get())
		app->loadFromUrl(url);
}

void AppController::didBecomeActive()
{
	m_allowUpdate = true;
	// Resets the clock base, so the first frame after reactivation does not take the whole
	// inactive time as its step.
	m_oldtime = m_host.displayLink().timestamp();
	// A loop the game stopped itself stays stopped; the OS interface starts it again.
	if (!m_os->stoppedByGame())
		startUpdate();
	for (AppActivationListener* listener : AppActivationListeners::s_listeners)
		listener->appBecameActive();
}

void AppController::willResignActive()
{
	m_allowUpdate = false;
	if (!m_os->stoppedByGame())
		stopUpdate();
	for (AppActivationListener* listener : AppActivationListeners::s_listeners)
		listener->appWillResignActive();
}

void AppController::willTerminate()
{
	if (m_terminated)
		return;
	m_terminated = true;
	m_allowUpdate = false;
	// The application is deleted (and the game saves) even when it fails
	// while being deactivated; the failure goes on afterwards.
	std::exception_ptr failure;
	try
	{
		if (m_os && !m_os->stoppedByGame())
			stopUpdate();
	}
	catch (...)
	{
		failure = std::current_exception();
	}
	m_config = App::Configuration();
	if (App::get())
	{
		App::deleteApp();
		m_app = nullptr;
		m_context = nullptr;
	}
	// The video player drops its pointer before m_os frees the interface on the next line.
	pf::VideoPlayer::setOSInterface(nullptr);
	m_os.reset();
	m_viewController.reset();
	m_contentView = nullptr;
	// The view pointer is cleared before the host destroys the view, so present cannot reach a
	// freed view.
	m_host.destroyView();
	m_context = nullptr;
	if (failure)
		std::rethrow_exception(failure);
}

void AppController::didReceiveLocalNotification(const std::string& eventName)
{
	if (!eventName.empty())
		pf::LocalNotifications::notifyListeners(eventName);
}

void AppController::didReceiveRemoteNotification(const std::string& payloadJson)
{
	pf::detail::notifyRemoteNotificationListeners(payloadJson);
}

void AppController::startUpdate()
{
	if (m_viewController)
		m_viewController->resetTouches();
	if (App* app = App::get())
	{
		app->activate(true);
		app->activateAudio(true);
	}
	DisplayLink& link = m_host.displayLink();
	// Starts the link only when it is stopped, so a repeated start keeps the running count and
	// target.
	if (!link.isRunning())
		link.start(frameInterval(), [this]() { update(); });
}

int AppController::frameInterval() const
{
	// Framerate 30 gives 60 / 30 = 2 refreshes per frame; 60 or more, 45 (by integer division) and
	// any value below 1 all give 1.
	return m_config.framerate < 1 ? 1 : std::max(1, 60 / m_config.framerate);
}

void AppController::stopUpdate()
{
	if (m_viewController)
		m_viewController->resetTouches();
	m_host.displayLink().invalidate();
	if (App* app = App::get())
	{
		app->activate(false);
		app->activateAudio(false);
	}
}

void AppController::update()
{
	DisplayLink& link = m_host.displayLink();
	// Skips a call made from inside the application's own update, and a firing after the link was
	// invalidated.
	if (m_insideUpdate || !link.isRunning())
		return;
	m_insideUpdate = true;

	double now = link.timestamp();
	float step = float(now - m_oldtime);
	m_oldtime = now;

	bool ran = false;
	if (m_context && m_context->ready() && m_app)
	{
		// The step is clamped to 0..0.1 seconds, so a stall of 2 seconds advances the game by only
		// 0.1.
		step = std::min(std::max(step, 0.f), 0.1f);
		m_context->setTime(m_context->time() + step);
		m_app->update(step, m_context, 3);
		ran = true;
	}
	m_insideUpdate = false;
	if (ran)
	{
		++m_frames;
		if (m_frameObserver)
			m_frameObserver();
	}
}

void AppController::present()
{
	if (m_contentView)
		m_contentView->present();
}

void AppController::orientationChanged(int deviceOrientation)
{
	// An orientation that is out of range or not allowed is dropped; nothing changes before launch
	// or after termination, because m_os is null then.
	if (isAllowedDeviceOrientation(deviceOrientation) && m_os)
		m_os->setOrientation(mapOrientation(deviceOrientation));
}

bool AppController::isAllowedDeviceOrientation(int deviceOrientation) const
{
	if (deviceOrientation < 1 || deviceOrientation > 4)
		return false;
	return isAllowedContextOrientation(mapOrientation(deviceOrientation));
}

bool AppController::isAllowedContextOrientation(gr::Context::OrientationType orientation) const
{
	// The desktop counts as a pad: portrait upside down is not refused for the idiom.
	return std::find(m_config.autoOrientations.begin(), m_config.autoOrientations.end(), orientation) !=
		m_config.autoOrientations.end();
}

void AppController::keyEvent(App::KeyType key, bool down)
{
	App* app = App::get();
	// Events with no application, or with keys outside the open range from KEY_NONE to KEY_COUNT,
	// are ignored.
	if (!app || key <= App::KEY_NONE || key >= App::KEY_COUNT)
		return;
	// Repeated downs or ups are checked against the application's key state, so keyDown and keyUp
	// fire once per change.
	if (down && !app->isKeyDown(key))
	{
		app->keyDown(key);
		app->setKeyDown(key, true);
	}
	else if (!down && app->isKeyDown(key))
	{
		app->keyUp(key);
		app->setKeyDown(key, false);
	}
}

} // framework
