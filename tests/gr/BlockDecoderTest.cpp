// Compressed surfaces decoded through SurfaceFormat::copyPixels. Every source
// buffer is allocated at exactly its getMemoryUsage size, so the sanitizer
// build catches any read past a surface.
#include <gr/SurfaceFormat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using gr::SurfaceFormat;
typedef std::vector<uint8_t> Bytes;

namespace
{

struct Rgba
{
	int r, g, b, a;
	bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
	return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Decodes a whole surface into tight A8B8G8R8 (R, G, B, A bytes).
class Decoded
{
public:
	Decoded(SurfaceFormat::SurfaceFormatType type, const Bytes& data, int width, int height, int srcPitch = 0)
		: m_width(width), m_pixels(size_t(width) * height * 4, 0xCD)
	{
		SurfaceFormat format(type);
		Bytes exact(format.getMemoryUsage(width, height));
		std::memcpy(exact.data(), data.data(), std::min(exact.size(), data.size()));
		SurfaceFormat(SurfaceFormat::SURFACE_A8B8G8R8).copyPixels(m_pixels.data(), width * 4, SurfaceFormat(), nullptr,
			type, exact.data(), srcPitch, SurfaceFormat(), nullptr, width, height);
	}

	Rgba at(int x, int y) const
	{
		const uint8_t* p = &m_pixels[(size_t(y) * m_width + x) * 4];
		return Rgba{p[0], p[1], p[2], p[3]};
	}

private:
	int m_width;
	Bytes m_pixels;
};

Bytes repeat(const Bytes& block, int times)
{
	Bytes out;
	for (int i = 0; i < times; ++i)
		out.insert(out.end(), block.begin(), block.end());
	return out;
}

Bytes le32(uint32_t a, uint32_t b)
{
	Bytes out;
	for (uint32_t w : {a, b})
		for (int i = 0; i < 4; ++i)
			out.push_back(uint8_t(w >> (8 * i)));
	return out;
}

// --- DXT ---------------------------------------------------------------------

// Colour 0 red, colour 1 blue (0xF800 > 0x001F), row 0 indices 0, 1, 2, 3.
const Bytes FOUR_COLOR = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
// Same colours swapped (0x001F <= 0xF800): DXT1's three-colour mode.
const Bytes THREE_COLOR = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};

TEST(DXTDecodeTest, DXT1Palettes)
{
	Decoded four(SurfaceFormat::SURFACE_DXT1, FOUR_COLOR, 4, 4, 8);
	EXPECT_EQ((Rgba{255, 0, 0, 255}), four.at(0, 0));
	EXPECT_EQ((Rgba{0, 0, 255, 255}), four.at(1, 0));
	EXPECT_EQ((Rgba{170, 0, 85, 255}), four.at(2, 0));
	EXPECT_EQ((Rgba{85, 0, 170, 255}), four.at(3, 0));

	Decoded three(SurfaceFormat::SURFACE_DXT1, THREE_COLOR, 4, 4, 8);
	EXPECT_EQ((Rgba{0, 0, 255, 255}), three.at(0, 0));
	EXPECT_EQ((Rgba{255, 0, 0, 255}), three.at(1, 0));
	EXPECT_EQ((Rgba{127, 0, 127, 255}), three.at(2, 0));
	EXPECT_EQ((Rgba{0, 0, 0, 0}), three.at(3, 0)) << "index 3 is transparent black";
}

TEST(DXTDecodeTest, DXT3AndDXT5AlwaysUseFourColours)
{
	// Explicit alpha row 0: texels 5, 10, 0, 15.
	Bytes dxt3 = {0xA5, 0xF0, 0, 0, 0, 0, 0, 0};
	dxt3.insert(dxt3.end(), THREE_COLOR.begin(), THREE_COLOR.end());
	Decoded d3(SurfaceFormat::SURFACE_DXT3, dxt3, 4, 4, 16);
	EXPECT_EQ((Rgba{0, 0, 255, 85}), d3.at(0, 0));
	EXPECT_EQ((Rgba{255, 0, 0, 170}), d3.at(1, 0));
	EXPECT_EQ((Rgba{85, 0, 170, 0}), d3.at(2, 0));
	EXPECT_EQ((Rgba{170, 0, 85, 255}), d3.at(3, 0)) << "(c0 + 2 c1 + 1) / 3, not transparent";
	EXPECT_EQ(0, d3.at(0, 1).a);
}

TEST(DXTDecodeTest, DXT5AlphaTables)
{
	struct Case
	{
		uint8_t a0, a1;
		int code;
		int alpha;
	};
	const Case cases[] = {
		{255, 0, 0, 255}, {255, 0, 1, 0}, {255, 0, 2, 219}, {255, 0, 7, 36},  // eight-value table
		{0, 255, 2, 51}, {0, 255, 5, 204}, {0, 255, 6, 0}, {0, 255, 7, 255},  // six values plus 0 and 255
		{100, 100, 6, 0},
	};
	for (const Case& c : cases)
	{
		// Texel (1, 2) holds the code, at bit 3 * (2 * 4 + 1).
		uint64_t bits = uint64_t(c.code) << 27;
		Bytes block = {c.a0, c.a1};
		for (int i = 0; i < 6; ++i)
			block.push_back(uint8_t(bits >> (8 * i)));
		block.insert(block.end(), FOUR_COLOR.begin(), FOUR_COLOR.end());
		Decoded d(SurfaceFormat::SURFACE_DXT5, block, 4, 4, 16);
		EXPECT_EQ(c.alpha, d.at(1, 2).a) << int(c.a0) << "/" << int(c.a1) << " code " << c.code;
		EXPECT_EQ(int(c.a0), d.at(0, 2).a);
	}
}

TEST(DXTDecodeTest, PartialBlocksAndOtherDestinations)
{
	// 5x5 pixels: 2x2 blocks, rows of 16 bytes; the second block column is blue.
	Bytes blue = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
	Bytes data = FOUR_COLOR;
	data.insert(data.end(), blue.begin(), blue.end());
	data.insert(data.end(), FOUR_COLOR.begin(), FOUR_COLOR.end());
	data.insert(data.end(), blue.begin(), blue.end());
	Decoded d(SurfaceFormat::SURFACE_DXT1, data, 5, 5, 16);
	EXPECT_EQ((Rgba{0, 0, 255, 255}), d.at(4, 0));
	EXPECT_EQ((Rgba{255, 0, 0, 255}), d.at(0, 4));
	EXPECT_EQ((Rgba{0, 0, 255, 255}), d.at(4, 4));

	// Each texel is converted into the destination format.
	uint16_t rgb565[4 * 4 + 1];
	rgb565[16] = 0xCDCD;
	SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5).copyPixels(rgb565, 8, SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_DXT1, FOUR_COLOR.data(), 8, SurfaceFormat(), nullptr, 4, 4);
	EXPECT_EQ(0xF800, rgb565[0]);
	EXPECT_EQ(0x001F, rgb565[1]);
	EXPECT_EQ(0xCDCD, rgb565[16]);
}

// --- ETC1 --------------------------------------------------------------------

TEST(ETC1DecodeTest, IndividualMode)
{
	// Left half: base (15, 0, 8) x 17, table 0; right half: (0, 15, 8) x 17, table 7; all indices 0 (+small).
	Bytes block = {0xF0, 0x0F, 0x88, 0x1C, 0, 0, 0, 0};
	Decoded d(SurfaceFormat::SURFACE_ETC1_RGB_4BPP, block, 4, 4);
	for (int y = 0; y < 4; ++y)
	{
		EXPECT_EQ((Rgba{255, 2, 138, 255}), d.at(0, y));
		EXPECT_EQ((Rgba{255, 2, 138, 255}), d.at(1, y));
		EXPECT_EQ((Rgba{47, 255, 183, 255}), d.at(2, y));
		EXPECT_EQ((Rgba{47, 255, 183, 255}), d.at(3, y));
	}
}

TEST(ETC1DecodeTest, DifferentialFlippedWithPixelIndices)
{
	// Base 1 (16, 0, 31), delta (-1, +3, 0); tables 1 and 2; top and bottom halves.
	// Pixel (1, 0) has index 3, (0, 3) index 2 and (2, 2) index 1.
	Bytes block = {0x87, 0x03, 0xF8, 0x2B, 0x00, 0x18, 0x04, 0x10};
	Decoded d(SurfaceFormat::SURFACE_ETC1_RGB_4BPP, block, 4, 4);
	EXPECT_EQ((Rgba{137, 5, 255, 255}), d.at(0, 0));
	EXPECT_EQ((Rgba{115, 0, 238, 255}), d.at(1, 0));
	EXPECT_EQ((Rgba{137, 5, 255, 255}), d.at(3, 1));
	EXPECT_EQ((Rgba{132, 33, 255, 255}), d.at(0, 2));
	EXPECT_EQ((Rgba{152, 53, 255, 255}), d.at(2, 2));
	EXPECT_EQ((Rgba{114, 15, 246, 255}), d.at(0, 3));
}

TEST(ETC1DecodeTest, SizesThatAreNotMultiplesOfFour)
{
	// Every partial block is stored whole: 5x3 is two blocks, and 6x6, 10x10 and 25x25
	// are 2x2, 3x3 and 7x7 blocks. Each block here is one flat colour, the base
	// (16 x block number) in every channel, so a pixel shows which block it was read from.
	struct Case
	{
		int width, height;
	};
	const Case cases[] = {{5, 3}, {6, 6}, {10, 10}, {25, 25}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
		const int blocksX = (c.width + 3) / 4;
		const int blocksY = (c.height + 3) / 4;
		Bytes data;
		for (int b = 0; b < blocksX * blocksY; ++b)
		{
			// Individual mode, both halves (b, b, b) x 17 with table 0 and index 0 (+2).
			const uint8_t v = uint8_t((b % 15) * 0x11);
			data.insert(data.end(), {v, v, v, 0x00, 0, 0, 0, 0});
		}
		ASSERT_EQ(data.size(), SurfaceFormat(SurfaceFormat::SURFACE_ETC1_RGB_4BPP).getMemoryUsage(c.width, c.height));
		Decoded d(SurfaceFormat::SURFACE_ETC1_RGB_4BPP, data, c.width, c.height);
		for (int y = 0; y < c.height; ++y)
			for (int x = 0; x < c.width; ++x)
			{
				const int b = (y / 4) * blocksX + x / 4;
				const int grey = (b % 15) * 17 + 2;
				ASSERT_EQ((Rgba{grey, grey, grey, 255}), d.at(x, y)) << x << "," << y;
			}
	}
}

// --- PVRTC -------------------------------------------------------------------

// Colour word: colour A opaque red (bits 0..15), colour B opaque blue (16..31), standard modulation.
const uint32_t RED_BLUE = 0x801FFC00;

TEST(PVRTCDecodeTest, FourBitModulation)
{
	struct Case
	{
		uint32_t modulation;
		uint32_t color;
		Rgba expected;
	};
	const Case cases[] = {
		{0x00000000, RED_BLUE, {255, 0, 0, 255}},
		{0xFFFFFFFF, RED_BLUE, {0, 0, 255, 255}},
		{0x55555555, RED_BLUE, {159, 0, 95, 255}},      // 3/8 of B
		{0xAAAAAAAA, RED_BLUE, {95, 0, 159, 255}},      // 5/8 of B
		{0x55555555, RED_BLUE | 1, {127, 0, 127, 255}}, // punch-through mode: half
		{0xAAAAAAAA, RED_BLUE | 1, {127, 0, 127, 0}},   // ... and transparent
		// translucent colour A: alpha 7 -> 14 of 15, red 15, blue 7
		{0x00000000, 0x80000000 | 0x7F0E, {255, 0, 255, 238}},
	};
	for (const Case& c : cases)
	{
		Bytes data = repeat(le32(c.modulation, c.color), 4);
		for (auto type : {SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP})
		{
			Decoded d(type, data, 8, 8);
			for (int i = 0; i < 64; i += 7)
				ASSERT_EQ(c.expected, d.at(i % 8, i / 8)) << std::hex << c.modulation << " " << c.color;
		}
	}
}

TEST(PVRTCDecodeTest, TwiddledBlocksAreUpscaledWithWrapAround)
{
	// Blocks in twiddled order (vertical bit lowest): (0,0) red, (0,1) green, (1,0) blue, (1,1) white.
	Bytes data = le32(0, 0x8000 | (31 << 10));
	for (uint32_t colorA : {0x8000u | (31u << 5), 0x8000u | (15u << 1), 0xFFFEu})
	{
		Bytes block = le32(0, colorA);
		data.insert(data.end(), block.begin(), block.end());
	}
	Decoded d(SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, data, 8, 8);
	EXPECT_EQ((Rgba{255, 0, 0, 255}), d.at(2, 2)) << "block centres carry their own colour";
	EXPECT_EQ((Rgba{0, 255, 0, 255}), d.at(2, 6));
	EXPECT_EQ((Rgba{0, 0, 255, 255}), d.at(6, 2));
	EXPECT_EQ((Rgba{255, 255, 255, 255}), d.at(6, 6));
	EXPECT_EQ((Rgba{128, 0, 128, 255}), d.at(4, 2)) << "halfway between red and blue";
	EXPECT_EQ((Rgba{128, 128, 128, 255}), d.at(0, 0)) << "the corner blends all four across the edges";
}

TEST(PVRTCDecodeTest, TwoBitModulation)
{
	struct Case
	{
		uint32_t modulation;
		uint32_t color;
		int x, y;
		Rgba expected;
	};
	const Case cases[] = {
		// one bit per pixel: rows 0 and 1 take colour B
		{0x0000FFFF, RED_BLUE, 3, 0, {0, 0, 255, 255}},
		{0x0000FFFF, RED_BLUE, 3, 3, {255, 0, 0, 255}},
		// interpolated mode, values 2 (5/8) on the checkerboard; (0, 0) is forced to 3
		{0xAAAAAAAA, RED_BLUE | 1, 0, 0, {0, 0, 255, 255}},
		{0xAAAAAAAA, RED_BLUE | 1, 2, 0, {95, 0, 159, 255}},
		{0xAAAAAAAA, RED_BLUE | 1, 1, 0, {63, 0, 191, 255}},   // average of four: (8 + 5 + 5 + 5 + 2) / 4 = 6
		{0xAAAAAAAA, RED_BLUE | 1, 3, 0, {95, 0, 159, 255}},
		{0xAAAAAAAB, RED_BLUE | 1, 1, 0, {31, 0, 223, 255}},   // horizontal only: (8 + 5 + 1) / 2 = 7
		{0xAABAAAAB, RED_BLUE | 1, 1, 0, {95, 0, 159, 255}},   // vertical only: (5 + 5 + 1) / 2 = 5
	};
	for (const Case& c : cases)
	{
		Bytes data = repeat(le32(c.modulation, c.color), 4);
		Decoded d(SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP, data, 16, 8);
		EXPECT_EQ(c.expected, d.at(c.x, c.y)) << std::hex << c.modulation << " at " << std::dec << c.x << "," << c.y;
	}
}

TEST(PVRTCDecodeTest, OtherDestinationsAreWrittenWithinTheirPitch)
{
	// The decoders write tight 32-bit rows; a 16-bit destination must still get 16-bit pixels.
	Bytes data = repeat(le32(0, RED_BLUE), 4);
	const int w = 8, h = 8, pitch = w * 2;
	Bytes exact(SurfaceFormat(SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP).getMemoryUsage(w, h));
	std::memcpy(exact.data(), data.data(), exact.size());
	std::vector<uint16_t> dst(size_t(w) * h);
	SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5).copyPixels(dst.data(), pitch, SurfaceFormat(), nullptr,
		SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, exact.data(), 0, SurfaceFormat(), nullptr, w, h);
	for (uint16_t p : dst)
		ASSERT_EQ(0xF800, p);
}

TEST(PVRTCDecodeTest, SmallAndIrregularSizesStayInsideTheData)
{
	// 4x4 still takes a 2x2 block grid; 9x8 is not a power of two and its last blocks lie past the data.
	Bytes data = repeat(le32(0, RED_BLUE), 4);
	Decoded small(SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, data, 4, 4);
	EXPECT_EQ((Rgba{255, 0, 0, 255}), small.at(3, 3));
	Decoded odd(SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, repeat(le32(0, RED_BLUE), 5), 9, 8);
	EXPECT_EQ((Rgba{255, 0, 0, 255}), odd.at(2, 2));
	Decoded tiny(SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP, data, 1, 1);
	EXPECT_EQ((Rgba{255, 0, 0, 255}), tiny.at(0, 0));
}

} // namespace
