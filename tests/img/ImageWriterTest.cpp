#include "ImageFiles.h"
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <gtest/gtest.h>
#include <cstdlib>

using namespace imgtest;
using gr::SurfaceFormat;
using img::ImageWriter;

namespace
{

// Used as both source and target format; the PNG test below shows that its bytes in memory are
// red, green, blue, alpha.
const SurfaceFormat ABGR(SurfaceFormat::SURFACE_A8B8G8R8);

// RGBA bytes whose values all differ.
Bytes capture(int width, int height)
{
	// 7 is odd, so i * 7 + 3 taken mod 256 differs for any 256 consecutive bytes: 3, 10, 17, and
	// so on.
	Bytes pixels(size_t(width) * height * 4);
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = uint8_t(i * 7 + 3);
	return pixels;
}

// Offset of the first marker 0xFF code, or npos.
size_t findMarker(const Bytes& file, uint8_t code)
{
	// Stopping at i + 1 < size keeps the two-byte compare inside the buffer, and an empty or
	// one-byte file gives npos.
	for (size_t i = 0; i + 1 < file.size(); ++i)
		if (file[i] == 0xFF && file[i + 1] == code)
			return i;
	return std::string::npos;
}

} // namespace

TEST(ImageWriter, RawWritesThePixelsUnchanged)
{
	const Bytes pixels = capture(4, 2);
	RecordingOutput out;
	// The 4 x 2 capture is 32 bytes, which are copied as they stand with no header.
	ImageWriter::write(out, io::FileFormat::RAW, pixels.data(), 4, 2, ABGR, ABGR);
	EXPECT_EQ(pixels, out.bytes);
	EXPECT_EQ(32u, out.bytes.size());
}

TEST(ImageWriter, OtherKindsAreRefusedBeforeWriting)
{
	const Bytes pixels = capture(4, 2);
	for (io::FileFormat kind : {io::FileFormat::BMP, io::FileFormat::TGA, io::FileFormat::PVR, io::FileFormat::UNKNOWN})
	{
		RecordingOutput out;
		EXPECT_EQ(std::string("Unsupported ImageWriter file format ") + io::toString(kind),
			ioFailure([&] { ImageWriter::write(out, kind, pixels.data(), 4, 2, ABGR, ABGR); }));
		// Nothing reaches the output, so the kind is checked before any encoding starts.
		EXPECT_TRUE(out.bytes.empty());
	}
}

TEST(ImageWriter, PngKeepsRgbaBytesInOrder)
{
	const Bytes pixels = capture(5, 3);
	RecordingOutput out;
	ImageWriter::write(out, io::FileFormat::PNG, pixels.data(), 5, 3, ABGR, ABGR);
	// The PNG signature (8 bytes), the IHDR length and type (8) and its width and height (8) come
	// first, so bit depth sits at offset 24 and colour type at 25.
	ASSERT_GT(out.bytes.size(), 26u);
	EXPECT_EQ(8, out.bytes[24]);  // IHDR bit depth
	EXPECT_EQ(6, out.bytes[25]);  // IHDR colour type: RGBA
	EXPECT_EQ(pixels, readImage(out.bytes, io::FileFormat::PNG, ABGR));
}

TEST(ImageWriter, PngWithoutAlphaIsRgb)
{
	// 3 x 2 R5G6B5: rows 6 bytes apart.
	Bytes pixels;
	// The values are red, green, blue, white, black and magenta.
	for (uint16_t c : {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F})
		put16(pixels, c);
	RecordingOutput out;
	ImageWriter::writePNG(out, pixels.data(), 3, 2, SurfaceFormat::SURFACE_R5G6B5);
	// Colour type 2 is RGB: a source format with no alpha gives no alpha channel.
	EXPECT_EQ(2, out.bytes.at(25));
	lang::Ptr<img::ImageReader> reader = openImage(out.bytes, io::FileFormat::PNG);
	EXPECT_EQ(SurfaceFormat::SURFACE_B8G8R8, reader->format().type());
	// A full 5- or 6-bit channel comes back as 255, so 0xF800 reads as 255, 0, 0.
	const Bytes expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 255};
	EXPECT_EQ(expected, readImage(out.bytes, io::FileFormat::PNG, SurfaceFormat::SURFACE_B8G8R8));
}

TEST(ImageWriter, JpegIsBaselineAtQuality100InOneFinalWrite)
{
	const Bytes pixels(100 * 100 * 4, 0x80);
	RecordingOutput out;
	ImageWriter::write(out, io::FileFormat::JPG, pixels.data(), 100, 100, ABGR, ABGR);
	// Flat grey at 100 x 100 compresses below one 16384-byte block, so the whole file should
	// arrive in a single write call.
	ASSERT_LT(out.bytes.size(), 16384u);
	// writes records the length of each write call.
	EXPECT_EQ(std::vector<int>{int(out.bytes.size())}, out.writes);
	EXPECT_NE(std::string::npos, findMarker(out.bytes, 0xC0));  // baseline frame
	EXPECT_EQ(std::string::npos, findMarker(out.bytes, 0xC2));  // no progressive frame

	// Quality 100: every quantisation step is 1.
	const size_t dqt = findMarker(out.bytes, 0xDB);
	ASSERT_NE(std::string::npos, dqt);
	// The DQT length is big-endian and counts its own two bytes. Each table is one byte of
	// precision and id followed by 64 one-byte steps, so the loop moves 65 bytes at a time.
	const size_t length = size_t(out.bytes[dqt + 2]) << 8 | out.bytes[dqt + 3];
	for (size_t i = dqt + 4; i < dqt + 2 + length; i += 65)
		for (size_t k = 1; k <= 64; ++k)
			EXPECT_EQ(1, out.bytes[i + k]);

	const Bytes back = readImage(out.bytes, io::FileFormat::JPG, SurfaceFormat::SURFACE_B8G8R8);
	for (uint8_t b : back)
		EXPECT_NEAR(0x80, b, 1);
}

TEST(ImageWriter, LargeJpegReachesTheStreamInBlocks)
{
	Bytes pixels(256 * 256 * 4);
	uint32_t state = 7;
	for (uint8_t& p : pixels)
	{
		// This is a linear congruential generator. Noise keeps the file far larger than one block,
		// so several writes are needed.
		state = state * 1103515245u + 12345u;
		p = uint8_t(state >> 16);
	}
	RecordingOutput out;
	ImageWriter::writeJPG(out, pixels.data(), 256, 256, ABGR, 100);
	ASSERT_GT(out.writes.size(), 2u);
	// Every write but the last fills a whole 16384-byte block, and the last write holds the
	// remainder.
	for (size_t i = 0; i + 1 < out.writes.size(); ++i)
		EXPECT_EQ(16384, out.writes[i]);
	EXPECT_LE(out.writes.back(), 16384);
	// Reading the width back shows that the blocks join into a valid file.
	EXPECT_EQ(256, openImage(out.bytes, io::FileFormat::JPG)->surfaceWidth());
}

TEST(ImageWriter, RoundTripThroughTheReader)
{
	const int w = 24, h = 16;
	Bytes pixels(size_t(w) * h * 4);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
			p[0] = uint8_t(x * 10);
			p[1] = uint8_t(y * 15);
			p[2] = 0x60;
			// Alpha falls from 0xFF at the first column to 0xE8 at column 23.
			p[3] = uint8_t(0xFF - x);
		}

	for (io::FileFormat kind : {io::FileFormat::PNG, io::FileFormat::JPG})
	{
		RecordingOutput out;
		ImageWriter::write(out, kind, pixels.data(), w, h, ABGR, ABGR);
		const Bytes back = readImage(out.bytes, kind, ABGR);
		ASSERT_EQ(pixels.size(), back.size());
		int worst = 0;
		for (size_t i = 0; i < back.size(); ++i)
		{
			// Byte 3 of each pixel is alpha, which JPEG cannot carry, so it reads back as 0xFF
			// whatever was written.
			if (kind == io::FileFormat::JPG && i % 4 == 3)
				EXPECT_EQ(0xFF, back[i]);  // JPEG has no alpha: opaque
			else
				worst = std::max(worst, std::abs(int(back[i]) - int(pixels[i])));
		}
		// PNG must round-trip exactly, while JPEG may move any colour byte by up to 8.
		EXPECT_LE(worst, kind == io::FileFormat::PNG ? 0 : 8) << io::toString(kind);
	}

	RecordingOutput raw;
	ImageWriter::write(raw, io::FileFormat::RAW, pixels.data(), w, h, ABGR, ABGR);
	EXPECT_EQ(pixels, raw.bytes);
}

TEST(ImageWriter, FailuresEndTheWrite)
{
	const Bytes pixels = capture(64, 64);
	for (io::FileFormat kind : {io::FileFormat::PNG, io::FileFormat::JPG})
	{
		// Stream failure inside the encoder: the stream's exception, encoder freed.
		RecordingOutput out;
		out.failAfter = 100;
		EXPECT_EQ("disk full", ioFailure([&] {
			ImageWriter::write(out, kind, pixels.data(), 64, 64, ABGR, ABGR);
		})) << io::toString(kind);

		RecordingOutput empty;
		// A zero width is refused, and the message names the output as "capture.out", the name
		// RecordingOutput gives.
		EXPECT_EQ("Invalid image size 0x5 while saving \"capture.out\"", ioFailure([&] {
			ImageWriter::write(empty, kind, pixels.data(), 0, 5, ABGR, ABGR);
		})) << io::toString(kind);
	}

	// An encoder error: libpng refuses a width beyond its limits.
	RecordingOutput out;
	const std::string message = ioFailure([&] {
		ImageWriter::writePNG(out, pixels.data(), 0x7FFFFFFF, 1, ABGR);
	});
	const std::string prefix = "PNG writing failed while saving \"capture.out\": ";
	// Only the prefix is fixed; what follows is libpng's own wording.
	EXPECT_EQ(prefix, message.substr(0, prefix.size())) << message;

	// libjpeg's own error (past its 65500-pixel limit) must come back as an
	// exception, not end the process through libjpeg's default handler.
	const Bytes wide(size_t(70000) * 4, 0x40);
	RecordingOutput jpegOut;
	const std::string jpegMessage = ioFailure([&] {
		ImageWriter::writeJPG(jpegOut, wide.data(), 70000, 1, ABGR, 100);
	});
	const std::string jpegPrefix = "JPEG writing failed while saving \"capture.out\": ";
	EXPECT_EQ(jpegPrefix, jpegMessage.substr(0, jpegPrefix.size())) << jpegMessage;
	EXPECT_GT(jpegMessage.size(), jpegPrefix.size()) << "the message names libjpeg's reason";
}
