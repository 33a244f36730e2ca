/*
 * Drives AppController through launch, frames, activation, rotation, termination, notifications,
 * URLs, keys and the OS interface, checking what each path does and in what order. The fixture
 * gives the controller a FakeHost, configure and init hooks, and a context factory; all of them
 * append to one shared Calls list and record what they were handed. launch() runs
 * didFinishLaunching and then clears the list, so expectations see only what follows. frameAt()
 * moves the fake display link's clock and refreshes it, which runs one frame. TearDown deletes the
 * controller before the application App::get() holds, so each test starts with none.
 */
#include "Fakes.h"
#include "support/BoundedWait.h"
#include <framework/AppActivationListeners.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <pf/LocalNotifications.h>
#include <pf/VideoPlayer.h>
#include <unistd.h>
#include <algorithm>

using framework::App;
using framework::AppController;
using gr::Context;

namespace fwtest
{
namespace
{

/** A launched controller over fakes; the hooks record what they were given. */
class AppControllerTest : public ::testing::Test
{
protected:
	// Every fake appends here, and the tests compare the exact order.
	Calls calls;
	FakeHost host{calls};
	// Replaced by the factory on each context it makes, so tests reach the one the controller
	// holds.
	lang::Ptr<RecordingContext> context;
	// A copy of the configuration as the controller handed it to the hook, before the hook's own
	// settings.
	App::Configuration configSeen;
	// Set by a test before launch; it runs after the hook's defaults and so can override them.
	std::function<void(App::Configuration&)> configureExtra;
	// One entry per factory call, as "renderer widthxheight orientation", e.g. "1 1536x2048 1".
	std::vector<std::string> factoryArgs;
	std::unique_ptr<AppController> controller;

	// Both init hooks here create a RecordingApp, which makes the cast hold.
	RecordingApp* app() { return static_cast<RecordingApp*>(App::get()); }

	void SetUp() override
	{
		AppController::Hooks hooks;
		hooks.configure = [this](App::Configuration& config, framework::OSInterface&) {
			configSeen = config;
			calls.push_back("configure");
			config.autoOrientations = {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT};
			config.width = 768;
			config.height = 1024;
			config.renderer = {Context::PLATFORM_GLES2};
			if (configureExtra)
				configureExtra(config);
		};
		hooks.init = [this](framework::OSInterface* os, Context* ctx) -> App* {
			calls.push_back("init");
			EXPECT_EQ(ctx, context.ptr());
			return new RecordingApp(os, calls);
		};
		auto factory = [this](Context::PlatformType renderer, int width, int height,
			Context::OrientationType orientation, std::function<void()> present) -> lang::Ptr<Context> {
			calls.push_back("createContext");
			factoryArgs.push_back(std::to_string(int(renderer)) + " " + std::to_string(width) + "x" +
				std::to_string(height) + " " + std::to_string(int(orientation)));
			context = new RecordingContext(calls);
			context->setOrientation(orientation);
			// For orientations 1 and 3, the two landscapes in these tests, width and height swap.
			// So 1536x2048 at orientation 1 resets the context to 2048 x 1536, and width 2048 is
			// checked after launch.
			context->FakeContext::reset(orientation == 1 || orientation == 3 ? height : width,
				orientation == 1 || orientation == 3 ? width : height);
			// Kept so a test can call it and see it reach the view.
			presentCallback = present;
			return context;
		};
		controller.reset(new AppController(host, factory, hooks));
	}

	void TearDown() override
	{
		// The controller goes before the application; tests that loop call TearDown and SetUp to
		// start each case afresh.
		controller.reset();
		App::deleteApp();
	}

	std::function<void()> presentCallback;

	void launch(const AppController::LaunchOptions& options = AppController::LaunchOptions())
	{
		controller->didFinishLaunching(options);
		calls.clear();
	}

	void frameAt(double seconds)
	{
		host.link.now = seconds;
		host.link.refresh();
	}
};

TEST_F(AppControllerTest, LaunchRunsTheStepsInOrderWithTheScreensPixelSize)
{
	host.screen.scale = 2;
	AppController::LaunchOptions options;
	options.appDataRoot = "/tmp/quarry-appdata";
	options.bundleRoot = "/tmp/quarry-bundle";
	controller->didFinishLaunching(options);

	// The context exists and is oriented before the window shows, and the application is created
	// last, once the context is there.
	EXPECT_EQ(calls, (Calls{"configure", "createView", "createContext", "setOrientation 1", "showWindow", "init"}));
	// The hook sees the screen's pixels and the status-bar orientation (3 -> 1).
	EXPECT_EQ(configSeen.width, 1536);
	EXPECT_EQ(configSeen.height, 2048);
	EXPECT_EQ(configSeen.orientation, Context::ORIENTATION_LANDSCAPE_LEFT);
	// The context gets the screen's pixel size, not the configured 768 x 1024.
	EXPECT_EQ(factoryArgs, (std::vector<std::string>{"1 1536x2048 1"}));
	EXPECT_EQ(context->width(), 2048);
	ASSERT_NE(App::get(), nullptr);
	EXPECT_FALSE(host.link.isRunning()) << "frames start only when the application becomes active";
	EXPECT_TRUE(controller->allowUpdate());
}

TEST_F(AppControllerTest, LaunchOrientationThatIsNotAllowedIsReplacedByTheFirstAllowed)
{
	struct Case
	{
		int statusBar;
		Context::OrientationType expected;
	};
	// The hook allows only the two landscapes. Status bars 1 and 2 fall back to the first allowed,
	// LANDSCAPE_LEFT; 4 gives LANDSCAPE_RIGHT and 3 gives LANDSCAPE_LEFT.
	for (Case c : {Case{1, Context::ORIENTATION_LANDSCAPE_LEFT}, Case{2, Context::ORIENTATION_LANDSCAPE_LEFT},
			 Case{4, Context::ORIENTATION_LANDSCAPE_RIGHT}, Case{3, Context::ORIENTATION_LANDSCAPE_LEFT}})
	{
		TearDown();
		SetUp();
		host.statusBar = c.statusBar;
		launch();
		EXPECT_EQ(controller->config().orientation, c.expected) << "status bar " << c.statusBar;
		EXPECT_EQ(context->orientation(), c.expected) << "status bar " << c.statusBar;
	}
}

TEST_F(AppControllerTest, RendererListFromTheCommandLineReplacesTheConfiguredOne)
{
	AppController::LaunchOptions options;
	options.renderers = {Context::PLATFORM_GLES1};
	launch(options);
	EXPECT_EQ(host.renderersAsked, (std::vector<Context::PlatformType>{Context::PLATFORM_GLES1}));
	// The factory's first field is the renderer's number: 0 for the GLES1 given in the options.
	EXPECT_EQ(factoryArgs.at(0).substr(0, 1), "0");
}

TEST_F(AppControllerTest, NoRendererEndsTheLaunchBeforeTheApplicationExists)
{
	struct ThrowingHost : FakeHost
	{
		using FakeHost::FakeHost;
		// Throwing here ends the launch before the init hook runs, so App::get stays null.
		framework::View* createView(const AppController::Screen&, int, bool,
			const std::vector<Context::PlatformType>&) override
		{
			throw gr::GraphicsException(lang::Format("No renderer was chosen"));
		}
	};
	ThrowingHost throwing(calls);
	AppController::Hooks hooks;
	hooks.configure = [](App::Configuration&, framework::OSInterface&) {};
	hooks.init = [&](framework::OSInterface* os, Context*) -> App* { return new RecordingApp(os, calls); };
	AppController failing(throwing, nullptr, hooks);
	EXPECT_THROW(failing.didFinishLaunching(AppController::LaunchOptions()), gr::GraphicsException);
	EXPECT_EQ(App::get(), nullptr);
}

TEST_F(AppControllerTest, FrameRateGivesTheDisplayLinkInterval)
{
	struct Case
	{
		int framerate;
		int interval;
	};
	// The interval is 60 divided by the frame rate, e.g. 30 gives 2 and 20 gives 3; a zero or
	// negative rate gives 1.
	for (Case c : {Case{60, 1}, Case{30, 2}, Case{20, 3}, Case{0, 1}, Case{-1, 1}})
	{
		TearDown();
		SetUp();
		// Captures c by reference; it is only used during the launch() below, while c is still
		// alive.
		configureExtra = [&](App::Configuration& config) { config.framerate = c.framerate; };
		launch();
		controller->didBecomeActive();
		EXPECT_EQ(host.link.frameInterval(), c.interval) << "framerate " << c.framerate;
	}
}

TEST_F(AppControllerTest, StepIsClampedToATenthOfASecondAndNeverNegative)
{
	launch();
	host.link.now = 10.0;
	controller->didBecomeActive();

	// 10.0 to 10.5 is 0.5, clamped to 0.1; 10.5 to 10.55 gives 0.05; going back to 10.25 gives 0.
	// The context's time sums the steps to 0.15, and all three count as frames.
	frameAt(10.5);
	frameAt(10.55);
	frameAt(10.25); // the clock went back
	ASSERT_EQ(app()->steps.size(), 3u);
	EXPECT_FLOAT_EQ(app()->steps[0], 0.1f);
	EXPECT_NEAR(app()->steps[1], 0.05f, 1e-6);
	EXPECT_EQ(app()->steps[2], 0.f);
	EXPECT_NEAR(context->time(), 0.15f, 1e-6);
	EXPECT_EQ(controller->frames(), 3);
}

TEST_F(AppControllerTest, FrameRunsTheApplicationWhichPresentsThroughTheView)
{
	launch();
	controller->didBecomeActive();
	calls.clear();
	frameAt(1.0 / 60);
	EXPECT_EQ(calls, (Calls{"update 3", "present"}));
	// The context's present callback reaches the view.
	presentCallback();
	EXPECT_EQ(host.view->presents, 1);
}

TEST_F(AppControllerTest, ContextThatIsNotReadyGetsNeitherTimeNorFrames)
{
	launch();
	// Frames on an unready context are skipped but still move the last-frame time on.
	context->isReady = false;
	controller->didBecomeActive();
	frameAt(0.05);
	EXPECT_TRUE(app()->steps.empty());
	EXPECT_EQ(context->time(), 0.f);
	// The time still counts: the next ready frame gets only its own step.
	context->isReady = true;
	// The step is measured from 0.05, not from activation: 0.07 - 0.05 = 0.02.
	frameAt(0.07);
	ASSERT_EQ(app()->steps.size(), 1u);
	EXPECT_NEAR(app()->steps[0], 0.02f, 1e-6);
}

TEST_F(AppControllerTest, FrameStartedInsideAFrameReturnsAtOnce)
{
	launch();
	controller->didBecomeActive();
	// The application starts a frame from inside its own update; the inner call must return
	// without stepping again.
	app()->onUpdate = [this]() { controller->update(); };
	frameAt(0.02);
	EXPECT_EQ(app()->steps.size(), 1u);
}

// Activation with and without the game's own stop of the loop: what runs
// and what the application is told at each step.
TEST_F(AppControllerTest, ActivationTable)
{
	struct Step
	{
		const char* action;
		bool running;
		Calls told;
	};
	// The link runs only while the shell has the application active and the game has not stopped
	// the loop. An empty list means the application is told nothing at that step. A game stop
	// after a resign still tells activate 0 again, while a game start during inactivity neither
	// runs the loop nor tells anything.
	const std::vector<Step> steps = {
		{"active", true, {"activate 1", "activateAudio 1"}},
		{"resign", false, {"activate 0", "activateAudio 0"}},
		{"active", true, {"activate 1", "activateAudio 1"}},
		{"gameStop", false, {"activate 0", "activateAudio 0"}},
		{"resign", false, {}},
		{"active", false, {}},
		{"gameStart", true, {"activate 1", "activateAudio 1"}},
		{"resign", false, {"activate 0", "activateAudio 0"}},
		{"gameStop", false, {"activate 0", "activateAudio 0"}},
		{"gameStart", false, {}},
		{"active", true, {"activate 1", "activateAudio 1"}},
	};
	launch();
	for (size_t i = 0; i < steps.size(); ++i)
	{
		const std::string action = steps[i].action;
		// Cleared per step so that only that step's messages are compared.
		calls.clear();
		if (action == "active")
			controller->didBecomeActive();
		else if (action == "resign")
			controller->willResignActive();
		else if (action == "gameStop")
			controller->os()->stopUpdate();
		else if (action == "gameStart")
			controller->os()->startUpdate();
		EXPECT_EQ(host.link.isRunning(), steps[i].running) << "step " << i << " " << action;
		EXPECT_EQ(calls, steps[i].told) << "step " << i << " " << action;
	}
}

TEST_F(AppControllerTest, LoopStoppedForAVideoRunsAgainWhenTheVideoEnds)
{
	launch();
	controller->didBecomeActive();
	frameAt(0.01);
	controller->os()->stopUpdate(); // the game starts a full-screen video
	// This frame falls while the game has the loop stopped, so no step is taken.
	frameAt(0.02);
	EXPECT_EQ(app()->steps.size(), 1u);
	EXPECT_TRUE(controller->os()->stoppedByGame());

	controller->os()->startUpdate(); // the playlist ended or was cancelled
	EXPECT_FALSE(controller->os()->stoppedByGame());
	frameAt(0.03);
	EXPECT_EQ(app()->steps.size(), 2u);
}

TEST_F(AppControllerTest, PlaylistThatEndsRestartsTheLoopTheGameStoppedForIt)
{
	launch();
	controller->didBecomeActive();
	// As the game does for a video: play, show, stop the frame loop.
	lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
	// The file does not exist, so the player cannot play it.
	player->setSource("movies/missing.ogv");
	player->play();
	player->show();
	controller->os()->stopUpdate();
	ASSERT_FALSE(host.link.isRunning());
	// A movie that cannot play ends its one-item playlist.
	EXPECT_TRUE(testsupport::waitUntil([&] {
		// Polled until the link runs again, bounded by HANG_BOUND; the ended playlist must restart
		// the loop and clear the game's stop.
		pf::VideoPlayer::pollAll();
		return host.link.isRunning();
	}, testsupport::HANG_BOUND));
	EXPECT_FALSE(controller->os()->stoppedByGame());
}

TEST_F(AppControllerTest, ActivationListenersHearAfterTheShell)
{
	struct Listener : framework::AppActivationListener
	{
		Calls& calls;
		explicit Listener(Calls& c) : calls(c) {}
		void appBecameActive() override { calls.push_back("listener active"); }
		void appWillResignActive() override { calls.push_back("listener resign"); }
	} listener(calls);
	framework::AppActivationListeners::s_listeners.push_back(&listener);
	launch();
	controller->didBecomeActive();
	controller->willResignActive();
	// The list is global and holds a pointer to this stack object, so it is emptied while the
	// listener is still alive.
	framework::AppActivationListeners::s_listeners.clear();
	EXPECT_EQ(calls, (Calls{"activate 1", "activateAudio 1", "listener active", "activate 0", "activateAudio 0",
						  "listener resign"}));
}

TEST_F(AppControllerTest, RotationToTheOtherLandscapeResetsThenTellsTheApplication)
{
	launch();
	// Device orientation 4 becomes context orientation 3 (LANDSCAPE_RIGHT). The context is
	// reoriented and reset first, then the application hears of the new resolution and
	// orientation.
	controller->orientationChanged(4);
	EXPECT_EQ(calls, (Calls{"setOrientation 3", "reset 768x1024", "resolutionChanged", "orientationChanged"}));
	EXPECT_EQ(context->orientation(), Context::ORIENTATION_LANDSCAPE_RIGHT);
}

TEST_F(AppControllerTest, RotationsThatChangeNothing)
{
	launch();
	for (int device : {1, 2, 0, 5, 3}) // portraits refused, out of range, already landscape-left
	{
		// Not one call: neither the context nor the application is touched.
		controller->orientationChanged(device);
		EXPECT_TRUE(calls.empty()) << "device orientation " << device;
	}
}

TEST_F(AppControllerTest, EmptyOrientationListAllowsNoRotation)
{
	configureExtra = [](App::Configuration& config) { config.autoOrientations.clear(); };
	launch();
	EXPECT_EQ(controller->config().orientation, Context::ORIENTATION_LANDSCAPE_LEFT);
	// With no allowed orientations the launch still uses LANDSCAPE_LEFT, and device orientation 4
	// is refused.
	controller->orientationChanged(4);
	EXPECT_TRUE(calls.empty());
}

TEST_F(AppControllerTest, TerminationStopsTellsAndTearsDownInOrder)
{
	launch();
	controller->didBecomeActive();
	calls.clear();
	// The application is told it is inactive before it is deleted, and the view goes last.
	// Afterwards the controller has no application or context and refuses updates.
	controller->willTerminate();
	EXPECT_EQ(calls, (Calls{"activate 0", "activateAudio 0", "~app", "destroyView"}));
	EXPECT_FALSE(host.link.isRunning());
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_EQ(controller->context(), nullptr);
	EXPECT_FALSE(controller->allowUpdate());
}

TEST_F(AppControllerTest, TerminationWhileTheGameStoppedTheLoopDoesNotDeactivateTwice)
{
	launch();
	controller->didBecomeActive();
	controller->os()->stopUpdate();
	calls.clear();
	// The game's stop already told the application it was inactive, so termination only deletes it
	// and the view.
	controller->willTerminate();
	EXPECT_EQ(calls, (Calls{"~app", "destroyView"}));
}

TEST_F(AppControllerTest, LaunchingNotificationReachesTheGameOnceItIsUp)
{
	configureExtra = nullptr;
	AppController::LaunchOptions options;
	options.localNotification = "daily-bonus";
	// The fixture's controller is removed first so one with this test's hooks can take its place.
	controller.reset();
	// The application registers itself as a listener in its constructor, as the game core does.
	AppController::Hooks hooks;
	hooks.configure = [](App::Configuration& config, framework::OSInterface&) {
		config.renderer = {Context::PLATFORM_GLES2};
	};
	hooks.init = [this](framework::OSInterface* os, Context*) -> App* {
		RecordingApp* created = new RecordingApp(os, calls);
		pf::LocalNotifications::addListener(created);
		calls.push_back("init");
		return created;
	};
	auto factory = [this](Context::PlatformType, int, int, Context::OrientationType,
		std::function<void()>) -> lang::Ptr<Context> { return context = new RecordingContext(calls); };
	controller.reset(new AppController(host, factory, hooks));
	controller->didFinishLaunching(options);
	ASSERT_GE(calls.size(), 2u);
	// The launching notification is delivered after init, as the last call, once the application
	// listens.
	EXPECT_EQ(calls[calls.size() - 2], "init");
	EXPECT_EQ(calls.back(), "notification daily-bonus");
}

TEST_F(AppControllerTest, NotificationsWhileRunningReachTheListeners)
{
	launch();
	pf::LocalNotifications::addListener(app());
	controller->didReceiveLocalNotification("lives-full");
	// An empty notification reaches no listener.
	controller->didReceiveLocalNotification("");
	EXPECT_EQ(calls, (Calls{"notification lives-full"}));
}

TEST_F(AppControllerTest, OpeningByUrlDeliversItAndLaunchesFirstWhenNeeded)
{
	// Called before any launch: the controller launches first, so init runs, and the URL is
	// delivered last.
	controller->openURL("quarry://level/3");
	ASSERT_NE(App::get(), nullptr);
	EXPECT_EQ(calls.back(), "loadFromUrl quarry://level/3");
	EXPECT_NE(std::find(calls.begin(), calls.end(), "init"), calls.end());
}

TEST_F(AppControllerTest, KeysReachTheApplicationOncePerPress)
{
	launch();
	controller->keyEvent(App::KEY_SPACE, true);
	// A repeated press, like a repeated release, is dropped, so each change is told once.
	controller->keyEvent(App::KEY_SPACE, true);
	EXPECT_TRUE(app()->isKeyDown(App::KEY_SPACE));
	controller->keyEvent(App::KEY_SPACE, false);
	controller->keyEvent(App::KEY_SPACE, false);
	EXPECT_FALSE(app()->isKeyDown(App::KEY_SPACE));
	EXPECT_EQ(calls, (Calls{"keyDown SPACE", "keyUp SPACE"}));
}

TEST_F(AppControllerTest, OSInterfaceBehaviourTable)
{
	launch();
	framework::DesktopOSInterface& os = *controller->os();
	// allowSleep(false) disables the host's idle timer, and allowSleep(true) enables it again.
	os.allowSleep(false);
	EXPECT_TRUE(host.idleTimerDisabled);
	os.allowSleep(true);
	EXPECT_FALSE(host.idleTimerDisabled);
	EXPECT_EQ(os.getDefaultDataPath(), "");
	EXPECT_FALSE(os.isSilentProfile());
	EXPECT_TRUE(os.isFullscreen());
	EXPECT_TRUE(os.captureMouse(true));
	EXPECT_FALSE(os.isMouseCaptured());
	EXPECT_FALSE(os.setMousePosition(1, 2));
	// setResolution resets the context to the new size, then tells the application.
	os.setResolution(640, 480);
	EXPECT_EQ(calls, (Calls{"reset 640x480", "resolutionChanged"}));
}

} // namespace
} // fwtest
