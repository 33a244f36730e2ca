// The reader frame: dispatch by kind, the shared routines, the surface
// count and the size limit, shown through small BMP and TGA files.
#include "ImageFiles.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

// 2 x 2, 24 bits: rows of 6 bytes padded to 8.
Bytes bmp2x2()
{
	BmpSpec spec;
	spec.width = 2;
	spec.height = 2;
	const Bytes rows = {
		0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,  // first row in the file
		0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0,  // second row
	};
	// The palette is empty, so the 16 row bytes follow the header; the test of the pitch shows the
	// file keeps the bottom row first.
	return bmpFile(spec, Bytes(), rows);
}

} // namespace

TEST(ImageReader, KindsWithoutReaderAreRefusedNamingTheStream)
{
	// The bytes are a valid BMP whatever kind is passed, so the refusal depends on the kind alone,
	// and the message names the given path.
	for (io::FileFormat kind : {io::FileFormat::GIF, io::FileFormat::DDS, io::FileFormat::TIF,
			 io::FileFormat::UNKNOWN, io::FileFormat::RAW})
	{
		EXPECT_EQ("Unsupported image file format while reading images/x.gif",
			ioFailure([&] { openImage(bmp2x2(), kind, "images/x.gif"); }))
			<< io::toString(kind);
	}
}

TEST(ImageReader, ShortPixelDataNamesTheMissingRow)
{
	Bytes file = bmp2x2();
	// Dropping one byte leaves the last row 7 of its 8 padded bytes, and the message counts the
	// whole padded row.
	file.pop_back();
	lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::BMP, "x.bmp");
	// 2 x 2 x 3 is 12 bytes, so pitch 6 packs the rows with no gap.
	Bytes pixels(2 * 2 * 3);
	EXPECT_EQ("Failed to read 8 bytes from x.bmp", ioFailure([&] {
		reader->readSurface(pixels.data(), 6, 2, 2, SurfaceFormat::SURFACE_R8G8B8, nullptr,
			SurfaceFormat());
	}));
}

TEST(ImageReader, BottomUpRowsLandAtThePitch)
{
	lang::Ptr<img::ImageReader> reader = openImage(bmp2x2(), io::FileFormat::BMP);
	EXPECT_EQ(SurfaceFormat::SURFACE_R8G8B8, reader->format().type());
	// The 0xCC fill shows what is left untouched: with pitch 16, only the first 6 bytes of each
	// 16-byte row are written.
	Bytes pixels(32, 0xCC);
	reader->readSurface(pixels.data(), 16, 2, 2, SurfaceFormat::SURFACE_R8G8B8, nullptr,
		SurfaceFormat());
	const Bytes expected = {
		0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC,
		0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC,
	};
	EXPECT_EQ(expected, pixels);
}

TEST(ImageReader, ConvertsRowsIntoTheRequestedFormat)
{
	const Bytes pixels = readImage(bmp2x2(), io::FileFormat::BMP, SurfaceFormat::SURFACE_A8R8G8B8);
	// File bytes are blue, green, red.
	const std::vector<uint32_t> expected = {0xFF131211, 0xFF161514, 0xFF030201, 0xFF060504};
	// The top row is the file's second row, so bytes 0x11, 0x12, 0x13 as blue, green, red give
	// 0xFF131211 with an opaque alpha.
	EXPECT_EQ(expected, argbWords(pixels));
}

TEST(ImageReader, ColorMapEntriesBecomeRedGreenBlueAlpha)
{
	struct Case
	{
		int entryBytes;
		Bytes file;
		Bytes palette;
	};
	// Output entries are red, green, blue, alpha. Three- and four-byte entries swap blue and red;
	// one- and two-byte entries land as shown, so 0x10, 0x20 becomes 00 20 10 00.
	const Case cases[] = {
		{3, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10, 0x00}},
		{4, {0x10, 0x20, 0x30, 0x40}, {0x30, 0x20, 0x10, 0x40}},
		{1, {0x10}, {0x00, 0x00, 0x10, 0x00}},
		{2, {0x10, 0x20, 0x01, 0x02}, {0x00, 0x20, 0x10, 0x00, 0x00, 0x02, 0x01, 0x00}},
	};
	for (const Case& c : cases)
	{
		io::ByteArrayInputStream in(c.file.data(), int(c.file.size()));
		// The 0xAB fill shows that every byte, alpha included, is written.
		Bytes palette(c.palette.size(), 0xAB);
		img::ImageReader::readColorMap(&in, c.entryBytes, int(c.palette.size() / 4), palette.data());
		EXPECT_EQ(c.palette, palette) << c.entryBytes << " bytes";
	}

	// The data pointer is null, so the entry size must be refused before any read. An unnamed
	// stream is named by its class.
	io::ByteArrayInputStream in(nullptr, 16);
	uint8_t palette[8];
	EXPECT_EQ("Invalid color map entry size 5 in ByteArrayInputStream",
		ioFailure([&] { img::ImageReader::readColorMap(&in, 5, 1, palette); }));
}

TEST(ImageReader, ReadingPastTheLastSurfaceThrows)
{
	lang::Ptr<img::ImageReader> reader = openImage(bmp2x2(), io::FileFormat::BMP, "x.bmp");
	Bytes pixels(2 * 2 * 3);
	// The BMP holds one surface, and this read uses it.
	reader->readSurface(pixels.data(), 6, 2, 2, SurfaceFormat::SURFACE_R8G8B8, nullptr,
		SurfaceFormat());
	// Surfaces are counted from 0, so index 1 is past the only surface.
	EXPECT_EQ("No surface 1 in x.bmp, it has 1", ioFailure([&] {
		reader->readSurface(pixels.data(), 6, 2, 2, SurfaceFormat::SURFACE_R8G8B8, nullptr,
			SurfaceFormat());
	}));
}

TEST(ImageReader, SizeLimitAppliesToEveryKindAndCanBeLowered)
{
	TgaSpec tga;
	tga.width = 100;
	tga.height = 100;
	// A 100 x 100, 24-bit TGA is within the default maximum.
	const Bytes file = tgaFile(tga, Bytes(100 * 100 * 3, 0));
	EXPECT_NO_THROW(openImage(file, io::FileFormat::TGA));

	// The maximum is static, shared by every reader and every kind, so the end of this test
	// restores the default.
	img::ImageReader::setMaximumSize(64);
	EXPECT_EQ(64, img::ImageReader::maximumSize());
	// Both dimensions are compared with the one limit, and the message names the stream.
	EXPECT_EQ("Unsupported image size 100x100 in t.tga, maximum 64x64",
		ioFailure([&] { openImage(file, io::FileFormat::TGA, "t.tga"); }));

	// Zero restores MAX_SIZE, and 1 << 20 also gives back MAX_SIZE rather than raising the limit.
	img::ImageReader::setMaximumSize(0);
	EXPECT_EQ(int(img::ImageReader::MAX_SIZE), img::ImageReader::maximumSize());
	img::ImageReader::setMaximumSize(1 << 20);
	EXPECT_EQ(int(img::ImageReader::MAX_SIZE), img::ImageReader::maximumSize());
	// With the default back in place, the same 100 x 100 file opens again.
	EXPECT_NO_THROW(openImage(file, io::FileFormat::TGA));
}
