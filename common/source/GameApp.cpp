#include "GameApp.h"
#include "GameCenter.h"
#include "GameCenterScreens.h"
#include "Ads.h"
#include "GameLua.h"
#include "GameRatingPrompt.h"
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <flurry/Flurry.h>
#include <flurry/FlurryKeys.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/Shader.h>
#include <lang/Exception.h>
#include <lang/Thread.h>
#include <lang/log.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/AppSettings.h>
#include <pf/DeviceInfo.h>
#include <util/SHA1.h>
#include <algorithm>
#include <cfloat>
#include <cmath>

#define GAMEAPP_LOG(priority, ...) lang::log::log("GameApp", __FILE__, __func__, __LINE__, priority, __VA_ARGS__)

namespace
{

// Published to the scripts every frame, in this order.
const framework::App::KeyType WATCHED_KEYS[] = {
	framework::App::KEY_LBUTTON,
	framework::App::KEY_BACK,
	framework::App::KEY_MENU,
	framework::App::KEY_VOLUME_UP,
	framework::App::KEY_VOLUME_DOWN,
};

// Created in this order when the context runs shaders.
const char* const SHADERS[] = {
	"/2d-sprite-alpha-masked",
	"/2d-sprite",
	"/2d-sprite-alpha",
	"/2d-vertexcolor-alpha",
	"/2d-vertexcolor",
};

// A desktop has no back key: Escape is it.
framework::App::KeyType watchedAs(framework::App::KeyType key)
{
	return key == framework::App::KEY_ESCAPE ? framework::App::KEY_BACK : key;
}

const float MIN_ZOOM = 0.01f;
const float MAX_ZOOM = 100.0f;
const unsigned int CRASH_PAUSE_MILLIS = 3000;

} // namespace

const char* const GameApp::TEST_ADS_SETTING = "useTestAds";

GameApp::StartUpSettings& GameApp::startUpSettings()
{
	static StartUpSettings settings;
	return settings;
}

GameApp::GameApp(gr::Context* context, framework::OSInterface* os) :
	framework::App(os),
	m_context(context),
	m_crashPause(&lang::Thread::sleep)
{
	std::fill(m_keysPressed, m_keysPressed + KEY_COUNT, false);
	std::fill(m_keysReleased, m_keysReleased + KEY_COUNT, false);
	std::fill(m_keysTaken, m_keysTaken + KEY_COUNT, false);
	try
	{
		startUp(startUpSettings());
	}
	catch (...)
	{
		// The destructor does not run for a constructor that throws.
		shutDown();
		throw;
	}
}

GameApp::~GameApp()
{
	shutDown();
}

void GameApp::startUp(const StartUpSettings& settings)
{
	m_luaState = new lua::LuaState();
	m_luaResources = new game::LuaResources(m_luaState, m_context);

	setDataPath(settings.dataFolder);
	m_context->setShaderPath(path(settings.shaderFolder) + "/");
	m_luaResources->setPath(path(""));

	m_gameLua = new GameLua(this, m_luaResources->getResources(), m_luaState, m_context);
	m_gameLua->resetTimer();

	m_gameLua->setTable("res", *m_luaResources);
	m_gameLua->setString("imagePath", settings.imageFolder);
	m_gameLua->setString("fontPath", settings.fontFolder);
	m_gameLua->setString("audioPath", settings.audioFolder);
	m_gameLua->setString("localizationPath", settings.localizationFolder);
	m_gameLua->setString("levelPath", settings.levelFolder);
	m_gameLua->setString("scriptPath", settings.scriptFolder);
	m_gameLua->setString("commonScriptPath", settings.commonScriptFolder);
	m_gameLua->setString("deviceModel", settings.deviceModel);
	m_gameLua->setBoolean("isLiteVersion", settings.liteEdition);
	m_gameLua->setBoolean("showCursor", false);
	m_gameLua->setBoolean("isHDVersion", false);

	m_gameLua->loadPurchases();

	// The session opens before the game logic loads, so that a game logic
	// that fails to load is reported.
	m_flurry = new flurry::Flurry();
	m_gameLua->prepareFlurry(m_flurry);
	m_flurry->startSession(flurry::FlurryKeys::forEdition(settings.liteEdition));

	m_gameLua->loadLuaFile(settings.scriptFolder + "/starLimits.lua", "starTable", false, false);
	const std::string gameCenterFolder = settings.scriptFolder +
		(settings.liteEdition ? "/gamecenter/ipad_free" : "/gamecenter/ipad");
	m_gameLua->loadLuaFile(gameCenterFolder + "/leaderboards.lua", "leaderboards", false, false);
	m_gameLua->loadLuaFile(gameCenterFolder + "/achievements.lua", "", false, false);

	m_gameLua->setBoolean("isPremium", false);
	m_gameLua->setAdsSupported(true);

	m_gameLua->compile(settings.commonScriptFolder + "/gamelogic.lua");

	reportLoadFailures();

	// Test ads only where the player's settings ask for them, never by default.
	lang::Ptr<pf::AppSettings> appSettings = new pf::AppSettings();
	if (appSettings->getBoolean(TEST_ADS_SETTING) && hasScriptFunction("set_ads_use_test_mode"))
		m_gameLua->setUseTestAds(true);
	m_gameLua->failedLuaFiles().clear();

	preloadShaders(settings);
	setKeyTables();

	if (m_gameLua->isString("customerString"))
	{
		// An identity of the customer: analytics get a digest, the log nothing.
		m_flurry->logEvent("Customer String", "ID", util::SHA1::hash(m_gameLua->getString("customerString")));
	}

	lang::Ptr<pf::DeviceInfo> device = new pf::DeviceInfo();
	const std::string osVersion = device->getOSVersion();
	m_flurry->logEvent("Device Info", {{"Hardware Model", device->getModel()}, {"OS Version", osVersion}});
	m_gameLua->setString("g_iOSVersion", osVersion);
	m_gameLua->setBoolean("isLiteVersion", true);

	createAds(settings.liteEdition);

	if (hasScriptFunction("createStartUpAssets"))
		m_gameLua->createAssets();

	createGameCenter();

	game::Resources* resources = m_luaResources->getResources();
	resources->loadLocale("TEXTS_BASIC", "en_EN");
	resources->useLocale("en_EN");

	setStartUpVolume();

	GameRatingPrompt::appStarted();
}

void GameApp::shutDown()
{
	if (m_flurry)
	{
		m_flurry->endSession();
		if (m_gameLua)
			m_gameLua->prepareFlurry(nullptr);
		delete m_flurry;
		m_flurry = nullptr;
	}
	delete m_gameCenter;
	m_gameCenter = nullptr;
	if (m_gameLua)
		m_gameLua->prepareAds(nullptr);
	delete m_ads;
	m_ads = nullptr;
	m_luaResources = nullptr;
	// Its destructor saves the player's tables through the interpreter, which still lives.
	m_gameLua = nullptr;
	m_luaState = nullptr;
}

bool GameApp::hasScriptFunction(const char* name) const
{
	bool found = false;
	{
		lua::LuaStackRestore restore(m_luaState);
		m_gameLua->pushMember(name);
		found = m_luaState->type(-1) == lua::LuaState::FUNCTION;
	}
	if (!found)
		GAMEAPP_LOG(lang::log::ERROR, "The game logic has no function %s: skipped", name);
	return found;
}

void GameApp::reportLoadFailures()
{
	if (hasScriptFunction("onLoadLuaFileFail"))
		m_gameLua->reportFailedLuaFiles();
}

void GameApp::preloadShaders(const StartUpSettings& settings)
{
	const int platform = int(m_context->platform());
	if (platform != int(gr::Context::PLATFORM_GLES2) && platform != 3)
		return;
	for (const char* shader : SHADERS)
		m_context->createShader(path(settings.shaderFolder + shader), 0);
}

void GameApp::setKeyTables()
{
	std::fill(m_keysPressed, m_keysPressed + KEY_COUNT, false);
	std::fill(m_keysReleased, m_keysReleased + KEY_COUNT, false);
	lua::LuaTable pressed = m_gameLua->getTable("keyPressed");
	lua::LuaTable released = m_gameLua->getTable("keyReleased");
	lua::LuaTable hold = m_gameLua->getTable("keyHold");
	for (int key = 0; key < KEY_COUNT; ++key)
	{
		const char* name = toString(KeyType(key));
		pressed.setBoolean(name, false);
		released.setBoolean(name, false);
		hold.setBoolean(name, false);
	}
}

void GameApp::createAds(bool liteEdition)
{
	// Only the free edition shows ads.
	if (liteEdition)
		m_ads = new Ads(this, m_gameLua, m_context, false);
	m_gameLua->prepareAds(m_ads);
}

void GameApp::createGameCenter()
{
	// The definitions it reads ("leaderboards", "achievements") were loaded
	// before the game logic ran; startUp sets "gameCenterSupported".
	m_gameCenter = new GameCenter(this, m_gameLua, m_context);
	m_gameCenter->startUp();
}

void GameApp::setStartUpVolume()
{
	float volume = 1.0f;
	if (m_gameLua->isTable("settings"))
	{
		const lua::LuaTable settings = m_gameLua->getTable("settings");
		if (settings.isNumber("volume"))
			volume = settings.getNumber("volume");
	}
	m_luaResources->getResources()->setMasterVolume(volume);
}

bool GameApp::safeToQuit() const
{
	return m_gameLua && m_gameLua->safeToQuit();
}

// --- the frame ---

float GameApp::clampZoom(float zoom)
{
	return std::min(std::max(zoom, MIN_ZOOM), MAX_ZOOM);
}

void GameApp::update(float step, gr::Context* context, int)
{
	easeZoom(step);
	pinchZoom();
	publishKeys();
	handleVolumeKeys();

	{
		gr::Context::RenderScene scene(context);
		if (m_wheelMoved)
			m_wheelSeen = true;
		// A game logic that did not load has nothing to run or draw: the
		// frames go on empty instead of failing one after the other.
		const bool running = m_gameLua->isGameLogicLoaded();
		if (running)
		{
			// Answers of the platform services reach the scripts before the frame.
			if (m_gameCenter)
				m_gameCenter->checkForCallbacks();
			if (m_ads)
				m_ads->update();
			try
			{
				m_gameLua->update(step);
			}
			catch (const lang::Exception& e)
			{
				const std::string reason = lua::LuaException::reasonOf(e);
				m_flurry->logEvent("Game crashed", "exception", reason);
				m_crashPause(CRASH_PAUSE_MILLIS);
				// error("") has a call stack and no message: the line that
				// ends the run says so too.
				if (*e.what() && !lua::LuaException::hasMessage(e))
					throw lua::LuaException(reason, std::string());
				throw;
			}
		}
		context->clear(m_gameLua->getBGColor(), true, true, true);
		if (running)
			m_gameLua->draw();
		// Ads show over the game, a Game Center screen over both.
		if (m_ads)
			m_ads->draw();
		if (GameCenterScreens* screens = gameCenterScreens())
			screens->draw(context);
	}
	context->present();
	context->statistics().reset();

	if (m_wheelMoved && m_wheelSeen)
	{
		m_gameLua->getTable("cursor").setBoolean("wheelTriggered", false);
		m_wheelMoved = false;
		m_wheelSeen = false;
	}
}

void GameApp::easeZoom(float step)
{
	if (!m_smoothZooming || m_zoomEaseTime <= -1.0f)
		return;
	m_zoomEaseTime += step;
	const float p = m_zoomEaseTime / m_zoomEaseDuration - 1.0f;
	m_wheelZoom = m_zoomEaseStart + (m_zoomEaseTarget - m_zoomEaseStart) * (p * p * p + 1.0f);
	if (m_zoomEaseTime > m_zoomEaseDuration)
	{
		m_zoomEaseTime = -1.0f;
		m_wheelZoom = m_zoomEaseTarget;
	}
	m_wheelZoom = clampZoom(m_wheelZoom);
}

void GameApp::pinchZoom()
{
	const std::vector<framework::TouchEvent>& active = touches();
	if (active.size() != 2)
	{
		if (m_pinching)
		{
			m_pinching = false;
			m_lastWheelZoom = m_wheelZoom;
		}
		return;
	}
	const float dx = float(active[0].x) - float(active[1].x);
	const float dy = float(active[0].y) - float(active[1].y);
	const float distance = std::sqrt(dx * dx + dy * dy);
	if (!m_pinching)
	{
		m_pinching = true;
		m_pinchStartDistance = distance;
		m_pinchStartScale = m_pinchBaseScale;
		m_wheelZoom = m_pinchBaseScale;
	}
	// Fingers that came down on one point give no measure to zoom by.
	if (m_pinchStartDistance > FLT_MIN && m_pinchStartDistance < FLT_MAX)
	{
		m_lastWheelZoom = m_wheelZoom;
		m_wheelZoom = m_pinchStartScale * distance / m_pinchStartDistance;
	}
}

void GameApp::publishKeys()
{
	lua::LuaTable pressed = m_gameLua->getTable("keyPressed");
	lua::LuaTable released = m_gameLua->getTable("keyReleased");
	lua::LuaTable hold = m_gameLua->getTable("keyHold");
	for (KeyType key : WATCHED_KEYS)
	{
		const char* name = toString(key);
		pressed.setBoolean(name, m_keysPressed[key]);
		released.setBoolean(name, m_keysReleased[key]);
		const bool escapeHeld = key == KEY_BACK && isKeyDown(KEY_ESCAPE) && !m_keysTaken[KEY_ESCAPE];
		hold.setBoolean(name, (isKeyDown(key) && !m_keysTaken[key]) || escapeHeld);
		m_keysPressed[key] = false;
		m_keysReleased[key] = false;
	}
}

void GameApp::handleVolumeKeys()
{
	// Read back from the table: a script may press the keys itself.
	const lua::LuaTable pressed = m_gameLua->getTable("keyPressed");
	if (pressed.getBoolean(toString(KEY_VOLUME_UP)))
		changeVolume(0.1f);
	if (pressed.getBoolean(toString(KEY_VOLUME_DOWN)))
		changeVolume(-0.1f);
}

void GameApp::changeVolume(float delta)
{
	game::Resources* resources = m_luaResources->getResources();
	const float volume = std::min(std::max(resources->getMasterVolume() + delta, 0.0f), 1.0f);
	resources->setMasterVolume(volume);
	if (m_gameLua->isTable("settings"))
		m_gameLua->getTable("settings").setNumber("volume", volume);
}

// --- input and activation ---

GameCenterScreens* GameApp::gameCenterScreens() const
{
	return m_gameCenter ? m_gameCenter->presenter() : nullptr;
}

bool GameApp::gameCenterScreenShowing() const
{
	GameCenterScreens* screens = gameCenterScreens();
	return screens && screens->isShowing();
}

void GameApp::keyDown(KeyType key)
{
	if (key < 0 || key >= KEY_COUNT)
		return;
	// The screen hears the key as it is: Escape closes it.
	if (gameCenterScreenShowing())
	{
		m_keysTaken[key] = true;
		gameCenterScreens()->keyDown(key);
		return;
	}
	m_keysPressed[watchedAs(key)] = true;
}

void GameApp::keyUp(KeyType key)
{
	if (key < 0 || key >= KEY_COUNT)
		return;
	// A key the game never saw go down does not come up for it either.
	if (m_keysTaken[key])
	{
		m_keysTaken[key] = false;
		return;
	}
	m_keysReleased[watchedAs(key)] = true;
}

void GameApp::mouseMove(int x, int y)
{
	if (!m_gameLua)
		return;
	lua::LuaTable cursor = m_gameLua->getTable("cursor");
	cursor.setNumber("x", float(x));
	cursor.setNumber("y", float(y));
}

float GameApp::wheelZoomStep() const
{
	const float step = m_wheelZoom >= 1.0f ? 0.2f : 0.1f;
	return isKeyDown(KEY_SHIFT) ? step * 0.05f : step;
}

void GameApp::mouseWheel(int delta)
{
	// While a screen shows, the wheel scrolls its list and the game's zoom stays.
	if (gameCenterScreenShowing())
	{
		gameCenterScreens()->mouseWheel(delta);
		return;
	}
	if (!m_gameLua)
		return;
	m_wheelMoved = true;
	m_wheelSeen = false;
	if (m_gameLua->isBoolean("g_usingGestureControls") && m_gameLua->getBoolean("g_usingGestureControls"))
		return;

	if (m_smoothZooming)
	{
		m_lastWheelZoom = m_wheelZoom;
		const float step = wheelZoomStep();
		if (m_zoomEaseTime > -1.0f && m_wheelZoom > 0.6f && m_wheelZoom < m_maxWorldScale)
		{
			// A step while one runs: further, and in the time the first had left.
			m_zoomEaseTarget = clampZoom(m_zoomEaseTarget + step * 0.5f * float(delta));
			m_zoomEaseDuration = 1.0f - m_zoomEaseTime;
		}
		else
		{
			m_zoomEaseTarget = clampZoom(m_wheelZoom + step * float(delta));
			m_zoomEaseDuration = 0.5f;
		}
		m_zoomEaseStart = m_wheelZoom;
		m_zoomEaseTime = 0.0f;
	}
	else if (!isKeyDown(KEY_CONTROL))
	{
		m_lastWheelZoom = m_wheelZoom;
		if (delta != 0)
			m_wheelZoom += wheelZoomStep() * float(delta);
	}

	lua::LuaTable cursor = m_gameLua->getTable("cursor");
	cursor.setNumber("wheel", float(delta));
	cursor.setBoolean("wheelTriggered", true);
}

void GameApp::setMouseAvailable(bool available)
{
	if (m_gameLua)
		m_gameLua->setBoolean("g_mouseAvailable", available);
}

void GameApp::resolutionChanged()
{
	// Without a game logic there is no script to tell.
	if (m_gameLua && m_gameLua->isGameLogicLoaded())
		m_gameLua->resolutionChanged();
}

void GameApp::orientationChanged()
{
	if (m_ads)
		m_ads->setOrientation(m_context->orientation());
}

// A touch that something over the game takes is not listed for the game,
// so the shell does not make the mouse's button of it either.
void GameApp::touchBegan(const framework::TouchEvent& event)
{
	GameCenterScreens* screens = gameCenterScreens();
	if (screens && screens->touchBegan(event))
		return;
	if (m_ads && m_ads->touch(event.x, event.y))
		return;
	framework::App::touchBegan(event);
}

void GameApp::touchMoved(const framework::TouchEvent& event)
{
	GameCenterScreens* screens = gameCenterScreens();
	if (screens && screens->touchMoved(event))
		return;
	framework::App::touchMoved(event);
}

void GameApp::touchEnded(const framework::TouchEvent& event)
{
	GameCenterScreens* screens = gameCenterScreens();
	if (screens && screens->touchEnded(event))
		return;
	framework::App::touchEnded(event);
}

void GameApp::activate(bool active)
{
	framework::App::activate(active);
	// Every key is up now, without a key-up for any of them.
	std::fill(m_keysTaken, m_keysTaken + KEY_COUNT, false);
	if (m_gameLua)
		m_gameLua->activate(active);
}

bool GameApp::isAudioEnabled() const
{
	if (!m_gameLua || !m_gameLua->isTable("settings"))
		return true;
	const lua::LuaTable settings = m_gameLua->getTable("settings");
	if (!settings.isTable("root"))
		return true;
	const lua::LuaTable root = settings.getTable("root");
	return !root.isBoolean("audioEnabled") || root.getBoolean("audioEnabled");
}

bool GameApp::activateAudio(bool on)
{
	m_audioWanted = on;
	if (!m_luaResources)
		return true;
	game::Resources* resources = m_luaResources->getResources();
	if (!on)
	{
		resources->stopAudioInput();
		resources->stopAudioOutput();
		return true;
	}
	bool started = true;
	if (isAudioEnabled() && resources->getAudioOutput())
		started = resources->getAudioOutput()->startOutput();
	if (resources->getAudioInput())
		resources->getAudioInput()->startInput();
	return started;
}
