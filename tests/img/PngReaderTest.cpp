#include "ImageFiles.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

PngSpec png(int width, int height, int bitDepth, int colorType, std::vector<Bytes> rows)
{
	PngSpec spec;
	spec.width = width;
	spec.height = height;
	spec.bitDepth = bitDepth;
	spec.colorType = colorType;
	spec.rows = std::move(rows);
	return spec;
}

PngSpec withPalette(PngSpec spec, Bytes palette)
{
	spec.palette = std::move(palette);
	return spec;
}

PngSpec withTransparency(PngSpec spec, Bytes transparency)
{
	spec.transparency = std::move(transparency);
	spec.hasTransparency = true;
	return spec;
}

PngSpec interlaced(PngSpec spec)
{
	spec.interlaced = true;
	return spec;
}

// 5 x 5 RGB rows whose bytes all differ, so a misplaced pixel shows.
std::vector<Bytes> rgbRows5x5()
{
	std::vector<Bytes> rows(5);
	for (int y = 0; y < 5; ++y)
		for (int i = 0; i < 15; ++i)
			rows[y].push_back(uint8_t(y * 15 + i));
	return rows;
}

Bytes concat(const std::vector<Bytes>& rows)
{
	Bytes all;
	for (const Bytes& r : rows)
		append(all, r);
	return all;
}

} // namespace

TEST(PngReader, FormatsAfterTheReadersTransformations)
{
	struct Case
	{
		const char* what;
		PngSpec spec;
		SurfaceFormat::SurfaceFormatType format;
		Bytes pixels;  // in that format
	};
	const Bytes twoColors = {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0};
	const Case cases[] = {
		{"gray", png(2, 1, 8, 0, {{0x10, 0x80}}), SurfaceFormat::SURFACE_L8, {0x10, 0x80}},
		{"RGB", png(1, 1, 8, 2, {{1, 2, 3}}), SurfaceFormat::SURFACE_B8G8R8, {1, 2, 3}},
		{"gray and alpha", png(1, 1, 8, 4, {{0x10, 0x80}}), SurfaceFormat::SURFACE_A8L8, {0x10, 0x80}},
		{"RGBA", png(1, 1, 8, 6, {{1, 2, 3, 4}}), SurfaceFormat::SURFACE_A8B8G8R8, {1, 2, 3, 4}},
		{"palette", withPalette(png(2, 1, 8, 3, {{1, 0}}), twoColors), SurfaceFormat::SURFACE_P8, {1, 0}},
		{"1-bit gray", png(3, 1, 1, 0, {{0xA0}}), SurfaceFormat::SURFACE_L8, {255, 0, 255}},
		{"4-bit palette", withPalette(png(2, 1, 4, 3, {{0x10}}), twoColors), SurfaceFormat::SURFACE_B8G8R8,
			{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}},
		{"4-bit palette with tRNS", withTransparency(withPalette(png(2, 1, 4, 3, {{0x10}}), twoColors), {0x80}),
			SurfaceFormat::SURFACE_A8B8G8R8, {0xA0, 0xB0, 0xC0, 0xFF, 0x10, 0x20, 0x30, 0x80}},
		{"1-bit gray with a key", withTransparency(png(2, 1, 1, 0, {{0x80}}), {0, 1}),
			SurfaceFormat::SURFACE_A8L8, {255, 0, 0, 255}},
		{"RGB with a colour key", withTransparency(png(1, 1, 8, 2, {{1, 2, 3}}), {0, 1, 0, 2, 0, 3}),
			SurfaceFormat::SURFACE_B8G8R8, {1, 2, 3}},
		{"16-bit RGBA", png(1, 1, 16, 6, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}}),
			SurfaceFormat::SURFACE_A8B8G8R8, {0x12, 0x56, 0x9A, 0xDE}},
		{"16-bit gray", png(2, 1, 16, 0, {{0x12, 0x34, 0xFE, 0xDC}}), SurfaceFormat::SURFACE_L8, {0x12, 0xFE}},
		{"16-bit gray and alpha", png(1, 1, 16, 4, {{0x12, 0x34, 0x56, 0x78}}), SurfaceFormat::SURFACE_A8L8,
			{0x12, 0x56}},
		{"16-bit RGB", png(1, 2, 16, 2, {{1, 0, 2, 0, 3, 0}, {4, 0, 5, 0, 6, 0}}), SurfaceFormat::SURFACE_B8G8R8,
			{1, 2, 3, 4, 5, 6}},
		{"interlaced", interlaced(png(5, 5, 8, 2, rgbRows5x5())), SurfaceFormat::SURFACE_B8G8R8,
			concat(rgbRows5x5())},
	};
	for (const Case& c : cases)
	{
		const Bytes file = pngFile(c.spec);
		lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::PNG);
		EXPECT_EQ(c.format, reader->format().type()) << c.what;
		EXPECT_EQ(1, reader->mipLevels()) << c.what;
		EXPECT_EQ(c.spec.width, reader->surfaceWidth()) << c.what;
		EXPECT_EQ(c.spec.height, reader->surfaceHeight()) << c.what;
		// Read into its own format: through the converter, bytes unchanged.
		EXPECT_EQ(c.pixels, readImage(file, io::FileFormat::PNG, c.format)) << c.what;
	}
}

TEST(PngReader, PaletteTakesAlphaFromTransparencyAndFillsTheRestOpaqueWhite)
{
	Bytes palette;
	for (int i = 0; i < 16; ++i)
		append(palette, {uint8_t(0x10 + i), uint8_t(0x40 + i), uint8_t(0x80 + i)});
	Bytes indices;
	for (int i = 0; i < 16; ++i)
		indices.push_back(uint8_t(i));
	indices.push_back(20);  // past the PLTE entries
	const PngSpec spec = withTransparency(
		withPalette(png(17, 1, 8, 3, {indices}), palette), {0x00, 0x40, 0x80, 0xC0});

	const std::vector<uint32_t> pixels =
		argbWords(readImage(pngFile(spec), io::FileFormat::PNG, SurfaceFormat::SURFACE_A8R8G8B8));
	ASSERT_EQ(17u, pixels.size());
	for (uint32_t i = 0; i < 16; ++i)
	{
		const uint32_t alpha = i < 4 ? i * 0x40 : 0xFF;
		EXPECT_EQ((alpha << 24) | ((0x10 + i) << 16) | ((0x40 + i) << 8) | (0x80 + i), pixels[i]) << i;
	}
	EXPECT_EQ(0xFFFFFFFFu, pixels[16]);
}

TEST(PngReader, FileErrors)
{
	struct Case
	{
		const char* what;
		Bytes file;
		std::string message;  // a prefix of the expected message
	};
	const Bytes good = pngFile(png(4, 4, 8, 6, std::vector<Bytes>(4, Bytes(16, 0x5A))));
	Bytes badCrc = good;
	badCrc[badCrc.size() - 12 - 5] ^= 0x01;  // last byte of the IDAT payload
	// Not compressed: a file whose IDAT does not inflate.
	Bytes notZlib = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	{
		Bytes ihdr;
		put32BE(ihdr, 4);
		put32BE(ihdr, 4);
		append(ihdr, {8, 6, 0, 0, 0});
		pngChunk(notZlib, "IHDR", ihdr);
		pngChunk(notZlib, "IDAT", Bytes(40, 0x33));
		pngChunk(notZlib, "IEND", Bytes());
	}

	const Case cases[] = {
		{"a JPEG", jpegFile(8, 8, 3, Bytes(8 * 8 * 3, 0x80)),
			"png_check_sig failed while loading \"p.png\". File is not png?"},
		{"shorter than a signature", Bytes(good.begin(), good.begin() + 5), "Failed to read 8 bytes from p.png"},
		{"cut in the header", Bytes(good.begin(), good.begin() + 20), "Failed to read "},
		{"cut in the data", Bytes(good.begin(), good.end() - 20), "Failed to read "},
		{"CRC mismatch", badCrc, "PNG reading failed while loading \"p.png\": "},
		{"not deflated", notZlib, "PNG reading failed while loading \"p.png\": "},
	};
	for (const Case& c : cases)
	{
		const std::string message = ioFailure([&] { openImage(c.file, io::FileFormat::PNG, "p.png"); });
		EXPECT_EQ(c.message, message.substr(0, c.message.size())) << c.what << ": " << message;
	}
}

TEST(PngReader, StreamExceptionsReachTheCallerUnchanged)
{
	const Bytes file = pngFile(png(4, 4, 8, 6, std::vector<Bytes>(4, Bytes(16, 0x5A))));
	// After the signature, after the header chunk, inside the pixel data.
	for (size_t cut : {size_t(8), size_t(33), file.size() - 20})
	{
		lang::Ptr<io::InputStream> stream = new FailingStream(Bytes(file.begin(), file.begin() + long(cut)));
		EXPECT_EQ("network down", ioFailure([&] { img::ImageReader reader(stream, io::FileFormat::PNG); }))
			<< cut;
	}
}
