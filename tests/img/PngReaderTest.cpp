#include "ImageFiles.h"
#include "support/CpuTime.h"
#include "support/PngForge.h"
#include "support/ResidentMemory.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <zlib.h>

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


// --- libpng's own decode, the reference for every kind of file -------------

struct MemorySource
{
	const Bytes* file;
	size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
	MemorySource* source = static_cast<MemorySource*>(png_get_io_ptr(png));
	if (source->file->size() - source->pos < length)
		png_error(png, "short");
	std::memcpy(out, source->file->data() + source->pos, length);
	source->pos += length;
}

bool libpngDecode(const Bytes& file, bool rgba, Bytes* pixels)
{
	MemorySource source = {&file, 0};
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	std::vector<png_bytep> rows;
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_read_struct(&png, &info, nullptr);
		return false;
	}
	png_set_read_fn(png, &source, readFromMemory);
	png_read_info(png, info);
	const int colorType = png_get_color_type(png, info);
	// The reader's formats: small depths and palettes expanded (tRNS
	// becoming alpha there only), 16 bits stripped; RGBA8 on top of that
	// makes grey RGB and adds opaque alpha where there is none.
	if (png_get_bit_depth(png, info) < 8 || (rgba && colorType == PNG_COLOR_TYPE_PALETTE))
		png_set_expand(png);
	png_set_strip_16(png);
	if (rgba && (colorType & PNG_COLOR_MASK_COLOR) == 0)
		png_set_gray_to_rgb(png);
	if (rgba)
		png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	const size_t rowBytes = png_get_rowbytes(png, info);
	const png_uint_32 height = png_get_image_height(png, info);
	pixels->assign(rowBytes * height, 0);
	rows.resize(height);
	for (png_uint_32 y = 0; y < height; ++y)
		rows[y] = pixels->data() + y * rowBytes;
	png_read_image(png, rows.data());
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

Bytes libpngDecode(const Bytes& file, bool rgba)
{
	Bytes pixels;
	if (!libpngDecode(file, rgba, &pixels))
		throw std::runtime_error("libpng failed");
	return pixels;
}

// Samples from a small generator, packed the PNG way for the bit depth.
PngSpec randomPng(int width, int height, int bitDepth, int colorType, uint32_t seed)
{
	const int channelCount = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
	const int paletteSize = colorType == 3 ? std::min(1 << bitDepth, 200) : 0;
	PngSpec spec = png(width, height, bitDepth, colorType, {});
	const size_t rowBits = size_t(width) * channelCount * bitDepth;
	for (int y = 0; y < height; ++y)
	{
		Bytes row((rowBits + 7) / 8, 0);
		for (size_t i = 0; i < size_t(width) * channelCount; ++i)
		{
			seed = seed * 1103515245u + 12345u;
			uint32_t v = seed >> 8;
			v = paletteSize ? v % uint32_t(paletteSize) : v & ((1u << bitDepth) - 1);
			if (bitDepth == 16)
			{
				row[i * 2] = uint8_t(v >> 8);
				row[i * 2 + 1] = uint8_t(v);
			}
			else
			{
				for (int b = 0; b < bitDepth; ++b)
				{
					const size_t bit = i * bitDepth + b;
					if ((v >> (bitDepth - 1 - b)) & 1)
						row[bit / 8] = uint8_t(row[bit / 8] | (0x80 >> (bit % 8)));
				}
			}
		}
		spec.rows.push_back(row);
	}
	for (int i = 0; i < paletteSize; ++i)
		append(spec.palette, {uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7 + 1)});
	return spec;
}

// A tRNS chunk for the kind: a grey or RGB key that the first pixel holds,
// or alpha for the first palette entries.
PngSpec withKeyOrAlpha(PngSpec spec)
{
	Bytes t;
	const Bytes& row = spec.rows[0];
	switch (spec.colorType)
	{
	case 0:
		put16BE(t, spec.bitDepth == 16 ? (uint32_t(row[0]) << 8 | row[1])
		                               : uint32_t(row[0] >> (8 - spec.bitDepth)));
		break;
	case 2:
		for (int c = 0; c < 3; ++c)
			put16BE(t, spec.bitDepth == 16 ? (uint32_t(row[c * 2]) << 8 | row[c * 2 + 1]) : row[c]);
		break;
	default:
		for (size_t i = 0; i < std::min<size_t>(spec.palette.size() / 3, 5); ++i)
			t.push_back(uint8_t(i * 60));
		break;
	}
	return withTransparency(spec, t);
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
		// Read into its own format: the bytes libpng delivers, unchanged.
		EXPECT_EQ(c.pixels, readImage(file, io::FileFormat::PNG, c.format)) << c.what;
	}
}

TEST(PngReader, EveryKindDecodesAsLibpngExpandsIt)
{
	// Decoded straight into the caller's format, every kind gives libpng's
	// own bytes: in the file's own format, in A8B8G8R8 (what the GL
	// contexts ask for) and through the converter in the other formats.
	struct Kind
	{
		int colorType;
		std::vector<int> depths;
	};
	const Kind kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
	const struct
	{
		int width;
		int height;
	} sizes[] = {{13, 11}, {1, 1}, {3, 17}};
	const SurfaceFormat others[] = {SurfaceFormat::SURFACE_A8R8G8B8, SurfaceFormat::SURFACE_B8G8R8,
		SurfaceFormat::SURFACE_R5G6B5, SurfaceFormat::SURFACE_A8L8};
	uint32_t seed = 7;
	int files = 0;
	for (const Kind& kind : kinds)
		for (int depth : kind.depths)
			for (int variant = 0; variant < 4; ++variant)
			{
				const bool transparency = variant & 1;
				const bool interlace = variant & 2;
				if (transparency && (kind.colorType & 4))
					continue;  // alpha files have no tRNS
				for (const auto& size : sizes)
				{
					PngSpec spec = randomPng(size.width, size.height, depth, kind.colorType, seed++);
					if (transparency)
						spec = withKeyOrAlpha(spec);
					spec.interlaced = interlace;
					const Bytes file = pngFile(spec);
					const std::string what = "colour type " + std::to_string(kind.colorType) + ", " +
						std::to_string(depth) + " bits" + (transparency ? ", tRNS" : "") +
						(interlace ? ", interlaced" : "") + ", " + std::to_string(size.width) + "x" +
						std::to_string(size.height);
					++files;

					const SurfaceFormat own = openImage(file, io::FileFormat::PNG)->format();
					const Bytes rgba = readImage(file, io::FileFormat::PNG, SurfaceFormat::SURFACE_A8B8G8R8);
					EXPECT_EQ(libpngDecode(file, true), rgba) << what;
					if (own.type() != SurfaceFormat::SURFACE_P8)
					{
						EXPECT_EQ(libpngDecode(file, false), readImage(file, io::FileFormat::PNG, own)) << what;
					}
					for (SurfaceFormat other : others)
					{
						Bytes converted(other.getMemoryUsage(size.width, size.height));
						other.copyPixels(converted.data(), int(other.getMemoryUsage(size.width, 1)), SurfaceFormat(),
							nullptr, SurfaceFormat::SURFACE_A8B8G8R8, rgba.data(), size.width * 4, SurfaceFormat(),
							nullptr, size.width, size.height);
						EXPECT_EQ(converted, readImage(file, io::FileFormat::PNG, other)) << what << " as "
																						   << other.toString();
					}
				}
			}
	EXPECT_EQ(3 * (5 * 4 + 2 * 4 + 4 * 4 + 2 * 2 + 2 * 2), files);
}

TEST(PngReader, CallersRowsAndAreaAreKept)
{
	// Rows further apart than the image is wide keep the bytes between
	// them; an area smaller than the image takes its top left corner.
	const Bytes file = pngFile(withTransparency(randomPng(5, 4, 8, 3, 99), {0x00, 0x80}));
	const Bytes whole = readImage(file, io::FileFormat::PNG, SurfaceFormat::SURFACE_A8B8G8R8);
	for (SurfaceFormat format : {SurfaceFormat::SURFACE_A8B8G8R8, SurfaceFormat::SURFACE_P8})
	{
		const int pixelBytes = format.bitsPerPixel() / 8;
		const Bytes tight = readImage(file, io::FileFormat::PNG, format);
		struct Case
		{
			int pitch;
			int width;
			int height;
		};
		for (const Case& c : {Case{5 * pixelBytes + 3, 5, 4}, Case{5 * pixelBytes + 3, 3, 2}, Case{5 * pixelBytes, 9, 9}})
		{
			Bytes pixels(size_t(c.pitch) * 4, 0xEE);
			lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::PNG);
			reader->readSurface(pixels.data(), c.pitch, c.width, c.height, format, nullptr, SurfaceFormat());
			for (int y = 0; y < 4; ++y)
				for (int x = 0; x < c.pitch; ++x)
				{
					const bool inside = y < std::min(c.height, 4) && x < std::min(c.width, 5) * pixelBytes;
					const uint8_t expected = inside ? tight[size_t(y) * 5 * pixelBytes + x] : 0xEE;
					ASSERT_EQ(expected, pixels[size_t(y) * c.pitch + x])
						<< format.toString() << " pitch " << c.pitch << " area " << c.width << "x" << c.height
						<< " at " << x << "," << y;
				}
		}
		if (format.type() == SurfaceFormat::SURFACE_A8B8G8R8)
		{
			EXPECT_EQ(whole, tight);
		}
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
	// The header's faults stop the reader's constructor, the data's readSurface().
	for (const Case& c : cases)
	{
		const std::string message = ioFailure([&] {
			readImage(c.file, io::FileFormat::PNG, SurfaceFormat::SURFACE_A8B8G8R8, "p.png");
		});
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
		EXPECT_EQ("network down", ioFailure([&] {
			img::ImageReader reader(stream, io::FileFormat::PNG);
			readLevels(reader, SurfaceFormat::SURFACE_A8B8G8R8);
		})) << cut;
	}
}

namespace
{

/** What the main-menu advertisement asks of a file from outside. */
img::ImageReader::Limits outside()
{
	img::ImageReader::Limits limits;
	limits.pixelsOnly = true;
	limits.refuseDamage = true;
	return limits;
}

/** A 16 x 16 picture, transparent black, with count copies of a chunk before its image data. */
Bytes withChunks(const char* type, const Bytes& payload, int count)
{
	pngforge::Spec spec;
	spec.width = spec.height = 16;
	spec.before.assign(size_t(count), {type, payload});
	return pngforge::file(spec);
}

/** A picture, transparent black, whose image data goes on for zeros bytes past the last row. */
Bytes pastLastRow(uint32_t side, uint64_t zeros, size_t idatBytes = 0)
{
	pngforge::Spec spec;
	spec.width = spec.height = side;
	spec.pastLastRow = zeros;
	spec.idatBytes = idatBytes;
	return pngforge::file(spec);
}

} // namespace

// libpng inflates every compressed chunk it knows (text, colour profiles)
// before the header is complete, keeps up to 1000 texts of 8 MB each, and
// after the last row inflates the rest of the image data to its end.
// Read for a caller from outside, the chunks that do not make the pixels
// are skipped unread and the image data ends with the last row: each of
// these files costs what its size takes to skip. Read whole they took
// 9 to 26 s of CPU and up to 800 MB; the bounds leave room for the
// sanitizers and a busy machine.
TEST(PngReader, AFileFromOutsideIsReadForItsPixelsOnly)
{
	const std::string pastTheEnd = "PNG reading failed while loading \"p.png\": image data goes on past the last row";
	const struct
	{
		const char* what;
		Bytes file;
		std::string failure;
	} cases[] = {
		{"100 zTXt chunks of 7.8 MB of text", withChunks("zTXt", pngforge::zTXt(7800000), 100), "no exception"},
		{"100 compressed iTXt chunks of 7.8 MB of text", withChunks("iTXt", pngforge::iTXt(7800000), 100),
			"no exception"},
		{"1000 iCCP chunks of 7.99 MB profiles", withChunks("iCCP", pngforge::iCCP(7990000), 1000), "no exception"},
		{"1 x 1, 8 GB of zeros past the last row", pastLastRow(1, 8000000000), pastTheEnd},
		{"256 x 256 in chunks of 8 KiB, 8 GB past the last row", pastLastRow(256, 8000000000, 8192), pastTheEnd},
		// The end of a sound stream may come in chunks of its own, and the
		// last row of an interlaced file is that of its last pass.
		{"64 x 64 in chunks of 5 bytes", pastLastRow(64, 0, 5), "no exception"},
		{"9 x 9 interlaced", pngFile(interlaced(png(9, 9, 8, 6, std::vector<Bytes>(9, Bytes(36, 0))))), "no exception"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		const size_t before =
			testsupport::resetResidentPeak() ? testsupport::residentBytes() : testsupport::residentPeakBytes();
		const double start = testsupport::threadSeconds();
		Bytes pixels;
		const std::string failure = ioFailure([&] {
			img::ImageReader reader(new NamedStream(c.file, "p.png"), io::FileFormat::PNG, outside());
			pixels = readLevels(reader, SurfaceFormat::SURFACE_A8B8G8R8).at(0);
		});
		const double seconds = testsupport::threadSeconds() - start;
		const size_t peak = testsupport::residentPeakBytes();
		const size_t grown = peak > before ? peak - before : 0;
		std::printf("%s: %.3f s, %zu MiB\n", c.what, seconds, grown >> 20);
		EXPECT_EQ(c.failure, failure);
		EXPECT_LT(seconds, 2.0);
		EXPECT_LT(grown, size_t(64) << 20) << (grown >> 20) << " MiB";
		if (c.failure == "no exception")
		{
			EXPECT_EQ(Bytes(pixels.size(), 0), pixels);
		}
	}
}

// libpng mends or skips some damage with a warning and reads on: the
// game's own files read as before, a caller that wants files whole and
// sound gets the warning as the failure where it changed the pixels.
TEST(PngReader, DamageThatLibpngWarnsAboutRefusesAFileThatMustBeSound)
{
	const struct
	{
		const char* what;
		Bytes file;
		std::string failure;
	} cases[] = {
		{"10 bytes past the last row", pastLastRow(8, 10),
			"PNG reading failed while loading \"p.png\": IDAT: Too much image data"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ("no exception", ioFailure([&] {
			img::ImageReader reader(new NamedStream(c.file, "p.png"), io::FileFormat::PNG);
			readLevels(reader, SurfaceFormat::SURFACE_A8B8G8R8);
		}));
		EXPECT_EQ(c.failure, ioFailure([&] {
			img::ImageReader reader(new NamedStream(c.file, "p.png"), io::FileFormat::PNG, outside());
			readLevels(reader, SurfaceFormat::SURFACE_A8B8G8R8);
		}));
	}
}

namespace
{

using pngforge::Chunk;

/** A 4 x 2 picture of the four colours of a palette, of the bit depth, with a tRNS chunk of the alphas. */
Bytes paletteFile(int bitDepth, const Bytes& alphas)
{
	const Bytes rows = bitDepth == 8 ? Bytes{0, 1, 2, 3} : bitDepth == 4 ? Bytes{0x01, 0x23} : Bytes{0x1B};
	return pngFile(withTransparency(withPalette(png(4, 2, bitDepth, 3, {rows, rows}),
		{200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90}), alphas));
}

/** The chunks of the file, with those of a type changed by edit (an empty type: the chunk goes). */
Bytes edited(const Bytes& file, const std::string& type, const std::function<void(Chunk&)>& edit)
{
	std::vector<Chunk> chunks;
	for (Chunk c : pngforge::chunksOf(file))
	{
		if (c.type == type)
			edit(c);
		if (!c.type.empty())
			chunks.push_back(c);
	}
	return pngforge::fileOf(chunks);
}

/** The file with the chunk put before the first chunk of the type. */
Bytes inserted(const Bytes& file, const std::string& before, const Chunk& chunk)
{
	std::vector<Chunk> chunks = pngforge::chunksOf(file);
	for (size_t i = 0; i < chunks.size(); ++i)
		if (chunks[i].type == before)
		{
			chunks.insert(chunks.begin() + long(i), chunk);
			break;
		}
	return pngforge::fileOf(chunks);
}

/** The A8B8G8R8 pixels of the file read with the limits; "no exception" or the failure. */
std::string readPixels(const Bytes& file, const img::ImageReader::Limits& limits, Bytes& pixels)
{
	pixels.clear();
	return ioFailure([&] {
		img::ImageReader reader(new NamedStream(file, "p.png"), io::FileFormat::PNG, limits);
		pixels = readLevels(reader, SurfaceFormat::SURFACE_A8B8G8R8).at(0);
	});
}

} // namespace

// Of what libpng warns about, a caller that wants files whole and sound
// is refused only what lost or changed pixels. A bad checksum of a chunk
// that the pixels do not need, a palette in a grey image, a malformed
// suggested palette of a truecolour one or a transparency chunk in an
// image with alpha of its own leave the pixels as the file has them. A
// palette's transparency longer than the palette, which libpng drops
// whole, is kept for the palette's colours: the pixels are those of the
// file with the chunk cut to the palette. A transparency libpng drops or
// ignores otherwise, a bad checksum of a chunk that makes the pixels, and
// image data that is damaged, too long or too short are refused by name.
TEST(PngReader, OnlyWarningsThatLostOrChangedPixelsRefuseASoundFile)
{
	const Bytes alphas = {0, 80, 160, 255};
	const Bytes pal8 = paletteFile(8, alphas);
	const Bytes pal4 = paletteFile(4, alphas);
	const Bytes pal2 = paletteFile(2, alphas);
	const Bytes grey = pngFile(png(4, 2, 8, 0, {{0, 60, 120, 250}, {1, 2, 3, 4}}));
	const Bytes rgb = pngFile(png(2, 2, 8, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
	const Bytes rgba = pngFile(png(2, 2, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}));
	const Chunk text = {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}, false};
	const Chunk gamma = {"gAMA", {0, 0, 0xB1, 0x8F}, false};
	const Chunk privateChunk = {"prVt", Bytes(100, 0x42), false};
	auto longer = [&](size_t entries) {
		return [entries](Chunk& c) {
			c.data.resize(entries, 0x33);
		};
	};
	const auto wrongCrc = [](Chunk& c) { c.crcRight = false; };
	const auto gone = [](Chunk& c) { c.type.clear(); };
	const auto adlerWrong = [](Chunk& c) { c.data.back() ^= 0x01; };
	const auto shortOfARow = [](Chunk& c) {
		// The image data of a row less, its checksum left as it was.
		Bytes raw(5, 0);
		uLongf size = compressBound(uLong(raw.size()));
		c.data.assign(size, 0);
		compress(c.data.data(), &size, raw.data(), uLong(raw.size()));
		c.data.resize(size);
	};
	const std::string failed = "PNG reading failed while loading \"p.png\": ";
	const struct
	{
		const char* what;
		Bytes file;
		Bytes intact;         // the file the pixels must equal when offered
		std::string failure;  // empty: offered; else the start of the failure
		bool readOtherwise;   // refused: read on, libpng gives pixels other than the intact file's
	} cases[] = {
		{"a text chunk's CRC wrong", inserted(pal8, "IDAT", text), pal8, "", false},
		{"a gamma chunk's CRC wrong", inserted(rgba, "IDAT", gamma), rgba, "", false},
		{"a private chunk's CRC wrong", inserted(rgba, "IDAT", privateChunk), rgba, "", false},
		{"8-bit palette, tRNS of 6 entries for 4 colours", edited(pal8, "tRNS", longer(6)), pal8, "", false},
		{"8-bit palette, tRNS of 256 entries for 4 colours", edited(pal8, "tRNS", longer(256)), pal8, "", false},
		{"8-bit palette, tRNS of 300 bytes for 4 colours", edited(pal8, "tRNS", longer(300)), pal8, "", false},
		{"4-bit palette, tRNS of 16 entries for 4 colours", edited(pal4, "tRNS", longer(16)), pal4, "", false},
		{"2-bit palette, tRNS of 5 entries for 4 colours", edited(pal2, "tRNS", longer(5)), pal2, "", false},
		{"a palette in a grey image", inserted(grey, "IDAT", {"PLTE", {1, 2, 3}, true}), grey, "", false},
		{"a suggested palette of 7 bytes", inserted(rgb, "IDAT", {"PLTE", {1, 2, 3, 4, 5, 6, 7}, true}), rgb, "",
			false},
		{"tRNS in an image with alpha", inserted(rgba, "IDAT", {"tRNS", {0, 1, 0, 2, 0, 3}, true}), rgba, "", false},
		{"the tRNS chunk's CRC wrong", edited(pal8, "tRNS", wrongCrc), pal8, failed + "tRNS: CRC error", true},
		{"a long tRNS chunk's CRC wrong", edited(edited(pal8, "tRNS", longer(6)), "tRNS", wrongCrc), pal8,
			failed + "tRNS: CRC error", true},
		{"tRNS before the palette", inserted(edited(pal8, "tRNS", gone), "PLTE", {"tRNS", alphas, true}), pal8,
			failed + "tRNS: out of place", true},
		{"tRNS twice", inserted(pal8, "IDAT", {"tRNS", {255, 255, 255, 255}, true}), pal8,
			failed + "tRNS: duplicate", false},
		{"RGB tRNS of 4 bytes", inserted(rgb, "IDAT", {"tRNS", {0, 1, 0, 2}, true}), rgb, failed + "tRNS: invalid",
			false},
		{"the palette's CRC wrong", edited(pal8, "PLTE", wrongCrc), pal8, failed + "PLTE: CRC error", false},
		{"the image data's CRC wrong", edited(pal8, "IDAT", wrongCrc), pal8, failed + "IDAT: CRC error", false},
		{"the image data's checksum wrong", edited(pal8, "IDAT", adlerWrong), pal8,
			failed + "IDAT: incorrect data check", false},
		{"image data a row short", edited(pal8, "IDAT", shortOfARow), pal8, failed + "Not enough image data", false},
		{"10 bytes of image data past the last row", pastLastRow(8, 10), pastLastRow(8, 0),
			failed + "IDAT: Too much image data", false},
		{"cut in the image data", Bytes(pal8.begin(), pal8.end() - 20), pal8, "Failed to read ", false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		Bytes intact;
		ASSERT_EQ("no exception", readPixels(c.intact, outside(), intact));
		Bytes pixels;
		const std::string failure = readPixels(c.file, outside(), pixels);
		if (c.failure.empty())
		{
			EXPECT_EQ("no exception", failure);
			EXPECT_TRUE(intact == pixels) << "the pixels differ from the intact file's";
			continue;
		}
		EXPECT_EQ(c.failure, failure.substr(0, c.failure.size())) << failure;
		if (c.readOtherwise)
		{
			EXPECT_EQ("no exception", readPixels(c.file, img::ImageReader::Limits(), pixels));
			EXPECT_FALSE(intact == pixels) << "read on, the pixels are the intact file's";
		}
	}
}
