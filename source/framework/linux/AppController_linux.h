#ifndef FRAMEWORK_LINUX_APPCONTROLLER_H
#define FRAMEWORK_LINUX_APPCONTROLLER_H

#include "../DisplayLink.h"
#include "../View.h"
#include "ViewController_linux.h"
#include <framework/App.h>
#include <gr/Context.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framework
{

class DesktopOSInterface;

/**
 * The spine of the process: builds the platform at launch (OS interface,
 * file roots, configuration, view, graphics context, application), runs the
 * frame loop and turns activation, rotation, URL, notification and
 * termination events into calls on the application. What feeds it (the
 * window, its events, the refreshes) comes from a Host. Main thread only.
 */
class AppController
{
public:
	/** The main screen: portrait size in points and pixels per point. */
	struct Screen
	{
		float width;
		float height;
		float scale;
	};

	/** The window system under the controller. */
	class Host
	{
	public:
		virtual ~Host() {}

		virtual Screen mainScreen() const = 0;
		/** The interface orientation at launch, as a platform number 1..4. */
		virtual int statusBarOrientation() const = 0;
		/**
		 * Creates the window and its GL view, trying the renderers in order;
		 * throws gr::GraphicsException when none works. The host owns both.
		 */
		virtual View* createView(const Screen& screen, int bits, bool depth,
			const std::vector<gr::Context::PlatformType>& renderers) = 0;
		virtual void showWindow() = 0;
		/** Releases the view and then the window. */
		virtual void destroyView() = 0;
		virtual DisplayLink& displayLink() = 0;
		virtual void setIdleTimerDisabled(bool disabled) = 0;
	};

	typedef std::function<lang::Ptr<gr::Context>(gr::Context::PlatformType renderer, int width, int height,
		gr::Context::OrientationType orientation, std::function<void()> present)> ContextFactory;

	/** The game's two application hooks. */
	struct Hooks
	{
		std::function<void(App::Configuration&, OSInterface&)> configure;
		std::function<App*(OSInterface*, gr::Context*)> init;
	};

	struct LaunchOptions
	{
		std::string appDataRoot;
		/**
		 * The app-data root folder the program holds (the data-root lock's
		 * descriptor, see DataRootLock), or -1: every save of the run goes to
		 * this folder, wherever it is moved, rather than to the one the path
		 * names. The controller holds a copy of its own until it is
		 * destroyed, not longer: the copy shares the lock.
		 */
		int appDataFolder = -1;
		std::string bundleRoot;
		/** Replaces the configured renderer list when not empty. */
		std::vector<gr::Context::PlatformType> renderers;
		/** The application was opened with this URL. */
		std::string url;
		/** Event name of the local notification that launched the application. */
		std::string localNotification;
		/** JSON payload of the remote notification that launched the application. */
		std::string remoteNotification;
	};

	AppController(Host& host, ContextFactory contextFactory, Hooks hooks);
	~AppController();

	AppController(const AppController&) = delete;
	AppController& operator=(const AppController&) = delete;

	/** Platform number 1..4 to context orientation. */
	static gr::Context::OrientationType mapOrientation(int platformOrientation);

	/** Launch, then the launch options' notifications; the URL is for openURL. */
	void didFinishLaunching(const LaunchOptions& options);
	void openURL(const std::string& url);
	void didBecomeActive();
	void willResignActive();
	void willTerminate();
	void didReceiveLocalNotification(const std::string& eventName);
	void didReceiveRemoteNotification(const std::string& payloadJson);

	void startUpdate();
	void stopUpdate();
	/** One frame; the display link's target. */
	void update();
	void present();

	/** A device-rotation notice with the platform's device orientation. */
	void orientationChanged(int deviceOrientation);
	bool isAllowedDeviceOrientation(int deviceOrientation) const;
	bool isAllowedContextOrientation(gr::Context::OrientationType orientation) const;

	/** A keyboard key went down or up. */
	void keyEvent(App::KeyType key, bool down);

	/** Called after every frame that reached the application. */
	void setFrameObserver(std::function<void()> observer) { m_frameObserver = std::move(observer); }

	Host& host() { return m_host; }
	ViewController* viewController() { return m_viewController.get(); }
	View* view() { return m_contentView; }
	gr::Context* context() { return m_context; }
	App* app() { return m_app; }
	DesktopOSInterface* os() { return m_os.get(); }
	const App::Configuration& config() const { return m_config; }
	const Screen& screen() const { return m_screen; }
	bool allowUpdate() const { return m_allowUpdate; }
	bool terminated() const { return m_terminated; }
	/** Frames that reached the application so far. */
	int64_t frames() const { return m_frames; }
	/** Screen refreshes per frame: 60 / framerate, at least 1. */
	int frameInterval() const;

private:
	Host& m_host;
	ContextFactory m_contextFactory;
	Hooks m_hooks;
	View* m_contentView;
	std::unique_ptr<ViewController> m_viewController;
	lang::Ptr<gr::Context> m_context;
	double m_oldtime;
	App* m_app;
	std::unique_ptr<DesktopOSInterface> m_os;
	App::Configuration m_config;
	Screen m_screen;
	bool m_allowUpdate;
	bool m_insideUpdate;
	bool m_launched;
	bool m_terminated;
	/** Whether the app-data root is held through a copy of LaunchOptions::appDataFolder. */
	bool m_holdsAppdataFolder;
	int64_t m_frames;
	std::function<void()> m_frameObserver;

	void applicationDidFinishLaunching(const LaunchOptions& options);
};

} // framework

#endif
