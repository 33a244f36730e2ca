// The game core object: its Lua table, argument rules, the game-logic
// script, activation and the saves at shutdown.

#include "GameLuaFixture.h"
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <io/AppDataInputStream.h>
#include <lua/LuaException.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <fstream>
#include <filesystem>

namespace coretest
{
namespace
{

// Every function of the game's Lua API.
const char* const kApiNames[] = {
	"openBarnesAndNobleShop", "requestExit", "print", "checkForUpdates", "callVersionUpdater", "captureMouse",
	"isMouseCaptured", "setFullScreenMode", "setResolution", "isInFullScreenMode", "getClipboardText",
	"setIsMultitouchMouseWheelSimulationEnabled", "doesMouseClickSetsTouchCount", "enableSmoothZooming",
	"throwException", "goToTaskSwitcherLua", "setGameOn", "printGlobals", "getIntersectingObjects",
	"getRayCastedObjects", "ClearSimulationTrajectory", "updateFlyerTrajectoryTable", "populateAimingAid",
	"setSelectedFlyerDuringSimulation", "enableAimingAid", "getAimingTime", "clearAimingAid",
	"startNewTrajectory", "addToTrajectory", "addPuffToTrajectory", "setNormalTrailSprite",
	"setSpecialTrailSprite", "setAimingAidSprite", "createBox", "createCircle", "createPolygon",
	"createLineShape", "clearVertices", "addVertex", "removeObject", "setGravityForceMultiplier",
	"getGravityForceMultiplier", "setWaterForceMultiplier", "getWaterForceMultiplier", "setDeltaTimeMultiplier",
	"getDeltaTimeMultiplier", "setSensorMinimumAndMaximumForces", "setSensorGravityMask",
	"setObjectGravityCategory", "setWorldGravity", "applyImpulse", "applyForceNative", "setPosition",
	"setRotation", "setVelocity", "setAngularVelocity", "getAngularVelocity", "getVelocity",
	"getLinearVelocity", "setFixedRotation", "setAngularDamping", "setLinearDamping", "setAsSensor",
	"multiplyVelocity", "setPhysicsSimulationScale", "setPhysicsEnabled", "isPhysicsEnabled", "setMaterial",
	"setSleeping", "setActive", "setObjectParameter", "setCollisionEnabled", "setLevelLimits", "getAngle",
	"getWorldPoint", "getLocalPoint", "setGameParameters", "native_resizeRadius", "native_setIsWater",
	"native_setWaterDensity", "native_setKeepOrientation", "native_setTimeSinceCollision", "setRecordVelocity",
	"setRevertGravity", "setRevertGravityWithMultiplier", "native_getLevelLimits", "createJoint",
	"createJoints", "destroyJoint", "setJointParameters", "removeJointsFromObject", "setRevoluteJointSpeed",
	"removeBreakableJointsFromObject", "linkSensor", "checkJointLimits", "showBannerAd", "hideBannerAd",
	"requestBannerAd", "showInterstitialAd", "requestInterstitialAd", "showExpandableAd", "requestExpandableAd",
	"hideExpandableAd", "enableiAds", "disableiAds", "requestInterstitial", "showInterstitial",
	"drawSelectedTexturizedObject", "drawGameNative", "drawBackgroundNative", "drawLayer",
	"drawForegroundNative", "drawForeground", "drawBoxNative", "createThemeSprite", "removeThemeSprite",
	"modifyThemeSprite", "rotateThemeSprites", "setThemeSprite", "setThemeOffsetY", "setSpriteRotation",
	"setDecorationObjects", "setPivotOffset", "setScale", "native_refreshThemeSystem", "setSprite",
	"setVisible", "setTexture", "setTextureScale", "setTheme", "createThemeAnimation", "setTopLeft",
	"setMaxWorldScale", "setWorldScale", "resetMouseWheelScale", "setStartingCameraValue", "setCameraLimits",
	"setBGColor", "getBGColor", "drawRubberband", "drawUITextNative", "renderMaskedImageNative", "drawString3D",
	"drawRect", "drawTexturedRect", "setRenderState", "native_setAlpha", "drawParticlesNative",
	"drawMenuParticlesNative", "updateMenuParticlesNative", "setMenuParticlesScale", "clearParticlesNative",
	"clearParticlesWithTagNative", "enableInGameParticlesNative", "drawTexturedLine2D", "drawLine2D",
	"drawRectLines", "drawCompoSprite", "clipText", "renderGravityVisualsNative", "loadLevel", "saveLevel",
	"setEditing", "loadBlocksForEditing", "checkForLuaFile", "onLoadLuaFileFail", "loadLuaFileToObject",
	"loadLuaFile", "saveLuaFile", "savePersistentLuaFile", "storePersistentData", "GetDate", "createDirectory",
	"checkDirectory", "performBitwiseAnd", "performBitwiseOr", "getCurrentTime", "getTimeDifference",
	"getTimeDifferenceInSeconds", "importJSONToLuaTable", "exportLuaTableAsJSON", "GetJSONDiff", "decodeBase64",
	"iapBuyItem", "iapInitItemPurchase", "iapGetItemCount", "iapGetItemAt", "iapSetItemDescription",
	"iapRestoreItems", "iapIsAllowed", "addNotificationAfter", "removeNotification", "removeAllNotifications",
	"setNotificationCallback", "playVideo", "setChannelCountLimit", "resetTimer", "logFlurryTimerEvent",
	"logFlurryEvent", "logFlurryEventWithParam", "logFlurryEventWithParams", "checkMainMenuAd",
	"native_startURLThread", "checkInstalledAppsOnline", "checkInstalledAppsOffline", "initGameCenter",
	"getLeaderboardScoresForPlayers", "getLeaderboardScoresForRange", "showLeaderboards", "showAchievements",
	"postHighscore", "unlockAchievement", "setStat", "setStatFloat", "activateGameOverlayToStore",
};

// An empty subclass: game, os, app, appData, bundle, run, eval and errorOf all come from
// GameLuaFixture.
class GameLuaTest : public GameLuaFixture
{
};

TEST_F(GameLuaTest, TableHoldsEveryFunctionOfTheApi)
{
	// The count is taken from the array, so a name added to or dropped from the list without
	// updating 215 fails here.
	EXPECT_EQ(215u, sizeof(kApiNames) / sizeof(kApiNames[0]));
	// The bare name is looked up in the scripts' environment, while type is reached through _G, so
	// "function" means the API function is visible to the scripts.
	for (const char* name : kApiNames)
		EXPECT_EQ("function", eval(std::string("_G.type(") + name + ")")) << name;
}

TEST_F(GameLuaTest, FunctionsThatDoNothingHereReturnNothingAndChangeNothing)
{
	// Each with arguments of the types it takes.
	const char* const calls[] = {
		"openBarnesAndNobleShop('x')", "print('x')", "checkForUpdates()", "callVersionUpdater()",
		"goToTaskSwitcherLua()", "linkSensor('x')", "enableiAds()", "disableiAds()", "requestInterstitial()",
		"showInterstitial()", "drawLayer(1)", "native_refreshThemeSystem()", "storePersistentData()",
		"createDirectory('x')", "getLeaderboardScoresForPlayers()", "setStat('x', 1)", "setStatFloat('x', 1.5)",
		"activateGameOverlayToStore()",
	};
	// Kept in step with the list above.
	EXPECT_EQ(18u, sizeof(calls) / sizeof(calls[0]));
	// snapshot counts the entries of the game's table, not of _G.
	run("function snapshot() local n = 0 for k, v in _G.pairs(this) do n = n + 1 end return n end");
	// Without this line the count on 211 would lack eval's global while the one on 217 had it, and
	// the two would differ by one.
	eval("0"); // eval's own global exists from here on
	const std::string before = eval("snapshot()");
	for (const char* call : calls)
	{
		// select('#', ...) counts the returned values, so "0" means nothing at all came back, not
		// even a nil.
		EXPECT_EQ("0", eval(std::string("_G.select('#', ") + call + ")")) << call;
		// The fixture's OS records no call for any of these.
		EXPECT_TRUE(os.calls.empty()) << call;
	}
	// Equal counts mean no call added or removed an entry in the table.
	EXPECT_EQ(before, eval("snapshot()"));
	// createDirectory('x') made no folder in the app data.
	EXPECT_FALSE(std::filesystem::exists(appData.path("x")));
}

TEST_F(GameLuaTest, TypedArgumentsAreStrict)
{
	struct Case
	{
		const char* call;
		bool raises;
	};
	// A boolean parameter takes only true or false: a string, nil, a missing argument or a number
	// raises, while extra arguments are ignored. setResolution needs two numbers, and a numeric
	// string is refused.
	const Case cases[] = {
		{"captureMouse(true)", false},
		{"captureMouse(true, 'extra', 3)", false},
		{"captureMouse('true')", true},
		{"captureMouse(nil)", true},
		{"captureMouse()", true},
		{"captureMouse(1)", true},
		{"setResolution('1024', 768)", true},
		{"setResolution(1024)", true},
		{"enableSmoothZooming(false)", false},
		{"setGameOn(0)", true},
	};
	for (const Case& c : cases)
	{
		// errorOf gives "no exception" when the call succeeds and the error text otherwise.
		const std::string error = errorOf(c.call);
		if (c.raises)
			EXPECT_NE("no exception", error) << c.call;
		else
			EXPECT_EQ("no exception", error) << c.call;
	}
	// The raising calls after captureMouse(true) left the capture as it was.
	EXPECT_TRUE(os.mouseCaptured);
}

TEST_F(GameLuaTest, NumbersForIntegerArgumentsAreTruncatedTowardZero)
{
	// 1023.9 becomes 1023 and 767.2 becomes 767.
	run("setResolution(1023.9, 767.2)");
	// -2.9 becomes -2, not the floor -3.
	run("setResolution(-2.9, 2.9)");
	// NaN becomes 0, and 1e30 is clamped to the int maximum, 2147483647.
	run("setResolution(0/0, 1e30)");
	const std::vector<std::string> expected = {"setResolution 1023 767", "setResolution -2 2",
		"setResolution 0 2147483647"};
	EXPECT_EQ(expected, os.calls);
}

TEST_F(GameLuaTest, ApplicationAndDeviceFunctions)
{
	EXPECT_EQ("", eval("getClipboardText()"));
	EXPECT_EQ("false", eval("doesMouseClickSetsTouchCount()"));
	run("setFullScreenMode(true)");
	EXPECT_EQ("true", eval("isInFullScreenMode()"));
	run("captureMouse(true)");
	EXPECT_EQ("true", eval("isMouseCaptured()"));
	// setGameOn(true) gives allowSleep 0 and false gives 1. The list holds only these two, so the
	// full-screen and mouse calls before them record nothing in os.calls.
	run("setGameOn(true) setGameOn(false)");
	EXPECT_EQ((std::vector<std::string>{"allowSleep 0", "allowSleep 1"}), os.calls);
	EXPECT_FALSE(app.quitRequested());
	// requestExit asks the app to quit with code 0.
	run("requestExit()");
	EXPECT_TRUE(app.quitRequested());
	EXPECT_EQ(0, app.quitCode());
	// Only checks that printGlobals does not raise.
	run("printGlobals()");
}

// The text is not the exception's: it has no message, only the call stack
// of the script that threw it, as error("") has.
TEST_F(GameLuaTest, ThrowExceptionRaisesWithAnEmptyMessage)
{
	try
	{
		// throwException ignores its argument.
		run("throwException('not used')");
		FAIL() << "no exception";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_EQ("", e.message());
		EXPECT_FALSE(lua::LuaException::hasMessage(e));
		// find returning 0 means what() begins with the call-stack header, with no message text
		// before it.
		EXPECT_EQ(0u, std::string(e.what()).find("\nCall stack:\n")) << e.what();
	}
}

TEST_F(GameLuaTest, TheScriptsPrintIsSilentButTheInterpretersStaysReachable)
{
	// The scripts' print is a different function from the interpreter's, which _G still holds.
	EXPECT_EQ("false", eval("print == _G.print"));
	EXPECT_EQ("function", eval("_G.type(_G.print)"));
}

TEST_F(GameLuaTest, ConstructorPublishesItsTablesAndStartsWithPhysicsOff)
{
	// The screen size is set by the constructor, before any script runs.
	EXPECT_EQ("1024", eval("screenWidth"));
	EXPECT_EQ("768", eval("screenHeight"));
	for (const char* name : {"keyPressed", "keyReleased", "keyHold", "cursor", "multitouchSweep", "multitouchZoom",
			 "clippedText", "objects", "highscores", "settings", "bi_data", "blockTable", "ResourceManager"})
		EXPECT_EQ("table", eval(std::string("_G.type(") + name + ")")) << name;
	EXPECT_EQ("table", eval("_G.type(_G.particles)"));
	EXPECT_EQ("-1", eval("multitouchZoom.zoomCoolingTime"));
	EXPECT_EQ("table", eval("_G.type(blockTable.blocks)"));
	EXPECT_EQ("true", eval("g_iapEnabled"));
	EXPECT_EQ("string", eval("_G.type(uniqueDeviceId)"));
	// Physics starts off until a script switches it on.
	EXPECT_EQ("false", eval("isPhysicsEnabled()"));
	// A first start creates the three saves.
	const std::vector<std::string> created = {"File Created:highscores.lua", "File Created:settings.lua",
		"File Created:bi_data.lua"};
	// An empty app data folder gives one "File Created" entry per save, in this order.
	EXPECT_EQ(created, game->failedLuaFiles());
}

TEST_F(GameLuaTest, PhysicsSwitchCountsItsHolders)
{
	struct Step
	{
		const char* call;
		bool enabledAfter;
	};
	// Traced: without a key the calls act as one flag, so true, true, false leaves it off. A false
	// with a key adds a hold, and a true with that key removes one hold if there is any. Physics
	// is on only while no key holds it.
	const Step steps[] = {
		{"setPhysicsEnabled(true)", true},
		{"setPhysicsEnabled(true)", true},        // the empty key is a single switch
		{"setPhysicsEnabled(false)", false},
		{"setPhysicsEnabled(false)", false},
		{"setPhysicsEnabled(true)", true},
		{"setPhysicsEnabled(true, 'menu')", true}, // releases nothing it never held
		{"setPhysicsEnabled(false, 'menu')", false},
		{"setPhysicsEnabled(false, 'menu')", false},
		{"setPhysicsEnabled(true, 'menu')", false}, // held twice, released once
		{"setPhysicsEnabled(true, 'menu')", true},
		{"setPhysicsEnabled(false, 'pause')", false},
		{"setPhysicsEnabled(true, 'menu')", false}, // cannot cancel the other holder
		{"setPhysicsEnabled(true, 'pause')", true},
	};
	for (const Step& s : steps)
	{
		run(s.call);
		EXPECT_EQ(s.enabledAfter ? "true" : "false", eval("isPhysicsEnabled()")) << s.call;
	}
	// The first argument is required.
	EXPECT_NE("no exception", errorOf("setPhysicsEnabled()"));
	// A key that is a number raises rather than being taken as a string.
	EXPECT_NE("no exception", errorOf("setPhysicsEnabled(true, 5)"));
}

TEST_F(GameLuaTest, GameLogicScriptRunsInTheTableAndEnablesActivation)
{
	// With the OS data path cleared and the app's set to "data", compile's relative name is read
	// from under data/.
	os.dataPath = "";
	app.setDataPath("data");
	writeBundleFile("data/scripts_common/gamelogic.lua",
		"trace = {}\n"
		"function updateValues() _G.table.insert(trace, 'updateValues:' .. _G.tostring(screenWidth)) end\n"
		"function gameResumed() _G.table.insert(trace, 'resumed') end\n"
		"function gamePaused() _G.table.insert(trace, 'paused') end\n");
	game->compile("scripts_common/gamelogic.lua");
	EXPECT_TRUE(game->isGameLogicLoaded());
	game->activate(false);
	game->activate(true);
	// updateValues ran once before either activation and saw the screen width of 1024.
	// activate(false) then called gamePaused, and activate(true) called gameResumed.
	EXPECT_EQ("updateValues:1024 paused resumed", eval("_G.table.concat(trace, ' ')"));
}

TEST_F(GameLuaTest, GameLogicThatDoesNotDecryptLeavesActivationInert)
{
	RecordingListener log;
	// Written with bundle.write and not writeBundleFile, so the file is not packed the way compile
	// expects.
	bundle.write("gamelogic.lua", "function gamePaused() error('must not run') end");
	// If activate called either callback it would raise and fail the test.
	run("function gamePaused() error('must not run') end function gameResumed() error('must not run') end");
	game->compile("gamelogic.lua");
	EXPECT_FALSE(game->isGameLogicLoaded());
	game->activate(false);
	game->activate(true);
	bool logged = false;
	// Only the events tagged GameLua are searched for the load failure.
	for (const lang::log::Event& e : log.eventsWithTag("GameLua"))
		logged = logged || e.message.find("Loading gamelogic failed") != std::string::npos;
	EXPECT_TRUE(logged);
}

TEST_F(GameLuaTest, GameLogicErrorsAreCaughtAndWhatRanBeforeStays)
{
	// The chunk runs in order until the error, so only the assignment before it takes effect.
	writeBundleFile("gamelogic.lua", "before = 1\nerror('broken')\nafter = 1\n");
	game->compile("gamelogic.lua");
	EXPECT_FALSE(game->isGameLogicLoaded());
	EXPECT_EQ("1", eval("before"));
	EXPECT_EQ("nil", eval("after"));
	// Missing file: same path.
	game->compile("missing.lua");
	EXPECT_FALSE(game->isGameLogicLoaded());
}

TEST_F(GameLuaTest, ActivationWithNotificationsSwitchedOffCancelsThemFirst)
{
	writeBundleFile("gamelogic.lua", "function updateValues() end function gamePaused() end function gameResumed() end");
	game->compile("gamelogic.lua");
	// Writes the "notifications" flag that activate reads.
	lang::Ptr<pf::AppSettings> settings = new pf::AppSettings();
	// Each instance reads the schedule afresh: one to schedule, one to look.
	auto schedule = [] { return lang::Ptr<pf::LocalNotifications>(new pf::LocalNotifications())->addNotificationAfter("later", 3600, "text"); };
	// removeNotification is true only when the notification was still scheduled, and it removes
	// it, so each check empties the schedule for the next row.
	auto stillScheduled = [] { return lang::Ptr<pf::LocalNotifications>(new pf::LocalNotifications())->removeNotification("later"); };

	ASSERT_TRUE(schedule());
	game->activate(false);
	// No flag at all cancels nothing.
	EXPECT_TRUE(stillScheduled()) << "setting absent: nothing cancelled";

	settings->setBoolean("notifications", true);
	ASSERT_TRUE(schedule());
	game->activate(true);
	EXPECT_TRUE(stillScheduled()) << "setting on: nothing cancelled";

	ASSERT_TRUE(schedule());
	// Switched off after scheduling and before activating, so the cancel happens at this
	// activation.
	settings->setBoolean("notifications", false);
	game->activate(false);
	EXPECT_FALSE(stillScheduled()) << "setting off: everything cancelled";
}

// The names of the files renamed into place in the app-data folder, in order.
class RenameWatch
{
public:
	// Non-blocking, so names() returns once the queued events are read instead of waiting for
	// more.
	explicit RenameWatch(const std::string& dir) : m_fd(inotify_init1(IN_NONBLOCK))
	{
		// IN_MOVED_TO reports only files renamed into the folder; files written in place do not
		// appear.
		inotify_add_watch(m_fd, dir.c_str(), IN_MOVED_TO);
	}
	~RenameWatch() { close(m_fd); }

	std::vector<std::string> names()
	{
		std::vector<std::string> result;
		// The buffer is aligned so the casts to inotify_event below are aligned.
		alignas(inotify_event) char buffer[8192];
		ssize_t n;
		// Reads until read returns 0 or -1, which on this non-blocking descriptor happens when no
		// event is left.
		while ((n = read(m_fd, buffer, sizeof buffer)) > 0)
		{
			for (char* p = buffer; p < buffer + n;)
			{
				const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
				// Events without a name carry len 0 and are skipped.
				if (event->len)
					result.push_back(event->name);
				// Each record is its header plus len bytes of name, padding included.
				p += sizeof(inotify_event) + event->len;
			}
		}
		return result;
	}

private:
	int m_fd;
};

TEST_F(GameLuaTest, ShutdownSavesTheTablesInOrderThenThePurchases)
{
	run("highscores.best = 1234567 settings.volume = 0.5 bi_data.runs = 3 deviceModel = 'ipad'"
		" g_gamePurchasesTable = {a = true} g_zorbitPurchasesTable = {} g_episodePurchasesTable = {}");
	// The watch is made before the reset so that the shutdown's renames are caught.
	RenameWatch watch(appData.dir());
	// Destroying the game runs its shutdown, which writes the saves.
	game.reset();
	// The three tables in this order, then the three purchase tables.
	const std::vector<std::string> expected = {"bi_data.lua", "settings.lua", "highscores.lua", "gamepurchases.lua",
		"zorbitpurchases.lua", "episodepurchases.lua"};
	EXPECT_EQ(expected, watch.names());

	// The saves load back at the next start.
	createGame();
	EXPECT_EQ("1234567", eval("highscores.best"));
	EXPECT_EQ("0.5", eval("settings.volume"));
	// Nothing failed or was created, unlike a first start's three entries.
	EXPECT_TRUE(game->failedLuaFiles().empty());
}

TEST_F(GameLuaTest, DesktopModelsSaveNoPurchasesAndOneFailedSaveStopsNoOther)
{
	// With deviceModel 'osx' no purchase file is written, though a purchase table is set.
	run("highscores.best = 1 bi_data.runs = 1 deviceModel = 'osx' g_gamePurchasesTable = {}");
	// A folder where the settings file goes: that save cannot be put in place.
	std::filesystem::create_directory(appData.path("settings.lua"));
	RenameWatch watch(appData.dir());
	game.reset();
	// The saves before and after the failed one still land.
	EXPECT_EQ((std::vector<std::string>{"bi_data.lua", "highscores.lua"}), watch.names());
}

} // namespace
} // coretest
