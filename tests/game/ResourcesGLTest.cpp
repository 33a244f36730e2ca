// A script drives "res" against a real OpenGL ES 2.0 context on headless
// Mesa with a silent sound device: it loads a sheet, draws a sprite and a
// system-font text, plays a clip, and the frame read back shows both.
#include "ResourceFixtures.h"
#include <gr/gl/GLFixture.h>

#include <game/LabelPool.h>
#include <game/LuaResources.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaState.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{

class ResourcesGLTest : public gltest::GLFixture
{
protected:
	std::unique_ptr<gametest::TempBundle> bundle;
	std::unique_ptr<lua::LuaState> state;
	std::unique_ptr<game::LuaResources> res;

	void SetUp() override
	{
		gametest::silentAudio();
		GLFixture::SetUp();
		const char* root = std::getenv("QUARRY_SOURCE_DIR");
		ASSERT_NE(nullptr, root);
		bundle.reset(new gametest::TempBundle);
		std::filesystem::copy(std::string(root) + "/data/data_ipad/shaders", bundle->dir() + "/shaders");
		context().setShaderPath("shaders");
		game::LabelPool::get().clear();
		state.reset(new lua::LuaState);
		res.reset(new game::LuaResources(state.get(), &context()));
	}

	void TearDown() override
	{
		// Everything that holds GL objects goes before the context.
		res.reset();
		state.reset();
		game::LabelPool::get().clear();
		GLFixture::TearDown();
		bundle.reset();
	}

	void run(const std::string& script)
	{
		lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(script.data(), int(script.size()));
		state->compile(*in, "script", nullptr);
	}

	/** A PNG of one colour, given as the bytes R, G, B, A. */
	std::string solidPng(int width, int height, uint32_t rgba)
	{
		std::vector<uint8_t> pixels;
		for (int i = 0; i < width * height; ++i)
			for (int shift = 24; shift >= 0; shift -= 8)
				pixels.push_back(uint8_t(rgba >> shift));
		lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream(0);
		img::ImageWriter::writePNG(*out, pixels.data(), width, height,
			gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8));
		return std::string(out->data().begin(), out->data().end());
	}
};

TEST_F(ResourcesGLTest, scriptDrawsASpriteAndATextAndPlaysAClip)
{
	bundle->write("data/sheets/ui.png", solidPng(16, 16, 0xFF0000FFu));
	bundle->write("data/sheets/ui.dat", gametest::sheetFile("ui.png", {{"box", 0, 0, 16, 16, 8, 8}}));
	bundle->write("data/sounds/beep.wav", gametest::wavFile(22050));
	context().clear(0xFF000000u, true, false, false);

	run("res.setPath('data')\n"
		"res.createSpriteSheet('sheets/ui.dat')\n"
		"res.createSystemFont('label', 'DejaVuSans', 48, 0, 255, 0, 255)\n"
		"res.useFont('label')\n"
		"res.createAudioOutput(1, 16, 22050)\n"
		"res.startAudioOutput()\n"
		"res.createAudio('sounds/beep.wav', 'beep')\n"
		"beep = res.playAudio('beep')\n"
		"playing = res.isAudioPlaying('beep')\n"
		"res.drawSprite('box', 100, 100, 'TOP', 'LEFT', 64, 64)\n"
		"res.drawString('no such set', 'Hi', 400, 300)\n"
		"textWidth = res.getStringWidth('Hi')\n"
		"textHeight = res.getFontHeight()");
	EXPECT_GE(state->globals().getNumber("beep"), 0.f);
	EXPECT_TRUE(state->globals().getBoolean("playing"));
	const int textWidth = int(state->globals().getNumber("textWidth"));
	const int textHeight = int(state->globals().getNumber("textHeight"));
	ASSERT_GT(textWidth, 20);
	ASSERT_GT(textHeight, 20);

	const std::vector<uint8_t> frame = captureRaw();
	int red = 0;
	int green = 0;
	int stray = 0;
	for (int y = 0; y < HEIGHT; ++y)
		for (int x = 0; x < WIDTH; ++x)
		{
			const uint32_t p = gltest::rgba(frame, WIDTH, x, y);
			const int r = int(p >> 24), g = int((p >> 16) & 0xff), b = int((p >> 8) & 0xff);
			const bool inSprite = x >= 100 && x < 164 && y >= 100 && y < 164;
			// A line's glyphs may reach a little past the font's height.
			const bool inText = x >= 400 && x < 400 + textWidth && y >= 300 && y < 300 + textHeight + 8;
			if (inSprite)
			{
				red += r > 250 && g < 5 && b < 5;
				continue;
			}
			if (inText && g > 2)
			{
				green += r < 3 && b < 3 && g > 2;
				stray += r > 2 || b > 2;
				continue;
			}
			stray += r > 2 || g > 2 || b > 2;
		}
	EXPECT_EQ(64 * 64, red) << "the sprite, stretched to 64 x 64, in its own red";
	EXPECT_GT(green, 200) << "the text in the requested green";
	EXPECT_EQ(0, stray);

	// The frame as a sprite of its own.
	run("res.captureSprite('shot')\n"
		"shotWidth, shotHeight = res.getSpriteBounds('shot')");
	EXPECT_EQ(float(WIDTH), state->globals().getNumber("shotWidth"));
	EXPECT_EQ(float(HEIGHT), state->globals().getNumber("shotHeight"));
}

} // namespace
