#include "ETC1Decoder.h"

#include <cstring>

namespace gr
{

namespace
{

const int MODIFIERS[8][2] = {
	{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183},
};

uint8_t clampByte(int v)
{
	return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint32_t expand4(uint32_t v)
{
	return (v << 4) | v;
}

uint32_t expand5(uint32_t v)
{
	return (v << 3) | (v >> 2);
}

// One 64-bit block, stored big-endian: the high word carries the base
// colours, table codewords and the diff and flip bits, the low word the
// two bit planes of the pixel indices (pixels numbered down each column).
void decodeBlock(const uint8_t* block, uint8_t out[4][4][4])
{
	uint32_t hi = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) | (uint32_t(block[2]) << 8) | block[3];
	uint32_t lo = (uint32_t(block[4]) << 24) | (uint32_t(block[5]) << 16) | (uint32_t(block[6]) << 8) | block[7];

	bool diff = (hi & 2u) != 0;
	bool flip = (hi & 1u) != 0;
	uint32_t base[2][3];
	for (int c = 0; c < 3; ++c)
	{
		int shift = 24 - 8 * c; // red, green, blue bytes of the high word
		uint32_t field = (hi >> shift) & 0xFFu;
		if (diff)
		{
			uint32_t b1 = field >> 3;
			int delta = int(field & 7u);
			if (delta >= 4)
				delta -= 8;
			// Out-of-range sums are invalid ETC1; wrapping keeps the decode
			// defined the way a 5-bit adder would.
			uint32_t b2 = uint32_t(int(b1) + delta) & 31u;
			base[0][c] = expand5(b1);
			base[1][c] = expand5(b2);
		}
		else
		{
			base[0][c] = expand4(field >> 4);
			base[1][c] = expand4(field & 15u);
		}
	}
	int table[2] = {int((hi >> 5) & 7u), int((hi >> 2) & 7u)};

	for (int x = 0; x < 4; ++x)
	{
		for (int y = 0; y < 4; ++y)
		{
			int i = x * 4 + y;
			int sub = flip ? (y >= 2) : (x >= 2);
			uint32_t index = (((lo >> (16 + i)) & 1u) << 1) | ((lo >> i) & 1u);
			int mod = MODIFIERS[table[sub]][index & 1u];
			if (index & 2u)
				mod = -mod;
			for (int c = 0; c < 3; ++c)
				out[y][x][c] = clampByte(int(base[sub][c]) + mod);
			out[y][x][3] = 255;
		}
	}
}

} // namespace

void decompressETC(const void* src, size_t srcSize, int width, int height, uint8_t* dst)
{
	if (width < 1 || height < 1)
		return;
	const uint8_t* bytes = static_cast<const uint8_t*>(src);
	size_t blocksX = (size_t(width) + 3) / 4;
	size_t blocksY = (size_t(height) + 3) / 4;
	size_t rowBytes = size_t(width) * 4;
	static const uint8_t ZERO_BLOCK[8] = {};

	for (size_t by = 0; by < blocksY; ++by)
	{
		for (size_t bx = 0; bx < blocksX; ++bx)
		{
			size_t offset = (by * blocksX + bx) * 8;
			const uint8_t* block = (offset <= srcSize && srcSize - offset >= 8) ? bytes + offset : ZERO_BLOCK;
			uint8_t texels[4][4][4];
			decodeBlock(block, texels);

			for (size_t y = 0; y < 4 && by * 4 + y < size_t(height); ++y)
			{
				size_t x0 = bx * 4;
				size_t n = size_t(width) - x0 < 4 ? size_t(width) - x0 : 4;
				std::memcpy(dst + (by * 4 + y) * rowBytes + x0 * 4, texels[y], n * 4);
			}
		}
	}
}

} // gr
