/*
 * Checks reading frames back through Context::capture on each GL back end. It covers raw bytes in
 * top-row-first order, capture into a new or an existing gr::Image, refusal of images that do not
 * match, render targets captured at their own size, and file output chosen by extension.
 * clearHalves paints a known two-colour frame by narrowing the 2D clip rectangle before each
 * clear. It then widens the clip again so later clears and draws are not cut off.
 */
#include "GLFixture.h"
#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <io/IOException.h>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace gltest
{
namespace
{

const uint32_t RED = 0xFFFF0000;
const uint32_t BLUE = 0xFF0000FF;

class GL_SUITE(CaptureTest) : public GLFixture
{
protected:
	/** Top half red, bottom half blue. */
	void clearHalves()
	{
		// clear honours the 2D render state's clip rectangle, so each clear paints only its half.
		context().getRenderState2D().clipRect = Rect(0, 0, WIDTH, HEIGHT / 2);
		context().clear(RED, true, false, false);
		context().getRenderState2D().clipRect = Rect(0, HEIGHT / 2, WIDTH, HEIGHT);
		context().clear(BLUE, true, false, false);
		// Both the render state and the context's active clip are reset; otherwise later steps
		// would stay clipped to the lower half.
		context().getRenderState2D().clipRect = Rect(-32000, -32000, 32000, 32000);
		context().setClipRect(context().getRenderState2D().clipRect);
	}
};

TEST_F(GL_SUITE(CaptureTest), ClearedFrameReadsBackTopRowFirst)
{
	clearHalves();
	std::vector<uint8_t> frame = captureRaw();
	ASSERT_EQ(size_t(WIDTH) * HEIGHT * 4, frame.size());
	// rgba gives 0xRRGGBBAA, so the ARGB red 0xFFFF0000 reads as 0xFF0000FF, and row 0 is the top
	// of the screen.
	EXPECT_EQ(0xFF0000FFu, rgba(frame, WIDTH, 0, 0));
	EXPECT_EQ(0xFF0000FFu, rgba(frame, WIDTH, WIDTH - 1, HEIGHT / 2 - 1));
	EXPECT_EQ(0x0000FFFFu, rgba(frame, WIDTH, 0, HEIGHT / 2));
	EXPECT_EQ(0x0000FFFFu, rgba(frame, WIDTH, WIDTH - 1, HEIGHT - 1));
}

TEST_F(GL_SUITE(CaptureTest), CaptureIntoANewImageKeepsTheFrame)
{
	clearHalves();
	// Capturing into a null image makes a new one, which counts as one image and one texture in
	// the statistics.
	lang::Ptr<gr::Image> image = context().capture(static_cast<gr::Image*>(nullptr));
	ASSERT_TRUE(image);
	EXPECT_EQ(WIDTH, image->width());
	EXPECT_EQ(HEIGHT, image->height());
	EXPECT_EQ(SurfaceFormat::SURFACE_A8B8G8R8, image->format().type());
	EXPECT_EQ(1, context().statistics().images);
	EXPECT_EQ(1, context().statistics().textures);

	// Draw the captured image over a green frame: the halves come back.
	context().clear(0xFF00FF00, true, false, false);
	drawTexture(image->getTexture());
	std::vector<uint8_t> frame = captureRaw();
	EXPECT_EQ(0xFF0000FFu, rgba(frame, WIDTH, 5, 5));
	EXPECT_EQ(0x0000FFFFu, rgba(frame, WIDTH, 5, HEIGHT - 5));

	// The same image can be captured into again.
	EXPECT_EQ(image.ptr(), context().capture(image).ptr());
}

TEST_F(GL_SUITE(CaptureTest), CaptureRefusesImagesOfAnotherSizeOrFormat)
{
	struct Case
	{
		int w, h;
		SurfaceFormat::SurfaceFormatType format;
	} cases[] = {
		{WIDTH, HEIGHT, SurfaceFormat::SURFACE_R5G6B5},
		{WIDTH / 2, HEIGHT, SurfaceFormat::SURFACE_A8B8G8R8},
		{WIDTH, HEIGHT - 1, SurfaceFormat::SURFACE_A8B8G8R8},
	};
	for (const Case& c : cases)
	{
		// Each image differs from the frame in format, width or height, by as little as one row,
		// and capture throws rather than writing into it.
		lang::Ptr<gr::Image> small = context().createImage(c.w, c.h, 0, c.format, 0);
		EXPECT_THROW(context().capture(small), gr::GraphicsException) << c.w << "x" << c.h;
	}
}

TEST_F(GL_SUITE(CaptureTest), RenderTargetIsCapturedAtItsOwnSize)
{
	lang::Ptr<gr::Texture> target =
		context().createTexture(256, 128, 0, SurfaceFormat::SURFACE_A8B8G8R8, GL_Texture::USAGE_RENDERTARGET);
	context().setRenderTarget(target);
	// Setting a render target moves the viewport to the target's size, and capture then reads the
	// target instead of the screen.
	EXPECT_EQ(Rect(0, 0, 256, 128), context().viewport());
	context().clear(0xFF00FF00, true, false, false);
	std::vector<uint8_t> pixels = captureRaw();
	ASSERT_EQ(256u * 128 * 4, pixels.size());
	EXPECT_EQ(0x00FF00FFu, rgba(pixels, 256, 255, 127));

	context().setRenderTarget(nullptr);
	EXPECT_EQ(Rect(0, 0, WIDTH, HEIGHT), context().viewport());
	EXPECT_EQ(size_t(WIDTH) * HEIGHT * 4, captureRaw().size());
}

TEST_F(GL_SUITE(CaptureTest), CaptureToFilesByExtension)
{
	// mkdtemp gives each run its own directory, which is removed at the end.
	char dir[] = "/tmp/quarry-capture-XXXXXX";
	ASSERT_TRUE(mkdtemp(dir));
	const std::string png = std::string(dir) + "/frame.png";
	const std::string gif = std::string(dir) + "/frame.gif";
	context().clear(RED, true, false, false);
	context().capture(png);
	std::ifstream in(png, std::ios::binary);
	char magic[4] = {};
	in.read(magic, 4);
	EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));

	// The extension decides the file format; for .gif capture throws, yet the test expects the
	// file to exist and be empty.
	EXPECT_THROW(context().capture(gif), io::IOException);
	std::ifstream empty(gif, std::ios::binary | std::ios::ate);
	EXPECT_TRUE(empty.is_open());
	EXPECT_EQ(0, static_cast<int>(empty.tellg()));
	std::remove(png.c_str());
	std::remove(gif.c_str());
	rmdir(dir);
}

} // namespace
} // gltest
