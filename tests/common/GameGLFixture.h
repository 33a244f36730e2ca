#ifndef TESTS_COMMON_GAMEGLFIXTURE_H
#define TESTS_COMMON_GAMEGLFIXTURE_H

// A GameLua drawing through a real OpenGL ES back end (2.0 or 1.1, one test
// binary each) on headless Mesa, over the repository's shaders, with sheets
// written as PNG files and content files.

#include "GameLuaFixture.h"
#include <game/Qb3dWriter.h>
#include <gr/gl/GLFixture.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace coretest
{

struct SheetSprite
{
	std::string name;
	int x, y, width, height, pivotX, pivotY;
};

class GameGLFixture : public gltest::GLFixture
{
protected:
	std::unique_ptr<testsupport::TempBundle> bundle;
	std::unique_ptr<pftest::TempAppData> appData;
	std::unique_ptr<coretest::RecordingOS> os;
	std::unique_ptr<coretest::BareApp> app;
	std::unique_ptr<lua::LuaState> lua;
	std::unique_ptr<game::Resources> resources;
	std::unique_ptr<GameLua> game;

	void SetUp() override
	{
		GLFixture::SetUp();
		const char* root = std::getenv("QUARRY_SOURCE_DIR");
		ASSERT_NE(nullptr, root);
		bundle.reset(new testsupport::TempBundle);
		appData.reset(new pftest::TempAppData);
		std::filesystem::copy(std::string(root) + "/data/data_ipad/shaders", bundle->dir() + "/shaders");
		context().setShaderPath("shaders");
		os.reset(new coretest::RecordingOS);
		app.reset(new coretest::BareApp(os.get()));
		lua.reset(new lua::LuaState);
		resources.reset(new game::Resources(&context()));
		resources->setPath("content");
		game.reset(new GameLua(app.get(), resources.get(), lua.get(), &context()));
	}

	void TearDown() override
	{
		// Everything that holds GL objects goes before the context.
		game.reset();
		resources.reset();
		lua.reset();
		app.reset();
		os.reset();
		appData.reset();
		GLFixture::TearDown();
		bundle.reset();
	}

	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		lua->compile(in, "test", game.get());
	}

	/**
	 * A sheet file and its PNG under content/, pixel (x, y) of colour(x, y)
	 * (bytes R, G, B, A as 0xRRGGBBAA); not loaded.
	 */
	void writeSheetFiles(const std::string& name, int width, int height,
		const std::function<uint32_t(int, int)>& colour, std::initializer_list<SheetSprite> sprites)
	{
		std::vector<uint8_t> pixels;
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				for (int shift = 24; shift >= 0; shift -= 8)
					pixels.push_back(uint8_t(colour(x, y) >> shift));
		lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream(0);
		img::ImageWriter::writePNG(*out, pixels.data(), width, height,
			gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8));
		bundle->write("content/" + name + ".png", std::string(out->data().begin(), out->data().end()));

		game::Qb3dWriter payload;
		payload.i16(1).utf(name + ".png").i16(static_cast<int>(sprites.size()));
		for (const SheetSprite& s : sprites)
			payload.sprite(s.name, s.x, s.y, s.width, s.height, s.pivotX, s.pivotY);
		bundle->write("content/" + name + ".dat",
			game::Qb3dWriter::file(game::Qb3dWriter().chunk("SPRT", payload)));
	}

	/** A sheet of one colour (0xRRGGBBAA), registered under name. */
	void writeSheet(const std::string& name, uint32_t rgba, int width, int height,
		std::initializer_list<SheetSprite> sprites)
	{
		writeSheetFiles(name, width, height, [rgba](int, int) { return rgba; }, sprites);
		resources->createSpriteSheet(name + ".dat", false);
	}

	uint32_t pixel(const std::vector<uint8_t>& frame, int x, int y) { return gltest::rgba(frame, WIDTH, x, y); }
};

/** 0xRRGGBBAA within a tolerance per channel. */
inline ::testing::AssertionResult near(uint32_t expected, uint32_t actual)
{
	for (int shift = 8; shift < 32; shift += 8)
	{
		const int e = int((expected >> shift) & 0xff);
		const int a = int((actual >> shift) & 0xff);
		if (std::abs(e - a) > 2)
			return ::testing::AssertionFailure() << std::hex << "expected 0x" << expected << ", found 0x" << actual;
	}
	return ::testing::AssertionSuccess();
}

} // coretest

#endif
