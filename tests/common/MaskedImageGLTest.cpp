// Textured level objects drawn through a real OpenGL ES back end on headless
// Mesa: the material shows through the mask sprite's alpha only, and the
// objects of one mask sheet cost one draw call together.

#include "GameGLFixture.h"

namespace
{

using coretest::near;

class GL_SUITE(MaskedImageTest) : public coretest::GameGLFixture
{
};

TEST_F(GL_SUITE(MaskedImageTest), TheMaterialShowsThroughTheMaskInOneDrawCall)
{
	const uint32_t WOOD = 0xC08040FFu;
	writeSheet("wood", WOOD, 64, 64, {{"grain", 0, 0, 64, 64, 0, 0}});
	// A disc of radius 16 in the left square, the whole right square solid.
	writeSheetFiles("shapes", 64, 32,
		[](int x, int y) {
			const int dx = x - 16;
			const int dy = y - 16;
			return x >= 32 || dx * dx + dy * dy < 14 * 14 ? 0xFFFFFFFFu : 0xFFFFFF00u;
		},
		{{"disc", 0, 0, 32, 32, 16, 16}, {"bar", 32, 0, 32, 32, 16, 16}});
	resources->createSpriteSheet("shapes.dat", false);

	run("objects.world = {} screen = {x = 0, y = 0}"
		" createBox('a', 'disc', 10, 10, 1.6, 1.6, 1, 0, 0, true, false, 1) setTexture('a', 'wood')"
		" createBox('b', 'bar', 20, 10, 1.6, 1.6, 1, 0, 0, true, false, 1) setTexture('b', 'wood')");

	context().clear(0xFF000000u, true, false, false);
	context().flush();
	context().statistics().reset();
	gltest::GLCallLog::clear();
	run("drawGameNative(-1)");
	context().flush();
	EXPECT_EQ(1, context().statistics().drawCalls);
	EXPECT_EQ(1, gltest::GLCallLog::count("glDrawArrays") + gltest::GLCallLog::count("glDrawElements"));

	const std::vector<uint8_t> frame = captureRaw();
	// The disc's object at (200, 200), the bar's at (400, 200), 32 pixels each.
	EXPECT_TRUE(near(WOOD, pixel(frame, 200, 200))) << "inside the disc";
	EXPECT_TRUE(near(0x000000FFu, pixel(frame, 186, 186))) << "the disc's corner is masked out";
	EXPECT_TRUE(near(WOOD, pixel(frame, 386, 186))) << "the bar's corner";
	EXPECT_TRUE(near(WOOD, pixel(frame, 412, 212)));
	EXPECT_TRUE(near(0x000000FFu, pixel(frame, 300, 200))) << "between them";
	EXPECT_TRUE(near(0x000000FFu, pixel(frame, 200, 230))) << "below";
}

} // namespace
