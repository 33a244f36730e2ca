#ifndef BENCH_SUPPORT_BENCHGAME_H
#define BENCH_SUPPORT_BENCHGAME_H

#include "GameLua.h"
#include "pf/TempAppData.h"
#include "support/BareApp.h"
#include "support/NullOS.h"
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <io/ByteArrayInputStream.h>
#include <lua/LuaState.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace benchsupport
{

/**
 * The game core over the given context, with app data of its own and a
 * platform that does nothing. The bundle root is the caller's.
 */
class BenchGame
{
public:
	pftest::TempAppData appData;
	testsupport::NullOS os;
	testsupport::BareApp app{&os};
	lua::LuaState lua;
	game::Resources resources;
	GameLua game;

	struct SpriteRect
	{
		const char* name;
		int x, y, width, height, pivotX, pivotY;
	};

	explicit BenchGame(gr::Context* context) :
		resources(context),
		game(&app, &resources, &lua, context),
		m_context(context)
	{
	}

	/** Runs Lua code in the game's table, as the game-logic script runs. */
	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		lua.compile(in, "bench", &game);
	}

	/** A sheet of the given sprites over a square image of one colour. */
	void addSheet(const std::string& key, int size, uint32_t argb, std::initializer_list<SpriteRect> sprites)
	{
		lang::Ptr<gr::Image> image = m_context->createImage(size, size, 0, gr::SurfaceFormat::SURFACE_A8R8G8B8, 0);
		std::vector<uint32_t> pixels(size_t(size) * size_t(size), argb);
		image->blt(0, 0, pixels.data(), size * 4, 0, size, size, gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8R8G8B8));
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
		for (const SpriteRect& s : sprites)
			sheet->createSprite(s.name, s.x, s.y, s.width, s.height, s.pivotX, s.pivotY);
		resources.addSpriteSheet(key, sheet);
	}

private:
	gr::Context* m_context;
};

} // namespace benchsupport

#endif
