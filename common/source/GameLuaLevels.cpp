// Level files: loading a shipped level (which first empties everything the
// game core holds of the previous one) and writing the level editor's work.

#include "GameLua.h"
#include "AimStream.h"
#include <framework/App.h>
#include <io/AppDataFolder.h>
#include <io/AppDataOutputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/detail/RootPath.h>
#include <io/detail/Roots.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/log.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <cerrno>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{

// Level names come from the scripts and name a file below the data folder:
// an absolute name or one with a ".." piece would reach other files.
void requireLevelName(const std::string& name)
{
	bool inside = name.empty() || (name[0] != '/' && name[0] != '\\');
	std::string::size_type start = 0;
	while (inside && start <= name.size())
	{
		std::string::size_type end = name.find_first_of("/\\", start);
		if (end == std::string::npos)
			end = name.size();
		inside = name.compare(start, end - start, "..") != 0;
		start = end + 1;
	}
	if (!inside)
		throw io::IOException(lang::Format("Level name {0} must stay inside the data folder", name));
}

void copyNumber(const lua::LuaTable& from, lua::LuaTable& to, const char* key)
{
	if (from.isNumber(key))
		to.setNumber(key, from.getNumber(key));
}

void copyString(const lua::LuaTable& from, lua::LuaTable& to, const char* key)
{
	if (from.isString(key))
		to.setString(key, from.getString(key));
}

// One object of the scripts' "world" as a level file keeps it: where it is,
// what it is, and the settings of its kind of sensor.
lua::LuaTable levelRecord(lua::LuaState* state, const lua::LuaTable& object)
{
	lua::LuaTable record(state);
	for (const char* key : {"angle", "x", "y"})
		record.setNumber(key, object.getNumber(key));
	for (const char* key : {"name", "definition"})
		record.setString(key, object.getString(key));
	if (object.isString("gravityFilterCategory") && object.getString("gravityFilterCategory") != "NONE")
		record.setString("gravityFilterCategory", object.getString("gravityFilterCategory"));
	if (object.isTable("triggerEvents"))
		record.setTable("triggerEvents", object.getTable("triggerEvents"));
	if (object.isNumber("scale"))
		copyNumber(object, record, "scale");
	else
	{
		copyNumber(object, record, "scaleX");
		copyNumber(object, record, "scaleY");
	}
	copyString(object, record, "themeTexture");
	for (const char* key : {"startNumber", "episodeType", "pageNumber", "shotPattern"})
		copyNumber(object, record, key);
	if (object.isBoolean("useEmotionSensor"))
		record.setBoolean("useEmotionSensor", object.getBoolean("useEmotionSensor"));

	const std::string sensorType = object.getString("sensorType");
	if (sensorType == "gravitation")
	{
		record.setNumber("gravitationMinForce", object.getNumber("gravitationMinForce"));
		record.setNumber("gravitationMaxForce", object.getNumber("gravitationMaxForce"));
		if (object.getBoolean("isWater"))
			record.setNumber("waterDensityZeroLevel", object.getNumber("waterDensityZeroLevel"));
		if (object.isNumber("radius"))
			record.setNumber("radius", object.getNumber("radius"));
		else
		{
			for (const char* key : {"width", "height", "forceAngle"})
				record.setNumber(key, object.getNumber(key));
		}
	}
	else if (sensorType == "stream")
	{
		record.setNumber("radius", object.getNumber("radius"));
		record.setNumber("force", object.getNumber("force"));
		record.setTable("nodes", object.getTable("nodes"));
		record.setTable("vertices", object.getTable("vertices"));
	}
	else if (sensorType == "killing")
	{
		record.setNumber("width", object.getNumber("width"));
		record.setNumber("height", object.getNumber("height"));
	}

	if (object.getBoolean("canBeEdited"))
	{
		for (const char* key : {"forceAngle", "explosionRadius", "explosionForce", "explosionDamageRadius",
			"explosionDamage", "startingForce"})
			copyNumber(object, record, key);
	}
	return record;
}

} // namespace

bool GameLua::loadLevel(const std::string& name)
{
	requireUnlockedWorld("loadLevel");
	// Reloading a level keeps the camera where the scripts left it.
	if (name != m_levelName)
	{
		m_screenFactorsSet = false;
		m_startingCameraValue = false;
		m_levelName = name;
	}
	m_rockRollingSoundId = -1;
	m_woodRollingSoundId = -1;
	m_lightRollingSoundId = -1;
	m_physicsAccumulator = 0.0f;
	m_stateIndex = 0;
	MutedContacts muted(*this);

	m_deadBlocks = getTable("deadBlocks");
	clearLevel();
	if (m_deterministicPhysics)
		resetPhysicsWorld(b2Vec2(0.0f, 0.0f), true);

	bool loaded = false;
	bool levelGravity = false;
	bool levelWater = false;
	try
	{
		requireLevelName(name);
		const std::string fileName = name + ".lua";
		lua::LuaTable level(getState());
		readDataFile(fileName, level);
		// A level names its own file: one copied under another name is refused.
		const std::string path = m_app->path(fileName);
		const std::string ownName = io::PathName(path).filename();
		if (!level.isString("filename"))
			throw lang::Exception(lang::Format("{0} gives no filename of its own", path));
		if (level.getString("filename") != ownName)
			throw lang::Exception(lang::Format("{0} names another file, {1}, as its own", path,
				level.getString("filename")));
		setTable("loadedObjects", level);
		if (level.isNumber("gravityForceMultiplier"))
		{
			m_gravityForceMultiplier = level.getNumber("gravityForceMultiplier");
			levelGravity = true;
		}
		if (level.isNumber("waterForceMultiplier"))
		{
			m_waterForceMultiplier = level.getNumber("waterForceMultiplier");
			levelWater = true;
		}
		loaded = true;
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Unable to load level, reason: %s.\n",
			lua::LuaException::reasonOf(e).c_str());
		// The previous level's table must not pass for this one.
		remove("loadedObjects");
	}

	m_worldAttributes = getTable("worldAttributes");
	if (!levelGravity)
		m_gravityForceMultiplier = m_worldAttributes.getNumber("defaultGravityForceMultiplier");
	if (!levelWater)
		m_waterForceMultiplier = m_worldAttributes.getNumber("defaultWaterForceMultiplier");
	m_simulationIterations = lang::Math::toInt32(m_worldAttributes.getNumber("simulationIterations"));
	m_simulationTimeStepMultiplier = m_worldAttributes.getNumber("simulationTimeStepMultiplier");
	m_simulationStorePointsSampler = lang::Math::toInt32(m_worldAttributes.getNumber("simulationStorePointsSampler"));
	m_simulationAimSpawnTime = m_worldAttributes.getNumber("simulationAimSpawnTime");
	m_simulationAimSpeed = m_worldAttributes.getNumber("simulationAimSpeed");
	m_aimStream->setSpawnInterval(m_simulationAimSpawnTime);
	m_aimStream->setSpeed(m_simulationAimSpeed);
	m_aimStream->disableStream();
	m_aimStream->setSpawningEnabled(false);
	return loaded;
}

void GameLua::clearLevel()
{
	m_maskedImages.clear();
	{
		// Box2D takes each body's joints with it (SayGoodbye) and ends its
		// contacts; no script may run while it walks its lists.
		SilentContactEnds silent(*this);
		for (const auto& entry : m_renderObjects)
		{
			if (entry.second->body)
			{
				m_world->DestroyBody(entry.second->body);
				entry.second->body = nullptr;
			}
		}
	}
	deleteLevelRecords();
	// Their Box2D joints went with the bodies.
	m_joints.clear();
	m_timedJoints.clear();
	m_jointsToDestroy.clear();
	particlesClearAll();
	clearTrajectories();
	// The aiming preview's body went with the level.
	m_selectedFlyerBody = nullptr;
}

void GameLua::saveLevel(const std::string& name)
{
	lua::LuaState* state = getState();
	lua::LuaTable level(state);
	enum Kind
	{
		TABLE,
		STRING,
		NUMBER,
		BOOLEAN,
	};
	static const struct
	{
		const char* key;
		Kind kind;
	} kLevelGlobals[] = {
		{"trainCarts", TABLE},
		{"theme", STRING},
		{"flyerCameraData", TABLE},
		{"castleCameraData", TABLE},
		{"focusCameraData", TABLE},
		{"physicsToWorld", NUMBER},
		{"joints", TABLE},
		{"counts", TABLE},
		{"doNotWaitForMovingObjects", BOOLEAN},
		{"themeSprites", TABLE},
		{"gravityForceMultiplier", NUMBER},
		{"waterForceMultiplier", NUMBER},
		{"worldGravity", NUMBER},
	};
	for (const auto& global : kLevelGlobals)
	{
		switch (global.kind)
		{
		case TABLE:
			// The scripts' own tables; the writer skips an entry whose table
			// encloses it, so a table that holds itself still ends.
			if (isTable(global.key))
				level.setTable(global.key, getTable(global.key));
			break;
		case STRING:
			copyString(*this, level, global.key);
			break;
		case NUMBER:
			copyNumber(*this, level, global.key);
			break;
		case BOOLEAN:
			if (isBoolean(global.key))
				level.setBoolean(global.key, getBoolean(global.key));
			break;
		}
	}

	lua::LuaTable records(state);
	if (isTable("world"))
	{
		std::vector<std::pair<std::string, lua::LuaTable>> objects;
		{
			lua_State* lua = state->getLuaState();
			lua::LuaStackRestore restore(state);
			lua::LuaTable world = getTable("world");
			lua::LuaState::pushTable(lua, &world);
			lua_pushnil(lua);
			while (lua_next(lua, -2) != 0)
			{
				if (lua_type(lua, -1) == LUA_TTABLE)
				{
					if (lua_type(lua, -2) != LUA_TSTRING)
						throw lua::LuaException(lang::Format("saveLevel: world's objects must be named by strings"));
					size_t length = 0;
					const char* key = lua_tolstring(lua, -2, &length);
					objects.emplace_back(std::string(key, length), state->toTable(-1));
				}
				lua_pop(lua, 1);
			}
		}
		for (const auto& object : objects)
		{
			const std::string definition = object.second.getString("definition");
			// The editor's own helpers are no part of a level.
			if (definition == "BLOCK_SENSOR_GROB_A" || definition == "BLOCK_SENSOR_GROB_B")
				continue;
			records.setTable(object.first, levelRecord(state, object.second));
		}
	}
	level.setTable("world", records);

	// The whole text first: the file stream puts whatever it holds in place
	// of the old file when it goes away.
	io::ByteArrayOutputStream text;
	level.write(text, 0, false);
	requireLevelName(name);
	const std::string path = m_app->path(name + ".lua");
	// On a fresh device none of the data folder's sub-folders exist yet.
	io::AppDataFolder::makeFolders(path);
	io::AppDataOutputStream file(path);
	file.write(text.data().data(), static_cast<int>(text.data().size()));
	file.commit();
}
