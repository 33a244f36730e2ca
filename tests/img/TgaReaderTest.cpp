/*
 * Checks the TGA reader by building files in memory with tgaFile from a TgaSpec header and a pixel
 * body, decoding them with readImage or openImage, and comparing the result with pixels worked out
 * by hand. The cases cover the descriptor's row and pixel order, the format chosen by depth,
 * run-length packets cut at row ends, colour maps of each entry size and grey levels. They also
 * check files from an outside tool against their PNG decode, header refusals with their exact
 * messages, and a run-length body that ends early.
 */
#include "ImageFiles.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

// Only the size is set here; every other header field keeps TgaSpec's defaults until a test
// overrides it.
TgaSpec rgb(int width, int height)
{
	TgaSpec spec;
	spec.width = width;
	spec.height = height;
	return spec;
}

// 24-bit pixels as blue, green, red bytes; returned as 0xAARRGGBB words.
Bytes bgr(uint8_t red) { return {uint8_t(red + 2), uint8_t(red + 1), red}; }
// Matches bgr: the stored bytes blue, green, red land from low to high, so bgr(0x10) stores 0x12
// 0x11 0x10 and argb(0x10) is 0xFF101112. Both assume red + 2 still fits in a byte.
uint32_t argb(uint8_t red) { return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(red + 1) << 8) | uint32_t(red + 2); }

std::vector<uint32_t> readArgb(const Bytes& file)
{
	// Decoding to A8R8G8B8 lets every case compare one 32-bit word per pixel.
	return argbWords(readImage(file, io::FileFormat::TGA, SurfaceFormat::SURFACE_A8R8G8B8));
}

} // namespace

TEST(TgaReader, RowAndPixelOrderFollowTheDescriptor)
{
	// 2 x 2 pixels in file order a b / c d; bit 5 puts the first row at the
	// top, bit 4 the first pixel of a row at the right.
	Bytes pixels;
	for (uint8_t red : {0x10, 0x20, 0x30, 0x40})
		append(pixels, bgr(red));
	const uint32_t a = argb(0x10), b = argb(0x20), c = argb(0x30), d = argb(0x40);
	struct Case
	{
		int descriptor;
		std::vector<uint32_t> picture;  // top row first, left to right
	};
	// With bit 5 clear the bottom row is stored first, so descriptor 0x00 shows c d above a b.
	// Adding bit 4 also reverses each row, so 0x10 gives d c / b a.
	for (const Case& k : {Case{0x00, {c, d, a, b}}, Case{0x20, {a, b, c, d}}, Case{0x10, {d, c, b, a}},
			 Case{0x30, {b, a, d, c}}})
	{
		TgaSpec spec = rgb(2, 2);
		spec.descriptor = k.descriptor;
		EXPECT_EQ(k.picture, readArgb(tgaFile(spec, pixels))) << k.descriptor;
		// Run-length rows mirror the same way: a raw packet per row.
		spec.imageType = 10;
		// Header 0x01 is a raw packet of two pixels (count plus one), so each packet carries one
		// 2-pixel row of 6 bytes.
		Bytes packets = {0x01};
		append(packets, Bytes(pixels.begin(), pixels.begin() + 6));
		packets.push_back(0x01);
		append(packets, Bytes(pixels.begin() + 6, pixels.end()));
		EXPECT_EQ(k.picture, readArgb(tgaFile(spec, packets))) << "run-length " << k.descriptor;
	}
}

TEST(TgaReader, RightToLeftMirrorsPixelsOfEveryDepth)
{
	// Three pixels stored right to left, top row first: the picture shows
	// them in reverse, each pixel's bytes kept together.
	struct Case
	{
		int depth;
		int imageType;
		Bytes stored;
		SurfaceFormat::SurfaceFormatType format;
		Bytes picture;
	};
	// Depth 8 with type 3 reads as grey, the others as true colour. At depth 16 the stored pixels
	// 1,2 / 3,4 / 5,6 come out as 5,6 then 3,4 then 1,2, each pair unswapped.
	const Case cases[] = {
		{8, 3, {1, 2, 3}, SurfaceFormat::SURFACE_L8, {3, 2, 1}},
		{16, 2, {1, 2, 3, 4, 5, 6}, SurfaceFormat::SURFACE_R5G5B5, {5, 6, 3, 4, 1, 2}},
		{24, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, SurfaceFormat::SURFACE_R8G8B8, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
		{32, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, SurfaceFormat::SURFACE_A8R8G8B8,
			{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}},
	};
	for (const Case& c : cases)
	{
		TgaSpec spec = rgb(3, 1);
		spec.depth = c.depth;
		spec.imageType = c.imageType;
		spec.descriptor = 0x30;
		EXPECT_EQ(c.picture, readImage(tgaFile(spec, c.stored), io::FileFormat::TGA, c.format)) << c.depth;
	}
}

TEST(TgaReader, FormatsByDepth)
{
	struct Case
	{
		int depth;
		SurfaceFormat::SurfaceFormatType format;
	};
	for (const Case& c : {Case{8, SurfaceFormat::SURFACE_P8}, Case{16, SurfaceFormat::SURFACE_R5G5B5},
			 Case{24, SurfaceFormat::SURFACE_R8G8B8}, Case{32, SurfaceFormat::SURFACE_A8R8G8B8}})
	{
		TgaSpec spec = rgb(2, 1);
		spec.depth = c.depth;
		// The body is two pixels of depth / 8 bytes each, that is depth / 4 zero bytes; only the
		// header decides the format.
		lang::Ptr<img::ImageReader> reader =
			openImage(tgaFile(spec, Bytes(size_t(c.depth / 4), 0)), io::FileFormat::TGA);
		EXPECT_EQ(c.format, reader->format().type()) << c.depth;
	}
}

TEST(TgaReader, RunLengthPackets)
{
	struct Case
	{
		const char* what;
		int width;
		int height;
		Bytes body;
		std::vector<uint32_t> pixels;
	};
	// 0x83 sets the run bit over a count of 3, so one pixel is repeated four times.
	Bytes run4 = {0x83};
	append(run4, bgr(0x10));
	// 0x02 has no run bit: three pixels follow as stored.
	Bytes raw3 = {0x02};
	append(raw3, bgr(0x10));
	append(raw3, bgr(0x20));
	append(raw3, bgr(0x30));
	// Width 10: a raw packet of 8, then a run of 5 of which only 2 fit; the
	// next packet starts the second row.
	Bytes rowEnd = {0x07};
	for (int i = 0; i < 8; ++i)
		append(rowEnd, bgr(uint8_t(i)));
	rowEnd.push_back(0x84);
	append(rowEnd, bgr(0x40));
	// A run of ten fills the second file row by itself.
	rowEnd.push_back(0x89);
	append(rowEnd, bgr(0x50));
	std::vector<uint32_t> rowEndPixels(10, argb(0x50));  // top row = second file row
	for (int i = 0; i < 8; ++i)
		rowEndPixels.push_back(argb(uint8_t(i)));
	rowEndPixels.push_back(argb(0x40));
	rowEndPixels.push_back(argb(0x40));
	// A raw packet longer than the row: the extra pixels are read and dropped.
	Bytes rawOver = {0x03};
	for (int i = 0; i < 4; ++i)
		append(rawOver, bgr(uint8_t(0x10 * (i + 1))));
	// 0x81 fills the second file row with two pixels of 0x60. With the bottom row stored first,
	// this becomes the picture's top row, and the raw packet's 0x30 and 0x40 appear nowhere.
	rawOver.push_back(0x81);
	append(rawOver, bgr(0x60));

	const Case cases[] = {
		{"run of 4", 4, 1, run4, std::vector<uint32_t>(4, argb(0x10))},
		{"raw of 3", 3, 1, raw3, {argb(0x10), argb(0x20), argb(0x30)}},
		{"run cut at the row end", 10, 2, rowEnd, rowEndPixels},
		{"raw cut at the row end", 2, 2, rawOver, {argb(0x60), argb(0x60), argb(0x10), argb(0x20)}},
	};
	for (const Case& c : cases)
	{
		TgaSpec spec = rgb(c.width, c.height);
		// Type 10 is run-length true colour; the rest of the header stays as rgb leaves it.
		spec.imageType = 10;
		EXPECT_EQ(c.pixels, readArgb(tgaFile(spec, c.body))) << c.what;
	}
}

TEST(TgaReader, ColorMaps)
{
	struct Case
	{
		const char* what;
		int entryBits;
		Bytes map;
		uint32_t entry1;
	};
	// Entry 1 follows entry 0 in the map. The 24-bit bytes 0x30 0x20 0x10 give 0xFF102030, and the
	// 32-bit entry's fourth byte 0x80 does not reach the alpha, which stays 0xFF. The 15-bit bytes
	// 0xE0 0x03 are the word 0x03E0, which is green 31 alone.
	const Case cases[] = {
		{"24-bit entries", 24, {0, 0, 0, 0x30, 0x20, 0x10}, 0xFF102030},
		{"32-bit entries", 32, {0, 0, 0, 0, 0x30, 0x20, 0x10, 0x80}, 0xFF102030},
		// 5-5-5 with the attribute bit set: red 31, green 0, blue 16.
		{"16-bit entries", 16, {0, 0, 0x10, 0xFC}, 0xFFFF0084},
		{"15-bit entries", 15, {0, 0, 0xE0, 0x03}, 0xFF00FF00},
	};
	for (const Case& c : cases)
	{
		TgaSpec spec = rgb(2, 1);
		spec.depth = 8;
		spec.imageType = 1;
		spec.colorMapType = 1;
		spec.colorMapLength = 2;
		spec.colorMapEntryBits = c.entryBits;
		Bytes body = c.map;
		// The pixel indices are 1 then 0; only the first pixel, which names entry 1, is checked.
		append(body, {1, 0});
		EXPECT_EQ(c.entry1, readArgb(tgaFile(spec, body)).at(0)) << c.what;
	}
}

TEST(TgaReader, GreyLevelsReadAsGrey)
{
	struct Case
	{
		const char* what;
		int imageType;
		int depth;
		Bytes body;
		std::vector<uint32_t> pixels;
	};
	// Grey pixels repeat the level into red, green and blue. At depth 16 the second byte is the
	// alpha, so 0x10 0x80 gives 0x80101010. In the run-length bodies, 0x00 is a raw packet of one
	// pixel, and 0x81 or 0x82 is a run of two or three.
	const Case cases[] = {
		{"8-bit grey", 3, 8, {0x00, 0x7F, 0xFF}, {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}},
		{"8-bit run-length grey", 11, 8, {0x00, 0x00, 0x81, 0x7F}, {0xFF000000, 0xFF7F7F7F, 0xFF7F7F7F}},
		{"16-bit grey and alpha", 3, 16, {0x10, 0x80, 0x20, 0xFF, 0x30, 0x00}, {0x80101010, 0xFF202020, 0x00303030}},
		{"16-bit run-length grey and alpha", 11, 16, {0x82, 0x40, 0xC0}, {0xC0404040, 0xC0404040, 0xC0404040}},
		// A colour-mapped file without its map stays black rather than
		// reading uninitialised entries.
		{"8-bit colour-mapped without a map", 1, 8, {0x00, 0x7F, 0xFF}, {0xFF000000, 0xFF000000, 0xFF000000}},
	};
	for (const Case& c : cases)
	{
		TgaSpec spec = rgb(3, 1);
		spec.depth = c.depth;
		spec.imageType = c.imageType;
		EXPECT_EQ(c.pixels, readArgb(tgaFile(spec, c.body))) << c.what;
	}
}

TEST(TgaReader, FilesWrittenByImageMagick)
{
	// tests/img/data/<name>.tga came from ImageMagick's convert (grey as type
	// 3, run-length as types 11, 9 and 10, -orient for the right-to-left
	// bit); <name>.png is its own decode of the file (convert -auto-orient).
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	// The data files are found under the source tree, so the test stops when that tree is not
	// named.
	ASSERT_NE(nullptr, root);
	auto load = [&](const std::string& name) {
		std::ifstream in(std::string(root) + "/tests/img/data/" + name, std::ios::binary);
		return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	};
	for (const char* name : {"grey", "grey-rle", "grey-right-to-left", "palette-rle-top-right", "rgb-rle-top-right"})
	{
		const Bytes tga = load(std::string(name) + ".tga");
		const Bytes png = load(std::string(name) + ".png");
		// A file that cannot be opened loads as no bytes; this check keeps two empty decodes from
		// passing as equal.
		ASSERT_FALSE(tga.empty() || png.empty()) << name;
		// Both files decode to A8B8G8R8, so each TGA must give exactly the pixels of its PNG,
		// orientation included.
		EXPECT_EQ(readImage(png, io::FileFormat::PNG, SurfaceFormat::SURFACE_A8B8G8R8),
			readImage(tga, io::FileFormat::TGA, SurfaceFormat::SURFACE_A8B8G8R8))
			<< name;
	}
}

TEST(TgaReader, HeaderErrors)
{
	struct Case
	{
		const char* what;
		TgaSpec spec;
		const char* message;
	};
	std::vector<Case> cases;
	// Each case starts from a valid 2 x 2 header and changes only the fields its lambda sets.
	auto add = [&](const char* what, auto change, const char* message) {
		TgaSpec spec = rgb(2, 2);
		change(spec);
		cases.push_back({what, spec, message});
	};
	add("depth 15", [](TgaSpec& s) { s.depth = 15; }, "Invalid bits per pixel in t.tga");
	add("depth 40", [](TgaSpec& s) { s.depth = 40; }, "Invalid bits per pixel in t.tga");
	add("depth 0", [](TgaSpec& s) { s.depth = 0; }, "Invalid bits per pixel in t.tga");
	add("colour-map type 2", [](TgaSpec& s) { s.colorMapType = 2; }, "Invalid bits per pixel in t.tga");
	add("interleaved", [](TgaSpec& s) { s.descriptor = 0x40; }, "Invalid bits per pixel in t.tga");
	add("run-length depth 0", [](TgaSpec& s) { s.depth = 0; s.imageType = 9; },
		"RLE Targa (t.tga) not supported with 4-bit images");
	add("257 entries", [](TgaSpec& s) { s.colorMapType = 1; s.colorMapLength = 257; s.colorMapEntryBits = 24; },
		"Invalid color map length in t.tga");
	add("first entry 1", [](TgaSpec& s) { s.colorMapType = 1; s.colorMapLength = 2; s.colorMapFirst = 1; s.colorMapEntryBits = 24; },
		"Invalid color map length in t.tga");
	add("map without entries", [](TgaSpec& s) { s.colorMapType = 1; },
		"Invalid color map type in t.tga");
	add("33-bit entries", [](TgaSpec& s) { s.depth = 8; s.colorMapType = 1; s.colorMapLength = 2; s.colorMapEntryBits = 33; },
		"Invalid color map entry size in t.tga");
	add("255-bit entries", [](TgaSpec& s) { s.depth = 8; s.colorMapType = 1; s.colorMapLength = 256; s.colorMapEntryBits = 255; },
		"Invalid color map entry size in t.tga");
	// The message names the size as width x height against the 16384 maximum, so width 0 reads as
	// 0x2.
	add("width 0", [](TgaSpec& s) { s.width = 0; }, "Unsupported image size 0x2 in t.tga, maximum 16384x16384");
	add("width 65535", [](TgaSpec& s) { s.width = 65535; }, "Unsupported image size 65535x2 in t.tga, maximum 16384x16384");

	for (const Case& c : cases)
	{
		// The body holds 2048 zero bytes, more pixel data than any case's header asks for, so each
		// failure comes from the header alone.
		const Bytes file = tgaFile(c.spec, Bytes(2048, 0));
		// The message that opening raises is compared word for word; "t.tga" is the name the
		// messages quote.
		EXPECT_EQ(c.message, ioFailure([&] { openImage(file, io::FileFormat::TGA, "t.tga"); }))
			<< c.what;
	}
}

TEST(TgaReader, TruncatedRunLengthRowThrows)
{
	TgaSpec spec = rgb(4, 1);
	spec.imageType = 10;
	// 0x83 asks for a run of four pixels whose 3-byte colour should follow, but only one byte is
	// there.
	Bytes body = {0x83, 0x01};
	// Opening reads only the header, so the shortage shows up later, when pixels are read.
	lang::Ptr<img::ImageReader> reader = openImage(tgaFile(spec, body), io::FileFormat::TGA, "t.tga");
	Bytes pixels(4 * 3);
	EXPECT_EQ("Failed to read 3 bytes from t.tga", ioFailure([&] {
		// Pitch 12 is 4 pixels of 3 bytes each; no palette is passed for true-colour output.
		reader->readSurface(pixels.data(), 12, 4, 1, SurfaceFormat::SURFACE_R8G8B8, nullptr,
			SurfaceFormat());
	}));
}
