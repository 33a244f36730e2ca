// The level editor's block catalogue, plain Lua text in the bundle, from the
// fuzzer's bytes: the first byte chooses which of the catalogue's files the
// rest is; the others are missing. Loading it for the editor must neither
// fail nor leave the editor without its table.
#include "GameCoreHarness.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

const char* const FILES[] = {"blocks_levelgoals", "blocks_scoreobjects", "flyers", "blocks_hazard", "blocks_wood",
	"blocks_stone", "blocks_glass", "blocks_gameElements", "blocks_static", "blocks_planets", "blocks_asteroids",
	"blocks_decorations", "blocks_sensors", "groups"};

fuzzsupport::GameCoreHarness& harness()
{
	static fuzzsupport::GameCoreHarness* h = [] {
		fuzzsupport::GameCoreHarness* made = new fuzzsupport::GameCoreHarness;
		std::filesystem::create_directories(made->bundle + "/data/catalogue");
		made->game->setString("scriptPath", "catalogue");
		return made;
	}();
	return *h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	fuzzsupport::GameCoreHarness& h = harness();
	const std::string folder = h.bundle + "/data/catalogue/";
	for (const char* file : FILES)
		std::remove((folder + file + ".lua").c_str());
	fuzzsupport::writeFile(folder + FILES[data[0] % 14] + ".lua", data + 1, size - 1);

	GameLua& game = *h.game;
	try
	{
		game.loadBlocksForEditing();
	}
	catch (...)
	{
		std::abort();
	}
	if (!game.isTable("blockEditorTable"))
		std::abort();
	lua_gc(game.getState()->getLuaState(), LUA_GCCOLLECT, 0);
	return 0;
}
