#include "Fakes.h"
#include "pf/TestVideos.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/TempBundle.h"
#include <framework/linux/DataRootLock_linux.h>
#include <framework/linux/DesktopMain_linux.h>
#include <framework/linux/SDLHost_linux.h>
#include <framework/null/ManualDisplayLink.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <pf/Launcher.h>
#include <pf/VideoPlayer.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using framework::App;
using framework::AppController;
using framework::CommandLine;
using framework::DataRootLock;
using framework::FrameScript;
using framework::SDLHost;
using gr::Context;

namespace fwtest
{
namespace
{

/** The real SDL host on the offscreen driver, with a recording application and context. */
class SDLHostTest : public ::testing::Test
{
protected:
	Calls calls;
	lang::Ptr<RecordingContext> context;
	std::unique_ptr<SDLHost> host;
	std::unique_ptr<AppController> controller;

	void SetUp() override
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		host.reset(new SDLHost(1, true));
		AppController::Hooks hooks;
		hooks.configure = [](App::Configuration& config, framework::OSInterface&) {
			config.autoOrientations = {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT};
			config.renderer = {Context::PLATFORM_GLES2};
		};
		hooks.init = [this](framework::OSInterface* os, Context*) -> App* { return new RecordingApp(os, calls); };
		auto factory = [this](Context::PlatformType, int, int, Context::OrientationType orientation,
			std::function<void()>) -> lang::Ptr<Context> {
			context = new RecordingContext(calls);
			context->FakeContext::setOrientation(orientation);
			return context;
		};
		controller.reset(new AppController(*host, factory, hooks));
		controller->didFinishLaunching(AppController::LaunchOptions());
		send({window(SDL_WINDOWEVENT_FOCUS_GAINED)});
		calls.clear();
	}

	void TearDown() override
	{
		controller.reset();
		host.reset();
	}

	static SDL_Event key(SDL_EventType type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
	{
		SDL_Event e;
		SDL_zero(e);
		e.type = type;
		e.key.keysym.sym = sym;
		e.key.keysym.mod = mod;
		e.key.repeat = repeat;
		return e;
	}

	static SDL_Event button(SDL_EventType type, int x, int y, Uint32 which = 0, Uint8 b = SDL_BUTTON_LEFT)
	{
		SDL_Event e;
		SDL_zero(e);
		e.type = type;
		e.button.which = which;
		e.button.button = b;
		e.button.x = x;
		e.button.y = y;
		return e;
	}

	static SDL_Event motion(int x, int y, Uint32 which = 0)
	{
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEMOTION;
		e.motion.which = which;
		e.motion.x = x;
		e.motion.y = y;
		return e;
	}

	static SDL_Event finger(SDL_EventType type, SDL_FingerID id, float x, float y)
	{
		SDL_Event e;
		SDL_zero(e);
		e.type = type;
		e.tfinger.fingerId = id;
		e.tfinger.x = x;
		e.tfinger.y = y;
		return e;
	}

	SDL_Event window(Uint8 what)
	{
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_WINDOWEVENT;
		e.window.event = what;
		e.window.windowID = SDL_GetWindowID(host->window());
		return e;
	}

	void send(const std::vector<SDL_Event>& events)
	{
		for (const SDL_Event& e : events)
			host->handle(*controller, e);
	}
};

TEST_F(SDLHostTest, WindowIsTheLandscapeDeviceScreen)
{
	int w = 0, h = 0;
	SDL_GetWindowSize(host->window(), &w, &h);
	EXPECT_EQ(w, 1024);
	EXPECT_EQ(h, 768);
	EXPECT_FALSE(SDL_GetWindowFlags(host->window()) & SDL_WINDOW_RESIZABLE);
	EXPECT_EQ(host->glView()->backingWidth(), 1024);
}

TEST_F(SDLHostTest, LeftMouseButtonIsOneTouchOthersAndTouchMiceAreIgnored)
{
	send({motion(1, 1), button(SDL_MOUSEBUTTONDOWN, 10, 20, 0, SDL_BUTTON_RIGHT),
		button(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID), button(SDL_MOUSEBUTTONDOWN, 10, 20),
		motion(11, 21, SDL_TOUCH_MOUSEID), motion(12, 22), button(SDL_MOUSEBUTTONUP, 13, 23), motion(14, 24)});
	EXPECT_EQ(calls, (Calls{"mouseMove 10 20", "keyDown LBUTTON", "mouseMove 12 22", "mouseMove 13 23",
						  "keyUp LBUTTON"}));
}

TEST_F(SDLHostTest, FingersAreTouchesAtWindowPositions)
{
	send({finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 8, 0.25f, 0.5f)});
	ASSERT_EQ(App::get()->touches().size(), 2u);
	EXPECT_EQ(App::get()->touches()[0].x, 512);
	EXPECT_EQ(App::get()->touches()[0].y, 192);
	EXPECT_NE(App::get()->touches()[0].id, App::get()->touches()[1].id);
	send({finger(SDL_FINGERUP, 7, 0.5f, 0.25f)});
	ASSERT_EQ(App::get()->touches().size(), 1u);
	EXPECT_EQ(App::get()->touches()[0].x, 256);
}

TEST_F(SDLHostTest, KeysAndTheRotationShortcut)
{
	send({key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYDOWN, SDLK_a, KMOD_NONE, 1), key(SDL_KEYUP, SDLK_a),
		key(SDL_KEYDOWN, SDLK_F5), key(SDL_KEYDOWN, SDLK_UP, KMOD_LCTRL), key(SDL_KEYDOWN, SDLK_DOWN, KMOD_LCTRL),
		key(SDL_KEYDOWN, SDLK_RIGHT, KMOD_RCTRL), key(SDL_KEYUP, SDLK_RIGHT, KMOD_RCTRL)});
	EXPECT_EQ(calls, (Calls{"keyDown A", "keyUp A", "keyDown F5", "setOrientation 3", "reset 768x1024",
						  "resolutionChanged",
						  "orientationChanged"}));
	calls.clear();
	send({key(SDL_KEYDOWN, SDLK_LEFT, KMOD_LCTRL)});
	EXPECT_EQ(calls, (Calls{"setOrientation 1", "reset 768x1024", "resolutionChanged", "orientationChanged"}));
}

TEST_F(SDLHostTest, KeyMapping)
{
	struct Case
	{
		SDL_Keycode sym;
		App::KeyType key;
	};
	for (Case c : {Case{SDLK_z, App::KEY_Z}, Case{SDLK_0, App::KEY_0}, Case{SDLK_9, App::KEY_9},
			 Case{SDLK_F12, App::KEY_F12}, Case{SDLK_RETURN, App::KEY_RETURN}, Case{SDLK_RSHIFT, App::KEY_SHIFT},
			 Case{SDLK_ESCAPE, App::KEY_ESCAPE}, Case{SDLK_KP_PLUS, App::KEY_ADD},
			 Case{SDLK_VOLUMEUP, App::KEY_VOLUME_UP}, Case{SDLK_F13, App::KEY_NONE}})
		EXPECT_EQ(SDLHost::keyFor(c.sym), c.key) << c.sym;
}

TEST_F(SDLHostTest, WheelStepsGoToTheApplication)
{
	auto wheel = [](int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, Uint32 which = 0) {
		SDL_Event e;
		SDL_zero(e);
		e.type = SDL_MOUSEWHEEL;
		e.wheel.which = which;
		e.wheel.y = y;
		e.wheel.direction = direction;
		return e;
	};
	send({wheel(2), wheel(-1), wheel(1, SDL_MOUSEWHEEL_FLIPPED), wheel(0), wheel(1, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID)});
	EXPECT_EQ(calls, (Calls{"mouseWheel 2", "mouseWheel -1", "mouseWheel -1"}));
}

TEST_F(SDLHostTest, FocusAndMinimiseDriveActivationOncePerChange)
{
	send({window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_RESTORED),
		window(SDL_WINDOWEVENT_FOCUS_GAINED)});
	EXPECT_EQ(calls, (Calls{"activate 0", "activateAudio 0", "activate 1", "activateAudio 1"}));
	EXPECT_FALSE(host->quitRequested());
	send({window(SDL_WINDOWEVENT_CLOSE)});
	EXPECT_TRUE(host->quitRequested());
}

TEST_F(SDLHostTest, AllowSleepSwitchesTheScreensaver)
{
	controller->os()->allowSleep(false);
	EXPECT_FALSE(SDL_IsScreenSaverEnabled());
	controller->os()->allowSleep(true);
	EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

// The whole run loop: the game stops its frame loop for a movie, as the game
// core does; the host keeps giving the player its turns and the end of the
// playlist starts the frames again, so the run reaches its frame limit.
TEST(SDLHostRun, FramesRunAgainAfterTheGamesVideo)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	testsupport::TempBundle bundle;
	ASSERT_TRUE(pftest::makeTestVideo(bundle.path("intro.ogg"), 3));

	struct PlaylistEnd : pf::VideoPlayerListener
	{
		int ended = 0;
		int64_t framesWhenEnded = -1;
		const AppController* controller = nullptr;
		void onVideoPlaylistEnded(pf::VideoPlayer&, std::vector<pf::VideoPlayerPlayListItem>) override
		{
			++ended;
			framesWhenEnded = controller->frames();
		}
	} listener;
	lang::Ptr<pf::VideoPlayer> player;
	const int VIDEO_FRAME = 10;

	Calls calls;
	SDLHost host(1, true);
	AppController::Hooks hooks;
	hooks.configure = [](App::Configuration& config, framework::OSInterface&) {
		config.autoOrientations = {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT};
		config.renderer = {Context::PLATFORM_GLES2};
	};
	hooks.init = [&](framework::OSInterface* os, Context*) -> App* {
		RecordingApp* app = new RecordingApp(os, calls);
		app->onUpdate = [&, app] {
			if (app->steps.size() != size_t(VIDEO_FRAME))
				return;
			player = new pf::VideoPlayer;
			player->addListener(&listener);
			player->setSource("intro.ogg");
			player->play();
			player->show();
			app->getOSInterface()->stopUpdate();
		};
		return app;
	};
	auto factory = [&](Context::PlatformType, int, int, Context::OrientationType orientation,
		std::function<void()>) -> lang::Ptr<Context> {
		lang::Ptr<RecordingContext> context = new RecordingContext(calls);
		context->FakeContext::setOrientation(orientation);
		return context;
	};
	AppController controller(host, factory, hooks);
	listener.controller = &controller;

	CommandLine options;
	options.virtualClock = true;
	// The frames skipped during the movie count toward the limit: leave room
	// for ten seconds of them, far more than the movie takes.
	options.frames = VIDEO_FRAME + 600;
	options.launch.bundleRoot = bundle.dir();
	options.launch.appDataRoot = bundle.dir();

	// Had the loop stayed frozen the run would never reach its frame limit;
	// a quit event ends it after a while so the failure shows.
	std::atomic<bool> finished(false);
	std::thread watchdog([&] {
		testsupport::waitUntil([&] { return finished.load(); }, testsupport::HANG_BOUND,
			std::chrono::milliseconds(50));
		if (!finished)
		{
			SDL_Event quit;
			SDL_zero(quit);
			quit.type = SDL_QUIT;
			SDL_PushEvent(&quit);
		}
	});
	EXPECT_EQ(host.run(controller, options, FrameScript()), 0);
	finished = true;
	watchdog.join();

	EXPECT_EQ(listener.ended, 1);
	EXPECT_EQ(listener.framesWhenEnded, VIDEO_FRAME) << "no frame runs while the movie plays";
	const auto updates = std::count(calls.begin(), calls.end(), "update 3");
	EXPECT_GT(updates, VIDEO_FRAME) << "the frames ran again";
	EXPECT_EQ(updates + host.skippedFrames(), options.frames);
	EXPECT_EQ(calls.back(), "~app");
	player.reset();
}

// The game stops its frame loop and never starts it again: the frames it
// skips count toward the limit, so the run ends there instead of refreshing
// for ever. A hang shows as CTest's timeout for this test.
TEST(SDLHostRun, RunEndsAtTheFrameLimitWhenTheGameStopsItsLoop)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	struct Case
	{
		int framerate;
		int stopAtFrame;
		int frames;
		int64_t refreshes;
	};
	const Case cases[] = {
		{60, 5, 12, 12},
		{30, 5, 12, 24}, // two refreshes a frame, also for the skipped ones
		{60, 1, 3, 3},
		{60, 4, 4, 4}, // the limit is reached by the frame that stops the loop
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE("framerate " + std::to_string(c.framerate) + " stop at " + std::to_string(c.stopAtFrame));
		testsupport::TempBundle bundle;
		Calls calls;
		SDLHost host(1, true);
		AppController::Hooks hooks;
		hooks.configure = [&](App::Configuration& config, framework::OSInterface&) {
			config.autoOrientations = {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT};
			config.renderer = {Context::PLATFORM_GLES2};
			config.framerate = c.framerate;
		};
		hooks.init = [&](framework::OSInterface* os, Context*) -> App* {
			RecordingApp* app = new RecordingApp(os, calls);
			app->onUpdate = [&c, app] {
				if (app->steps.size() == size_t(c.stopAtFrame))
					app->getOSInterface()->stopUpdate();
			};
			return app;
		};
		auto factory = [&](Context::PlatformType, int, int, Context::OrientationType orientation,
			std::function<void()>) -> lang::Ptr<Context> {
			lang::Ptr<RecordingContext> context = new RecordingContext(calls);
			context->FakeContext::setOrientation(orientation);
			return context;
		};
		AppController controller(host, factory, hooks);
		CommandLine options;
		options.virtualClock = true;
		options.frames = c.frames;
		options.launch.bundleRoot = bundle.dir();
		options.launch.appDataRoot = bundle.dir();

		EXPECT_EQ(host.run(controller, options, FrameScript()), 0);
		EXPECT_EQ(std::count(calls.begin(), calls.end(), "update 3"), c.stopAtFrame);
		EXPECT_EQ(host.skippedFrames(), c.frames - c.stopAtFrame);
		EXPECT_EQ(static_cast<framework::ManualDisplayLink&>(host.displayLink()).refreshes(), c.refreshes);
		EXPECT_EQ(calls.back(), "~app");
	}
}

/**
 * The program's run (framework::runDesktop, headless on the virtual clock)
 * with a recording application; what it does each frame is the test's.
 */
struct DesktopRun
{
	Calls calls;
	testsupport::TempBundle bundle;
	/** Called with the application and its frame number, from 1. */
	std::function<void(RecordingApp&, size_t)> onFrame;
	std::function<void(RecordingApp&)> onCreate;

	int run(int frames)
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		AppController::Hooks hooks;
		hooks.configure = [](App::Configuration& config, framework::OSInterface&) {
			config.autoOrientations = {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT};
			config.renderer = {Context::PLATFORM_GLES2};
		};
		hooks.init = [this](framework::OSInterface* os, Context*) -> App* {
			RecordingApp* app = new RecordingApp(os, calls);
			app->onUpdate = [this, app] {
				if (onFrame)
					onFrame(*app, app->steps.size());
			};
			if (onCreate)
				onCreate(*app);
			return app;
		};
		auto factory = [this](Context::PlatformType, int, int, Context::OrientationType orientation,
			std::function<void()>) -> lang::Ptr<Context> {
			lang::Ptr<RecordingContext> context = new RecordingContext(calls);
			context->FakeContext::setOrientation(orientation);
			return context;
		};
		const std::string limit = std::to_string(frames);
		const char* argv[] = {"quarry", "--virtual-clock", "--frames", limit.c_str(), "--data-root",
			bundle.dir().c_str(), "--bundle-root", bundle.dir().c_str()};
		return framework::runDesktop(int(sizeof(argv) / sizeof(argv[0])), argv, hooks, factory);
	}

	long updates() const { return std::count(calls.begin(), calls.end(), "update 3"); }
};

// The scripts' requestExit raises the application's quit flag: the run ends
// there, through the normal termination, with the game's code.
TEST(SDLHostRun, TheGameEndsTheRunByAskingToQuit)
{
	for (int code : {0, 3})
	{
		SCOPED_TRACE(code);
		DesktopRun run;
		run.onFrame = [code](RecordingApp& app, size_t frame) {
			if (frame == 4)
				app.quit(code);
		};
		EXPECT_EQ(run.run(100), code);
		EXPECT_EQ(run.updates(), 4) << "no frame after the one that asked";
		EXPECT_EQ(run.calls.back(), "~app");
	}
}

// Whatever the type of what escapes a frame, the run ends the same way: the
// application is deactivated and deleted (the game saves in its destructor),
// then the program exits with 1. Also when the deactivation fails in turn.
TEST(SDLHostRun, AnExceptionOfAnyTypeEndsTheRunThroughTheNormalShutdown)
{
	const std::vector<std::pair<const char*, std::function<void()>>> throws = {
		{"lang::Exception", [] { throw lang::Exception(lang::Format("broken frame")); }},
		{"std::exception", [] { throw std::runtime_error("broken frame"); }},
		{"anything else", [] { throw 42; }},
	};
	for (const auto& [name, raise] : throws)
	{
		for (bool deactivationFails : {false, true})
		{
			SCOPED_TRACE(std::string(name) + (deactivationFails ? ", deactivation fails" : ""));
			DesktopRun run;
			bool crashed = false;
			run.onFrame = [&](RecordingApp&, size_t frame) {
				if (frame == 3)
				{
					crashed = true;
					raise();
				}
			};
			if (deactivationFails)
				run.onCreate = [&](RecordingApp& app) {
					app.onDeactivate = [&] {
						if (crashed)
							throw std::runtime_error("cannot pause");
					};
				};
			EXPECT_EQ(run.run(100), 1);
			EXPECT_EQ(run.updates(), 3);
			ASSERT_GE(run.calls.size(), 2u);
			EXPECT_EQ(run.calls.back(), "~app");
		}
	}
}

// A run holds its data root while it plays and lets go of it when it ends,
// also while the process lives on: a second run in the same process on the
// same root plays (it is not taken for another copy), and after it the root
// is free again.
TEST(SDLHostRun, TheDataRootIsHeldWhileTheRunPlaysAndFreeOnceItEnds)
{
	DesktopRun run;
	DataRootLock::State whilePlaying = DataRootLock::UNAVAILABLE;
	run.onFrame = [&](RecordingApp&, size_t frame) {
		if (frame == 2)
			whilePlaying = DataRootLock(run.bundle.dir()).state();
	};
	for (int i = 1; i <= 2; ++i)
	{
		SCOPED_TRACE("run " + std::to_string(i));
		run.calls.clear();
		whilePlaying = DataRootLock::UNAVAILABLE;
		EXPECT_EQ(run.run(3), 0);
		EXPECT_EQ(run.updates(), 3);
		EXPECT_EQ(whilePlaying, DataRootLock::TAKEN);
		EXPECT_EQ(DataRootLock(run.bundle.dir()).state(), DataRootLock::HELD) << "the root is still taken after the run";
	}
}

/**
 * The program's log as its main holds it, past the run: what reaches it
 * once it is going is a fault. Going, it ends the standard input of the
 * program, which the opener reads, and with lingers set waits for the
 * opener's end (the file ended) before it goes.
 */
class GoingLog : public lang::log::Listener
{
public:
	GoingLog(int input, const std::string& ended, bool lingers) : m_input(input), m_ended(ended), m_lingers(lingers)
	{
		lang::log::addListener(this);
	}

	~GoingLog() override
	{
		m_going = true;
		::close(m_input);
		if (m_lingers)
		{
			EXPECT_TRUE(testsupport::waitUntil([this] { return ::access(m_ended.c_str(), F_OK) == 0; },
				testsupport::HANG_BOUND)) << "the opener did not end";
			// Its end would be logged at once: this short wait makes sure it is not.
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
		}
		lang::log::removeListener(this);
		std::lock_guard<std::mutex> lock(m_mutex);
		EXPECT_EQ("", m_late) << "logged while the log was going";
	}

	void onLogEvent(const lang::log::Event& event) override
	{
		if (!m_going)
			return;
		std::lock_guard<std::mutex> lock(m_mutex);
		m_late += event.message + "\n";
	}

private:
	int m_input;
	std::string m_ended;
	bool m_lingers;
	std::atomic<bool> m_going{false};
	std::mutex m_mutex;
	std::string m_late;
};

// A program of its own, run by AnOpenerEndingAsTheProgramExitsReachesNoLogThatIsGoing: one
// link opened, without waiting, by the opener found in PATH, and the run ends.
TEST(SDLHostRunChild, DISABLED_OpensALinkAndEnds)
{
	const char* ended = std::getenv("QUARRY_OPENER_ENDED");
	if (!ended)
		GTEST_SKIP() << "run by SDLHostRun.AnOpenerEndingAsTheProgramExitsReachesNoLogThatIsGoing";
	int input[2];
	ASSERT_EQ(0, ::pipe2(input, O_CLOEXEC));
	ASSERT_EQ(STDIN_FILENO, ::dup2(input[0], STDIN_FILENO));
	::close(input[0]);
	GoingLog log(input[1], ended, std::getenv("QUARRY_LOG_LINGERS") != nullptr);
	DesktopRun run;
	bool opened = false;
	run.onFrame = [&opened](RecordingApp& app, size_t frame) {
		if (frame == 1)
			opened = lang::Ptr<pf::Launcher>(new pf::Launcher)->openURLWithoutWaiting("https://example.org/");
		if (frame == 2)
			app.quit(0);
	};
	EXPECT_EQ(run.run(100), 0);
	EXPECT_TRUE(opened);
}

// The browser's opener may end, failing, just as the program exits, while
// the program's log goes (main holds it past the run). The thread that
// learns of the opener's end and logs it stops with the run: nothing
// reaches a log that is going or gone, and an opener that never ends does
// not hold up the exit. Each round is a program of its own; its log either
// lingers while it goes until the opener has ended, or goes at once and
// races the opener's end.
TEST(SDLHostRun, AnOpenerEndingAsTheProgramExitsReachesNoLogThatIsGoing)
{
	testsupport::TempBundle scratch;
	const char* path = std::getenv("PATH");
	struct Round
	{
		bool endsWithTheLog;
		bool logLingers;
	};
	std::vector<Round> rounds;
	for (int i = 0; i < 4; ++i)
		rounds.push_back({true, true});
	for (int i = 0; i < 8; ++i)
		rounds.push_back({true, false});
	rounds.push_back({false, false});
	for (size_t i = 0; i < rounds.size(); ++i)
	{
		const Round& round = rounds[i];
		SCOPED_TRACE("round " + std::to_string(i) + (round.endsWithTheLog ? "" : ", the opener never ends") +
			(round.logLingers ? ", the log lingers" : ""));
		const std::string ended = scratch.path("ended-" + std::to_string(i));
		const std::string pid = scratch.path("opener-" + std::to_string(i));
		// It reads its standard input, the program's, which ends when the log goes.
		scratch.write("xdg-open", "#!/bin/sh\necho $$ > '" + pid + "'\n" +
			(round.endsWithTheLog ? "cat > /dev/null\n: > '" + ended + "'\nexit 3\n" : "exec sleep 100000\n"));
		ASSERT_EQ(0, ::chmod(scratch.path("xdg-open").c_str(), 0755));

		std::vector<std::string> env;
		for (char** e = environ; *e != nullptr; ++e)
			if (std::string(*e).rfind("PATH=", 0) != 0)
				env.push_back(*e);
		env.push_back("PATH=" + scratch.dir() + (path ? ":" + std::string(path) : ""));
		env.push_back("QUARRY_OPENER_ENDED=" + ended);
		if (round.logLingers)
			env.push_back("QUARRY_LOG_LINGERS=1");
		const std::string output = scratch.path("run-" + std::to_string(i) + ".log");
		testsupport::ChildProcess program =
			testsupport::ChildProcess::startTest("SDLHostRunChild.DISABLED_OpensALinkAndEnds", env, output);
		ASSERT_TRUE(program.running());
		int status = 0;
		const bool exited = program.wait(testsupport::HANG_BOUND, &status);
		EXPECT_TRUE(exited && WIFEXITED(status) && WEXITSTATUS(status) == 0)
			<< testsupport::describeStatus(status) << "\n" << testsupport::readFile(output);

		// The opener is no child of the test: ended here when it stays.
		EXPECT_TRUE(testsupport::waitUntil([&] { return !testsupport::readFile(pid).empty(); }, testsupport::HANG_BOUND));
		const pid_t opener = std::atoi(testsupport::readFile(pid).c_str());
		if (!round.endsWithTheLog && opener > 0)
			::kill(opener, SIGKILL);
	}
}

} // namespace
} // fwtest
