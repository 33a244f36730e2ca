/*
 * Tests gr::SurfaceFormat: pixel conversion between formats, half-float conversion, memory sizing,
 * and the format table. The helpers build little-endian source bytes. convert runs copyPixels for
 * one pixel into a buffer pre-filled with 0xCD, so bytes it leaves untouched are visible. word
 * reads up to four result bytes back as a little-endian integer. Most tests are case tables, with
 * the format names streamed into failure messages.
 */
#include <gr/GraphicsException.h>
#include <gr/SurfaceFormat.h>
#include "gr/HalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using gr::SurfaceFormat;
typedef std::vector<uint8_t> Bytes;

namespace
{

// Lowest byte first; for example le(0x112233, 3) gives {0x33, 0x22, 0x11}.
Bytes le(uint32_t word, int bytes)
{
	Bytes b;
	for (int i = 0; i < bytes; ++i)
		b.push_back(uint8_t(word >> (8 * i)));
	return b;
}

// Copies each float's native 4-byte representation, in order.
Bytes floats(std::initializer_list<float> values)
{
	Bytes b(values.size() * 4);
	std::memcpy(b.data(), values.begin(), b.size());
	return b;
}

// Converts exactly one pixel with no palettes on either side; dstBytes sets the output size.
Bytes convert(SurfaceFormat::SurfaceFormatType to, SurfaceFormat::SurfaceFormatType from, const Bytes& src,
	size_t dstBytes, uint8_t fill = 0xCD)
{
	Bytes dst(dstBytes, fill);
	SurfaceFormat(to).copyPixels(dst.data(), SurfaceFormat(), nullptr, from, src.data(), SurfaceFormat(), nullptr, 1);
	return dst;
}

// Reads at most the first four bytes, leaving higher bits zero, so a 2-byte result such as 0x8421
// compares directly.
uint32_t word(const Bytes& b)
{
	uint32_t w = 0;
	for (size_t i = 0; i < b.size() && i < 4; ++i)
		w |= uint32_t(b[i]) << (8 * i);
	return w;
}

// Expected words are written as pixel values, not byte order. For example, A8R8G8B8 0x80402010
// keeps the top nibble of each channel, 8,4,2,1, giving A4R4G4B4 0x8421.
TEST(SurfaceFormatTest, IntegerPixelConversions)
{
	struct Case
	{
		SurfaceFormat::SurfaceFormatType from;
		uint32_t src;
		SurfaceFormat::SurfaceFormatType to;
		uint32_t expected;
	};
	// A4B4G4R4 0xF00A shows that 4-bit channels are replicated, red A to AA. R5G5B5A1 from
	// 0x80FF8001 gives red 31 as 0xF800, green 0x80 >> 3 = 16 as 0x400, and alpha 0x80 as bit 1,
	// totalling 0xFC01.
	const Case cases[] = {
		// red 31 widens to 255, the missing alpha becomes opaque
		{SurfaceFormat::SURFACE_R5G6B5, 0xF800, SurfaceFormat::SURFACE_A8R8G8B8, 0xFFFF0000},
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x80402010, SurfaceFormat::SURFACE_A4R4G4B4, 0x8421},
		// 3-bit channels are not replicated into their low bits
		{SurfaceFormat::SURFACE_R3G3B2, 0xE0, SurfaceFormat::SURFACE_A8R8G8B8, 0xFFE00000},
		{SurfaceFormat::SURFACE_R3G3B2, 0x03, SurfaceFormat::SURFACE_A8R8G8B8, 0xFF0000C0},
		// a 1-bit alpha widens to 128
		{SurfaceFormat::SURFACE_A1R5G5B5, 0x8000, SurfaceFormat::SURFACE_A8R8G8B8, 0x80000000},
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x12345678, SurfaceFormat::SURFACE_X8R8G8B8, 0xFF345678},
		// the shared luminance field ends up with blue
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x12345678, SurfaceFormat::SURFACE_L8, 0x78},
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x80112233, SurfaceFormat::SURFACE_A8L8, 0x8033},
		{SurfaceFormat::SURFACE_L8, 0x40, SurfaceFormat::SURFACE_A8R8G8B8, 0xFF404040},
		// the spare top bit of R5G5B5 stays set
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x00FF0000, SurfaceFormat::SURFACE_R5G5B5, 0xFC00},
		{SurfaceFormat::SURFACE_R8G8B8, 0x112233, SurfaceFormat::SURFACE_A8R8G8B8, 0xFF112233},
		{SurfaceFormat::SURFACE_A8R8G8B8, 0xFF112233, SurfaceFormat::SURFACE_B8G8R8, 0x332211},
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x80FF8001, SurfaceFormat::SURFACE_R5G5B5A1, 0xFC01},
		{SurfaceFormat::SURFACE_A4B4G4R4, 0xF00A, SurfaceFormat::SURFACE_A8R8G8B8, 0xFFAA0000},
		{SurfaceFormat::SURFACE_R6G6B6, 0x3F000, SurfaceFormat::SURFACE_A8R8G8B8, 0xFFFF0000},
		{SurfaceFormat::SURFACE_A8, 0x7F, SurfaceFormat::SURFACE_A8R8G8B8, 0x7FFFFFFF},
		{SurfaceFormat::SURFACE_A8R8G8B8, 0x7F102030, SurfaceFormat::SURFACE_A8, 0x7F},
	};
	for (const Case& c : cases)
	{
		SurfaceFormat from(c.from), to(c.to);
		// Byte counts come from each format's bitsPerPixel / 8.
		Bytes out = convert(c.to, c.from, le(c.src, from.bitsPerPixel() / 8), size_t(to.bitsPerPixel() / 8));
		EXPECT_EQ(c.expected, word(out)) << from.toString() << " -> " << to.toString();
	}
}

TEST(SurfaceFormatTest, FloatPixelConversions)
{
	// Integer to float: 8-bit / 255, a channel the source lacks is 0 (alpha too).
	Bytes out = convert(SurfaceFormat::SURFACE_A32B32G32R32F, SurfaceFormat::SURFACE_R8G8B8, le(0xFF0033, 3), 16);
	float f[4];
	std::memcpy(f, out.data(), 16);
	EXPECT_FLOAT_EQ(1.f, f[0]);
	EXPECT_FLOAT_EQ(0.f, f[1]);
	EXPECT_FLOAT_EQ(0x33 / 255.f, f[2]);
	EXPECT_EQ(0.f, f[3]);

	// Float to integer clamps: above 1 -> 255, negative and NaN -> 0, else truncated.
	float nan = std::numeric_limits<float>::quiet_NaN();
	// Red 1.5 becomes 255, green -0.2 and blue NaN become 0, and alpha 0.5 * 255 = 127.5 truncates
	// to 0x7F.
	out = convert(SurfaceFormat::SURFACE_A8R8G8B8, SurfaceFormat::SURFACE_A32B32G32R32F, floats({1.5f, -0.2f, nan, 0.5f}), 4);
	EXPECT_EQ(0x7FFF0000u, word(out));

	// A float source carries all four channels: the missing alpha reads as 1.0.
	out = convert(SurfaceFormat::SURFACE_A8R8G8B8, SurfaceFormat::SURFACE_R32F, floats({0.5f}), 4);
	EXPECT_EQ(0xFF7F0000u, word(out));

	// Red and blue 0xFF become half 1.0 (0x3C00) and green and alpha become 0, stored
	// little-endian in R, G, B, A order.
	out = convert(SurfaceFormat::SURFACE_A16B16G16R16F, SurfaceFormat::SURFACE_A8R8G8B8, le(0x00FF00FF, 4), 8);
	EXPECT_EQ(Bytes({0x00, 0x3C, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x00}), out);

	// Half components are read as halves; G16R16F has no blue.
	out = convert(SurfaceFormat::SURFACE_A8R8G8B8, SurfaceFormat::SURFACE_G16R16F, Bytes({0x00, 0x3C, 0x00, 0x38}), 4);
	EXPECT_EQ(0xFFFF7F00u, word(out));

	// Writing a float format leaves components it does not have untouched.
	out = convert(SurfaceFormat::SURFACE_G32R32F, SurfaceFormat::SURFACE_A8R8G8B8, le(0xFFFF0000, 4), 8);
	std::memcpy(f, out.data(), 8);
	EXPECT_EQ(1.f, f[0]);
	EXPECT_EQ(0.f, f[1]);
}

// floatToHalf rounds to nearest with ties going up, not to even: 1 + 2^-11 gives 0x3C01. Overflow
// saturates to infinity, as with 65520, which is halfway past 65504.
TEST(SurfaceFormatTest, FloatToHalf)
{
	struct Case
	{
		float value;
		uint16_t half;
	};
	// 2^-20 is 16 units of 2^-24, hence the sign bit plus 0x10. 1.5 * 2^-15 is 768 units, hence
	// 0x300.
	const Case cases[] = {
		{1.f, 0x3C00},
		{-2.f, 0xC000},
		{65504.f, 0x7BFF},
		{65520.f, 0x7C00},                 // rounds up past the largest half
		{1e30f, 0x7C00},
		{-1e30f, 0xFC00},
		{std::numeric_limits<float>::infinity(), 0x7C00},
		{1.f + 1.f / 2048.f, 0x3C01},       // exactly half a unit rounds up
		{1.f + 1.f / 4096.f, 0x3C00},
		{std::ldexp(1.f, -24), 0x0001},    // smallest denormal
		{std::ldexp(1.f, -25), 0x0001},    // half of it still rounds up
		{-std::ldexp(1.f, -20), 0x8010},   // denormals keep their sign
		{std::ldexp(1.5f, -15), 0x0300},
		{1e-8f, 0x0000},
		{-1e-8f, 0x0000},                  // the sign is dropped below 2^-25
		{-0.f, 0x0000},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.half, gr::floatToHalf(c.value)) << c.value;

	// A quiet NaN keeps its top mantissa bits, giving 0x7E00. The other two patterns have payloads
	// that vanish when shifted into ten bits, and they still come out as NaN with mantissa 1,
	// keeping their sign.
	uint32_t nanBits[] = {0x7FC00000u, 0x7F800001u, 0xFF800100u};
	uint16_t nanHalves[] = {0x7E00, 0x7C01, 0xFC01};
	for (int i = 0; i < 3; ++i)
	{
		float nan;
		std::memcpy(&nan, &nanBits[i], 4);
		EXPECT_EQ(nanHalves[i], gr::floatToHalf(nan)) << std::hex << nanBits[i];
	}
}

// Exact expectations, since every half has an exact float: 0x03FF is the largest denormal, 1023 *
// 2^-24.
TEST(SurfaceFormatTest, HalfToFloat)
{
	struct Case
	{
		uint16_t half;
		float value;
	};
	const Case cases[] = {
		{0x3C00, 1.f},
		{0xC000, -2.f},
		{0x7BFF, 65504.f},
		{0x3555, 0.333251953125f},
		{0x0001, std::ldexp(1.f, -24)},
		{0x03FF, std::ldexp(1023.f, -24)},
		{0x7C00, std::numeric_limits<float>::infinity()},
		{0xFC00, -std::numeric_limits<float>::infinity()},
		{0x0000, 0.f},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.value, gr::halfToFloat(c.half)) << std::hex << c.half;
	EXPECT_TRUE(std::signbit(gr::halfToFloat(0x8000)));
	EXPECT_TRUE(std::isnan(gr::halfToFloat(0x7E00)));

	// Every finite half survives the round trip.
	for (uint32_t h = 0; h < 0x10000; ++h)
	{
		if ((h & 0x7C00) != 0x7C00)
		{
			// Skips infinities and NaNs, where the exponent is all ones. The OR puts back the sign
			// only for 0x8000, because floatToHalf returns -0 as 0x0000.
			ASSERT_EQ(h, gr::floatToHalf(gr::halfToFloat(uint16_t(h))) | (h == 0x8000 ? 0x8000 : 0)) << std::hex << h;
		}
	}
}

// Block formats round up to whole blocks: DXT1 5x5 is 2x2 blocks of 8 bytes, or 32. Both PVRTC 4x4
// cases give 32 bytes, more than their bit rate alone. P4 3x1 is 12 bits and gives 1 byte.
TEST(SurfaceFormatTest, MemoryUsage)
{
	struct Case
	{
		SurfaceFormat::SurfaceFormatType type;
		int width, height;
		size_t bytes;
	};
	const Case cases[] = {
		{SurfaceFormat::SURFACE_DXT1, 5, 5, 32},
		{SurfaceFormat::SURFACE_DXT3, 5, 5, 64},
		{SurfaceFormat::SURFACE_DXT5, 1, 1, 16},
		{SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP, 4, 4, 32},
		{SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP, 32, 16, 128},
		{SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, 4, 4, 32},
		// ETC1: whole 4x4 blocks of 8 bytes, as GL's compressed upload requires
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 1, 1, 8},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 2, 2, 8},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 8, 4, 16},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 5, 3, 16},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 6, 6, 32},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 10, 10, 72},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 25, 25, 392},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 12, 3, 24},
		{SurfaceFormat::SURFACE_P4, 3, 1, 1},
		{SurfaceFormat::SURFACE_A8R8G8B8, 3, 2, 24},
		{SurfaceFormat::SURFACE_A32B32G32R32F, 2, 1, 32},
		{SurfaceFormat::SURFACE_R8G8B8, 0, 100, 0},
		// beyond 32-bit sizes: computed, not wrapped into a small buffer
		{SurfaceFormat::SURFACE_A8R8G8B8, 65536, 65536, size_t(1) << 34},
		{SurfaceFormat::SURFACE_A32B32G32R32F, 50000, 50000, size_t(50000) * 50000 * 16},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.bytes, SurfaceFormat(c.type).getMemoryUsage(c.width, c.height))
			<< SurfaceFormat(c.type).toString() << " " << c.width << "x" << c.height;
}

// Negative sizes throw. The oversized checks run only with a 64-bit size_t, where (2^31 - 1)^2 *
// 16 exceeds it.
TEST(SurfaceFormatTest, MemoryUsageRejectsSizesThatDoNotFit)
{
	SurfaceFormat rgba(SurfaceFormat::SURFACE_A8R8G8B8);
	EXPECT_THROW(rgba.getMemoryUsage(-1, 4), gr::GraphicsException);
	EXPECT_THROW(rgba.getMemoryUsage(4, -1), gr::GraphicsException);
	if (sizeof(size_t) == 8)
	{
		// 2^31 x 2^31 pixels of 16 bytes is 2^66 bytes
		SurfaceFormat wide(SurfaceFormat::SURFACE_A32B32G32R32F);
		EXPECT_THROW(wide.getMemoryUsage(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
			gr::GraphicsException);

		// The decoded surface of a huge ETC1 texture cannot be sized: refused before anything is read.
		uint8_t one[8] = {};
		// Uses the pitched copyPixels with 8-byte buffers and int-max width and height; the call
		// must throw before touching them.
		EXPECT_THROW(SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5).copyPixels(one, 2, SurfaceFormat(), nullptr,
			SurfaceFormat::SURFACE_ETC1_RGB_4BPP, one, 0, SurfaceFormat(), nullptr,
			std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), gr::GraphicsException);
	}
}

TEST(SurfaceFormatTest, FormatTable)
{
	EXPECT_STREQ("UNKNOWN", SurfaceFormat().toString());
	EXPECT_STREQ("D24S8", SurfaceFormat(SurfaceFormat::SURFACE_D24S8).toString());
	EXPECT_STREQ("ETC1_RGB_4BPP", SurfaceFormat(SurfaceFormat::SURFACE_ETC1_RGB_4BPP).toString());
	// Pins the enum numbering of D24S8.
	EXPECT_EQ(43, SurfaceFormat::SURFACE_D24S8);

	// alpha: a non-zero mask, or one of the compressed formats that carry alpha
	const SurfaceFormat::SurfaceFormatType withAlpha[] = {
		SurfaceFormat::SURFACE_A8R8G8B8, SurfaceFormat::SURFACE_A8, SurfaceFormat::SURFACE_R5G5B5A1,
		SurfaceFormat::SURFACE_DXT1, SurfaceFormat::SURFACE_DXT5, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP,
		SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP,
	};
	const SurfaceFormat::SurfaceFormatType withoutAlpha[] = {
		SurfaceFormat::SURFACE_X8R8G8B8, SurfaceFormat::SURFACE_L8, SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP,
		SurfaceFormat::SURFACE_ETC1_RGB_4BPP, SurfaceFormat::SURFACE_A32B32G32R32F, SurfaceFormat::SURFACE_P8,
	};
	for (auto t : withAlpha)
		EXPECT_TRUE(SurfaceFormat(t).hasAlpha()) << SurfaceFormat(t).toString();
	for (auto t : withoutAlpha)
		EXPECT_FALSE(SurfaceFormat(t).hasAlpha()) << SurfaceFormat(t).toString();
}

// Each call below leaves the 0xCD buffer unchanged: a compressed source, a compressed destination,
// compressed to the same compressed format, and a negative count.
TEST(SurfaceFormatTest, RunsThatChangeNothing)
{
	uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	Bytes dst(64, 0xCD);
	SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8).copyPixels(dst.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_DXT1, block, SurfaceFormat(), nullptr, 16);
	SurfaceFormat(SurfaceFormat::SURFACE_ETC1_RGB_4BPP).copyPixels(dst.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_A8R8G8B8, block, SurfaceFormat(), nullptr, 2);
	SurfaceFormat(SurfaceFormat::SURFACE_DXT5).copyPixels(dst.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_DXT5, block, SurfaceFormat(), nullptr, 16);
	SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8).copyPixels(dst.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_A8R8G8B8, block, SurfaceFormat(), nullptr, -1);
	EXPECT_EQ(Bytes(64, 0xCD), dst);

	// equal formats copy count x bits / 8 bytes
	SurfaceFormat(SurfaceFormat::SURFACE_P4).copyPixels(dst.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_P4, block, SurfaceFormat(), nullptr, 5);
	EXPECT_EQ(Bytes({1, 2, 0xCD}), Bytes(dst.begin(), dst.begin() + 3));
}

TEST(SurfaceFormatTest, PalettizedSourceReadsHighNibbleFirst)
{
	// Little-endian A8R8G8B8 entries are stored as B, G, R, A bytes.
	const uint8_t palette[16 * 4] = {
		0x00, 0x00, 0x00, 0xFF,  // 0: opaque black (A8R8G8B8, little-endian)
		0x00, 0x00, 0xFF, 0xFF,  // 1: red
		0x00, 0xFF, 0x00, 0x80,  // 2: half-transparent green
	};
	// 0x12 yields index 1, red, then 2, green, and the third pixel takes the high nibble 0 of
	// 0x0F, opaque black. The fourth destination pixel keeps its zero fill.
	const uint8_t pixels[2] = {0x12, 0x0F};
	Bytes dst(16, 0);
	SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8).copyPixels(dst.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_P4, pixels, SurfaceFormat::SURFACE_A8R8G8B8, palette, 3);
	EXPECT_EQ(Bytes({0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0, 0, 0, 0xFF, 0, 0, 0, 0}), dst);

	const uint8_t index[2] = {2, 1};
	Bytes out(8, 0);
	SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8).copyPixels(out.data(), SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_P8, index, SurfaceFormat::SURFACE_A8R8G8B8, palette, 2);
	EXPECT_EQ(Bytes({0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}), out);
}

TEST(SurfaceFormatTest, PalettizedDestinationPicksTheNearestEntry)
{
	// X8R8G8B8 palette: entries 1 and 2 are both pure red; 3 is dark grey.
	uint8_t palette[256 * 4] = {};
	const uint32_t entries[] = {0x000000, 0xFF0000, 0xFF0000, 0x404040, 0x00FF00};
	for (int i = 0; i < 5; ++i)
		std::memcpy(palette + 4 * i, &entries[i], 4);

	// Red ties between entries 1 and 2; 0x3F3F3F is nearest 0x404040, 0x10F010 is nearest green,
	// and black is entry 0.
	const uint32_t src[] = {0xFFFF0000, 0xFF3F3F3F, 0xFF10F010, 0xFF000000};
	uint8_t p8[4] = {};
	SurfaceFormat(SurfaceFormat::SURFACE_P8).copyPixels(p8, SurfaceFormat::SURFACE_X8R8G8B8, palette,
		SurfaceFormat::SURFACE_A8R8G8B8, src, SurfaceFormat(), nullptr, 4);
	// Equal entries: the lower index wins. X8 palette entries have no alpha channel to compare.
	EXPECT_EQ(1, p8[0]);
	EXPECT_EQ(3, p8[1]);
	EXPECT_EQ(4, p8[2]);
	EXPECT_EQ(0, p8[3]);

	// P4 destination: the first pixel goes to the low nibble.
	uint8_t p4[2] = {0xAA, 0xAA};
	// Indices 1, 3, 4 pack as 0x31 and then a low nibble 4 under the existing high nibble A.
	SurfaceFormat(SurfaceFormat::SURFACE_P4).copyPixels(p4, SurfaceFormat::SURFACE_X8R8G8B8, palette,
		SurfaceFormat::SURFACE_A8R8G8B8, src, SurfaceFormat(), nullptr, 3);
	EXPECT_EQ(0x31, p4[0]);
	EXPECT_EQ(0xA4, p4[1]);

	// Whatever the palette's format, an index is one byte per pixel.
	std::vector<float> floatPalette(256 * 4, 0.f);
	uint8_t indices[3] = {0xCD, 0xCD, 0xCD};
	// Two pixels write two bytes even with a 16-byte float palette, so the third byte stays 0xCD.
	SurfaceFormat(SurfaceFormat::SURFACE_P8).copyPixels(indices, SurfaceFormat::SURFACE_A32B32G32R32F,
		floatPalette.data(), SurfaceFormat::SURFACE_A8R8G8B8, src, SurfaceFormat(), nullptr, 2);
	EXPECT_EQ(0xCD, indices[2]);
}

TEST(SurfaceFormatTest, SurfaceConversionKeepsToThePitches)
{
	// 2x2 R5G6B5 in rows of 6 bytes into A8R8G8B8 rows of 12 bytes.
	const uint8_t src[12] = {0x00, 0xF8, 0xE0, 0x07, 0xEE, 0xEE, 0x1F, 0x00, 0xFF, 0xFF, 0xEE, 0xEE};
	Bytes dst(24, 0xCD);
	SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8).copyPixels(dst.data(), 12, SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_R5G6B5, src, 6, SurfaceFormat(), nullptr, 2, 2);
	const Bytes expected = {
		0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xCD, 0xCD, 0xCD, 0xCD,
		0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCD, 0xCD, 0xCD, 0xCD,
	};
	// Each 12-byte destination row gets 8 bytes of pixels; its last 4 bytes keep 0xCD, and the
	// source padding is never read as pixels.
	EXPECT_EQ(expected, dst);

	Bytes untouched(24, 0xCD);
	// A height of zero writes nothing.
	SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8).copyPixels(untouched.data(), 12, SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_R5G6B5, src, 6, SurfaceFormat(), nullptr, 2, 0);
	EXPECT_EQ(Bytes(24, 0xCD), untouched);
}

} // namespace
