// A small scene drawn by the game core through a real OpenGL ES back end
// (2.0 or 1.1, one binary each) on headless Mesa: a background layer, the
// ground and a foreground layer, blocks of two sheets, and a text. The frame
// read back has the expected colours, and the blocks, made alternately from
// the two sheets, cost one draw call per sheet.

#include "GameGLFixture.h"
#include <game/LuaResources.h>

namespace
{

using coretest::near;

class GL_SUITE(SceneTest) : public coretest::GameGLFixture
{
};

TEST_F(GL_SUITE(SceneTest), SceneColoursAndOneDrawCallPerSheet)
{
	// A 64 x 64 green sky scaled by 16 over the whole screen, a yellow
	// foreground strip at screen y 600 with grey ground below, red and blue
	// blocks along y 300, and a white text.
	writeSheet("scenery", 0x00C000FFu, 64, 64, {{"sky", 0, 0, 64, 64, 0, 0}});
	writeSheet("strip", 0xFFFF00FFu, 32, 16, {{"front", 0, 0, 32, 16, 0, 0}});
	writeSheet("red", 0xFF0000FFu, 32, 16, {{"r1", 0, 0, 16, 16, 8, 8}, {"r2", 16, 0, 16, 16, 8, 8}});
	writeSheet("blue", 0x0000FFFFu, 16, 16, {{"b1", 0, 0, 16, 16, 8, 8}});
	resources->createSystemFont("label", "DejaVuSans", 40, game::LuaResources::packColour(255, 255, 255, 255), false);

	run("objects.world = {} screen = {x = 0, y = 0}"
		"blockTable.themes = {level = {skyColor = {r = 0, g = 0, b = 0}, groundColor = {r = 100, g = 100, b = 100},"
		"  bgLayers = {{sprite = 'sky', bLoop = false, scale = 16, posX = 32, posY = -32}},"
		"  fgLayers = {{0, 'front', 1, 1, 0}}}}"
		"setTheme('level') setTopLeft(0, -600)");
	// Alternate sheets in creation order; the draw lists group them.
	const char* sprites[] = {"r1", "b1", "r2", "b1", "r1", "b1"};
	for (int i = 0; i < 6; ++i)
		run("createBox('block" + std::to_string(i) + "', '" + sprites[i] + "', " + std::to_string(5 + 5 * i)
			+ ", -15, 0.8, 0.8, 1, 0, 0, true, false, 1)");

	context().clear(0xFF000000u, true, false, false);
	context().flush();
	context().statistics().reset();
	gltest::GLCallLog::clear();
	run("drawBackgroundNative(-1) drawGameNative(2) setRenderState(0, 0)"
		"drawUITextNative({visible = true, font = 'label', group = 'g', text = 'Hi', x = 400, y = 100,"
		"  scaleX = 1, scaleY = 1}, 0, 0)");
	context().flush();

	// Sky; red and blue blocks by sheet; ground fill; strip; text.
	EXPECT_EQ(6, context().statistics().drawCalls);
	EXPECT_EQ(6, gltest::GLCallLog::count("glDrawArrays") + gltest::GLCallLog::count("glDrawElements"));

	const std::vector<uint8_t> frame = captureRaw();
	EXPECT_TRUE(near(0x00C000FFu, pixel(frame, 50, 50))) << "sky";
	EXPECT_TRUE(near(0x00C000FFu, pixel(frame, 1000, 560))) << "sky";
	for (int i = 0; i < 6; ++i)
	{
		const int x = 100 * (i + 1);
		EXPECT_TRUE(near(i % 2 ? 0x0000FFFFu : 0xFF0000FFu, pixel(frame, x, 300))) << "block " << i;
		EXPECT_TRUE(near(0x00C000FFu, pixel(frame, x + 12, 300))) << "beside block " << i;
	}
	EXPECT_TRUE(near(0xFFFF00FFu, pixel(frame, 10, 608))) << "foreground strip";
	EXPECT_TRUE(near(0xFFFF00FFu, pixel(frame, 1020, 605))) << "foreground strip";
	EXPECT_TRUE(near(0x646464FFu, pixel(frame, 500, 700))) << "ground";
	EXPECT_TRUE(near(0x646464FFu, pixel(frame, 0, 767))) << "ground";

	int white = 0;
	for (int y = 100; y < 160; ++y)
		for (int x = 400; x < 460; ++x)
			white += near(0xFFFFFFFFu, pixel(frame, x, y)) ? 1 : 0;
	EXPECT_GT(white, 100) << "the text";
}

} // namespace
