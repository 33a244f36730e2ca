#ifndef GAMELUA_H
#define GAMELUA_H

#include "AdsListener.h"
#include "GameCenterBridge.h"
#include "JointData.h"
#include "MaskedImage.h"
#include "NetworkWorker.h"
#include "RenderObjectData.h"
#include "ThemeLayerData.h"
#include "ThemeSpriteData.h"
#include "TrajectoryData.h"
#include <box2d/box2d.h>
#include <gr/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/KeptFiles.h>
#include <lang/Mutex.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <math/float2.h>
#include <pf/Commerce.h>
#include <pf/CommerceListener.h>
#include <pf/Launcher.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/VideoPlayerListener.h>
#include <atomic>
#include <cstdint>
#include <exception>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace framework
{
class App;
}
namespace game
{
class CompoSprite;
class Resources;
class Sprite;
}
namespace gr
{
class Context;
class Image;
struct RenderState2D;
}
namespace lua
{
class LuaState;
class WebViewLuaInterface;
}
namespace pf
{
class AppSettings;
class LocalNotifications;
class VideoPlayer;
}
namespace flurry
{
class Flurry;
}

class Ads;
class AimStream;
class GameCenter;
class GameHost;
class Particles;
class ResourceManager;

/**
 * The game core: the Lua table in which the game-logic script runs (every
 * function of the game's Lua API and every global the engine writes is a
 * field of it) and the owner of everything a level needs at run time: the
 * Box2D world with its level objects and joints, trails, themes, particles,
 * masked images, the aiming aid, the scripts' resource manager and the
 * platform services.
 *
 * The implementation is split by concern: GameLua.cpp (life cycle, script,
 * activation), GameLuaApi.cpp (the Lua API table, in one place) and one
 * GameLua<Concern>.cpp per group of functions below.
 *
 * Box2D is not exception-safe and its world is locked during a step: calls
 * into Lua from the contact and destruction listeners keep their failure
 * aside until the step is over (see keepCallbackFailure), and the functions
 * that change the world refuse to run while it is locked.
 */
class GameLua :
	public lua::LuaObject,
	public b2ContactListener,
	public b2ContactFilter,
	public b2DestructionListener,
	public pf::VideoPlayerListener,
	public pf::CommerceListener,
	public pf::LocalNotificationsListener,
	public AdsListener,
	public GameCenterBridge
{
public:
	// The level records, each defined in its own header, also known by these names.
	using RenderObjectData = ::RenderObjectData;
	using jointData = ::jointData;
	using ThemeLayerData = ::ThemeLayerData;
	using ThemeSpriteData = ::ThemeSpriteData;
	using TrajectoryData = ::TrajectoryData;

	/** Physics units per world pixel: one unit is 20 pixels. */
	static constexpr float PHYSICS_SCALE = 0.05f;
	/** The fixed physics step. */
	static constexpr float PHYSICS_STEP = 1.0f / 30.0f;
	/** Trails recorded at a time: the current one and the previous one. */
	static constexpr int NumTrajectories = 2;

	GameLua(framework::App* app, game::Resources* resources, lua::LuaState* state, gr::Context* context);
	~GameLua() override;

	GameLua(const GameLua&) = delete;
	GameLua& operator=(const GameLua&) = delete;

	// --- life cycle, called by the application (GameLua.cpp) ---

	/** Loads and runs the game-logic script (an encrypted bundle file) in this table. */
	void compile(const std::string& name);
	/** Once, after compile: the script's start-up assets and the mixer's clip limits. */
	void createAssets();
	void activate(bool active);
	/** Lua "draw". */
	void draw();
	bool safeToQuit() const { return m_safeToQuit; }
	void resolutionChanged();
	/** The frame: input globals, the fixed physics steps, Lua "update" (GameLuaWorld.cpp). */
	void update(float step);
	/** The background colour, 0x00RRGGBB. */
	std::uint32_t getBGColor() const { return m_bgColor; }
	bool isGameLogicLoaded() const { return m_gameLogicLoaded; }

	// Hooks the application calls once at start-up.
	void prepareFlurry(flurry::Flurry* flurry);
	void prepareAds(Ads* ads);
	void setAdsSupported(bool supported) override;
	void setUseTestAds(bool useTestAds);
	void loadPurchases();
	/** The load-failure messages of the persistent files, for the application to hand to the script. */
	std::vector<std::string>& failedLuaFiles() { return m_failedLuaFiles; }
	/** Hands each load-failure message, in order, to the script's "onLoadLuaFileFail" (GameLuaFiles.cpp). */
	void reportFailedLuaFiles();

	// Listener interfaces.
	void paymentFinished(const std::string& itemId, pf::CommerceListener::PaymentStatus status,
		pf::Commerce::CommerceError error) override;
	void initFinished(pf::CommerceListener::PaymentProviderStatus status) override;
	void getPurchaseHistoryFinished(const std::string& history) override;
	void notificationReceived(const std::string& eventName) override;
	void BeginContact(b2Contact* contact) override;
	void EndContact(b2Contact* contact) override;
	void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
	void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
	bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
	void SayGoodbye(b2Fixture* fixture) override;
	void SayGoodbye(b2Joint* joint) override;

	// Native access for the drawing, level and bridge code.
	gr::Context* getContext() const { return m_context; }
	framework::App* getApp() const { return m_app; }
	game::Resources* getResources() const { return m_resources; }
	b2World* getWorld() const { return m_world.get(); }
	/** The named object's record, null (and logged) for an unknown name. */
	RenderObjectData* getRenderObject(const std::string& name);
	/** The named object's body, null (and logged) for an unknown name. */
	b2Body* getBody(const std::string& name);

	// --- the Lua API: one method per function of the table (registered in GameLuaApi.cpp) ---

	// --- the application and device functions (GameLuaDevice.cpp) ---
	void openBarnesAndNobleShop(const std::string&); // does nothing here
	void requestExit();
	void print(const std::string&); // does nothing here
	void checkForUpdates(); // does nothing here
	void callVersionUpdater(); // does nothing here
	void captureMouse(bool);
	bool isMouseCaptured();
	void setFullScreenMode(bool);
	void setResolution(float, float);
	bool isInFullScreenMode();
	std::string getClipboardText();
	void setIsMultitouchMouseWheelSimulationEnabled(bool);
	bool doesMouseClickSetsTouchCount();
	void enableSmoothZooming(bool);
	void throwException(const std::string&);
	void goToTaskSwitcherLua(); // does nothing here
	void setGameOn(bool);
	void printGlobals();

	// --- world queries (GameLuaQueries.cpp) ---
	int getIntersectingObjects(lua::LuaState* state);
	int getRayCastedObjects(lua::LuaState* state);

	// --- trails and the aiming preview (GameLuaAiming.cpp) ---
	void ClearSimulationTrajectory();
	void updateFlyerTrajectoryTable();
	void populateAimingAid();
	void setSelectedFlyerDuringSimulation(const std::string&);
	void enableAimingAid(bool);
	float getAimingTime();
	void clearAimingAid(float);
	void startNewTrajectory();
	void addToTrajectory(float, float, float);
	void addPuffToTrajectory(float, float, float);
	void setNormalTrailSprite(const std::string&);
	void setSpecialTrailSprite(const std::string&);
	void setAimingAidSprite(const std::string&);

	// --- level objects (GameLuaObjects.cpp) ---
	void createBox(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, bool, float);
	void createCircle(const std::string&, const std::string&, float, float, float, float, float, float, bool, bool, float);
	void createPolygon(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, bool, float);
	void createLineShape(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, bool, float);
	void clearVertices();
	void addVertex(float, float);
	void removeObject(const std::string&);

	// --- object properties and world settings (GameLuaProperties.cpp) ---
	void setGravityForceMultiplier(float);
	float getGravityForceMultiplier();
	void setWaterForceMultiplier(float);
	float getWaterForceMultiplier();
	void setDeltaTimeMultiplier(float);
	float getDeltaTimeMultiplier();
	void setSensorMinimumAndMaximumForces(const std::string&, float, float);
	void setSensorGravityMask(const std::string&, int);
	void setObjectGravityCategory(const std::string&, int);
	void setWorldGravity(float, float);
	void applyImpulse(const std::string&, float, float, float, float);
	void applyForceNative(const std::string&, float, float, float, float);
	void setPosition(const std::string&, float, float);
	void setRotation(const std::string&, float);
	void setVelocity(const std::string&, float, float);
	void setAngularVelocity(const std::string&, float);
	float getAngularVelocity(const std::string&);
	float getVelocity(const std::string&);
	int getLinearVelocity(lua::LuaState* state);
	void setFixedRotation(const std::string&, bool);
	void setAngularDamping(const std::string&, float);
	void setLinearDamping(const std::string&, float);
	void setAsSensor(const std::string&, bool);
	void multiplyVelocity(const std::string&, float);
	void setPhysicsSimulationScale(float);
	int setPhysicsEnabled(lua::LuaState* state);
	bool isPhysicsEnabled();
	void setMaterial(const std::string&, const std::string&);
	void setSleeping(const std::string&, bool);
	void setActive(const std::string&, bool);
	void setObjectParameter(const std::string&, float, float);
	void setCollisionEnabled(const std::string&, bool);
	void setLevelLimits(float, float, float, float);
	float getAngle(const std::string&);
	int getWorldPoint(lua::LuaState* state);
	int getLocalPoint(lua::LuaState* state);
	void setGameParameters(const lua::LuaTable&);
	void native_resizeRadius(const std::string&, float, float, float, float);
	void native_setIsWater(const std::string&, bool);
	void native_setWaterDensity(const std::string&, float);
	void native_setKeepOrientation(const std::string&, bool);
	void native_setTimeSinceCollision(const std::string&, float);
	void setRecordVelocity(const std::string&, bool);
	void setRevertGravity(const std::string&, bool);
	void setRevertGravityWithMultiplier(const std::string&, bool, float, float);
	int native_getLevelLimits(lua::LuaState* state);

	// --- joints (GameLuaJoints.cpp) ---
	int createJoint(lua::LuaState* state);
	int createJoints(lua::LuaState* state);
	void destroyJoint(const std::string&);
	int setJointParameters(lua::LuaState* state);
	void removeJointsFromObject(const std::string&);
	void setRevoluteJointSpeed(const std::string&, float);
	void removeBreakableJointsFromObject(const std::string&, float);
	void linkSensor(const std::string&); // does nothing here
	void checkJointLimits(const std::string&);
	/** Destroys the joints that broke during the frame; the frame update calls it after its physics steps. */
	void destroyBrokenJoints();

	// --- ads (GameLuaAds.cpp) ---
	void showBannerAd();
	void hideBannerAd();
	void requestBannerAd();
	void showInterstitialAd();
	void requestInterstitialAd();
	void showExpandableAd();
	void requestExpandableAd();
	void hideExpandableAd();
	void enableiAds(); // does nothing here
	void disableiAds(); // does nothing here
	void requestInterstitial(); // does nothing here
	void showInterstitial(); // does nothing here
	// Events of the ad controller (AdsListener), each passed on to the script's function of the same name.
	void onBannerAdRequestCompleted(bool success) override;
	void onBannerSizeChanged(int width, int height) override;
	void onBannerAdWasHidden() override;
	void onInterstitialAdRequestCompleted(bool success) override;
	void onInterstitialAdWasHidden() override;
	/** Remembers the position for showExpandableAd, requestExpandableAd and hideExpandableAd. */
	void onExpandableAdReady(int position) override;
	/** Lua "onExpandableAdShowRequestFailed". */
	void onExpandableAdRequestFailed(int position) override;
	/** Reports the position of the last ready expandable, not the argument. */
	void onExpandableAdWillExpand(int position) override;
	void onExpandableAdWasHidden(int position) override;

	// --- scene drawing (GameLuaScene.cpp) ---
	void drawSelectedTexturizedObject(const std::string&, const std::string&, float, float, float, float);
	void drawGameNative(int);
	void drawBackgroundNative(float);
	void drawLayer(float); // does nothing here
	void drawForegroundNative();
	void drawForeground();
	int drawBoxNative(lua::LuaState* state);

	// --- themes and layers (GameLuaThemes.cpp) ---
	void createThemeSprite(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, float, float);
	void removeThemeSprite(const std::string&, float);
	void modifyThemeSprite(const std::string&, float, float, float, float, float, float);
	void rotateThemeSprites(float);
	void setThemeSprite(const std::string&, const std::string&, float);
	void setThemeOffsetY(const std::string&, float);
	void setSpriteRotation(const std::string&, float);
	void setDecorationObjects(const std::string&);
	void setPivotOffset(const std::string&, float, float);
	void setScale(const std::string&, float, float);
	void native_refreshThemeSystem(); // does nothing here
	void setSprite(const std::string&, const std::string&);
	void setVisible(const std::string&, bool);
	void setTexture(const std::string&, const std::string&);
	void setTextureScale(const std::string&, float);
	void setTheme(const std::string&);
	void createThemeAnimation(const lua::LuaTable&);
	/**
	 * Not in Lua: drifts the layers and their theme sprites by the step in
	 * seconds and runs the theme animations; the frame update calls it while
	 * physics runs, before the physics steps.
	 */
	void moveLayerSprites(float step);

	// --- camera (GameLuaCamera.cpp) ---
	void setTopLeft(float, float);
	void setMaxWorldScale(float);
	void setWorldScale(float);
	void resetMouseWheelScale(float);
	void setStartingCameraValue(bool);
	void setCameraLimits(float);

	// --- drawing and text primitives, particles (GameLuaDrawing.cpp) ---
	void setBGColor(float, float, float);
	int getBGColorNative(lua::LuaState* state);
	void drawRubberband(float, float, float, float, float, const std::string&);
	int drawUITextNative(lua::LuaState* state);
	void renderMaskedImageNative(const std::string&, int, int, int, int, int, int, int, int, float);
	void drawString3D(const std::string&, const std::string&, float, float, float, float, float, float, float);
	void drawRect(float, float, float, float, float, float, float, float, bool);
	void drawTexturedRect(const std::string&, float, float, float, float, bool);
	int setRenderState(lua::LuaState* state);
	void native_setAlpha(float);
	void drawParticlesNative();
	void drawMenuParticlesNative();
	void updateMenuParticlesNative(float);
	void setMenuParticlesScale(float);
	void clearParticlesNative();
	void clearParticlesWithTagNative(const std::string&);
	void enableInGameParticlesNative(bool);
	void drawTexturedLine2D(const std::string&, float, float, float, float, float, float, float, float, float);
	void drawLine2D(float, float, float, float, float, float, float, float, float);
	void drawRectLines(float, float, float, float, float, float, float, float, float);
	void drawCompoSprite(const std::string&, float, float);
	void clipText(const std::string&, const std::string&, float);

	// --- gravity visuals (GameLuaGravityVisuals.cpp) ---
	int renderGravityVisualsNative(lua::LuaState* state);

	// --- level files (GameLuaLevels.cpp) ---
	/** False when the level could not be loaded; "loadedObjects" is then nil. */
	bool loadLevel(const std::string&);
	void saveLevel(const std::string&);

	// --- level editor support (GameLuaEditor.cpp) ---
	void setEditing(bool);
	void loadBlocksForEditing();

	// --- script and data file loading (GameLuaFiles.cpp) ---
	bool checkForLuaFile(const std::string&);
	void onLoadLuaFileFail(const std::string&);
	int loadLuaFileToObject(lua::LuaState* state);
	void loadLuaFile(const std::string&, const std::string&, bool, bool);

	// --- persistent files (GameLuaPersistence.cpp) ---
	// Both give true once the table is stored, false when the global is no
	// table or the file could not be written (logged; the old file stays).
	bool saveLuaFile(const std::string&, const std::string&, bool);
	bool savePersistentLuaFile(const std::string&, const std::string&);
	void storePersistentData(); // does nothing here

	// --- script utilities (GameLuaUtilities.cpp) ---
	int GetDate();
	void createDirectory(const std::string&); // does nothing here
	bool checkDirectory(const std::string&);
	float performBitwiseAnd(float, float);
	float performBitwiseOr(float, float);
	lua::LuaTable getCurrentTime();
	int getTimeDifference(lua::LuaState* state);
	int getTimeDifferenceInSeconds(lua::LuaState* state);
	void importJSONToLuaTable(const std::string&, const std::string&);
	std::string exportLuaTableAsJSON(const std::string&);
	std::string GetJSONDiff(const std::string&, const std::string&);
	std::string decodeBase64(const std::string&);

	// --- store (GameLuaStore.cpp) ---
	/**
	 * Replaces the store front-end (tests hand in one over a store of their
	 * own); outcomes reach this object once the frame calls its checkForCallback.
	 */
	void setCommerce(lang::Ptr<pf::Commerce> commerce);
	void iapBuyItem(const std::string&, const std::string&);
	void iapInitItemPurchase(const std::string&);
	float iapGetItemCount();
	lua::LuaTable iapGetItemAt(float);
	void iapSetItemDescription(float, const std::string&);
	void iapRestoreItems(const std::string&);
	bool iapIsAllowed();

	// --- notifications, video and sound limits (GameLuaNotifications.cpp) ---
	/**
	 * Replaces the notification service (tests hand in one on a clock of their
	 * own); due notifications arrive once the frame calls its checkForNotifications.
	 */
	void setLocalNotifications(lang::Ptr<pf::LocalNotifications> notifications);
	bool addNotificationAfter(const std::string&, float, const std::string&);
	bool removeNotification(const std::string&);
	void removeAllNotifications();
	void setNotificationCallback(const std::string&);
	void playVideo(const std::string&);
	void setChannelCountLimit(int, int);

	// --- analytics (GameLuaAnalytics.cpp) ---
	/** Where the timer reads milliseconds since 1970; null for the system clock. Tests set their own. */
	void setTimerClock(std::int64_t (*clock)()) { m_timerClock = clock; }
	void resetTimer();
	void logFlurryTimerEvent(const std::string&);
	void logFlurryEvent(const std::string&);
	void logFlurryEventWithParam(const std::string&, const std::string&, const std::string&);
	void logFlurryEventWithParams(const std::string&, const std::string&);

	// --- network and other apps (GameLuaNetwork.cpp) ---
	/**
	 * The games of one installed-apps list that are looked at; those after
	 * them are ignored. A publisher's list names its other games, a few
	 * dozen at most: this leaves ample room, and keeps what a server's list
	 * can make the worker do and the scripts receive small.
	 */
	static constexpr int MAX_LISTED_GAMES = 256;
	void checkMainMenuAd(const std::string&);
	void native_startURLThread(const std::string&);
	void checkInstalledAppsOnline(const std::string&);
	void checkInstalledAppsOffline(const std::string&);
	// The frame hands the workers' results to the scripts through these, on
	// the main thread: the bodies first thing, the other two just before Lua
	// "update".
	void checkURLCallbacks();
	void checkInstalledAppsResponse();
	void createMainMenuAdImage();
	/** Another launcher for the installed-apps check (tests), before the first check: its worker reads it. */
	void setLauncher(pf::Launcher* launcher) { m_launcher = launcher; }

	// --- Game Center (GameLuaGameCenter.cpp) ---
	void initGameCenter();
	void getLeaderboardScoresForPlayers(); // does nothing here
	void getLeaderboardScoresForRange(const std::string&, float, float);
	void showLeaderboards();
	void showAchievements();
	void postHighscore(const std::string&, float);
	void unlockAchievement(const std::string&, const std::string&);
	void setStat(const std::string&, int); // does nothing here
	void setStatFloat(const std::string&, float); // does nothing here
	void activateGameOverlayToStore(); // does nothing here

	// Game Center bridge (GameCenterBridge): the glue (GameCenter) hands its
	// answers over through these, on the main thread (GameLuaGameCenter.cpp).
	void setGameCenterSupported(bool supported) override;
	void prepareGameCenter(GameCenter* gameCenter, const std::string& playerID, const std::string& alias) override;
	void getLeaderboardCategories();
	void getAchievements();
	void removeGameCenter() override;
	void removeSupport() override;
	void setLeaderboardCategories(const std::map<std::string, std::string>& categories) override;
	void setLeaderboardScores(const std::vector<ScoreData>& scores, const std::string& category, int range,
		int localRank, int localScore) override;
	void setAchievementMetaData(const std::vector<AchievementData>& descriptions) override;
	void setAchievements(const std::vector<AchievementData>& progress) override;
	void setAchievementsLoading(bool loading) override;
	void highScoresPosted(const std::string& category) override;
	void achievementRegistered(const std::string& id) override;
	void stopMainMenuAnimation(const std::string& which) override;
	void hideLoadingInitGameCenter() override;
	std::vector<std::pair<std::string, std::string>> getLeaderboardDefinitions() override;
	std::vector<std::pair<std::string, lua::LuaTable>> getAchievementDefinitions() override;

	// --- the world and its step (GameLuaWorld.cpp) ---

	/** A new world with this object as contact listener, filter and destruction listener. */
	void resetPhysicsWorld(const b2Vec2& gravity, bool allowSleep);

private:
	/** Tests read the private bookkeeping through it. */
	friend class GameLuaInspector;

	void registerApi();
	template <class M>
	void bind(const char* name, M method);

	// --- life cycle (GameLua.cpp) ---
	framework::App* m_app;
	/** The same application when it hosts the game (null under a bare framework::App, as in tests). */
	GameHost* m_host;
	game::Resources* m_resources;
	gr::Context* m_context;
	/** True once the game-logic script has run; activation waits for it. */
	bool m_gameLogicLoaded = false;
	/** Copy of the script's "g_safeToQuit", taken every frame. */
	bool m_safeToQuit = false;
	lua::LuaTable m_keyPressed;
	lua::LuaTable m_keyReleased;
	lua::LuaTable m_keyHold;
	lua::LuaTable m_cursor;
	lua::LuaTable m_multitouchSweep;
	lua::LuaTable m_multitouchZoom;
	Particles* m_particles = nullptr;
	ResourceManager* m_resourceManager = nullptr;
	lang::Ptr<AimStream> m_aimStream;
	lang::Ptr<pf::VideoPlayer> m_videoPlayer;
	lang::Ptr<pf::AppSettings> m_appSettings;
	lang::Ptr<pf::LocalNotifications> m_localNotifications;
	lang::Ptr<pf::Commerce> m_commerce;
	lang::Ptr<lua::WebViewLuaInterface> m_webViewInterface;
	// Owned by the application, handed over at start-up.
	flurry::Flurry* m_flurry = nullptr;
	GameCenter* m_gameCenter = nullptr;
	Ads* m_ads = nullptr;

	/**
	 * A failure of a Lua call made from inside a Box2D step (contact and
	 * destruction listeners), kept until the step is over: Box2D leaves its
	 * world locked for good when an exception crosses Step.
	 */
	std::exception_ptr m_callbackFailure;
	/** Runs call(); an exception is kept (the first one only) instead of thrown. */
	template <class F>
	void guardCallback(F call)
	{
		try
		{
			call();
		}
		catch (...)
		{
			if (!m_callbackFailure)
				m_callbackFailure = std::current_exception();
		}
	}
	/** Throws the kept failure, if any, and forgets it. */
	void rethrowCallbackFailure();
	/** Raises a Lua error when the world is inside a step: nothing may be created or destroyed then. */
	void requireUnlockedWorld(const char* function) const;
	/** Wakes a sleeping body; an awake one keeps its sleep time. */
	static void wake(b2Body* body)
	{
		if (!body->IsAwake())
			body->SetAwake(true);
	}
	/** Saves one table at shutdown; a failure is logged and does not stop the other saves. */
	void saveAtExit(const std::string& fileName, const std::string& tableName, bool persistent);

	// --- the world and its step (GameLuaWorld.cpp) ---
	std::unique_ptr<b2World> m_world;
	float m_physicsAccumulator = 0.0f;
	/** Newest of the two physics snapshots. */
	int m_stateIndex = 0;
	/** Who disabled physics and how often; physics runs only while the count is 0. */
	std::map<std::string, int> m_physicsDisabledBy;
	int m_physicsDisableCount = 1;
	float m_deltaTimeMultiplier = 1.0f;
	float m_physicsSimulationScale = 1.0f;
	bool m_deterministicPhysics = false;
	int m_rockRollingSoundId = -1;
	int m_woodRollingSoundId = -1;
	int m_lightRollingSoundId = -1;
	/** Loudest rolling object of the frame per material: wood, rock, light. */
	float m_rollingVolumes[3] = {0.0f, 0.0f, 0.0f};
	/**
	 * The "selectObjectAnimation" calls of a frame, made once the walk over
	 * the objects is over; a member so that its storage serves every frame.
	 */
	struct AnimationChoice
	{
		std::string name;
		float speed;
		float direction;
	};
	std::vector<AnimationChoice> m_animationChoices;
	/** The frame's input globals: quit flag, screen size, wheel zoom, touches. */
	void publishInput();
	/** The fixed steps the accumulated time allows; adds the microseconds spent in Box2D. */
	void runPhysicsSteps(float scaledStep, std::int64_t* stepMicros);
	/** One fixed step with what comes before and after it. */
	void runPhysicsStep(std::int64_t* stepMicros);
	/** After the steps: interpolation, timed destruction, the objects' and joints' Lua state. */
	void updateObjects(float scaledStep);
	/** The three looping rolling sounds follow the loudest rolling object of each material. */
	void updateRollingSounds();
	/** The sound output starts once the shell asked for sound and the player's switch allows it. */
	void startAudioWhenWanted();
	/** The application's wheel and pinch zoom change since the last frame goes to "zoomLevel". */
	void publishZoomChange();

	// --- contacts, sensors and fields (GameLuaContacts.cpp, GameLuaFields.cpp) ---
	/** Contacts are ignored while a level loads. */
	bool m_contactsMuted = false;
	/** Every contact impact is divided by it. */
	float m_impactDivisor = 10.0f;
	lua::LuaTable m_deadBlocks;
	lua::LuaTable m_worldAttributes;
	float m_gravityForceMultiplier = 4.0f;
	float m_waterForceMultiplier = 2.0f;
	/** Called before a record is deleted: no object may keep it in its insideSensors. */
	void forgetVolume(RenderObjectData* volume);
	/**
	 * While one lives, contacts that end skip Lua "exitCollision" and keep
	 * their native sensor bookkeeping: removal and level teardown destroy
	 * bodies while Box2D walks its lists, where no script may run.
	 */
	class SilentContactEnds
	{
	public:
		explicit SilentContactEnds(GameLua& game) : m_game(game) { ++m_game.m_silentContactEnds; }
		~SilentContactEnds() { --m_game.m_silentContactEnds; }
		SilentContactEnds(const SilentContactEnds&) = delete;
		SilentContactEnds& operator=(const SilentContactEnds&) = delete;

	private:
		GameLua& m_game;
	};
	int m_silentContactEnds = 0;
	/**
	 * Above 0 while "exitCollision" runs: Box2D may be walking a body's
	 * contacts outside a step (an object switched off), and the world must
	 * stay as it is until it is done.
	 */
	int m_reportingContactEnds = 0;
	/** True when the sensor's volume damages the other object; records the volumes an object is in. */
	bool checkSensorContact(b2Fixture* sensor, b2Fixture* other);
	/** The other object leaves the sensor's volume. */
	void sensorEndContact(b2Fixture* sensor, b2Fixture* other);
	/** A flyer and a block: damage, destruction and the flyer's speed (BeginContact). */
	void flyerHitsObject(b2Contact* contact, RenderObjectData* flyer, RenderObjectData* object);
	/** Two blocks, or a damage volume and an object: damage and score (BeginContact). */
	void blocksCollide(RenderObjectData* a, RenderObjectData* b, const RenderObjectData* volume, float volumeDamage);
	/** The force of a gravity field or water body on an object inside it, added to the object's body. */
	void applySensorForceToObject(RenderObjectData* sensor, RenderObjectData* object);
	void applyWaterSensorForceToObject(RenderObjectData* sensor, RenderObjectData* object);

	// --- level objects and their properties (GameLuaObjects.cpp, GameLuaProperties.cpp) ---
	/** Points for the next polygon or line object. */
	std::vector<math::float2> m_vertices;
	/** Every level object by name; owns the records. */
	std::map<std::string, RenderObjectData*> m_renderObjects;
	/** The records of m_renderObjects in the same order, by name: the frame walks them every step. */
	std::vector<RenderObjectData*> m_renderObjectsByName;
	void listRenderObject(RenderObjectData* record);
	void unlistRenderObject(RenderObjectData* record);
	/**
	 * Draw order: layer (the z order truncated), then the identity of the
	 * sprite sheet the object is drawn from (0 for none), then the names in
	 * creation order. Every name listed has a record.
	 */
	std::map<int, std::map<std::uintptr_t, std::vector<std::string>>> m_zOrderedObjects;
	std::map<std::string, RenderObjectData*> m_flyerObjects;
	std::map<std::string, RenderObjectData*> m_stopOnExitObjects;
	std::vector<RenderObjectData*> m_simulationObjects;
	lua::LuaTable m_objects;
	lua::LuaTable m_blockTable;
	int m_levelMinX = 0;
	int m_levelMaxX = 0;
	int m_levelMinY = 0;
	int m_levelMaxY = 0;
	/** Level edges in pixels for the particles. */
	int m_particleLimits[4] = {0, 0, 0, 0};
	/**
	 * Deletes every level object record and empties the lists that point at
	 * records; the bodies must be gone already or go with the world.
	 */
	void deleteLevelRecords();
	enum ShapeKind
	{
		SHAPE_BOX,
		SHAPE_CIRCLE,
		SHAPE_POLYGON,
		SHAPE_LINE,
	};
	/** The four create functions: one object with its body, world entry and draw-list place. */
	void createObject(const char* function, ShapeKind kind, const std::string& name, const std::string& sprite,
		float x, float y, float width, float height, float radius, float density, float friction,
		float restitution, bool collisionEnabled, bool isFlyer, float zOrder);
	/** The fixtures of an object's shape: a box, a circle, or the polygon or open chain of m_vertices. */
	void createShapeFixtures(b2Body* body, b2FixtureDef& fixtureDef, ShapeKind kind, float width, float height,
		float radius);
	/** The named record, or null; logs nothing. */
	RenderObjectData* findRenderObject(const std::string& name) const;
	/** The material of the object's block definition; empty when it has none. */
	std::string blockMaterialOf(const lua::LuaTable& worldEntry) const;
	/** objects[field] when that is a table. */
	bool getObjectsTable(const char* field, lua::LuaTable* table) const;
	/** Raises a Lua error "function: reason". */
	[[noreturn]] static void refuse(const char* function, const std::string& reason);
	/** Raises a Lua error unless every value is finite: Box2D must never see NaN or infinity. */
	static void requireFinite(const char* function, std::initializer_list<float> values);

	// --- joints (GameLuaJoints.cpp) ---
	/** The joints with a Box2D joint, in creation order. */
	std::vector<jointData> m_joints;
	/** The timed links, in creation order. */
	std::vector<jointData> m_timedJoints;
	/** Broken joints whose Box2D joint the frame destroys once its steps are over. */
	std::vector<jointData> m_jointsToDestroy;
	/** Tells the joints that an impact on one object breaks. */
	struct RemovePredicate;
	/** One joint from its definition; callArguments holds the world anchors of coordType 1 (positions 6 to 9). */
	void createJointFrom(const char* function, const lua::LuaTable& definition, lua::LuaState* callArguments);
	/** Lua "lua_addParticlesToJoint" for a drawn joint, before its entry goes. */
	void removedJoint(const std::string& name);
	/** removedJoint and the entry set to nil, for each; the first failure is thrown after all are done. */
	void reportRemovedJoints(const std::vector<jointData>& joints);
	/** The objects at the other end of the object's timed links are scheduled for destruction; the links go. */
	void scheduleLinkedDestruction(const std::string& object);
	/** Takes out every joint (and timed link) of that name, destroying its Box2D joint; nothing is reported. */
	void removeJointsNamed(const std::string& name);
	/** Takes the entries with the object at either end out of the list and gives them back, in their order. */
	static std::vector<jointData> takeJointsOf(std::vector<jointData>& joints, const std::string& object);

	// --- trails and the aiming preview (GameLuaAiming.cpp) ---
	b2Body* m_selectedFlyerBody = nullptr;
	bool m_aimingAidEnabled = false;
	std::vector<TrajectoryData> m_trajectories;
	int m_currentTrajectoryIndex = 0;
	std::vector<math::float2> m_simulationTrajectory;
	// Aiming-simulation values copied from the level; 0 until a level sets them.
	int m_simulationIterations = 0;
	float m_simulationTimeStepMultiplier = 0.0f;
	int m_simulationStorePointsSampler = 0;
	float m_simulationAimSpawnTime = 0.0f;
	float m_simulationAimSpeed = 0.0f;
	/** The trails, drawn by the scene before the first flyer. */
	void drawTrajectories();
	/** The aiming preview, drawn by the scene after the objects. */
	void drawSimulationTrajectory();
	/** Two empty trails, the first one current (level loading). */
	void clearTrajectories();
	/** The frame advances the aiming aid by the scaled step while physics runs. */
	void frameUpdateAimStream(float step);
	/** The trail being recorded; makes the two trails when no level has yet. */
	TrajectoryData& currentTrajectory();
	/** objects.currentTimeStep, 1/35 s when it is no number. */
	float scriptTimeStep() const;

	// --- scene, themes and camera (GameLuaScene.cpp, GameLuaThemes.cpp, GameLuaCamera.cpp) ---
	bool m_screenFactorsSet = false;
	bool m_startingCameraValue = false;
	float m_widthFactor = 0.0f;
	float m_heightFactor = 0.0f;
	float m_startCameraX = 0.0f;
	float m_startCameraY = 0.0f;
	float m_startWorldScale = 0.0f;
	float m_cameraLimits = 0.0f;
	float m_skyColor[3] = {0.0f, 0.0f, 0.0f};
	float m_groundColor[3] = {0.0f, 0.0f, 0.0f};
	std::vector<ThemeLayerData> m_backgroundLayers;
	std::vector<ThemeLayerData> m_foregroundLayers;
	float m_topLeftX = 0.0f;
	float m_topLeftY = 0.0f;
	float m_worldScale = 1.0f;
	/** Frees the object's decoration record (called when the object goes). */
	void releaseDecorations(RenderObjectData& record);
	/** One object's plain or composite sprite; unscaled draws it at scale 1. */
	void drawCompoOrNormalSprite(const RenderObjectData& record, bool unscaled);
	/** The object's decoration copies around it. */
	void drawDecorations(const RenderObjectData& record);
	/** One background layer with its theme sprites; screenX, screenY: the scripts' camera. */
	void drawBackgroundLayer(ThemeLayerData& layer, float screenX, float screenY);
	/** The scripts' camera position, the Lua table "screen". */
	void readScreenPosition(float* x, float* y) const;
	/** The layer of an API layer number: background layers first, then foreground; null past both. */
	ThemeLayerData* themeLayer(float layer);
	/** The first theme sprite of that name in the layer, or null. */
	ThemeSpriteData* findThemeSprite(const std::string& name, float layer);
	/** blockTable.themes[name]. */
	lua::LuaTable themeTable(const std::string& name) const;
	/** Moves the object's name to the draw-list bucket of its current sprite's sheet. */
	void moveToSheetBucket(const RenderObjectData& record);

	// --- drawing primitives, particles, masked images (GameLuaDrawing.cpp) ---
	/** 0x00RRGGBB. */
	std::uint32_t m_bgColor = 0xFFFFFFFFu;
	lua::LuaTable m_clippedText;
	bool m_inGameParticlesEnabled = true;
	std::map<std::string, lang::Ptr<MaskedImage>> m_maskedImages;
	/** The frame advances the particles with its scaled step, while physics runs. */
	void frameUpdateParticles(float step);
	// What the drawing asks of the particle system; modes are ParticleData's DRAW_MODE_*.
	void particlesDraw(int mode);
	void particlesUpdate(float step);
	void particlesClearAll();
	/** Every entry of the composite sprite at (x, y), each turning about its own pivot. */
	void drawCompoSpriteEntries(const game::CompoSprite& compo, float x, float y);
	/** The masked image of a texture sheet, made on first use. */
	MaskedImage& maskedImageFor(const std::string& sheetName);
	/** Draws what every masked image holds, in name order. */
	void renderMaskedImages();
	/** 0x00RRGGBB of colour components of 0 to 255, each held to that range and truncated. */
	static std::uint32_t clampedRGB(float red, float green, float blue);
	/** Tells the particles the new and the previous level edges (physics units, top and bottom widened to the screen). */
	void particleLevelLimitsChanged(int left, int right, int top, int bottom, int oldLeft, int oldRight, int oldTop,
		int oldBottom);

	// --- levels and the editor (GameLuaLevels.cpp, GameLuaEditor.cpp) ---
	std::string m_levelName;
	bool m_editing = false;
	lua::LuaTable m_editorBlocks;
	/**
	 * Contacts that begin are ignored while one lives; the flag is given back
	 * however the load ends, or every later contact would be lost.
	 */
	class MutedContacts
	{
	public:
		explicit MutedContacts(GameLua& game) : m_game(game), m_was(game.m_contactsMuted)
		{
			m_game.m_contactsMuted = true;
		}
		~MutedContacts() { m_game.m_contactsMuted = m_was; }
		MutedContacts(const MutedContacts&) = delete;
		MutedContacts& operator=(const MutedContacts&) = delete;

	private:
		GameLua& m_game;
		bool m_was;
	};
	/** Empties everything the game core holds of the level: objects, bodies, joints, particles, trails. */
	void clearLevel();
	/** Runs a plain Lua file of the bundle into m_editorBlocks[tableName], or into this table when it is empty. */
	void loadLuaFileToObjectEditor(const std::string& fileName, const std::string& tableName);
	/** What the editor asks of the particle system: forget the cached particle definitions. */
	void particlesClearCache();

	// --- data and persistent files (GameLuaFiles.cpp, GameLuaPersistence.cpp) ---
	/**
	 * "File Created:" + name for each persistent file that had to be created,
	 * "Load failed:" + name for each that exists but did not load.
	 */
	std::vector<std::string> m_failedLuaFiles;
	/** Set while a message goes to "onLoadLuaFileFail": the placeholder must not call itself. */
	bool m_reportingLoadFailure = false;
	/**
	 * Persistent files that did not load and stay where they are (not
	 * readable, or not movable aside): the only copy of what they hold,
	 * never saved over.
	 */
	io::KeptFiles m_keptSaves;
	lua::LuaTable loadPersistentFile(const std::string& name);
	/**
	 * The read chain of data files and levels: name resolved under the data
	 * folder, run into destination. Throws lang::Exception when it fails.
	 */
	void readDataFile(const std::string& name, lua::LuaTable& destination);
	/** Merges block-group tables into the block definitions, blockTable.blocks. */
	void addToBlocksTable(lua::LuaTable& groups);

	// --- bridges (GameLuaStore.cpp, GameLuaNotifications.cpp, GameLuaAnalytics.cpp, GameLuaAds.cpp) ---
	std::string m_paymentCallback;
	std::string m_notificationCallback;
	std::int64_t m_timerStartMillis = 0;
	std::int64_t (*m_timerClock)() = nullptr;
	/** One analytics event with one parameter; nothing while no analytics wrapper is attached. */
	void logAnalyticsEvent(const std::string& event, const std::string& key, const std::string& value);
	/** The same with two parameters; dropped until the analytics wrapper is built. */
	void logAnalyticsEvent(const std::string&, const std::string&, const std::string&, const std::string&,
		const std::string&) {}
	/** The position of the last expandable reported ready; 0 before any. */
	int m_expandableAdPosition = 0;

	// --- network workers (GameLuaNetwork.cpp) ---
	// The workers leave their results here under m_urlMutex; the frame's
	// hand-overs take them out under it and call Lua after letting go.
	lang::Mutex m_urlMutex;
	std::map<std::string, std::string> m_urlResponses;
	// The advertisement's image as the worker decoded it, in a format that
	// images take; no pixels when the worker refused it.
	std::vector<uint8_t> m_mainMenuAdPixels;
	int m_mainMenuAdWidth = 0;
	int m_mainMenuAdHeight = 0;
	gr::SurfaceFormat m_mainMenuAdPixelFormat;
	std::string m_mainMenuAdUrl;
	std::string m_mainMenuAdTimeStamp;
	bool m_mainMenuAdImageReady = false;
	// The installed-apps check asks the desktop about each game, which may
	// take seconds: the worker evaluates the list and leaves the names here.
	std::string m_installedAppsResponse;
	std::string m_installedAppsNames;
	int m_installedAppsResponseTtl = 0;
	bool m_installedAppsResponseReady = false;
	/** Names and "ttl" of each offline list, in the order they were asked for. */
	std::deque<std::pair<std::string, int>> m_installedAppsOffline;
	/** The "ttl" of the list handed over last. Main thread only. */
	int m_installedAppsTtl = 0;
	/** Made on the main thread before the first check; the worker only reads it. */
	lang::Ptr<pf::Launcher> m_launcher;
	/** Set at shutdown: every transfer still running stops. */
	std::atomic<bool> m_networkCancel{false};
	// Declared after everything the workers write, so that they are joined
	// before any of it goes.
	NetworkWorker m_urlThread;
	NetworkWorker m_installedAppsThread;
	// Worker procedures.
	void checkForURLProc(const std::string& url);
	void checkMainMenuAdProc(const std::string& url);
	/** The advertisement's image file; throws lang::Exception. */
	std::string loadMainMenuAd(const std::string& imageUrl);
	void getPossibleInstalledAppsProc(const std::string& url);
	void installedAppsOfflineProc(const std::string& json);
	/** Hands job to the installed-apps worker, the desktop's launcher made first. */
	void postInstalledAppsJob(const lang::Functor& job);
	/**
	 * The installed games' names of a list, "," between them; "" when the
	 * list is malformed. ttl gets the list's "ttl" (0 when it has none).
	 * Worker thread: it asks the desktop, which may take seconds a game.
	 */
	std::string determineInstalledApps(const std::string& json, int& ttl);
	/** Cancels the running transfers and joins both workers. */
	void stopNetworkWorkers();
};

#endif
