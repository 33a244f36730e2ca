// Compressed files on a device with ETC1 but without PVRTC, and render
// targets created while the screen is not framebuffer 0.
#include "GLFixture.h"
#include "ImageBytes.h"
#include <gr/Image.h>
#include <io/ByteArrayInputStream.h>

namespace gltest
{
namespace
{

class GL_SUITE(CompressedTest) : public GLFixture
{
protected:
	lang::Ptr<gr::Image> loadPvr(uint32_t pixelFormat, int w, int h, const std::vector<uint8_t>& blocks)
	{
		const std::vector<uint8_t> file = pvrFile(pixelFormat, w, h, blocks);
		lang::Ptr<io::ByteArrayInputStream> in =
			new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));
		return context().createImage(*in, "blocks.pvr");
	}

	/** What our software decoder makes of the blocks, as RGBA bytes. */
	static std::vector<uint8_t> decoded(SurfaceFormat::SurfaceFormatType format, const std::vector<uint8_t>& blocks,
		int w, int h)
	{
		std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
		SurfaceFormat(SurfaceFormat::SURFACE_A8B8G8R8)
			.copyPixels(pixels.data(), w * 4, SurfaceFormat(), nullptr, format, blocks.data(), w * 2,
				SurfaceFormat(), nullptr, w, h);
		return pixels;
	}
};

// One ETC1 block in individual mode: base colours 0x88, 0x44, 0xCC, table 0,
// every pixel index 0 (+2).
const std::vector<uint8_t> ETC1_BLOCK = {0x88, 0x44, 0xCC, 0x00, 0, 0, 0, 0};

TEST_F(GL_SUITE(CompressedTest), Etc1IsUploadedCompressedWhenTheDeviceHasIt)
{
	ASSERT_TRUE(GL_Context::isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
	lang::Ptr<gr::Image> image = loadPvr(6, 4, 4, ETC1_BLOCK);
	EXPECT_EQ(SurfaceFormat::SURFACE_ETC1_RGB_4BPP, image->format().type());
	GLCall upload = GLCallLog::last("glCompressedTexImage2D");
	EXPECT_EQ(double(GL_ETC1_RGB8_OES), upload.args[2]);
	EXPECT_EQ(8.0, upload.args[6]);

	std::vector<uint8_t> pixels = roundTrip(image->getTexture(), 4, 4);
	EXPECT_EQ(decoded(SurfaceFormat::SURFACE_ETC1_RGB_4BPP, ETC1_BLOCK, 4, 4), pixels);
	EXPECT_EQ(0x8A46CEFFu, rgba(pixels, 4, 3, 3));
}

TEST_F(GL_SUITE(CompressedTest), Etc1BecomesR5G6B5WithoutTheExtension)
{
	GLCallLog::setFakeExtensions(extensionsWithout(realExtensions(), "GL_OES_compressed_ETC1_RGB8_texture"));
	lang::Ptr<gr::Image> image = loadPvr(6, 4, 4, ETC1_BLOCK);
	EXPECT_EQ(SurfaceFormat::SURFACE_R5G6B5, image->format().type());
	EXPECT_EQ(0, GLCallLog::count("glCompressedTexImage2D"));
	std::vector<uint8_t> pixels = roundTrip(image->getTexture(), 4, 4);
	// 0x8A, 0x46, 0xCE through 5, 6 and 5 bits.
	EXPECT_EQ(0x8C45CEFFu, rgba(pixels, 4, 0, 0));
}

TEST_F(GL_SUITE(CompressedTest), PvrtcIsDecodedWhenTheDeviceLacksIt)
{
	ASSERT_FALSE(GL_Context::isExtensionSupported("GL_IMG_texture_compression_pvrtc"));
	// Four 4 bpp blocks (8 x 8 pixels), each with both colours opaque red and
	// every modulation value 0.
	std::vector<uint8_t> blocks;
	for (int i = 0; i < 4; ++i)
	{
		const uint8_t block[8] = {0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC};
		blocks.insert(blocks.end(), block, block + 8);
	}
	lang::Ptr<gr::Image> image = loadPvr(2, 8, 8, blocks);
	EXPECT_EQ(SurfaceFormat::SURFACE_A8B8G8R8, image->format().type());
	EXPECT_EQ(0, GLCallLog::count("glCompressedTexImage2D"));

	std::vector<uint8_t> pixels = roundTrip(image->getTexture(), 8, 8);
	EXPECT_EQ(decoded(SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, blocks, 8, 8), pixels);
	const uint32_t centre = rgba(pixels, 8, 4, 4);
	EXPECT_GT(centre >> 24, 200u) << std::hex << centre;
	EXPECT_LT((centre >> 16) & 0xFF, 50u) << std::hex << centre;
}

class GL_SUITE(RenderTargetTest) : public GLFixture
{
};

TEST_F(GL_SUITE(RenderTargetTest), CreationKeepsTheScreenFramebufferBound)
{
	// A screen that is not framebuffer 0, as the view publishes it.
	GLuint screen = 0;
	qglGenFramebuffers(1, &screen);
	lang::Ptr<gr::Texture> colour = context().createTexture(WIDTH, HEIGHT, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	qglBindFramebuffer(QGL_FRAMEBUFFER, screen);
	qglFramebufferTexture2D(QGL_FRAMEBUFFER, QGL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
		static_cast<GL_Texture*>(colour.ptr())->textureName(), 0);
	EAGLBackbufferFrameBuffer = screen;

	context().setClipRect(Rect(0, 0, 2, 2));
	lang::Ptr<gr::Texture> target =
		context().createTexture(64, 32, 0, SurfaceFormat::SURFACE_A8B8G8R8, GL_Texture::USAGE_RENDERTARGET);
	GLint bound = 0;
	glGetIntegerv(QGL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(GLint(screen), bound);
	EXPECT_TRUE(GL_State::isEnabled(GL_SCISSOR_TEST));
	EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

	// Its first clear covered the whole target despite the 2 x 2 scissor.
	context().setRenderTarget(target);
	GL_State::disable(GL_SCISSOR_TEST);
	std::vector<uint8_t> pixels = captureRaw();
	const uint32_t magenta = CLIENT_VERSION == 2 ? 0xFF00FF00u : 0xFF00FFFFu;
	EXPECT_EQ(magenta, rgba(pixels, 64, 0, 0));
	EXPECT_EQ(magenta, rgba(pixels, 64, 63, 0));
	EXPECT_EQ(magenta, rgba(pixels, 64, 40, 20));

	context().setRenderTarget(nullptr);
	glGetIntegerv(QGL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ(GLint(screen), bound);
	target = nullptr;
	qglBindFramebuffer(QGL_FRAMEBUFFER, 0);
	qglDeleteFramebuffers(1, &screen);
}

} // namespace
} // gltest
