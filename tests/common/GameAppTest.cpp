// The application: the two start-up hooks, start-up, the frame (zoom, keys,
// volume, the crash report), input and activation.

#include "GameAppFixture.h"
#include "GameCenterScreens.h"
#include "game/FakeGraphics.h"
#include <ads/AdPlatform.h>
#include <framework/linux/ViewController_linux.h>
#include <audio/AudioOutput.h>
#include <pf/AppSettings.h>
#include <pf/DeviceInfo.h>
#include <util/SHA1.h>
#include <cmath>

namespace coretest
{
namespace
{

using framework::App;
using framework::TouchEvent;

class GameAppTest : public GameAppFixture
{
protected:
	static std::vector<std::string> errors(RecordingListener& log, const std::string& tag)
	{
		std::vector<std::string> result;
		for (const lang::log::Event& e : log.eventsWithTag(tag))
			if (e.priority == lang::log::ERROR)
				result.push_back(e.message);
		return result;
	}
};

TEST_F(GameAppTest, ConfigureAsksForTheLandscapePadOnOpenGLES2AndKeepsTheRest)
{
	startWith(recordingLogic());
	EXPECT_EQ((std::vector<gr::Context::OrientationType>{gr::Context::ORIENTATION_LANDSCAPE_LEFT,
				  gr::Context::ORIENTATION_LANDSCAPE_RIGHT}),
		config.autoOrientations);
	EXPECT_EQ(768, config.width);
	EXPECT_EQ(1024, config.height);
	EXPECT_EQ(std::vector<gr::Context::PlatformType>{gr::Context::PLATFORM_GLES2}, config.renderer);
	const App::Configuration defaults;
	EXPECT_EQ(defaults.framerate, config.framerate);
	EXPECT_EQ(defaults.bits, config.bits);
	EXPECT_EQ(defaults.orientation, config.orientation);
	EXPECT_EQ(App::get(), app.get());
	EXPECT_EQ("data_ipad/shaders/", context->shaderPath());
}

TEST_F(GameAppTest, StartUpGlobals)
{
	startWith(recordingLogic());
	const std::pair<const char*, std::string> globals[] = {
		{"imagePath", "images"},
		{"fontPath", "fonts"},
		{"audioPath", "audio"},
		{"localizationPath", "localization"},
		{"levelPath", "levels"},
		{"scriptPath", "scripts"},
		{"commonScriptPath", "scripts_common"},
		{"deviceModel", "ipad"},
		{"isLiteVersion", "true"},
		{"isPremium", "false"},
		{"showCursor", "false"},
		{"isHDVersion", "false"},
		// The local Game Center service and the free edition's ad controller.
		{"gameCenterSupported", "true"},
		{"g_AdsSupported", "true"},
		{"g_iOSVersion", lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getOSVersion()},
		{"_G.type(res.getLocale)", "function"},
		{"res == _G.res", "true"},
		{"res.getLocale()", "en_EN"},
		{"_G.type(g_gamePurchasesTable)", "table"},
	};
	for (const auto& [expression, value] : globals)
		EXPECT_EQ(value, eval(expression)) << expression;
}

TEST_F(GameAppTest, EveryKeyNameIsFalseInTheThreeKeyTablesBeforeTheFirstFrame)
{
	startWith(recordingLogic());
	for (const char* table : {"keyPressed", "keyReleased", "keyHold"})
	{
		int entries = 0;
		for (int key = 0; key < App::KEY_COUNT; ++key)
		{
			const std::string name = App::toString(App::KeyType(key));
			EXPECT_EQ("false", eval(std::string(table) + "['" + name + "']")) << table << " " << name;
		}
		run(std::string("__n = 0 for _ in _G.pairs(") + table + ") do __n = __n + 1 end");
		entries = int(game().getNumber("__n"));
		EXPECT_EQ(App::KEY_COUNT, entries) << table;
	}
}

// First start: every persistent file had to be created. The script hears of
// each, in load order, after it has run and before its start-up assets.
TEST_F(GameAppTest, FileCreatedMessagesReachTheScriptInOrderAfterItRan)
{
	startWith(recordingLogic());
	EXPECT_EQ((std::vector<std::string>{"updateValues", "File Created:highscores.lua", "File Created:settings.lua",
				  "File Created:bi_data.lua", "File Created:gamepurchases.lua", "File Created:zorbitpurchases.lua",
				  "File Created:episodepurchases.lua", "createStartUpAssets"}),
		list("calls"));
	EXPECT_TRUE(game().failedLuaFiles().empty());

	// The next start finds them all.
	app.reset();
	start();
	EXPECT_EQ((std::vector<std::string>{"updateValues", "createStartUpAssets"}), list("calls"));
}

// Test ads are asked for only where the player's settings say so; the
// script is told exactly what the ads bridge tells it.
TEST_F(GameAppTest, TestAdsOnlyWhenTheSettingSaysSo)
{
	// A second start, so that no file has to be created.
	startWith(recordingLogic());
	app.reset();
	start();
	const std::vector<std::string> plain = list("calls");
	EXPECT_EQ((std::vector<std::string>{"updateValues", "createStartUpAssets"}), plain);
	run("calls = {}");
	game().setUseTestAds(true);
	const std::vector<std::string> toldTestAds = list("calls");

	app.reset();
	lang::Ptr<pf::AppSettings>(new pf::AppSettings())->setBoolean(GameApp::TEST_ADS_SETTING, true);
	start();
	std::vector<std::string> expected = plain;
	expected.insert(expected.end() - 1, toldTestAds.begin(), toldTestAds.end());
	EXPECT_EQ(expected, list("calls"));
}

// A script without the start-up callbacks still starts: each missing one is
// logged and skipped, and the load failures are dropped.
TEST_F(GameAppTest, MissingStartUpCallbacksAreLoggedAndSkipped)
{
	lang::Ptr<pf::AppSettings>(new pf::AppSettings())->setBoolean(GameApp::TEST_ADS_SETTING, true);
	RecordingListener log;
	startWith(R"(
		function updateValues() end
		onLoadLuaFileFail = nil
		function update() end
		function draw() end
	)");
	EXPECT_TRUE(game().isGameLogicLoaded());
	EXPECT_TRUE(game().failedLuaFiles().empty());
	EXPECT_EQ((std::vector<std::string>{"The game logic has no function onLoadLuaFileFail: skipped",
				  "The game logic has no function set_ads_use_test_mode: skipped",
				  "The game logic has no function createStartUpAssets: skipped"}),
		errors(log, "GameApp"));
	frame();
}

// The scripts' camera sets the application's zoom values.
TEST_F(GameAppTest, CameraValuesReachTheApplication)
{
	startWith(recordingLogic());
	run("setWorldScale(2)");
	EXPECT_EQ(2.0f, app->getPinchBaseScale()) << "a pinch starts from the scripts' scale";
	run("setWorldScale(0)");
	EXPECT_EQ(2.0f, app->getPinchBaseScale()) << "a refused scale changes nothing";
	run("setMaxWorldScale(3.5) resetMouseWheelScale(1.5)");
	EXPECT_EQ(3.5f, app->getMaxWorldScale());
	EXPECT_EQ(1.5f, app->getWheelZoom());
	EXPECT_EQ(1.5f, app->getLastWheelZoom()) << "no zoom change is left to pass on";
}

// A game logic that is missing or does not load is reported, and the
// program still starts and runs its frames, empty.
TEST_F(GameAppTest, WithoutAGameLogicTheFramesRunEmpty)
{
	const std::pair<const char*, std::string> cases[] = {
		{"missing", ""},
		{"not encrypted", "function update() end"},
		{"syntax error", "function update("},
		{"error while it runs", "_G.error('no start')"},
	};
	for (const auto& [what, content] : cases)
	{
		SCOPED_TRACE(what);
		pftest::TempAppData freshAppData;
		if (std::string(what) == "not encrypted")
			bundle.write(GAME_LOGIC, content);
		else if (!content.empty())
			writeGameLogic(content);
		start();
		EXPECT_FALSE(game().isGameLogicLoaded());
		for (int i = 0; i < 3; ++i)
			frame();
		app->activate(false);
		app->activate(true);
		app->resolutionChanged();
		app->mouseWheel(1);
		app->keyDown(App::KEY_BACK);
		frame();
		EXPECT_EQ(4, context->presents);
		context->presents = 0;
		const std::vector<AnalyticsEvent> logged = analyticsEvents(freshAppData.read("analytics.jsonl"));
		ASSERT_FALSE(logged.empty());
		EXPECT_EQ("Loading gamelogic failed", logged.front().name);
		app.reset();
		std::filesystem::remove(bundle.path(GAME_LOGIC));
	}
}

TEST_F(GameAppTest, MasterVolumeFromTheSettings)
{
	const std::pair<const char*, float> cases[] = {
		{"settings.volume = 0.35", 0.35f},
		{"settings.volume = '0.35'", 0.35f},
		{"", 1.0f},
		{"settings.volume = 'loud'", 1.0f},
		{"settings = nil", 1.0f},
	};
	for (const auto& [code, volume] : cases)
	{
		SCOPED_TRACE(code);
		pftest::TempAppData firstStart;
		startWith(recordingLogic(code));
		EXPECT_FLOAT_EQ(volume, masterVolume());
		app.reset();
	}
}

TEST_F(GameAppTest, TheFive2DShadersArePreloadedOnOpenGLES2Only)
{
	startWith(recordingLogic());
	EXPECT_EQ((std::vector<std::string>{"data_ipad/shaders/2d-sprite-alpha-masked 0", "data_ipad/shaders/2d-sprite 0",
				  "data_ipad/shaders/2d-sprite-alpha 0", "data_ipad/shaders/2d-vertexcolor-alpha 0",
				  "data_ipad/shaders/2d-vertexcolor 0"}),
		context->shaders);

	app.reset();
	context = new ShaderContext;
	context->platformType = gr::Context::PLATFORM_GLES1;
	start();
	EXPECT_TRUE(context->shaders.empty());
}

// The customer's identity goes to analytics as a digest only, and into no log line.
TEST_F(GameAppTest, CustomerStringIsSentAsAHashAndNotPrinted)
{
	RecordingListener log;
	startWith(recordingLogic("customerString = 'customer-4711'"));
	const std::vector<AnalyticsEvent> logged = events();
	const AnalyticsEvent expected{"Customer String", {{"ID", util::SHA1::hash(std::string("customer-4711"))}}};
	EXPECT_EQ(1, std::count(logged.begin(), logged.end(), expected));
	EXPECT_EQ(std::string::npos, appData.read("analytics.jsonl").find("customer-4711"));
	for (const lang::log::Event& e : log.events())
		EXPECT_EQ(std::string::npos, e.message.find("customer-4711")) << e.message;
}

TEST_F(GameAppTest, StartUpReportsTheDeviceToAnalyticsOnce)
{
	startWith(recordingLogic("customerString = 'c'"));
	frame();
	pf::DeviceInfo device;
	ASSERT_FALSE(device.getModel().empty());
	const AnalyticsEvent expected{
		"Device Info", {{"Hardware Model", device.getModel()}, {"OS Version", device.getOSVersion()}}};
	std::vector<std::string> names;
	for (const AnalyticsEvent& e : events())
	{
		names.push_back(e.name);
		if (e.name == "Device Info")
		{
			EXPECT_EQ(expected, e);
		}
	}
	EXPECT_EQ((std::vector<std::string>{"Customer String", "Device Info"}), names);
}

TEST_F(GameAppTest, AnalyticsSessionSpansTheRunAndTheSavesAreWrittenAtTheEnd)
{
	startWith(recordingLogic("function update() settings.lastFrame = 7 end"));
	frame();
	app.reset();
	std::vector<std::string> lines;
	std::istringstream log(appData.read("analytics.jsonl"));
	for (std::string line; std::getline(log, line);)
		lines.push_back(line);
	ASSERT_FALSE(lines.empty());
	EXPECT_NE(std::string::npos, lines.front().find("\"session\":\"start\"")) << lines.front();
	EXPECT_NE(std::string::npos, lines.back().find("\"session\":\"end\"")) << lines.back();

	start();
	EXPECT_EQ("7", eval("settings.lastFrame"));
}

// --- the frame ---

TEST_F(GameAppTest, EasedWheelZoom)
{
	startWith(recordingLogic());
	app->mouseWheel(1);
	frame(0.25f);
	// From 1 to 1.2 in 0.5 s, easing out: (p - 1)^3 + 1 of the way at p = 0.5.
	EXPECT_FLOAT_EQ(1.175f, app->getWheelZoom());
	frame(0.3f);
	EXPECT_FLOAT_EQ(1.2f, app->getWheelZoom()) << "the ease is over";
	frame(0.3f);
	EXPECT_FLOAT_EQ(1.2f, app->getWheelZoom());

	// The target stays within 0.01..100, and so does every eased value.
	app->mouseWheel(1000);
	frame(0.25f);
	EXPECT_LE(app->getWheelZoom(), 100.0f);
	frame(0.3f);
	EXPECT_FLOAT_EQ(100.0f, app->getWheelZoom());
	app->resetWheelZoom(0.05f);
	app->mouseWheel(-1000);
	frame(1.0f);
	EXPECT_FLOAT_EQ(0.01f, app->getWheelZoom());

	// Without easing the wheel zooms at once, without limits; CONTROL holds it.
	run("enableSmoothZooming(false)");
	app->resetWheelZoom(99.0f);
	app->mouseWheel(10);
	EXPECT_FLOAT_EQ(101.0f, app->getWheelZoom());
	app->setKeyDown(App::KEY_CONTROL, true);
	app->mouseWheel(10);
	EXPECT_FLOAT_EQ(101.0f, app->getWheelZoom());
	app->setKeyDown(App::KEY_CONTROL, false);
	// SHIFT makes the steps fine; below 1 they are half as big.
	app->resetWheelZoom(0.5f);
	app->setKeyDown(App::KEY_SHIFT, true);
	app->mouseWheel(2);
	EXPECT_FLOAT_EQ(0.51f, app->getWheelZoom());
}

// A wheel step while an ease runs goes on from where it is; the limit for
// speeding it up is the script's maximum world scale, or the eased zoom's
// own limit (100) while the script has set none.
TEST_F(GameAppTest, WheelStepDuringAnEase)
{
	struct Case
	{
		const char* what;
		float maxWorldScale; // 0: not set
		float after; // the zoom 0.375 s after the second step
	};
	const Case cases[] = {
		// Target 1.2 + 0.1, over the 0.75 s the first ease had left: (0.5 - 1)^3 + 1 of the way.
		{"no maximum set", 0.0f, 1.175f + 0.125f * 0.875f},
		{"within the maximum", 2.0f, 1.175f + 0.125f * 0.875f},
		// Beyond it, a new 0.5 s ease by a whole step: 0.75 of it gone.
		{"beyond the maximum", 1.1f, 1.175f + 0.2f * (1.0f - 0.25f * 0.25f * 0.25f)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		startWith(recordingLogic());
		if (c.maxWorldScale > 0)
			app->setMaxWorldScale(c.maxWorldScale);
		app->mouseWheel(1);
		frame(0.25f);
		app->mouseWheel(1);
		frame(0.375f);
		EXPECT_NEAR(c.after, app->getWheelZoom(), 1e-5f);
		app.reset();
	}
}

TEST_F(GameAppTest, PinchZoomsByTheFingersDistance)
{
	startWith(recordingLogic());
	const char a = 0, b = 0;
	app->touchBegan(TouchEvent(&a, 100, 100));
	app->touchBegan(TouchEvent(&b, 200, 100));
	frame();
	EXPECT_FLOAT_EQ(1.0f, app->getWheelZoom());
	app->touchMoved(TouchEvent(&b, 300, 100));
	frame();
	EXPECT_FLOAT_EQ(2.0f, app->getWheelZoom());
	app->touchMoved(TouchEvent(&b, 150, 100));
	frame();
	EXPECT_FLOAT_EQ(0.5f, app->getWheelZoom());

	// The next pinch starts from the script's world scale, not where the last one ended.
	app->touchEnded(TouchEvent(&b, 150, 100));
	frame();
	app->setPinchBaseScale(3.0f);
	app->touchBegan(TouchEvent(&b, 100, 200));
	frame();
	EXPECT_FLOAT_EQ(3.0f, app->getWheelZoom());
	app->touchMoved(TouchEvent(&b, 100, 300));
	frame();
	EXPECT_FLOAT_EQ(6.0f, app->getWheelZoom());

	// Fingers that come down on one point do not zoom until a new pinch begins.
	app->touchEnded(TouchEvent(&a, 0, 0));
	app->touchEnded(TouchEvent(&b, 0, 0));
	frame();
	app->setPinchBaseScale(1.0f);
	app->touchBegan(TouchEvent(&a, 50, 50));
	app->touchBegan(TouchEvent(&b, 50, 50));
	frame();
	app->touchMoved(TouchEvent(&b, 250, 50));
	frame();
	EXPECT_FLOAT_EQ(1.0f, app->getWheelZoom());
	EXPECT_TRUE(std::isfinite(app->getWheelZoom()));
}

// The watched keys reach the scripts for the one frame after they went down
// or up; a key pressed and released between two frames is both.
TEST_F(GameAppTest, WatchedKeysArePublishedForOneFrame)
{
	startWith(recordingLogic(R"(
		seen = {}
		function update()
			seen[#seen + 1] = _G.string.format("%s %s %s %s %s", _G.tostring(keyPressed.LBUTTON),
				_G.tostring(keyReleased.LBUTTON), _G.tostring(keyHold.LBUTTON), _G.tostring(keyPressed.KEY_BACK),
				_G.tostring(keyHold.KEY_MENU))
		end
	)"));
	app->keyDown(App::KEY_LBUTTON);
	app->keyUp(App::KEY_LBUTTON);
	app->keyDown(App::KEY_BACK);
	app->setKeyDown(App::KEY_MENU, true);
	app->keyDown(App::KEY_A);
	frame();
	frame();
	EXPECT_EQ((std::vector<std::string>{"true true false true true", "false false false false true"}), list("seen"));
	EXPECT_EQ("false", eval("keyPressed.A")) << "only the watched keys are published";
}

// A desktop keyboard has no back key: Escape reaches the scripts as it.
TEST_F(GameAppTest, EscapeIsTheBackKey)
{
	startWith(recordingLogic(R"(
		seen = {}
		function update()
			seen[#seen + 1] = _G.string.format("%s %s %s", _G.tostring(keyPressed.KEY_BACK),
				_G.tostring(keyHold.KEY_BACK), _G.tostring(keyReleased.KEY_BACK))
		end
	)"));
	app->keyDown(App::KEY_ESCAPE);
	app->setKeyDown(App::KEY_ESCAPE, true);
	frame();
	frame();
	app->keyUp(App::KEY_ESCAPE);
	app->setKeyDown(App::KEY_ESCAPE, false);
	frame();
	EXPECT_EQ((std::vector<std::string>{"true true false", "false true false", "false false true"}), list("seen"));
}

TEST_F(GameAppTest, VolumeKeys)
{
	struct Case
	{
		float from;
		App::KeyType key;
		float to;
	};
	for (const Case& c : {Case{0.95f, App::KEY_VOLUME_UP, 1.0f}, Case{0.05f, App::KEY_VOLUME_DOWN, 0.0f},
			 Case{0.5f, App::KEY_VOLUME_UP, 0.6f}, Case{1.0f, App::KEY_VOLUME_UP, 1.0f}})
	{
		SCOPED_TRACE(std::string(App::toString(c.key)) + " from " + std::to_string(c.from));
		startWith(recordingLogic());
		app->getLuaResources()->getResources()->setMasterVolume(c.from);
		app->keyDown(c.key);
		frame();
		EXPECT_NEAR(c.to, masterVolume(), 1e-6f);
		EXPECT_NEAR(c.to, game().getTable("settings").getNumber("volume"), 1e-6f);
		frame();
		EXPECT_NEAR(c.to, masterVolume(), 1e-6f) << "one step per press";
		app.reset();
	}
}

// A script error in "update" is reported once to analytics, the report
// waits its pause, and the error leaves the frame; one in "draw" leaves it
// at once, unreported.
TEST_F(GameAppTest, CrashReportForErrorsInUpdateOnly)
{
	startWith(recordingLogic(R"(
		function update() if crashIn == 'update' then _G.error('broken update') end end
		function draw() if crashIn == 'draw' then _G.error('broken draw') end end
	)"));
	frame();
	run("crashIn = 'draw'");
	EXPECT_THROW(frame(), lua::LuaException);
	EXPECT_TRUE(pauses.empty());

	run("crashIn = 'update'");
	const int scenes = context->endScenes;
	try
	{
		frame();
		ADD_FAILURE() << "no exception";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("broken update")) << e.what();
	}
	EXPECT_EQ(scenes + 1, context->endScenes) << "the scene ends while the exception passes";
	EXPECT_EQ(std::vector<unsigned int>{3000}, pauses);
	std::vector<AnalyticsEvent> crashes;
	for (const AnalyticsEvent& e : events())
		if (e.name == "Game crashed")
			crashes.push_back(e);
	ASSERT_EQ(1u, crashes.size());
	EXPECT_NE(std::string::npos, crashes[0].params["exception"].find("broken update"));
	EXPECT_EQ(1u, crashes[0].params.size());
}

// --- input and activation ---

TEST_F(GameAppTest, WheelMarksOneFrameAndMovesTheCursorTable)
{
	startWith(recordingLogic(R"(
		seen = {}
		function update() seen[#seen + 1] = _G.tostring(cursor.wheelTriggered) .. " " .. _G.tostring(cursor.wheel) end
	)"));
	app->mouseMove(12, 34);
	EXPECT_EQ("12 34", eval("cursor.x .. ' ' .. cursor.y"));
	app->setMouseAvailable(true);
	EXPECT_EQ("true", eval("g_mouseAvailable"));

	app->mouseWheel(-2);
	EXPECT_EQ("true", eval("cursor.wheelTriggered"));
	frame();
	frame();
	EXPECT_EQ((std::vector<std::string>{"true -2", "false -2"}), list("seen"));

	// With gesture controls the wheel zooms nothing and sets no step, but
	// its frame still ends with the flag down.
	frame(1.0f);
	run("g_usingGestureControls = true cursor.wheel = nil cursor.wheelTriggered = true seen = {}");
	const float zoom = app->getWheelZoom();
	app->mouseWheel(3);
	frame();
	frame();
	EXPECT_EQ((std::vector<std::string>{"true nil", "false nil"}), list("seen"));
	EXPECT_FLOAT_EQ(zoom, app->getWheelZoom());
}

// A tap that an ad takes reaches the game not at all: neither as a touch nor
// as the left button that the shell makes of the first finger.
TEST_F(GameAppTest, ATapOnAnAdNeverPressesTheGamesButton)
{
	class AdImageContext : public ShaderContext
	{
	public:
		lang::Ptr<gr::Image> createImage(io::InputStream&, const std::string& name) override
		{
			return new gametest::FakeImage(name, 64, 16, 64, 16);
		}
	};
	context = new AdImageContext;
	pf::AppSettings().setBoolean(ads::AdPlatform::HOUSE_ADS_SETTING, true);
	bundle.write("data_ipad/ads/houseAd.json", "{\"image\": \"houseAd.png\", \"link\": \"https://example.org/\"}");
	bundle.write("data_ipad/ads/houseAd.png", "64 16");
	startWith(recordingLogic(R"(
		function update()
			if keyPressed.LBUTTON then note("pressed") end
			if keyHold.LBUTTON then note("held") end
		end
		function onInterstitialAdWasHidden() note("ad closed") end
	)"));
	run("calls = {} showInterstitialAd()");
	frame();
	frame();

	framework::ViewController shell(nullptr, {});
	const char finger = 0;
	// The interstitial covers the screen; its close box is at the top right.
	shell.touchesBegan({{&finger, 1020.0f, 4.0f}});
	EXPECT_TRUE(app->touches().empty());
	frame();
	shell.touchesEnded({{&finger, 1020.0f, 4.0f}});
	frame();
	frame();
	EXPECT_EQ((std::vector<std::string>{"ad closed"}), list("calls"));

	// With the ad gone, a tap is the game's again.
	shell.touchesBegan({{&finger, 500.0f, 400.0f}});
	frame();
	shell.touchesEnded({{&finger, 500.0f, 400.0f}});
	frame();
	EXPECT_EQ((std::vector<std::string>{"ad closed", "pressed", "held"}), list("calls"));
}

// While a Game Center screen shows, what the player does is the screen's:
// taps, keys and the wheel reach the game not at all, and a key that went
// down for the screen does not come up for the game either.
TEST_F(GameAppTest, AGameCenterScreenTakesTheInputWhileItShows)
{
	startWith(recordingLogic(R"(
		function update()
			for _, key in _G.ipairs({"LBUTTON", "KEY_BACK"}) do
				if keyPressed[key] then note("pressed " .. key) end
				if keyHold[key] then note("held " .. key) end
				if keyReleased[key] then note("released " .. key) end
			end
		end
		function hideLoadingLeaderboards() note("leaderboard asked") end
	)"));
	for (int i = 0; i < 3; ++i)
		frame();
	ASSERT_EQ("true", eval("gameCenterEnabled"));
	run("calls = {} showLeaderboards()");
	frame();
	frame();
	ASSERT_TRUE(app->gameCenterScreenShowing());

	framework::ViewController shell(nullptr, {});
	// The shell's keys: down once, then up.
	const auto key = [this](App::KeyType k, bool down) {
		if (down != app->isKeyDown(k))
		{
			down ? app->keyDown(k) : app->keyUp(k);
			app->setKeyDown(k, down);
		}
	};
	const char finger = 0;
	const float zoom = app->getWheelZoom();
	shell.touchesBegan({{&finger, 500.0f, 400.0f}});
	key(App::KEY_BACK, true);
	app->mouseWheel(3);
	frame();
	EXPECT_TRUE(app->touches().empty());
	shell.touchesEnded({{&finger, 500.0f, 400.0f}});
	frame();
	EXPECT_FLOAT_EQ(zoom, app->getWheelZoom());
	EXPECT_EQ((std::vector<std::string>{"leaderboard asked"}), list("calls"));

	// The close button closes it; the key held meanwhile stays the screen's.
	const gr::Rect close = app->gameCenterScreens()->layout().closeButton;
	const float x = float(close.left() + 2);
	const float y = float(close.top() + 2);
	shell.touchesBegan({{&finger, x, y}});
	shell.touchesEnded({{&finger, x, y}});
	EXPECT_FALSE(app->gameCenterScreenShowing());
	frame();
	key(App::KEY_BACK, false);
	frame();
	EXPECT_EQ((std::vector<std::string>{"leaderboard asked"}), list("calls"));

	// Closed, the game has its input back.
	run("calls = {}");
	shell.touchesBegan({{&finger, 500.0f, 400.0f}});
	key(App::KEY_BACK, true);
	frame();
	shell.touchesEnded({{&finger, 500.0f, 400.0f}});
	key(App::KEY_BACK, false);
	frame();
	EXPECT_EQ((std::vector<std::string>{"pressed LBUTTON", "held LBUTTON", "pressed KEY_BACK", "held KEY_BACK",
				  "released LBUTTON", "released KEY_BACK"}),
		list("calls"));

	// Escape closes the achievements.
	run("showAchievements()");
	frame();
	frame();
	ASSERT_TRUE(app->gameCenterScreenShowing());
	key(App::KEY_ESCAPE, true);
	EXPECT_FALSE(app->gameCenterScreenShowing());
	key(App::KEY_ESCAPE, false);
}

TEST_F(GameAppTest, ActivationReachesTheScriptAndClearsKeysAndTouches)
{
	startWith(recordingLogic());
	run("calls = {}");
	const char finger = 0;
	app->setKeyDown(App::KEY_B, true);
	app->touchBegan(TouchEvent(&finger, 1, 2));
	app->activate(false);
	app->activate(true);
	app->resolutionChanged();
	EXPECT_EQ((std::vector<std::string>{"gamePaused", "gameResumed", "resolutionChanged"}), list("calls"));
	EXPECT_FALSE(app->isKeyDown(App::KEY_B));
	EXPECT_TRUE(app->touches().empty());
	EXPECT_FALSE(app->safeToQuit());
}

// One rule for the player's sound switch: "settings.root.audioEnabled"
// decides when it is a boolean; absent (a first start) means on.
TEST_F(GameAppTest, AudioFollowsTheSoundSwitch)
{
	const std::pair<const char*, bool> cases[] = {
		{"", true},
		{"settings.root = {}", true},
		{"settings.root = {audioEnabled = true}", true},
		{"settings.root = {audioEnabled = false}", false},
		{"settings.root = {audioEnabled = 'no'}", true},
		{"settings.root = 5", true},
	};
	for (const auto& [code, enabled] : cases)
	{
		SCOPED_TRACE(code);
		pftest::TempAppData firstStart;
		startWith(recordingLogic(code));
		audio::AudioOutput* output = app->getLuaResources()->getResources()->getAudioOutput();
		ASSERT_NE(nullptr, output);
		EXPECT_EQ(enabled, app->isAudioEnabled());
		EXPECT_TRUE(app->activateAudio(true));
		EXPECT_TRUE(app->isAudioWanted());
		EXPECT_EQ(enabled, output->isStarted());
		EXPECT_TRUE(app->activateAudio(false));
		EXPECT_FALSE(app->isAudioWanted());
		EXPECT_FALSE(output->isStarted());
		app.reset();
	}
}

} // namespace
} // coretest
