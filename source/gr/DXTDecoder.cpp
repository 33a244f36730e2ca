/*
 * Decodes single texels of DXT1, DXT3 and DXT5 blocks into A8R8G8B8 words. All three share the
 * colour half, and DXT3 and DXT5 add explicit or interpolated alpha from their first 8 bytes.
 */
#include "DXTDecoder.h"

namespace gr
{

namespace
{

struct Rgb
{
	uint32_t r, g, b;
};

Rgb expand565(uint32_t c)
{
	// Scales the 5- and 6-bit fields to 0..255 with truncating division; for example, 16 of 31
	// gives 131.
	return Rgb{((c >> 11) & 31u) * 255u / 31u, ((c >> 5) & 63u) * 255u / 63u, (c & 31u) * 255u / 31u};
}

uint32_t argb(uint32_t a, const Rgb& c)
{
	return (a << 24) | (c.r << 16) | (c.g << 8) | c.b;
}

// The colour half of every DXT block. DXT3 and DXT5 always use four
// colours; only DXT1 has the three-colour mode with transparent black.
uint32_t decodeColor(const uint8_t* block, int x, int y, bool allowThreeColor)
{
	uint32_t c0 = block[0] | (uint32_t(block[1]) << 8);
	uint32_t c1 = block[2] | (uint32_t(block[3]) << 8);
	// Each row byte holds four 2-bit indices, with texel x in bits 2x and 2x+1.
	uint32_t index = (block[4 + y] >> (2 * x)) & 3u;

	Rgb e0 = expand565(c0);
	Rgb e1 = expand565(c1);
	switch (index)
	{
	case 0:
		return argb(255, e0);
	case 1:
		return argb(255, e1);
	default:
		break;
	}
	// DXT3 and DXT5 pass false, so c0 <= c1 still gives the four-colour blend.
	if (c0 > c1 || !allowThreeColor)
	{
		if (index == 2)
			return argb(255, Rgb{(2 * e0.r + e1.r + 1) / 3, (2 * e0.g + e1.g + 1) / 3, (2 * e0.b + e1.b + 1) / 3});
		return argb(255, Rgb{(e0.r + 2 * e1.r + 1) / 3, (e0.g + 2 * e1.g + 1) / 3, (e0.b + 2 * e1.b + 1) / 3});
	}
	if (index == 2)
		return argb(255, Rgb{(e0.r + e1.r) / 2, (e0.g + e1.g) / 2, (e0.b + e1.b) / 2});
	// Index 3 in three-colour mode is transparent black, with alpha 0 as well.
	return 0;
}

uint32_t dxt5Alpha(const uint8_t* block, int x, int y)
{
	uint32_t a0 = block[0];
	uint32_t a1 = block[1];
	uint64_t bits = 0;
	for (int i = 0; i < 6; ++i)
		bits |= uint64_t(block[2 + i]) << (8 * i);
	// Sixteen 3-bit indices fill the 48 bits, with texel (x, y) at bit 3(4y + x).
	uint32_t k = uint32_t(bits >> (3 * (y * 4 + x))) & 7u;

	if (k == 0)
		return a0;
	if (k == 1)
		return a1;
	// In eight-value mode, k = 2 gives (6a0 + a1 + 3) / 7.
	if (a0 > a1)
		return ((7 - (k - 1)) * a0 + (k - 1) * a1 + 3) / 7;
	if (k <= 5)
		return ((5 - (k - 1)) * a0 + (k - 1) * a1 + 2) / 5;
	return k == 6 ? 0u : 255u;
}

} // namespace

int dxtBlockSize(SurfaceFormat::SurfaceFormatType format)
{
	return format == SurfaceFormat::SURFACE_DXT1 ? 8 : 16;
}

uint32_t decodeDXTTexel(SurfaceFormat::SurfaceFormatType format, const uint8_t* block, int x, int y)
{
	switch (format)
	{
	case SurfaceFormat::SURFACE_DXT1:
		return decodeColor(block, x, y, true);
	case SurfaceFormat::SURFACE_DXT3:
	{
		uint32_t row = block[2 * y] | (uint32_t(block[2 * y + 1]) << 8);
		// Multiplying by 17 maps 15 to 255.
		uint32_t alpha = ((row >> (4 * x)) & 15u) * 17u;
		return (alpha << 24) | (decodeColor(block + 8, x, y, false) & 0xFFFFFFu);
	}
	case SurfaceFormat::SURFACE_DXT5:
		return (dxt5Alpha(block, x, y) << 24) | (decodeColor(block + 8, x, y, false) & 0xFFFFFFu);
	default:
		return 0;
	}
}

} // gr
