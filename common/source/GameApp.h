#ifndef GAMEAPP_H
#define GAMEAPP_H

#include "GameHost.h"
#include <framework/App.h>
#include <lang/Ptr.h>
#include <functional>
#include <string>

namespace flurry
{
class Flurry;
}
namespace game
{
class LuaResources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaState;
}

class Ads;
class GameCenter;
class GameCenterScreens;
class GameLua;

/**
 * The application: wires the engine and the game core together at start-up
 * (the interpreter, the scripts' resource object, GameLua and the game-logic
 * script, analytics, ads, Game Center, locale and volume) and drives each
 * frame: the wheel, pinch and eased zoom, the watched keys, the volume keys,
 * the game core's update and drawing, and the crash report. Over the game
 * it draws the ads and, over those, a Game Center screen, which while it
 * shows takes the touches and keys that begin, and the wheel.
 *
 * The shell creates it through framework::init (GameMain.cpp) after
 * framework::configure filled the start-up settings. Main thread only.
 */
class GameApp : public framework::App, public GameHost
{
public:
	/** Folders, device model and edition: filled by framework::configure, read by the constructor. */
	struct StartUpSettings
	{
		std::string dataFolder;
		std::string imageFolder;
		std::string fontFolder;
		std::string audioFolder;
		std::string localizationFolder;
		std::string levelFolder;
		std::string scriptFolder;
		std::string commonScriptFolder;
		std::string shaderFolder;
		std::string deviceModel;
		bool liteEdition = false;
	};

	/** The process's one set; empty until framework::configure runs. */
	static StartUpSettings& startUpSettings();

	/**
	 * The user setting (pf::AppSettings, "appsettings.json" in the app-data
	 * root) that makes start-up tell the script to ask for test ads. Absent
	 * or false: the script is not told.
	 */
	static const char* const TEST_ADS_SETTING;

	/** Whatever the crash report waits with before the exception goes on: milliseconds. */
	typedef std::function<void(unsigned int millis)> Pause;

	/** Runs the whole start-up; the game-logic script has run when it returns. */
	GameApp(gr::Context* context, framework::OSInterface* os);
	~GameApp() override;

	GameApp(const GameApp&) = delete;
	GameApp& operator=(const GameApp&) = delete;

	void update(float step, gr::Context* context, int flags) override;
	void keyDown(KeyType key) override;
	void keyUp(KeyType key) override;
	void orientationChanged() override;
	void resolutionChanged() override;
	void mouseMove(int x, int y) override;
	void mouseWheel(int delta) override;
	void touchBegan(const framework::TouchEvent& event) override;
	void touchMoved(const framework::TouchEvent& event) override;
	void touchEnded(const framework::TouchEvent& event) override;
	void activate(bool active) override;
	bool activateAudio(bool on) override;
	bool safeToQuit() const override;
	void setMouseAvailable(bool available) override;

	GameLua* getGameLua() const { return m_gameLua; }
	/** The Game Center screens the game draws; null without Game Center. */
	GameCenterScreens* gameCenterScreens() const;
	/** A Game Center screen shows: the touches and keys that begin are its own. */
	bool gameCenterScreenShowing() const;
	game::LuaResources* getLuaResources() const { return m_luaResources; }

	/**
	 * Whether the player's settings allow sound: "settings"."root"."audioEnabled"
	 * decides when it is a boolean, anything else (first start) means yes.
	 * Both starting audio on activation and restarting it in the frame go by it.
	 */
	bool isAudioEnabled() const override;
	/** The last value activateAudio was given: the frame restarts the output while it holds. */
	bool isAudioWanted() const override { return m_audioWanted; }

	/** Replaces the 3-second wait of the crash report (tests). */
	void setCrashPause(Pause pause) { m_crashPause = std::move(pause); }

	// The zoom values the camera functions and the frame update share with the application (GameHost).
	void setSmoothZooming(bool smooth) override { m_smoothZooming = smooth; }
	void setMultitouchMouseWheelSimulationEnabled(bool enabled) override { m_multitouchMouseWheelSimulation = enabled; }
	void setPinchBaseScale(float scale) override { m_pinchBaseScale = scale; }
	float getPinchBaseScale() const { return m_pinchBaseScale; }
	void setMaxWorldScale(float scale) override { m_maxWorldScale = scale; }
	float getMaxWorldScale() const { return m_maxWorldScale; }
	float getWheelZoom() const override { return m_wheelZoom; }
	float getLastWheelZoom() const override { return m_lastWheelZoom; }
	void setLastWheelZoom(float zoom) override { m_lastWheelZoom = zoom; }
	void resetWheelZoom(float zoom) override
	{
		m_wheelZoom = zoom;
		m_lastWheelZoom = zoom;
	}

private:
	float m_pinchBaseScale = 1.0f;
	float m_wheelZoom = 1.0f;
	/** Until the script sets one, only the eased zoom's own limit applies. */
	float m_maxWorldScale = 100.0f;
	float m_zoomEaseStart = 1.0f;
	float m_zoomEaseTarget = 1.0f;
	/** -1: no eased zoom runs. */
	float m_zoomEaseTime = -1.0f;
	float m_zoomEaseDuration = -1.0f;
	bool m_smoothZooming = true;
	float m_lastWheelZoom = 1.0f;
	bool m_audioWanted = false;
	lang::Ptr<lua::LuaState> m_luaState;
	lang::Ptr<GameLua> m_gameLua;
	GameCenter* m_gameCenter = nullptr;
	Ads* m_ads = nullptr;
	flurry::Flurry* m_flurry = nullptr;
	gr::Context* m_context;
	lang::Ptr<game::LuaResources> m_luaResources;
	bool m_keysPressed[KEY_COUNT];
	bool m_keysReleased[KEY_COUNT];
	/** Keys that went down while a Game Center screen showed: theirs until they come up. */
	bool m_keysTaken[KEY_COUNT];
	bool m_wheelMoved = false;
	bool m_wheelSeen = false;

	bool m_multitouchMouseWheelSimulation = false;
	// The pinch in progress: the distance of the two touches and the base
	// scale when it began. Members rather than statics of update, so that
	// each application starts without a pinch.
	bool m_pinching = false;
	float m_pinchStartDistance = 0.0f;
	float m_pinchStartScale = 1.0f;
	Pause m_crashPause;

	void startUp(const StartUpSettings& settings);
	/** Takes down what start-up built, in the destructor's order; safe on a half-built application. */
	void shutDown();
	/** Whether the game logic defines the callback; a missing one is logged. */
	bool hasScriptFunction(const char* name) const;
	void reportLoadFailures();
	void setKeyTables();
	void preloadShaders(const StartUpSettings& settings);
	void createAds(bool liteEdition);
	void createGameCenter();
	void setStartUpVolume();

	void easeZoom(float step);
	void pinchZoom();
	void publishKeys();
	void handleVolumeKeys();
	/** The content registry's master volume moved by delta, kept within 0..1 and saved in "settings". */
	void changeVolume(float delta);
	/** A zoom value kept within the eased zoom's limits. */
	static float clampZoom(float zoom);
	/** The wheel's zoom step at the current zoom, SHIFT making it fine. */
	float wheelZoomStep() const;
};

#endif
