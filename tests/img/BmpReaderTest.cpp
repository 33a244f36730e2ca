/*
 * Tests the BMP path of img::ImageReader on files built by bmpFile. It covers the surface format
 * picked for each header size and bit depth, and palette rows padded to four bytes and stored
 * bottom-up. It also checks that a 4-bit row stays within the caller's pitch, that colorsUsed
 * sizes the table, that a data offset skips padding, and the exact message for each corrupt
 * header. Palette colours come from table() and are checked through entry(), which builds the
 * A8R8G8B8 word the reader should give for the same index.
 */
#include "ImageFiles.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

// A colour table of count 4-byte entries: entry i is blue i, green 2i, red 3i.
Bytes table(int count)
{
	Bytes t;
	for (int i = 0; i < count; ++i)
		append(t, {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
	return t;
}

uint32_t entry(int i)
{
	// Each channel is cut to 8 bits the way table() stores it. For entry(255), blue is 0xFF, green
	// is 510 mod 256 = 0xFE and red is 765 mod 256 = 0xFD, giving 0xFFFDFEFF.
	return 0xFF000000u | (uint32_t(uint8_t(3 * i)) << 16) | (uint32_t(uint8_t(2 * i)) << 8) | uint32_t(uint8_t(i));
}

std::vector<uint32_t> readArgb(const Bytes& file)
{
	return argbWords(readImage(file, io::FileFormat::BMP, SurfaceFormat::SURFACE_A8R8G8B8));
}

} // namespace

TEST(BmpReader, FormatsByBitsPerPixel)
{
	struct Case
	{
		uint32_t infoSize;
		uint32_t bits;
		SurfaceFormat::SurfaceFormatType format;
		size_t tableEntries;
	};
	const Case cases[] = {
		{12, 8, SurfaceFormat::SURFACE_P8, 256},
		{12, 24, SurfaceFormat::SURFACE_R8G8B8, 0},
		{40, 4, SurfaceFormat::SURFACE_P4, 16},
		{40, 8, SurfaceFormat::SURFACE_P8, 256},
		{40, 16, SurfaceFormat::SURFACE_R5G5B5, 0},
		{64, 24, SurfaceFormat::SURFACE_R8G8B8, 0},
		{40, 32, SurfaceFormat::SURFACE_X8R8G8B8, 0},
	};
	for (const Case& c : cases)
	{
		BmpSpec spec;
		spec.infoSize = c.infoSize;
		spec.bits = c.bits;
		// Headers of 12 bytes use 3-byte table entries, the others 4. The zeroed table and one
		// zero 4-byte row fill out the file; only the format from the header is checked.
		const Bytes t(c.tableEntries * (c.infoSize == 12 ? 3 : 4), 0);
		lang::Ptr<img::ImageReader> reader = openImage(bmpFile(spec, t, Bytes(4, 0)), io::FileFormat::BMP);
		EXPECT_EQ(c.format, reader->format().type()) << c.infoSize << "/" << c.bits;
	}
}

TEST(BmpReader, PaletteRowsArePaddedToFourBytes)
{
	// Width 9 at 4 bits: 5 bytes of indices, 8 with the padding.
	BmpSpec spec;
	spec.bits = 4;
	spec.width = 9;
	spec.height = 2;
	const Bytes rows = {
		0x01, 0x23, 0x45, 0x67, 0x80, 0xEE, 0xEE, 0xEE,
		0xFE, 0xDC, 0xBA, 0x98, 0x70, 0xEE, 0xEE, 0xEE,
	};
	// The file's first row holds indices 0 to 8, high nibble first, and its second row 15 down to
	// 7. The reader returns the second row first because BMP rows run bottom-up, and the 0xEE
	// padding does not appear among the pixels.
	const std::vector<uint32_t> pixels = readArgb(bmpFile(spec, table(16), rows));
	std::vector<uint32_t> expected;
	for (int i : {15, 14, 13, 12, 11, 10, 9, 8, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8})
		expected.push_back(entry(i));
	EXPECT_EQ(expected, pixels);

	spec.width = 1;
	// One pixel a row: only the high nibbles 3 and 5 count, again with the last row first.
	EXPECT_EQ((std::vector<uint32_t>{entry(5), entry(3)}),
		readArgb(bmpFile(spec, table(16), {0x3E, 0xEE, 0xEE, 0xEE, 0x5E, 0xEE, 0xEE, 0xEE})));
}

TEST(BmpReader, OddWidthFourBitRowsStayWithinThePitch)
{
	// 5 pixels take 2.5 bytes; the caller's pitch, getMemoryUsage(5, 1), is 2.
	BmpSpec spec;
	spec.bits = 4;
	spec.width = 5;
	spec.height = 2;
	const Bytes file = bmpFile(spec, table(16), {0x12, 0x34, 0x50, 0, 0x67, 0x89, 0xA0, 0});
	const SurfaceFormat p4(SurfaceFormat::SURFACE_P4);
	// This P4 pitch rounds down, so the fifth pixel of each row has no room.
	ASSERT_EQ(2u, p4.getMemoryUsage(5, 1));
	Bytes pixels(p4.getMemoryUsage(5, 2));
	lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::BMP);
	reader->readSurface(pixels.data(), 2, 5, 2, p4, nullptr, SurfaceFormat());
	// The top row (the file's second) lands at offset 0 and the other at offset 2. The fifth byte
	// of the zero-filled buffer stays 0, so neither half byte 0x50 nor 0xA0 was written.
	EXPECT_EQ((Bytes{0x67, 0x89, 0x12, 0x34, 0x00}), pixels);

	// One pixel: getMemoryUsage(1, 1) is 0, so nothing may be written.
	spec.width = 1;
	spec.height = 1;
	reader = openImage(bmpFile(spec, table(16), {0x10, 0, 0, 0}), io::FileFormat::BMP);
	// With a null buffer and pitch 0, any write would crash or show up in the sanitizer build.
	reader->readSurface(nullptr, 0, 1, 1, p4, nullptr, SurfaceFormat());
}

TEST(BmpReader, ColorsUsedSizesTheTable)
{
	BmpSpec spec;
	spec.bits = 8;
	spec.width = 2;
	EXPECT_EQ((std::vector<uint32_t>{entry(255), entry(1)}),
		readArgb(bmpFile(spec, table(256), {0xFF, 0x01, 0, 0})));
	spec.colorsUsed = 3;
	// The table now has only 3 entries, with the pixels right after it, and indices 2 and 1 must
	// still find entries 2 and 1.
	EXPECT_EQ((std::vector<uint32_t>{entry(2), entry(1)}),
		readArgb(bmpFile(spec, table(3), {0x02, 0x01, 0, 0})));
}

TEST(BmpReader, DataOffsetSkipsToThePixels)
{
	BmpSpec spec;
	spec.dataOffset = 14 + 40 + 100;
	// A 24-bit pixel is stored blue, green, red: 01 02 03 becomes red 03, green 02, blue 01, with
	// alpha 0xFF added.
	EXPECT_EQ((std::vector<uint32_t>{0xFF030201}),
		readArgb(bmpFile(spec, Bytes(), {0x01, 0x02, 0x03, 0x00})));
}

TEST(BmpReader, ThirtyTwoBitsIgnoreTheFourthByte)
{
	BmpSpec spec;
	spec.bits = 32;
	// The fourth byte is 0x00, yet alpha comes out 0xFF.
	EXPECT_EQ((std::vector<uint32_t>{0xFF030201}),
		readArgb(bmpFile(spec, Bytes(), {0x01, 0x02, 0x03, 0x00})));
}

TEST(BmpReader, HeaderErrors)
{
	struct Case
	{
		const char* what;
		BmpSpec spec;
		const char* message;
	};
	std::vector<Case> cases;
	auto add = [&](const char* what, auto change, const char* message) {
		BmpSpec spec;
		change(spec);
		cases.push_back({what, spec, message});
	};
	add("id", [](BmpSpec& s) { s.id = 0x4D43; }, "BMP b.bmp header corrupted, id invalid");
	add("header 108", [](BmpSpec& s) { s.infoSize = 108; }, "BMP b.bmp header corrupted, header wrong size");
	add("header 52", [](BmpSpec& s) { s.infoSize = 52; }, "BMP b.bmp header corrupted, header wrong size");
	add("header 8", [](BmpSpec& s) { s.infoSize = 8; }, "BMP b.bmp header corrupted, header wrong size");
	add("header 12, 4 bits", [](BmpSpec& s) { s.infoSize = 12; s.bits = 4; },
		"BMP b.bmp header corrupted, invalid bits per pixel (4)");
	add("1 bit", [](BmpSpec& s) { s.bits = 1; }, "BMP b.bmp header corrupted, invalid bits per pixel (1)");
	add("2 planes", [](BmpSpec& s) { s.planes = 2; }, "BMP b.bmp header corrupted, invalid planes (2)");
	add("RLE8", [](BmpSpec& s) { s.bits = 8; s.compression = 1; },
		"BMP b.bmp header corrupted, invalid compression (1)");
	add("300 colours", [](BmpSpec& s) { s.bits = 8; s.colorsUsed = 300; },
		"BMP b.bmp header corrupted, invalid no of used colors (300)");
	add("data inside the headers", [](BmpSpec& s) { s.dataOffset = 20; },
		"BMP b.bmp header corrupted, invalid data offset (20)");
	// uint32_t(-2) stores 0xFFFFFFFE, a negative height as used for top-down rows, which the
	// reader turns down with its size message.
	add("top-down height", [](BmpSpec& s) { s.height = uint32_t(-2); },
		"Unsupported image size 1x65534 in b.bmp, maximum 16384x16384");

	for (const Case& c : cases)
	{
		// No table and 64 zero bytes of rows; every message must quote the name b.bmp.
		const Bytes file = bmpFile(c.spec, Bytes(), Bytes(64, 0));
		EXPECT_EQ(c.message, ioFailure([&] { openImage(file, io::FileFormat::BMP, "b.bmp"); }))
			<< c.what;
	}
}
