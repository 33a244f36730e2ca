/*
 * Runs the game core's life cycle. The constructor registers the Lua API, publishes the screen
 * size and input tables, makes a physics world that starts disabled, loads the persistent tables
 * and creates the platform services. compile runs the game-logic script; only once it succeeds do
 * activate and its script calls take effect. The destructor stops the network workers, saves each
 * table on its own, then frees the level records, the world, the particles and the resource
 * manager. rethrowCallbackFailure lets a Lua failure kept during a Box2D step surface once the
 * step is over.
 */
#include "GameLua.h"
#include "AimStream.h"
#include "BundleFile.h"
#include "GameHost.h"
#include "Particles.h"
#include "ResourceManager.h"
#include <audio/AudioOutput.h>
#include <framework/App.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/BundleInputStream.h>
#include <io/IOException.h>
#include <lang/log.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/WebViewLuaInterface.h>
#include <pf/AppSettings.h>
#include <pf/DeviceID.h>
#include <pf/LocalNotifications.h>
#include <pf/VideoPlayer.h>

GameLua::GameLua(framework::App* app, game::Resources* resources, lua::LuaState* state, gr::Context* context) :
	lua::LuaObject(state),
	m_app(app),
	m_host(dynamic_cast<GameHost*>(app)),
	m_resources(resources),
	m_context(context),
	m_keyPressed(state),
	m_keyReleased(state),
	m_keyHold(state),
	m_cursor(state),
	m_multitouchSweep(state),
	m_multitouchZoom(state),
	// Contacts write into both before any level has bound them to its own
	// tables, so they start out bound to tables of their own.
	m_deadBlocks(state),
	m_worldAttributes(state),
	m_objects(state),
	m_blockTable(state),
	m_clippedText(state),
	m_editorBlocks(state)
{
	registerApi();
	{
		lang::Ptr<pf::DeviceID> device = new pf::DeviceID();
		setString("uniqueDeviceId", device->getDeviceIDHash());
	}

	setNumber("screenWidth", static_cast<float>(m_context->width()));
	setNumber("screenHeight", static_cast<float>(m_context->height()));
	setTable("keyPressed", m_keyPressed);
	setTable("keyReleased", m_keyReleased);
	setTable("keyHold", m_keyHold);
	setTable("cursor", m_cursor);
	setTable("multitouchSweep", m_multitouchSweep);
	setTable("multitouchZoom", m_multitouchZoom);
	m_multitouchZoom.setNumber("zoomCoolingTime", -1.0f);
	setTable("clippedText", m_clippedText);
	setTable("objects", m_objects);

	resetPhysicsWorld(b2Vec2(0.0f, 0.0f), true);
	// Physics starts disabled; the scripts enable it.
	m_physicsDisabledBy[""] = 1;
	// The map entry under the empty name and the count must agree: the count is what decides
	// whether physics runs, and it stays off until the scripts lift this disable.
	m_physicsDisableCount = 1;

	// A file that cannot be loaded or has to be created adds a message to m_failedLuaFiles rather
	// than throwing; the application passes these messages on to the script later.
	setTable("highscores", loadPersistentFile("highscores.lua"));
	setTable("settings", loadPersistentFile("settings.lua"));
	setTable("bi_data", loadPersistentFile("bi_data.lua"));

	// Owned through a raw pointer and deleted in the destructor, as are the particles made below.
	m_resourceManager = new ResourceManager(state, this, m_context, m_resources);

	setTable("blockTable", m_blockTable);
	m_blockTable.setTable("blocks", lua::LuaTable(state));

	m_particles = new Particles(state, this, m_resources, "particles", PHYSICS_SCALE);

	m_videoPlayer = new pf::VideoPlayer();
	m_appSettings = new pf::AppSettings();
	m_aimStream = new AimStream(m_context, m_resources);
	m_localNotifications = new pf::LocalNotifications();
	// Paired with removeListener as the destructor's last step, so no notification reaches a
	// half-destroyed object.
	pf::LocalNotifications::addListener(this);

	// Every product the store offers: the sandbox store's catalogue, none where purchases are disabled.
	m_commerce = new pf::Commerce(this);
	setBoolean("g_iapEnabled", true);

	m_webViewInterface = new lua::WebViewLuaInterface(m_app, state);
}

GameLua::~GameLua()
{
	// No worker may write into this object from here on.
	stopNetworkWorkers();

	// Each save stands on its own: one that fails must not cost the others.
	saveAtExit("bi_data.lua", "bi_data", true);
	saveAtExit("settings.lua", "settings", true);
	saveAtExit("highscores.lua", "highscores", true);
	// If the script never set "deviceModel", none of the purchase tables is saved.
	if (isString("deviceModel"))
	{
		const std::string model = getString("deviceModel");
		if (model != "osx" && model != "windows")
		{
			saveAtExit("gamepurchases.lua", "g_gamePurchasesTable", false);
			saveAtExit("zorbitpurchases.lua", "g_zorbitPurchasesTable", false);
			saveAtExit("episodepurchases.lua", "g_episodePurchasesTable", false);
		}
	}

	// The records go before the world: each body still left is destroyed along with the world on
	// the next line.
	deleteLevelRecords();
	m_maskedImages.clear();

	m_world.reset();
	delete m_particles;
	m_particles = nullptr;
	delete m_resourceManager;
	m_resourceManager = nullptr;

	pf::LocalNotifications::removeListener(this);
}

void GameLua::saveAtExit(const std::string& fileName, const std::string& tableName, bool persistent)
{
	try
	{
		// Only thrown lang::Exceptions are caught here. A save that merely returns false has
		// already logged its failure itself.
		if (persistent)
			savePersistentLuaFile(fileName, tableName);
		else
			saveLuaFile(fileName, tableName, true);
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Saving %s failed: %s",
			fileName.c_str(), e.what());
	}
}

void GameLua::compile(const std::string& name)
{
	try
	{
		// On any failure m_gameLogicLoaded stays false, so activate does nothing afterwards; the
		// error is shown, logged and sent to analytics.
		io::BundleInputStream file(m_app->path(name));
		getState()->compile(*openBundleEntry(file), file.toString(), this);
		call("updateValues");
		m_gameLogicLoaded = true;
	}
	catch (lang::Exception& e)
	{
		e.showExceptionDialog();
		const std::string reason = lua::LuaException::reasonOf(e);
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Loading gamelogic failed: %s",
			reason.c_str());
		logAnalyticsEvent("Loading gamelogic failed", "Reason", reason);
	}
}

void GameLua::createAssets()
{
	call("createStartUpAssets");
	// Without an audio output the clip limits are skipped; the script's start-up assets are
	// created either way.
	if (audio::AudioOutput* output = m_resources->getAudioOutput())
	{
		static const int limits[][2] = {{1, 4}, {2, 6}, {3, 3}, {4, 5}, {5, 5}};
		for (const auto& limit : limits)
			output->setClipCountLimit(limit[0], limit[1]);
	}
}

void GameLua::activate(bool active)
{
	// Before the script has run, neither "gameResumed" nor "gamePaused" exists to be called.
	if (!m_gameLogicLoaded)
		return;
	// Notifications are cleared only when the setting exists and is false; a missing setting
	// leaves them in place.
	if (m_appSettings->isBoolean("notifications") && !m_appSettings->getBoolean("notifications"))
		m_localNotifications->removeAllNotifications();
	call(active ? "gameResumed" : "gamePaused");
}

void GameLua::draw()
{
	call("draw");
}

void GameLua::resolutionChanged()
{
	// The globals are updated first so the script's "resolutionChanged" reads the new size.
	setNumber("screenWidth", static_cast<float>(m_context->width()));
	setNumber("screenHeight", static_cast<float>(m_context->height()));
	call("resolutionChanged");
}

void GameLua::rethrowCallbackFailure()
{
	if (m_callbackFailure)
	{
		std::exception_ptr failure = m_callbackFailure;
		// Cleared before the rethrow, so the next step starts with nothing kept and the same
		// failure is not thrown twice.
		m_callbackFailure = nullptr;
		std::rethrow_exception(failure);
	}
}

void GameLua::requireUnlockedWorld(const char* function) const
{
	// Also while the scripts hear of a contact's end: Box2D may be walking a
	// body's contacts then, outside a step, with the world unlocked.
	if ((m_world && m_world->IsLocked()) || m_reportingContactEnds > 0)
		throw lua::LuaException(lang::Format(
			"{0} cannot change the physics world while it steps (inside a collision callback)", function));
}
