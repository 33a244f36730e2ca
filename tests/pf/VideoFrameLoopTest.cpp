/*
 * Drives the shell's AppController with a fake host, context and app, and checks that a video
 * started from inside a frame update holds the frame loop while it plays and lets it run again
 * once the playlist ends. The app's onUpdate hook starts the video on its third step and stops
 * updates, and the test's own loop then advances the fake display link by a sixtieth of a second,
 * refreshes it and polls every player until five more steps ran or the hang bound passed.
 */
#include "TempAppData.h"
#include "TempBundle.h"
#include "TestVideos.h"
#include "support/BoundedWait.h"

#include <framework/Fakes.h>
#include <pf/VideoPlayer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using framework::App;
using framework::AppController;
using gr::Context;

class EndOfPlaylist : public pf::VideoPlayerListener
{
public:
	int ended = 0;
	void onVideoPlaylistEnded(pf::VideoPlayer&, std::vector<pf::VideoPlayerPlayListItem>) override { ++ended; }
};

// The shell's own controller and OS interface around a game that plays a
// video the way the game core does: play, show, then stop the frame loop.
TEST(VideoFrameLoop, LoopRunsAgainAfterThePlaylist)
{
	pftest::TempAppData appData;
	pftest::TempBundle bundle;
	ASSERT_TRUE(pftest::makeTestVideo(bundle.path("intro.ogg"), 3));

	fwtest::Calls calls;
	fwtest::FakeHost host(calls);
	AppController::Hooks hooks;
	hooks.configure = [](App::Configuration& config, framework::OSInterface&) {
		config.autoOrientations = {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT};
		config.renderer = {Context::PLATFORM_GLES2};
	};
	fwtest::RecordingApp* app = nullptr;
	hooks.init = [&](framework::OSInterface* os, Context*) -> App* { return app = new fwtest::RecordingApp(os, calls); };
	auto factory = [&](Context::PlatformType, int, int, Context::OrientationType, std::function<void()>) -> lang::Ptr<Context> {
		return new fwtest::RecordingContext(calls);
	};
	AppController controller(host, factory, hooks);
	AppController::LaunchOptions options;
	options.appDataRoot = appData.dir();
	options.bundleRoot = bundle.dir();
	controller.didFinishLaunching(options);
	// The players get the controller's own OS interface, so the restart at the playlist's end
	// reaches the loop the game stopped; it is cleared again before the checks.
	pf::VideoPlayer::setOSInterface(controller.os());
	controller.didBecomeActive();
	ASSERT_NE(app, nullptr);

	EndOfPlaylist listener;
	lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
	int framesBeforeVideo = -1;
	app->onUpdate = [&] {
		// Runs the body once: framesBeforeVideo stays -1 until the video starts, and the first two
		// steps pass untouched so the loop is known to be running.
		if (framesBeforeVideo >= 0 || app->steps.size() < 3)
			return;
		framesBeforeVideo = static_cast<int>(app->steps.size());
		player->addListener(&listener);
		player->setSource("intro.ogg");
		player->play();
		player->show();
		app->getOSInterface()->stopUpdate();
	};

	// The run loop: every refresh gives the players their turn.
	const auto deadline = std::chrono::steady_clock::now() + testsupport::HANG_BOUND;
	int framesDuringVideo = -1;
	// Ends at framesBeforeVideo + 5 steps; while framesBeforeVideo is still -1 that is 4, which
	// the first steps reach only after the video has started.
	while (std::chrono::steady_clock::now() < deadline && static_cast<int>(app->steps.size()) < framesBeforeVideo + 5)
	{
		host.link.now += 1.0 / 60;
		host.link.refresh();
		// Keeps the step count from each refresh before the playlist ended; if it still equals
		// framesBeforeVideo at the end, no step ran during the video.
		if (listener.ended == 0 && framesBeforeVideo >= 0)
			framesDuringVideo = static_cast<int>(app->steps.size());
		pf::VideoPlayer::pollAll();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	pf::VideoPlayer::setOSInterface(nullptr);

	EXPECT_EQ(framesDuringVideo, framesBeforeVideo) << "no frame runs while the video plays";
	EXPECT_EQ(listener.ended, 1);
	EXPECT_TRUE(host.link.isRunning());
	EXPECT_FALSE(controller.os()->stoppedByGame());
	EXPECT_GE(static_cast<int>(app->steps.size()), framesBeforeVideo + 5) << "the frame loop runs again";
	// The player is released before the controller ends and the app is deleted.
	player.reset();
	controller.willTerminate();
	App::deleteApp();
}

} // namespace
