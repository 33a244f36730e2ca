#include "PVRTCDecoder.h"

namespace gr
{

namespace
{

// A block colour with 5 bits of red, green and blue and 4 of alpha: the
// common precision of both colours, kept until after upscaling.
struct Color5554
{
	int r, g, b, a;
};

int rep4to5(uint32_t v)
{
	return int((v << 1) | (v >> 3));
}

int rep3to5(uint32_t v)
{
	return int((v << 2) | (v >> 1));
}

// Colour A: bits 1..15 of the colour word, opaque flag in bit 15.
Color5554 colorA(uint32_t word)
{
	if (word & 0x8000u)
		return Color5554{int((word >> 10) & 31u), int((word >> 5) & 31u), rep4to5((word >> 1) & 15u), 15};
	// A translucent colour's 3-bit alpha gains a zero low bit, so it never
	// reaches full opacity.
	return Color5554{rep4to5((word >> 8) & 15u), rep4to5((word >> 4) & 15u), rep3to5((word >> 1) & 7u),
		int(((word >> 12) & 7u) << 1)};
}

// Colour B: bits 16..31, opaque flag in bit 31.
Color5554 colorB(uint32_t word)
{
	if (word & 0x80000000u)
		return Color5554{int((word >> 26) & 31u), int((word >> 21) & 31u), int((word >> 16) & 31u), 15};
	return Color5554{rep4to5((word >> 24) & 15u), rep4to5((word >> 20) & 15u), rep4to5((word >> 16) & 15u),
		int(((word >> 28) & 7u) << 1)};
}

class Surface
{
public:
	Surface(const uint8_t* src, size_t srcSize, bool twoBit, int width, int height)
		: m_src(src), m_srcSize(srcSize), m_twoBit(twoBit)
	{
		m_blockW = twoBit ? 8 : 4;
		m_blocksX = (size_t(width) + m_blockW - 1) / m_blockW;
		m_blocksY = (size_t(height) + 3) / 4;
		if (m_blocksX < 2)
			m_blocksX = 2;
		if (m_blocksY < 2)
			m_blocksY = 2;
		size_t potX = 1, potY = 1;
		while (potX < m_blocksX)
			potX <<= 1;
		while (potY < m_blocksY)
			potY <<= 1;
		m_minDim = potX < potY ? potX : potY;
		m_xIsLonger = potX > potY;
	}

	void decode(int width, int height, uint8_t* dst) const
	{
		size_t rowBytes = size_t(width) * 4;
		int total = m_blockW * 4;
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < width; ++x)
			{
				Color5554 a, b;
				upscale(x, y, a, b);
				bool punchThrough = false;
				int w = modulation(x, y, punchThrough);
				uint8_t* out = dst + size_t(y) * rowBytes + size_t(x) * 4;
				out[0] = uint8_t(mix(to8(a.r, 31, total), to8(b.r, 31, total), w));
				out[1] = uint8_t(mix(to8(a.g, 31, total), to8(b.g, 31, total), w));
				out[2] = uint8_t(mix(to8(a.b, 31, total), to8(b.b, 31, total), w));
				out[3] = punchThrough ? 0 : uint8_t(mix(to8(a.a, 15, total), to8(b.a, 15, total), w));
			}
		}
	}

private:
	const uint8_t* m_src;
	size_t m_srcSize;
	bool m_twoBit;
	int m_blockW;
	size_t m_blocksX, m_blocksY;
	size_t m_minDim;
	bool m_xIsLonger;

	static int to8(int sum, int maxValue, int totalWeight)
	{
		int denominator = maxValue * totalWeight;
		return (sum * 255 + denominator / 2) / denominator;
	}

	static int mix(int a, int b, int weight)
	{
		return (a * (8 - weight) + b * weight) >> 3;
	}

	size_t twiddle(size_t bx, size_t by) const
	{
		size_t index = 0;
		int shift = 0;
		for (size_t bit = 1; bit < m_minDim; bit <<= 1, ++shift)
		{
			if (by & bit)
				index |= size_t(1) << (2 * shift);
			if (bx & bit)
				index |= size_t(1) << (2 * shift + 1);
		}
		size_t rest = (m_xIsLonger ? bx : by) >> shift;
		return index | (rest << (2 * shift));
	}

	// The block's modulation word and colour word.
	void block(size_t bx, size_t by, uint32_t& modulationWord, uint32_t& colorWord) const
	{
		size_t offset = twiddle(bx, by) * 8;
		if (offset > m_srcSize || m_srcSize - offset < 8)
		{
			modulationWord = colorWord = 0;
			return;
		}
		const uint8_t* p = m_src + offset;
		modulationWord = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
		colorWord = p[4] | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
	}

	static size_t wrap(long long v, size_t n)
	{
		long long m = v % (long long)n;
		return size_t(m < 0 ? m + (long long)n : m);
	}

	// Bilinear upscale of both colour images: each block's colours sit at the
	// block centre, and the four nearest centres are blended.
	void upscale(int x, int y, Color5554& a, Color5554& b) const
	{
		long long px = (long long)x - m_blockW / 2;
		long long py = (long long)y - 2;
		long long bx0 = px >= 0 ? px / m_blockW : -((-px + m_blockW - 1) / m_blockW);
		long long by0 = py >= 0 ? py / 4 : -((-py + 3) / 4);
		int fx = int(px - bx0 * m_blockW);
		int fy = int(py - by0 * 4);

		a = Color5554{0, 0, 0, 0};
		b = Color5554{0, 0, 0, 0};
		for (int j = 0; j < 2; ++j)
		{
			int wy = j ? fy : 4 - fy;
			for (int i = 0; i < 2; ++i)
			{
				int wx = i ? fx : m_blockW - fx;
				int weight = wx * wy;
				if (!weight)
					continue;
				uint32_t modulationWord, colorWord;
				block(wrap(bx0 + i, m_blocksX), wrap(by0 + j, m_blocksY), modulationWord, colorWord);
				Color5554 ca = colorA(colorWord);
				Color5554 cb = colorB(colorWord);
				a.r += ca.r * weight; a.g += ca.g * weight; a.b += ca.b * weight; a.a += ca.a * weight;
				b.r += cb.r * weight; b.g += cb.g * weight; b.b += cb.b * weight; b.a += cb.a * weight;
			}
		}
	}

	// Weight of colour B at pixel (x, y), 0 to 8.
	int modulation(int x, int y, bool& punchThrough) const
	{
		size_t bx = size_t(x) / m_blockW, by = size_t(y) / 4;
		int lx = x % m_blockW, ly = y % 4;
		uint32_t modulationWord, colorWord;
		block(bx, by, modulationWord, colorWord);
		bool modeBit = (colorWord & 1u) != 0;

		if (!m_twoBit)
		{
			uint32_t m = (modulationWord >> (2 * (ly * 4 + lx))) & 3u;
			if (!modeBit)
				return STANDARD[m];
			punchThrough = m == 2;
			return PUNCH_THROUGH[m];
		}
		if (!modeBit)
			return ((modulationWord >> (ly * 8 + lx)) & 1u) ? 8 : 0;

		int interpolation = interpolationMode(modulationWord);
		if (((lx + ly) & 1) == 0)
			return stored(adjusted(modulationWord), lx, ly);

		long long gx = x, gy = y;
		int left = neighbour(gx - 1, gy), right = neighbour(gx + 1, gy);
		int up = neighbour(gx, gy - 1), down = neighbour(gx, gy + 1);
		switch (interpolation)
		{
		case HORIZONTAL:
			return (left + right + 1) / 2;
		case VERTICAL:
			return (up + down + 1) / 2;
		default:
			return (left + right + up + down + 2) / 4;
		}
	}

	enum { BOTH, HORIZONTAL, VERTICAL };

	static const int STANDARD[4];
	static const int PUNCH_THROUGH[4];

	// In the interpolated 2 bpp mode the low bits of the stored values at
	// (0, 0) and (4, 2) select how the other half of the pixels is filled in.
	static int interpolationMode(uint32_t modulationWord)
	{
		if (!(modulationWord & 1u))
			return BOTH;
		return (modulationWord & (1u << 20)) ? VERTICAL : HORIZONTAL;
	}

	// Those two flag bits then take the value of the bit above them, so the
	// two values they belong to are 0 or 3.
	static uint32_t adjusted(uint32_t modulationWord)
	{
		uint32_t m = modulationWord;
		if (m & 1u)
			m = (m & ~(1u << 20)) | ((m >> 1) & (1u << 20));
		return (m & ~1u) | ((m >> 1) & 1u);
	}

	// Stored value of a checkerboard pixel: values run row by row over the
	// pixels whose x + y is even.
	static int stored(uint32_t modulationWord, int lx, int ly)
	{
		int k = ly * 4 + lx / 2;
		return STANDARD[(modulationWord >> (2 * k)) & 3u];
	}

	// Weight of a neighbouring pixel, anywhere in the (wrapping) surface; its
	// own block decides how it is stored.
	int neighbour(long long gx, long long gy) const
	{
		size_t x = wrap(gx, m_blocksX * m_blockW);
		size_t y = wrap(gy, m_blocksY * 4);
		uint32_t modulationWord, colorWord;
		block(x / m_blockW, y / 4, modulationWord, colorWord);
		int lx = int(x % m_blockW), ly = int(y % 4);
		if (!(colorWord & 1u))
			return ((modulationWord >> (ly * 8 + lx)) & 1u) ? 8 : 0;
		return stored(adjusted(modulationWord), lx, ly);
	}
};

const int Surface::STANDARD[4] = {0, 3, 5, 8};
const int Surface::PUNCH_THROUGH[4] = {0, 4, 4, 8};

} // namespace

void decompressPVRTC(const void* src, size_t srcSize, bool twoBit, int width, int height, uint8_t* dst)
{
	if (width < 1 || height < 1)
		return;
	Surface(static_cast<const uint8_t*>(src), srcSize, twoBit, width, height).decode(width, height, dst);
}

} // gr
