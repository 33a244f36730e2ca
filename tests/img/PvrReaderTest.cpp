/*
 * Tests the PVR texture reader against files built in memory from spec structs by pvr3File
 * (version 3 header) and pvr2File (legacy header). Each test fills a spec through the small
 * helpers below, adds level data, and opens the file through openImage, readImage or readLevels.
 * It then checks the reported format, mip count and size, the bytes each level yields, or the
 * exact failure text. Reading advances the reader: each readSurface call takes the next level in
 * file order, and surfaceWidth and surfaceHeight then report that next level. Failures are caught
 * as strings by ioFailure, with the file named t.pvr so the name shows in the messages.
 */
#include "ImageFiles.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

// Sets only the two format words and the size; every other field keeps Pvr3Spec's defaults, which
// the header errors show as 1 surface, 1 face and depth 1.
Pvr3Spec pvr3(uint32_t high, uint32_t low, uint32_t width, uint32_t height)
{
	Pvr3Spec spec;
	spec.formatHigh = high;
	spec.formatLow = low;
	spec.width = width;
	spec.height = height;
	return spec;
}

// The high word holds four channel widths of 8 bits and the low word the channel order;
// Version3Formats maps this pair to A8B8G8R8.
Pvr3Spec rgba8888(uint32_t width, uint32_t height)
{
	return pvr3(pvrBits(8, 8, 8, 8), pvrLetters("rgba"), width, height);
}

// In LegacyFormats the low byte of flags picks the pixel type, and the 0x8000 bit turns the PVRTC
// types into their alpha variants.
Pvr2Spec pvr2(uint32_t flags, uint32_t width, uint32_t height)
{
	Pvr2Spec spec;
	spec.flags = flags;
	spec.width = width;
	spec.height = height;
	return spec;
}

// Only opens the file, so the string is whatever the constructor throws for t.pvr.
std::string failure(const Bytes& file)
{
	return ioFailure([&] { openImage(file, io::FileFormat::PVR, "t.pvr"); });
}

} // namespace

TEST(PvrReader, Version3Formats)
{
	struct Case
	{
		uint32_t high;
		uint32_t low;
		SurfaceFormat::SurfaceFormatType format;
	};
	// A high word of 0 makes the low word a numbered compressed format; otherwise the pair are
	// channel bit widths and channel letters.
	const Case cases[] = {
		{0, 0, SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP},
		{0, 1, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP},
		{0, 2, SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP},
		{0, 3, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP},
		{0, 6, SurfaceFormat::SURFACE_ETC1_RGB_4BPP},
		{0, 7, SurfaceFormat::SURFACE_DXT1},
		{0, 9, SurfaceFormat::SURFACE_DXT3},
		{0, 11, SurfaceFormat::SURFACE_DXT5},
		{pvrBits(8), pvrLetters("a"), SurfaceFormat::SURFACE_A8},
		{pvrBits(8), pvrLetters("l"), SurfaceFormat::SURFACE_L8},
		{pvrBits(8, 8), pvrLetters("la"), SurfaceFormat::SURFACE_A8L8},
		{pvrBits(5, 6, 5), pvrLetters("rgb"), SurfaceFormat::SURFACE_R5G6B5},
		{pvrBits(8, 8, 8), pvrLetters("rgb"), SurfaceFormat::SURFACE_B8G8R8},
		{pvrBits(5, 5, 5, 1), pvrLetters("rgba"), SurfaceFormat::SURFACE_R5G5B5A1},
		{pvrBits(4, 4, 4, 4), pvrLetters("rgba"), SurfaceFormat::SURFACE_R4G4B4A4},
		{pvrBits(8, 8, 8, 8), pvrLetters("bgra"), SurfaceFormat::SURFACE_A8R8G8B8},
		{pvrBits(8, 8, 8, 8), pvrLetters("rgba"), SurfaceFormat::SURFACE_A8B8G8R8},
	};
	for (const Case& c : cases)
	{
		const SurfaceFormat format(c.format);
		// Each file carries exactly the bytes a 4 x 4 surface of the format needs, so a wrong
		// format would misjudge the data and fail.
		const Bytes file = pvr3File(pvr3(c.high, c.low, 4, 4), Bytes(format.getMemoryUsage(4, 4), 0));
		lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::PVR);
		EXPECT_EQ(c.format, reader->format().type()) << format.toString();
		EXPECT_EQ(1, reader->mipLevels()) << format.toString();
	}

	// A compressed code is printed in decimal, a channel layout as both words in hex; the order
	// argb has no mapping.
	EXPECT_EQ("Unsupported surface format 5 while reading PVR texture: t.pvr",
		failure(pvr3File(pvr3(0, 5, 4, 4), Bytes(64, 0))));
	EXPECT_EQ("Unsupported surface format 0x0808080862677261 while reading PVR texture: t.pvr",
		failure(pvr3File(pvr3(pvrBits(8, 8, 8, 8), pvrLetters("argb"), 4, 4), Bytes(64, 0))));
}

TEST(PvrReader, MipLevelsOfCompressedTextureKeepTheFormatsMinimumSize)
{
	Pvr3Spec spec = pvr3(0, 3, 512, 512);
	spec.mips = 10;
	// PVRTC 4 bpp takes w * h / 2 bytes, so 512 x 512 is 131072 and each level a quarter of the
	// one before, down to 32 bytes at 8 x 8; the 4 x 4, 2 x 2 and 1 x 1 levels stay at that
	// 32-byte minimum.
	const int sizes[] = {131072, 32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
	Bytes data;
	for (int m = 0; m < 10; ++m)
		data.insert(data.end(), size_t(sizes[m]), uint8_t(m));

	lang::Ptr<img::ImageReader> reader = openImage(pvr3File(spec, data), io::FileFormat::PVR);
	ASSERT_EQ(10, reader->mipLevels());
	const SurfaceFormat format(SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP);
	for (int m = 0; m < 10; ++m)
	{
		EXPECT_EQ(512 >> m, reader->surfaceWidth());
		EXPECT_EQ(512 >> m, reader->surfaceHeight());
		// The 16 bytes of 0xCC past the level show that the reader writes the level's size and
		// nothing beyond it.
		Bytes level(size_t(sizes[m]) + 16, 0xCC);
		reader->readSurface(level.data(), 0, reader->surfaceWidth(), reader->surfaceHeight(), format, nullptr,
			SurfaceFormat());
		EXPECT_EQ(Bytes(size_t(sizes[m]), uint8_t(m)), Bytes(level.begin(), level.end() - 16)) << m;
		EXPECT_EQ(Bytes(16, 0xCC), Bytes(level.end() - 16, level.end())) << m;
	}
}

TEST(PvrReader, Etc1LevelsAreWholeBlocks)
{
	// Each level takes ceil(w / 4) x ceil(h / 4) blocks of 8 bytes; a level of
	// 6 x 6 is 32 bytes, not 18, or every later level is read from the wrong place.
	struct Case
	{
		uint32_t size;
		std::vector<size_t> levelBytes;
	};
	// Tracing 25: 7 x 7 blocks make 392 bytes, then 12 gives 3 x 3 blocks (72), 6 gives 2 x 2
	// (32), and 3 and 1 give one block (8) each.
	const Case cases[] = {
		{6, {32, 8, 8}},
		{10, {72, 32, 8, 8}},
		{25, {392, 72, 32, 8, 8}},
	};
	const SurfaceFormat etc1(SurfaceFormat::SURFACE_ETC1_RGB_4BPP);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.size);
		Pvr3Spec spec = pvr3(0, 6, c.size, c.size);
		spec.mips = uint32_t(c.levelBytes.size());
		Bytes data;
		for (size_t m = 0; m < c.levelBytes.size(); ++m)
			data.insert(data.end(), c.levelBytes[m], uint8_t(m + 1));
		const std::vector<Bytes> levels = readLevels(pvr3File(spec, data), io::FileFormat::PVR, etc1);
		ASSERT_EQ(c.levelBytes.size(), levels.size());
		for (size_t m = 0; m < levels.size(); ++m)
			EXPECT_EQ(Bytes(c.levelBytes[m], uint8_t(m + 1)), levels[m]) << "level " << m;
	}
}

TEST(PvrReader, MetadataIsSkipped)
{
	Pvr3Spec spec = pvr3(pvrBits(8), pvrLetters("l"), 1, 1);
	spec.metadata = 24;
	const Bytes file = pvr3File(spec, {0x42});
	// 77 bytes are the 52-byte version 3 header, 24 bytes of metadata and the one pixel, so the
	// pixel is found only if the metadata is skipped.
	ASSERT_EQ(77u, file.size());
	EXPECT_EQ(Bytes{0x42}, readImage(file, io::FileFormat::PVR, SurfaceFormat::SURFACE_L8));
}

TEST(PvrReader, LevelsAreConvertedOneByOne)
{
	Pvr3Spec spec = rgba8888(2, 1);
	spec.mips = 2;
	// Twelve bytes: the 2 x 1 level's eight, then the 1 x 1 level's four.
	const std::vector<Bytes> levels = readLevels(pvr3File(spec, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
		io::FileFormat::PVR, SurfaceFormat::SURFACE_A8R8G8B8);
	ASSERT_EQ(2u, levels.size());
	// The source bytes are R, G, B, A, so the first pixel 1, 2, 3, 4 reads back as 0x04010203 once
	// alpha goes to the top.
	EXPECT_EQ((std::vector<uint32_t>{0x04010203, 0x08050607}), argbWords(levels[0]));
	EXPECT_EQ((std::vector<uint32_t>{0x0C090A0B}), argbWords(levels[1]));
}

TEST(PvrReader, DxtRowsOfBlocksAreFoundByTheirPitch)
{
	// 8 x 8 DXT1: four blocks of one colour each (both end points equal).
	const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
	Bytes data;
	for (uint16_t c : colors)
	{
		put16(data, c);
		put16(data, c);
		put32(data, 0);
	}
	const std::vector<uint32_t> pixels = argbWords(
		readImage(pvr3File(pvr3(0, 7, 8, 8), data), io::FileFormat::PVR, SurfaceFormat::SURFACE_A8R8G8B8));
	// The end points are red, green, blue and white in RGB565; indices of 0 pick the first end
	// point. Blocks follow in rows of two, so pixel x, y lies in block (y / 4) * 2 + x / 4.
	const uint32_t argb[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			EXPECT_EQ(argb[(y / 4) * 2 + x / 4], pixels[size_t(y) * 8 + x]) << x << "," << y;
}

TEST(PvrReader, LegacyFormats)
{
	struct Case
	{
		uint32_t flags;
		SurfaceFormat::SurfaceFormatType format;
	};
	// 0x1020 still gives DXT1 and 0x0019 the same as 0x19, so the 0x1000 bit does not change the
	// type.
	const Case cases[] = {
		{0x10, SurfaceFormat::SURFACE_R4G4B4A4},
		{0x11, SurfaceFormat::SURFACE_R5G5B5A1},
		{0x12, SurfaceFormat::SURFACE_A8B8G8R8},
		{0x13, SurfaceFormat::SURFACE_R5G6B5},
		{0x15, SurfaceFormat::SURFACE_B8G8R8},
		{0x16, SurfaceFormat::SURFACE_L8},
		{0x17, SurfaceFormat::SURFACE_A8L8},
		{0x18, SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP},
		{0x8018, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP},
		{0x0019, SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP},
		{0x8019, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP},
		{0x1A, SurfaceFormat::SURFACE_A8R8G8B8},
		{0x1020, SurfaceFormat::SURFACE_DXT1},
		{0x22, SurfaceFormat::SURFACE_DXT3},
		{0x24, SurfaceFormat::SURFACE_DXT5},
		{0x36, SurfaceFormat::SURFACE_ETC1_RGB_4BPP},
	};
	for (const Case& c : cases)
	{
		const SurfaceFormat format(c.format);
		const Bytes file = pvr2File(pvr2(c.flags, 4, 4), Bytes(format.getMemoryUsage(4, 4), 0));
		lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::PVR);
		EXPECT_EQ(c.format, reader->format().type()) << std::hex << c.flags;
		EXPECT_EQ(1, reader->mipLevels()) << std::hex << c.flags;
	}
	// 0x14 (20) has no entry, and the number is printed in decimal.
	EXPECT_EQ("Unsupported surface format 20 while reading PVR texture: t.pvr",
		failure(pvr2File(pvr2(0x14, 4, 4), Bytes(64, 0))));
}

TEST(PvrReader, LegacySurfacesHoldTheirLevelsInTurn)
{
	// Two surfaces of two levels; the header's own bit count is ignored.
	Pvr2Spec spec = pvr2(0x12, 2, 2);
	// A mipCount of 1 gives each surface a 2 x 2 level (16 bytes) and a 1 x 1 level (4 bytes), so
	// two surfaces take 40 bytes.
	spec.mipCount = 1;
	spec.surfaces = 2;
	spec.bitsPerPixel = 255;
	Bytes data;
	for (int i = 0; i < 2 * (16 + 4); ++i)
		data.push_back(uint8_t(i));
	lang::Ptr<img::ImageReader> reader = openImage(pvr2File(spec, data), io::FileFormat::PVR);
	// mipLevels counts the levels of one surface, not of both.
	ASSERT_EQ(2, reader->mipLevels());
	std::vector<Bytes> levels;
	// Four reads walk surface 0's two levels and then surface 1's, as the offsets 0, 16, 20 and 36
	// show.
	for (int i = 0; i < 4; ++i)
	{
		const int w = reader->surfaceWidth();
		Bytes out(size_t(w) * w * 4, 0);
		reader->readSurface(out.data(), w * 4, w, w, SurfaceFormat::SURFACE_A8B8G8R8, nullptr, SurfaceFormat());
		levels.push_back(out);
	}
	EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), levels[0]);
	EXPECT_EQ(Bytes(data.begin() + 16, data.begin() + 20), levels[1]);
	EXPECT_EQ(Bytes(data.begin() + 20, data.begin() + 36), levels[2]);
	EXPECT_EQ(Bytes(data.begin() + 36, data.begin() + 40), levels[3]);
}

TEST(PvrReader, MipCountsAreClampedToWhatTheSizeAllows)
{
	// 4 x 2 allows the levels 4 x 2, 2 x 1 and 1 x 1, which take 32, 8 and 4 bytes, so 1000 is cut
	// to 3.
	Pvr3Spec spec = rgba8888(4, 2);
	spec.mips = 1000;
	EXPECT_EQ(3, openImage(pvr3File(spec, Bytes(32 + 8 + 4, 0)), io::FileFormat::PVR)->mipLevels());
	// A count of 0 still gives the base level.
	spec.mips = 0;
	EXPECT_EQ(1, openImage(pvr3File(spec, Bytes(32, 0)), io::FileFormat::PVR)->mipLevels());

	// Legacy: the surplus 1 x 1 levels between two surfaces are skipped.
	Pvr2Spec legacy = pvr2(0x16, 2, 1);
	legacy.mipCount = 3;
	legacy.surfaces = 2;
	// Each surface holds 2 bytes for 2 x 1 and 1 for 1 x 1; mipCount 3 declares two more 1 x 1
	// levels, which take the 0xEE bytes and are skipped.
	const Bytes data = {1, 2, 3, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE};
	lang::Ptr<img::ImageReader> reader = openImage(pvr2File(legacy, data), io::FileFormat::PVR);
	ASSERT_EQ(2, reader->mipLevels());
	Bytes out(2);
	const Bytes expected[] = {{1, 2}, {3}, {4, 5}, {6}};
	for (const Bytes& level : expected)
	{
		reader->readSurface(out.data(), 2, reader->surfaceWidth(), 1, SurfaceFormat::SURFACE_L8, nullptr,
			SurfaceFormat());
		// Only the level's own bytes are compared, since a 1 x 1 read leaves out[1] as the
		// previous level wrote it.
		EXPECT_EQ(level, Bytes(out.begin(), out.begin() + long(level.size())));
	}
}

TEST(PvrReader, HeaderErrors)
{
	// Each case starts from a valid 2 x 2 RGBA file with 64 bytes of data and makes one change
	// through the lambda.
	auto v3 = [](auto change) {
		Pvr3Spec spec = rgba8888(2, 2);
		change(spec);
		return pvr3File(spec, Bytes(64, 0));
	};
	struct Case
	{
		const char* what;
		Bytes file;
		const char* message;
	};
	const Case cases[] = {
		{"cube map", v3([](Pvr3Spec& s) { s.faces = 6; }),
			"Invalid PVR texture layout (1 surfaces, 6 faces, depth 1) in t.pvr"},
		{"no surfaces", v3([](Pvr3Spec& s) { s.surfaces = 0; }),
			"Invalid PVR texture layout (0 surfaces, 1 faces, depth 1) in t.pvr"},
		{"no faces", v3([](Pvr3Spec& s) { s.faces = 0; }),
			"Invalid PVR texture layout (1 surfaces, 0 faces, depth 1) in t.pvr"},
		{"no slices", v3([](Pvr3Spec& s) { s.depth = 0; }),
			"Invalid PVR texture layout (1 surfaces, 1 faces, depth 0) in t.pvr"},
		{"metadata of 2^31", v3([](Pvr3Spec& s) { s.metadata = 0x80000000u; }),
			"Invalid PVR metadata size 2147483648 in t.pvr"},
		{"metadata past the end", v3([](Pvr3Spec& s) { s.metadata = 0x7FFFFFFFu; }),
			"Failed to read 4096 bytes from t.pvr"},
		{"width 2^20", v3([](Pvr3Spec& s) { s.width = 1u << 20; }),
			"Unsupported image size 1048576x2 in t.pvr, maximum 16384x16384"},
		{"height 2^32 - 1", v3([](Pvr3Spec& s) { s.height = 0xFFFFFFFFu; }),
			"Unsupported image size 2x2147483647 in t.pvr, maximum 16384x16384"},
		{"16384 x 16384 without data", v3([](Pvr3Spec& s) { s.width = s.height = 16384; }),
			"Failed to read 1073741824 bytes from t.pvr"},
		{"2^32 - 1 surfaces", v3([](Pvr3Spec& s) { s.surfaces = 0xFFFFFFFFu; }),
			"Invalid PVR texture layout (4294967295 surfaces, 1 faces, depth 1) in t.pvr"},
		{"2^20 surfaces", v3([](Pvr3Spec& s) { s.surfaces = 1u << 20; }),
			"Failed to read 16 bytes from t.pvr"},
		{"legacy header of 1000 bytes", pvr2File([] { Pvr2Spec s; s.headerLength = 1000; return s; }(), Bytes(64, 0)),
			"Unsupported PVR header length 1000 in t.pvr"},
		{"legacy header of 44 bytes", pvr2File([] { Pvr2Spec s; s.headerLength = 44; return s; }(), Bytes(64, 0)),
			"Unsupported PVR header length 44 in t.pvr"},
		{"legacy without surfaces", pvr2File([] { Pvr2Spec s; s.surfaces = 0; return s; }(), Bytes(64, 0)),
			"Invalid PVR texture layout (0 surfaces, 1 faces, depth 1) in t.pvr"},
		{"legacy 2^32 mips between two surfaces",
			pvr2File([] { Pvr2Spec s; s.mipCount = 0xFFFFFFFFu; s.surfaces = 2; return s; }(), Bytes(64, 0)),
			"Failed to read 4096 bytes from t.pvr"},
		{"cut header", Bytes{0x50, 0x56, 0x52, 0x03, 0, 0}, "Failed to read 48 bytes from t.pvr"},
	};
	// Messages are compared whole, numbers included, not as a prefix.
	for (const Case& c : cases)
		EXPECT_EQ(c.message, failure(c.file)) << c.what;
}
