// Level files through the game core. The first byte chooses the form of the
// rest:
//   0  Lua text of a shipped level, packed here (stored 7z, static key) and
//      loaded with loadLevel;
//   1  the level file's bytes as they lie in the bundle, loaded likewise;
//   2  plain level text as the editor works with it: the level's tables
//      become the scripts' globals and saveLevel writes them.
// A load must empty the level, tell by its result whether the level came in,
// and take the multipliers from the level or else from worldAttributes. What
// saveLevel writes must read back, and saving that again must keep every
// level value and the place, kind and look of every object.
#include "Encryption.h"
#include "EncryptionKeys.h"
#include "GameCoreHarness.h"
#include "StoredArchive.h"
#include "common/GameLuaInspector.h"
#include <io/AppDataInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/detail/Roots.h>
#include <lua/LuaException.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The keys of a level table besides "filename".
const char* const kLevelKeys[] = {"theme", "trainCarts", "flyerCameraData", "castleCameraData", "focusCameraData",
	"physicsToWorld", "joints", "counts", "doNotWaitForMovingObjects", "themeSprites", "gravityForceMultiplier",
	"waterForceMultiplier", "worldGravity", "world"};

const float kDefaultGravity = 3.0f;
const float kDefaultWater = 1.5f;

// The game core with what a level needs around it: its folder, the tables
// the game logic keeps.
struct Harness : fuzzsupport::GameCoreHarness
{
	Harness()
	{
		std::filesystem::create_directories(bundle + "/data/levels");
		game->setTable("deadBlocks", lua::LuaTable(game->getState()));
		lua::LuaTable attributes(game->getState());
		attributes.setNumber("defaultGravityForceMultiplier", kDefaultGravity);
		attributes.setNumber("defaultWaterForceMultiplier", kDefaultWater);
		game->setTable("worldAttributes", attributes);
		lua::LuaTable objects = game->getTable("objects");
		objects.setTable("world", lua::LuaTable(game->getState()));
		objects.setTable("joints", lua::LuaTable(game->getState()));
	}
};

Harness& harness()
{
	static Harness* h = new Harness();
	return *h;
}

bool sameNumber(double a, double b)
{
	return a == b || (std::isnan(a) && std::isnan(b));
}

void loadPacked(const std::vector<unsigned char>& file)
{
	Harness& h = harness();
	GameLua& game = *h.game;
	fuzzsupport::writeFile(h.bundle + "/data/levels/fuzz.lua", file.data(), file.size());

	// Something of the previous level, for the load to take away.
	game.createBox("crate", "", 0, 0, 1, 1, 1, 0.5f, 0, true, false, 0);
	lua::LuaTable previous(game.getState());
	previous.setString("filename", "fuzz.lua");
	game.setTable("loadedObjects", previous);

	bool loaded = false;
	fuzzsupport::resetInstructionBudget(*game.getState());
	try
	{
		loaded = game.loadLevel("levels/fuzz");
	}
	catch (const lang::Exception&)
	{
		// deadBlocks and worldAttributes are there: nothing may raise.
		std::abort();
	}

	GameLuaInspector inspect(game);
	if (inspect.contactsMuted() || !inspect.renderObjects().empty() || game.getWorld()->GetBodyCount() != 0)
		std::abort();
	if (!loaded)
	{
		if (!game.isNil("loadedObjects") || game.getGravityForceMultiplier() != kDefaultGravity
			|| game.getWaterForceMultiplier() != kDefaultWater)
			std::abort();
		return;
	}
	lua::LuaTable level = game.getTable("loadedObjects");
	if (level.getString("filename") != "fuzz.lua")
		std::abort();
	const float gravity = level.isNumber("gravityForceMultiplier") ? level.getNumber("gravityForceMultiplier")
																	: kDefaultGravity;
	const float water = level.isNumber("waterForceMultiplier") ? level.getNumber("waterForceMultiplier") : kDefaultWater;
	if (!sameNumber(gravity, game.getGravityForceMultiplier()) || !sameNumber(water, game.getWaterForceMultiplier()))
		std::abort();
}

// Whether the writer's walk over the value at index stays small and shallow
// enough for the reader: a script can build tables that share parts (whose
// text doubles at each level) or that nest deeper than Lua text may.
bool writable(lua_State* lua, int index, int depth, std::vector<const void*>& open, long& budget)
{
	if (lua_type(lua, index) != LUA_TTABLE)
		return true;
	const void* table = lua_topointer(lua, index);
	for (const void* enclosing : open)
		if (enclosing == table)
			return true;
	if (depth > 100 || !lua_checkstack(lua, 3))
		return false;
	open.push_back(table);
	bool ok = true;
	lua_pushnil(lua);
	while (ok && lua_next(lua, index) != 0)
	{
		ok = --budget >= 0 && writable(lua, lua_gettop(lua), depth + 1, open, budget);
		lua_pop(lua, ok ? 1 : 2);
	}
	open.pop_back();
	return ok;
}

// The level keys of the table at index become the game's globals (nil where
// it has none).
void publish(GameLua& game, lua_State* lua, int index)
{
	lua::LuaState::pushTable(lua, &game);
	const int globals = lua_gettop(lua);
	for (const char* key : kLevelKeys)
	{
		lua_pushstring(lua, key);
		lua_pushstring(lua, key);
		lua_rawget(lua, index);
		lua_rawset(lua, globals);
	}
	lua_pop(lua, 1);
}

lua::LuaTable readSaved(lua::LuaState& state)
{
	lua::LuaTable saved(&state);
	fuzzsupport::resetInstructionBudget(state);
	try
	{
		io::AppDataInputStream in("data/levels/saved.lua");
		saved.read(in);
	}
	catch (const lang::Exception&)
	{
		// What saveLevel wrote must read back.
		std::abort();
	}
	return saved;
}

bool sameValue(lua_State* lua, int a, int b);

// Every key of the table at a is in the table at b with the same value.
bool contained(lua_State* lua, int a, int b)
{
	if (!lua_checkstack(lua, 4))
		return false;
	bool same = true;
	lua_pushnil(lua);
	while (same && lua_next(lua, a) != 0)
	{
		lua_pushvalue(lua, -2);
		lua_rawget(lua, b);
		same = sameValue(lua, lua_gettop(lua) - 1, lua_gettop(lua));
		lua_pop(lua, same ? 2 : 3);
	}
	return same;
}

bool sameValue(lua_State* lua, int a, int b)
{
	if (lua_type(lua, a) != lua_type(lua, b))
		return false;
	switch (lua_type(lua, a))
	{
	case LUA_TNUMBER:
		return sameNumber(lua_tonumber(lua, a), lua_tonumber(lua, b));
	case LUA_TTABLE:
		return contained(lua, a, b) && contained(lua, b, a);
	default:
		return lua_rawequal(lua, a, b) != 0;
	}
}

// The same objects in both worlds (tables at a and b); each object of b is
// the one of a, without the keys that a level does not keep.
bool sameObjects(lua_State* lua, int a, int b)
{
	if (lua_type(lua, a) != LUA_TTABLE || lua_type(lua, b) != LUA_TTABLE || !lua_checkstack(lua, 4))
		return false;
	bool same = true;
	lua_pushnil(lua);
	while (same && lua_next(lua, a) != 0)
	{
		lua_pushvalue(lua, -2);
		lua_rawget(lua, b);
		const int object = lua_gettop(lua) - 1;
		const int again = lua_gettop(lua);
		same = lua_type(lua, object) == LUA_TTABLE && lua_type(lua, again) == LUA_TTABLE
			&& contained(lua, again, object);
		for (const char* key : {"x", "y", "angle", "name", "definition"})
		{
			if (!same)
				break;
			lua_pushstring(lua, key);
			lua_rawget(lua, again);
			same = !lua_isnil(lua, -1);
			lua_pop(lua, 1);
		}
		lua_pop(lua, same ? 2 : 3);
	}
	// And nothing more.
	if (same)
	{
		lua_pushnil(lua);
		while (same && lua_next(lua, b) != 0)
		{
			lua_pushvalue(lua, -2);
			lua_rawget(lua, a);
			same = !lua_isnil(lua, -1);
			lua_pop(lua, same ? 2 : 3);
		}
	}
	return same;
}

void saveAndReadBack(const uint8_t* text, size_t size)
{
	Harness& h = harness();
	GameLua& game = *h.game;
	lua::LuaState& state = *game.getState();
	lua_State* lua = state.getLuaState();

	lua::LuaTable level(&state);
	fuzzsupport::resetInstructionBudget(state);
	try
	{
		io::ByteArrayInputStream in(text, static_cast<int>(size));
		level.read(in);
	}
	catch (const lang::Exception&)
	{
		return;
	}
	const int top = lua_gettop(lua);
	lua::LuaState::pushTable(lua, &level);
	std::vector<const void*> open;
	long budget = 100000;
	// Near the interpreter's limit the saves themselves could run out.
	if (!writable(lua, top + 1, 0, open, budget) || fuzzsupport::memoryUsed() > fuzzsupport::MEMORY_LIMIT / 2)
	{
		lua_settop(lua, top);
		return;
	}
	publish(game, lua, top + 1);
	lua_settop(lua, top);

	try
	{
		game.saveLevel("levels/saved");
	}
	catch (const lua::LuaException&)
	{
		// A world object named by something other than a string, a stream
		// without its tables: refused before anything is written.
		return;
	}
	lua::LuaTable saved = readSaved(state);
	if (!saved.isNil("filename") || !saved.isTable("world"))
		std::abort();

	// Saved again, the level keeps what it had; the objects keep their
	// place and look (their sensor settings need the keys a level does
	// not keep).
	lua::LuaState::pushTable(lua, &saved);
	publish(game, lua, top + 1);
	lua_settop(lua, top);
	try
	{
		game.saveLevel("levels/saved");
	}
	catch (const lang::Exception&)
	{
		std::abort();
	}
	lua::LuaTable again = readSaved(state);

	lua::LuaState::pushTable(lua, &saved);
	lua::LuaState::pushTable(lua, &again);
	for (const char* key : kLevelKeys)
	{
		lua_pushstring(lua, key);
		lua_rawget(lua, top + 1);
		lua_pushstring(lua, key);
		lua_rawget(lua, top + 2);
		const bool kept = std::strcmp(key, "world") == 0 ? sameObjects(lua, top + 3, top + 4)
		                                                 : sameValue(lua, top + 3, top + 4);
		if (!kept)
			std::abort();
		lua_settop(lua, top + 2);
	}
	lua_settop(lua, top);
}

void resetGlobals(GameLua& game)
{
	for (const char* key : kLevelKeys)
		game.remove(key);
	game.remove("loadedObjects");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	Harness& h = harness();
	const uint8_t* text = data + 1;
	const size_t textSize = size - 1;
	switch (data[0] % 3)
	{
	case 0:
	{
		std::vector<unsigned char> cipher;
		if (!encrypt(getStaticKey(), fuzzsupport::storedArchive(text, textSize), cipher))
			std::abort();
		loadPacked(cipher);
		break;
	}
	case 1:
		loadPacked(std::vector<unsigned char>(text, text + textSize));
		break;
	default:
		saveAndReadBack(text, textSize);
		break;
	}
	resetGlobals(*h.game);
	lua_gc(h.game->getState()->getLuaState(), LUA_GCCOLLECT, 0);
	return 0;
}
