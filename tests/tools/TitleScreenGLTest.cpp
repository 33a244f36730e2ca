// The title screen of the built data tree, drawn by the game script through
// the OpenGL ES 2.0 context on headless Mesa: the sheets, the composite
// button and the bitmap font come out of the tool and land on the screen.
// With QUARRY_CAPTURE_DIR set the frame is also written there as
// title-screen.png, for a person to look at.
#include <gr/gl/GLFixture.h>

#include "BundleFile.h"

#include <game/LuaResources.h>
#include <io/FileOutputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstdlib>

namespace
{

class TitleScreenGLTest : public gltest::GLFixture
{
};

struct Colour
{
	int r, g, b;
};

Colour at(const std::vector<uint8_t>& frame, int x, int y)
{
	const uint8_t* p = &frame[(static_cast<size_t>(y) * 1024 + x) * 4];
	return {p[0], p[1], p[2]};
}

TEST_F(TitleScreenGLTest, theTitleScreenIsDrawnFromTheBuiltContent)
{
	setBundle(QUARRY_DATA_ROOT);
	context().setShaderPath("data_ipad/shaders");
	lang::Ptr<lua::LuaState> lua = new lua::LuaState;
	lang::Ptr<game::LuaResources> res = new game::LuaResources(lua.ptr(), &context());
	res->setPath("data_ipad");

	lua::LuaTable game(lua.ptr());
	game.setTable("_G", lua->globals());
	game.setTable("res", lua->globals().getTable("res"));
	game.setNumber("screenWidth", WIDTH);
	game.setNumber("screenHeight", HEIGHT);
	lang::Ptr<io::ZipEntryInputStream> script = openBundleEntry("data_ipad/scripts_common/gamelogic.lua");
	lua->compile(*script, "gamelogic.lua", &game);
	auto call = [&](const char* name, std::initializer_list<float> args) {
		lua::LuaStackRestore restore(lua.ptr());
		game.pushMember(name);
		for (float a : args)
			lua->pushNumber(a);
		lua->call(static_cast<int>(args.size()), 0);
	};
	call("createStartUpAssets", {});
	call("update", {1.f, 1.f});

	context().clear(0xFF000000, true, true, false);
	call("draw", {});
	const std::vector<uint8_t> frame = captureRaw();
	ASSERT_EQ(size_t(WIDTH) * HEIGHT * 4, frame.size());
	if (const char* folder = std::getenv("QUARRY_CAPTURE_DIR"))
	{
		io::FileOutputStream png(std::string(folder) + "/title-screen.png");
		context().capture(png, io::FileFormat::PNG);
	}

	// Sky blue at the top, earth at the bottom.
	const Colour sky = at(frame, 20, 10);
	EXPECT_NEAR(0x3f, sky.r, 12);
	EXPECT_NEAR(0x94, sky.g, 12);
	EXPECT_NEAR(0xd6, sky.b, 12);
	const Colour earth = at(frame, 300, 740);
	EXPECT_GT(earth.r, earth.g);
	EXPECT_GT(earth.g, earth.b);
	// The green play button in the middle, under the logo's wooden sign.
	const Colour button = at(frame, 512, 476 - 30);
	EXPECT_GT(button.g, button.r + 40);
	EXPECT_GT(button.g, button.b + 40);
	const Colour sign = at(frame, 400, 305);
	EXPECT_GT(sign.r, sign.b + 60);
}

} // namespace
