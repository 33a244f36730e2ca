/*
 * Loads PNG, BMP and PVR images from bytes made in memory or written to a temporary bundle
 * directory. Each texture is checked by drawing it into a render target and reading the pixels
 * back. Upload calls from the call log, the context's statistics and the loader's log line are
 * checked as well. ETC1 is loaded both through the driver and through the fallback decoder, by
 * faking the extension list. A fixture with a faked 64-pixel texture limit checks that oversize
 * images are refused from the header alone.
 */
#include "GLFixture.h"
#include "ImageBytes.h"
#include <gr/Image.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/detail/Roots.h>
#include <lang/log.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fstream>
#include <unistd.h>

namespace gltest
{
namespace
{

const int W = 8;
const int H = 4;

// Each channel depends on x or y, so swapped rows, columns or channels show up: pixel (3, 2) is
// (90, 120, 168, 255).
std::vector<uint8_t> testPixels()
{
	std::vector<uint8_t> p;
	for (int y = 0; y < H; ++y)
		for (int x = 0; x < W; ++x)
		{
			p.push_back(static_cast<uint8_t>(x * 30));
			p.push_back(static_cast<uint8_t>(y * 60));
			p.push_back(static_cast<uint8_t>(200 - x * 10 - y));
			p.push_back(255);
		}
	return p;
}

class GL_SUITE(LoadingTest) : public GLFixture
{
};

TEST_F(GL_SUITE(LoadingTest), PngImageRoundTripsThroughARenderTarget)
{
	const std::vector<uint8_t> pixels = testPixels();
	const std::vector<uint8_t> file = pngFile(pixels, W, H);
	lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));
	lang::Ptr<gr::Image> image = context().createImage(*in, "tiles.png");
	EXPECT_EQ(W, image->width());
	EXPECT_EQ("tiles.png", image->getTexture()->getName());
	EXPECT_EQ(1, context().statistics().images);
	// 8 x 4 pixels at 4 bytes each is 128 bytes.
	EXPECT_EQ(W * H * 4, context().statistics().imageBytes);
	// An exact match requires the loader to keep RGBA byte order and top-down rows.
	EXPECT_EQ(pixels, roundTrip(image->getTexture(), W, H));
}

TEST_F(GL_SUITE(LoadingTest), BundleTextureRoundTripsThroughARenderTarget)
{
	char dir[] = "/tmp/quarry-bundle-XXXXXX";
	// mkdtemp fills in the XXXXXX in place and returns null on failure.
	ASSERT_TRUE(mkdtemp(dir));
	const std::string previousRoot = io::detail::bundlePath();
	io::detail::setBundlePath(dir);
	const std::vector<uint8_t> pixels = testPixels();
	const std::vector<uint8_t> file = pngFile(pixels, W, H);
	const std::string path = std::string(dir) + "/tiles.png";
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
		static_cast<std::streamsize>(file.size()));

	lang::Ptr<gr::Texture> texture = context().createTexture("tiles.png");
	EXPECT_EQ("tiles.png", texture->getName());
	EXPECT_EQ(pixels, roundTrip(texture, W, H));
	// A name with no file in the bundle throws IOException.
	EXPECT_THROW(context().createTexture("missing.png"), io::IOException);

	io::detail::setBundlePath(previousRoot);
	std::remove(path.c_str());
	rmdir(dir);
}

TEST_F(GL_SUITE(LoadingTest), SixteenAndThirtyTwoBitBitmapsUploadAsRGBA)
{
	// X1R5G5B5 red, green, blue, white; X8R8G8B8 the same colours.
	const std::vector<uint32_t> colours16 = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
	const std::vector<uint32_t> colours32 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
	// The expected values are packed as 0xRRGGBBAA by rgba(). Alpha is 255 although the BMP pixels
	// have unused X bits.
	const uint32_t expected[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
	for (int bits : {16, 32})
	{
		const std::vector<uint8_t> file = bmpFile(bits, 2, 2, bits == 16 ? colours16 : colours32);
		lang::Ptr<io::ByteArrayInputStream> in =
			new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));
		lang::Ptr<gr::Image> image = context().createImage(*in, "square.bmp");
		EXPECT_EQ(SurfaceFormat::SURFACE_A8B8G8R8, image->format().type()) << bits;
		std::vector<uint8_t> pixels = roundTrip(image->getTexture(), 2, 2);
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(expected[i], rgba(pixels, 2, i % 2, i / 2)) << bits << " bits, pixel " << i;
	}
}

TEST_F(GL_SUITE(LoadingTest), Etc1TexturesOfPartialBlocksAreUploadedWhole)
{
	// Every 4x4 block is one flat grey, (b % 14 + 1) x 17 + 2 for block b, so that
	// a block that was not uploaded or decoded shows as a wrong grey.
	const std::string etc1 = "GL_OES_compressed_ETC1_RGB8_texture";
	const std::string real = realExtensions();
	ASSERT_NE(std::string::npos, real.find(etc1)) << "Mesa takes ETC1 uploads";
	for (int size : {6, 10, 25})
	{
		// Blocks per side are rounded up (6 gives 2, 10 gives 3, 25 gives 7), and partial blocks
		// are stored whole at 8 bytes each.
		const int blocks = (size + 3) / 4;
		std::vector<uint8_t> data;
		for (int b = 0; b < blocks * blocks; ++b)
		{
			const uint8_t v = static_cast<uint8_t>((b % 14 + 1) * 0x11);
			data.insert(data.end(), {v, v, v, 0, 0, 0, 0, 0});
		}
		const std::vector<uint8_t> file = pvrFile(6, size, size, data);
		// The driver's own ETC1 upload, then our decoder when the driver has none.
		for (bool compressed : {true, false})
		{
			SCOPED_TRACE(testing::Message() << size << "x" << size << (compressed ? ", compressed" : ", decoded"));
			// The compressed run passes the driver's full list. The decoded run drops ETC1 from
			// it, so the loader falls back to its own decoder.
			GLCallLog::setFakeExtensions(compressed ? real : extensionsWithout(real, etc1));
			// Pending GL errors are drained so the check below sees only errors raised by this
			// load.
			while (glGetError() != GL_NO_ERROR)
			{
			}
			GLCallLog::clear();
			lang::Ptr<io::ByteArrayInputStream> in =
				new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));
			lang::Ptr<gr::Image> image = context().createImage(*in, "blocks.pvr");
			if (compressed)
			{
				ASSERT_EQ(SurfaceFormat::SURFACE_ETC1_RGB_4BPP, image->format().type());
				ASSERT_EQ(1, GLCallLog::count("glCompressedTexImage2D"));
				// Argument 6 of glCompressedTexImage2D is the image size: for size 6, 2 * 2 blocks
				// * 8 = 32 bytes.
				EXPECT_EQ(double(blocks * blocks * 8), GLCallLog::last("glCompressedTexImage2D").args[6]);
			}
			else
			{
				// Without driver support, the decoded texture is R5G6B5.
				ASSERT_EQ(SurfaceFormat::SURFACE_R5G6B5, image->format().type());
				EXPECT_EQ(0, GLCallLog::count("glCompressedTexImage2D"));
			}
			EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

			// 5 and 6 bits per channel round a grey by less than 8.
			const int tolerance = compressed ? 0 : 8;
			const std::vector<uint8_t> pixels = roundTrip(image->getTexture(), size, size);
			int wrong = 0;
			for (int y = 0; y < size; ++y)
				for (int x = 0; x < size; ++x)
				{
					// The grey for the block holding (x, y). For size 6, pixel (5, 1) is in block
					// 1, giving 1 * 17 + 19 = 36.
					const int grey = ((y / 4) * blocks + x / 4) % 14 * 17 + 19;
					const uint32_t p = rgba(pixels, size, x, y);
					for (int shift : {24, 16, 8})
						wrong += std::abs(int((p >> shift) & 0xFF) - grey) > tolerance;
				}
			EXPECT_EQ(0, wrong);
		}
	}
}

class RecordingListener : public lang::log::Listener
{
public:
	// Records each log event as "tag: message".
	void onLogEvent(const lang::log::Event& event) override { lines.push_back(event.tag + ": " + event.message); }
	std::vector<std::string> lines;
};

TEST_F(GL_SUITE(LoadingTest), EveryMipLevelIsUploadedAndCounted)
{
	// 4 x 4 RGBA with levels of 4 x 4, 2 x 2 and 1 x 1.
	std::vector<uint8_t> levels(64 + 16 + 4);
	for (size_t i = 0; i < levels.size(); ++i)
		levels[i] = static_cast<uint8_t>(i);
	// The low word names the channels r, g, b, a; the high word gives each channel 8 bits.
	const uint32_t letters = 'r' | ('g' << 8) | ('b' << 16) | (uint32_t('a') << 24);
	const std::vector<uint8_t> file = pvrFile(letters, 4, 4, levels, 0x08080808, 3);
	lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));

	RecordingListener listener;
	// The listener is attached only around createImage, so it records only this load's log lines.
	lang::log::addListener(&listener);
	lang::Ptr<gr::Image> image = context().createImage(*in, "mips.pvr");
	lang::log::removeListener(&listener);

	auto uploads = GLCallLog::find("glTexSubImage2D");
	ASSERT_EQ(3u, uploads.size());
	for (int level = 0; level < 3; ++level)
	{
		// In glTexSubImage2D, argument 1 is the level and argument 4 the width, so the widths run
		// 4, 2, 1.
		EXPECT_EQ(double(level), uploads[level].args[1]);
		EXPECT_EQ(double(4 >> level), uploads[level].args[4]);
	}
	// imageBytes counts all three levels (84 bytes) while textureBytes counts only the top level
	// (64).
	EXPECT_EQ(64 + 16 + 4, context().statistics().imageBytes);
	EXPECT_EQ(64, context().statistics().textureBytes);
	ASSERT_EQ(1u, listener.lines.size());
	// Three levels are logged as "mips: 2", a count that leaves out the top level.
	EXPECT_EQ("GL: Loading image mips.pvr: 4x4 A8B8G8R8 (as 4x4 A8B8G8R8) mips: 2", listener.lines[0]);
}

// A driver whose textures stop at 64 pixels.
class GL_SUITE(SmallTextureLoadingTest) : public GLFixture
{
protected:
	void SetUp() override
	{
		// The fake limit is set before the base SetUp, so the context created there sees it.
		GLCallLog::setFakeMaxTextureSize(64);
		GLFixture::SetUp();
	}

	void TearDown() override
	{
		GLFixture::TearDown();
		GLCallLog::setFakeMaxTextureSize(0);
		// The reader limit follows the driver maximum (64 at the start of the test), so it is
		// reset here along with the fake.
		img::ImageReader::setMaximumSize(0);
	}
};

TEST_F(GL_SUITE(SmallTextureLoadingTest), ImagesNoTextureHoldsAreRefusedFromTheirHeader)
{
	EXPECT_EQ(64, img::ImageReader::maximumSize());
	auto load = [&](const std::vector<uint8_t>& file) {
		lang::Ptr<io::ByteArrayInputStream> in =
			new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));
		return context().createImage(*in, "big.png");
	};

	// Pixel data cut short two bytes into IDAT: decoding would fail on it,
	// so the refusal shows that none was decoded (nor a texture made).
	std::vector<uint8_t> wide = pngFile(std::vector<uint8_t>(65 * 2 * 4, 0x80), 65, 2);
	const std::string idat = "IDAT";
	// search finds the chunk type, and keeping 6 bytes from there keeps "IDAT" plus two data
	// bytes.
	wide.resize(static_cast<size_t>(std::search(wide.begin(), wide.end(), idat.begin(), idat.end()) - wide.begin()) + 6);
	std::string message;
	try
	{
		load(wide);
	}
	catch (const io::IOException& e)
	{
		message = e.what();
	}
	catch (const std::exception& e)
	{
		message = std::string("other exception: ") + e.what();
	}
	// find returning 0 means the message must begin with this text.
	EXPECT_EQ(0u, message.find("Unsupported image size 65x2 in ")) << message;
	EXPECT_EQ(0, GLCallLog::count("glTexImage2D"));
	EXPECT_EQ(0, context().statistics().images);

	// At the limit the file loads.
	lang::Ptr<gr::Image> image = load(pngFile(std::vector<uint8_t>(64 * 64 * 4, 0x40), 64, 64));
	EXPECT_EQ(64, image->width());
	EXPECT_EQ(1, context().statistics().images);
}

} // namespace
} // gltest
