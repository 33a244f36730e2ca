/*
 * Describes surface pixel formats through a table of names, bit widths and channel masks, and
 * converts pixel data between them. Integer sources are widened to four 8-bit channels and float
 * sources read as four floats. The result is then packed into the destination's masks, written as
 * half or single floats, or matched to the nearest palette entry. The pitch-based copy sends ETC1
 * and PVRTC sources through their whole-surface decoders, DXT sources texel by texel, and
 * everything else row by row through the count-based copy. getMemoryUsage gives the byte size of a
 * surface with overflow checks.
 */
#include <gr/SurfaceFormat.h>
#include <gr/GraphicsException.h>

#include "DXTDecoder.h"
#include "ETC1Decoder.h"
#include "HalfFloat.h"
#include "PVRTCDecoder.h"

#include <cstring>
#include <limits>
#include <vector>

namespace gr
{

namespace
{

struct FormatDesc
{
	const char* name;
	// Bits per pixel; this is 0 for DXT, so getMemoryUsage sizes those formats by block instead.
	int bits;
	uint32_t mask[4]; // red, green, blue, alpha
};

// Indexed directly by SurfaceFormatType, so entries must follow the enum order; compressed, float
// and depth formats carry no masks.
const FormatDesc FORMATS[SurfaceFormat::SURFACE_LAST] = {
	{"UNKNOWN", 0, {0, 0, 0, 0}},
	{"R8G8B8", 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
	{"B8G8R8", 24, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
	{"A8R8G8B8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
	{"X8R8G8B8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
	{"X8B8G8R8", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
	{"A8B8G8R8", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
	{"R5G6B5", 16, {0x0000F800, 0x000007E0, 0x0000001F, 0}},
	{"R5G5B5", 16, {0x00007C00, 0x000003E0, 0x0000001F, 0}},
	{"R6G6B6", 32, {0x0003F000, 0x00000FC0, 0x0000003F, 0}},
	{"P4", 4, {0, 0, 0, 0}},
	{"P8", 8, {0, 0, 0, 0}},
	{"L8", 8, {0x000000FF, 0x000000FF, 0x000000FF, 0}},
	{"A8L8", 16, {0x000000FF, 0x000000FF, 0x000000FF, 0x0000FF00}},
	{"A1R5G5B5", 16, {0x00007C00, 0x000003E0, 0x0000001F, 0x00008000}},
	{"X4R4G4B4", 16, {0x00000F00, 0x000000F0, 0x0000000F, 0}},
	{"A4R4G4B4", 16, {0x00000F00, 0x000000F0, 0x0000000F, 0x0000F000}},
	{"A4B4G4R4", 16, {0x0000000F, 0x000000F0, 0x00000F00, 0x0000F000}},
	{"R4G4B4A4", 16, {0x0000F000, 0x00000F00, 0x000000F0, 0x0000000F}},
	{"A1B5G5R5", 16, {0x0000001F, 0x000003E0, 0x00007C00, 0x00008000}},
	{"R5G5B5A1", 16, {0x0000F800, 0x000007C0, 0x0000003E, 0x00000001}},
	{"R3G3B2", 8, {0x000000E0, 0x0000001C, 0x00000003, 0}},
	{"R3G2B3", 8, {0x000000E0, 0x00000018, 0x00000007, 0}},
	{"A8", 8, {0, 0, 0, 0x000000FF}},
	{"A8R3G3B2", 16, {0x000000E0, 0x0000001C, 0x00000003, 0x0000FF00}},
	{"A8R3G2B3", 16, {0x000000E0, 0x00000018, 0x00000007, 0x0000FF00}},
	{"DXT1", 0, {0, 0, 0, 0}},
	{"DXT3", 0, {0, 0, 0, 0}},
	{"DXT5", 0, {0, 0, 0, 0}},
	{"RGB_PVRTC_GL_2BPP", 2, {0, 0, 0, 0}},
	{"RGBA_PVRTC_GL_2BPP", 2, {0, 0, 0, 0}},
	{"RGB_PVRTC_GL_4BPP", 4, {0, 0, 0, 0}},
	{"RGBA_PVRTC_GL_4BPP", 4, {0, 0, 0, 0}},
	{"ETC1_RGB_4BPP", 4, {0, 0, 0, 0}},
	{"R16F", 16, {0, 0, 0, 0}},
	{"G16R16F", 32, {0, 0, 0, 0}},
	{"A16B16G16R16F", 64, {0, 0, 0, 0}},
	{"R32F", 32, {0, 0, 0, 0}},
	{"G32R32F", 64, {0, 0, 0, 0}},
	{"A32B32G32R32F", 128, {0, 0, 0, 0}},
	{"D32", 32, {0, 0, 0, 0}},
	{"D24", 24, {0, 0, 0, 0}},
	{"D16", 16, {0, 0, 0, 0}},
	{"D24S8", 32, {0, 0, 0, 0}},
};

// Float formats: bytes per component and the component index of red,
// green, blue and alpha (-1: the pixel has no such channel).
struct FloatDesc
{
	int componentBytes;
	int index[4];
};

// Indexed by type minus SURFACE_R16F, so the rows run from R16F to A32B32G32R32F in enum order.
const FloatDesc FLOAT_FORMATS[6] = {
	{2, {0, -1, -1, -1}},
	{2, {0, 1, -1, -1}},
	{2, {0, 1, 2, 3}},
	{4, {0, -1, -1, -1}},
	{4, {0, 1, -1, -1}},
	{4, {0, 1, 2, 3}},
};

bool validType(int type)
{
	return type >= 0 && type < SurfaceFormat::SURFACE_LAST;
}

const FormatDesc& desc(SurfaceFormat::SurfaceFormatType type)
{
	// Out-of-range types fall back to the UNKNOWN entry, with 0 bits and no masks.
	return FORMATS[validType(type) ? type : 0];
}

bool isFloatType(int type)
{
	return type >= SurfaceFormat::SURFACE_R16F && type <= SurfaceFormat::SURFACE_A32B32G32R32F;
}

bool isCompressedType(int type)
{
	// Relies on DXT1 through ETC1 being contiguous in the enum, a range that includes every PVRTC
	// type.
	return type >= SurfaceFormat::SURFACE_DXT1 && type <= SurfaceFormat::SURFACE_ETC1_RGB_4BPP;
}

bool isPaletteType(int type)
{
	return type == SurfaceFormat::SURFACE_P4 || type == SurfaceFormat::SURFACE_P8;
}

int countBits(uint32_t v)
{
	int n = 0;
	// Each step clears the lowest set bit; for example, 0x7E0 takes six steps.
	for (; v; v &= v - 1)
		++n;
	return n;
}

int trailingZeros(uint32_t v)
{
	// Returns 32 for an empty mask; every caller shown checks the channel's bit count first, so
	// that shift is never applied.
	if (!v)
		return 32;
	int n = 0;
	while (!(v & 1u))
	{
		v >>= 1;
		++n;
	}
	return n;
}

// Bit count and shift of each channel of an integer format.
struct Geometry
{
	SurfaceFormat::SurfaceFormatType type;
	bool isFloat;
	int bits;
	uint32_t mask[4];
	int channelBits[4];
	int shift[4];

	// On an indexed side the caller passes the palette's format, so bits and masks describe one
	// palette entry.
	explicit Geometry(SurfaceFormat::SurfaceFormatType t) : type(t), isFloat(isFloatType(t))
	{
		const FormatDesc& d = desc(t);
		bits = d.bits;
		for (int c = 0; c < 4; ++c)
		{
			mask[c] = d.mask[c];
			channelBits[c] = countBits(d.mask[c]);
			shift[c] = trailingZeros(d.mask[c]);
		}
	}
};

uint32_t readWord(const uint8_t* p, int bits)
{
	// Reads little-endian; any width other than 32, 24 or 16 reads a single whole byte, including
	// 4-bit formats.
	switch (bits)
	{
	case 32:
		return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
	case 24:
		return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
	case 16:
		return p[0] | (uint32_t(p[1]) << 8);
	default:
		return p[0];
	}
}

// Widens an n-bit channel value to 8 bits by repeating its top bits below;
// channels of fewer than 4 bits are not repeated and keep zero low bits.
uint32_t widen(uint32_t v, int n)
{
	if (n <= 0)
		return 0;
	// For example, with n = 5 and v = 31: 31 << 3 is 248, and 248 | (31 >> 2) gives 255. With n =
	// 6 and v = 32 the result is 128 | 2 = 130.
	uint32_t out = n <= 8 ? v << (8 - n) : v >> (n - 8);
	int down = 2 * n - 8;
	// The range test skips repetition for n below 4 and avoids an undefined shift.
	if (down >= 0 && down < 32)
		out |= v >> down;
	return out & 0xFFu;
}

// A pixel read from the source: four floats for a float source, else four
// 8-bit channels.
struct Pixel
{
	uint32_t c8[4];
	float f[4];
};

void readFloatPixel(const Geometry& g, const uint8_t* p, Pixel& px)
{
	const FloatDesc& fd = FLOAT_FORMATS[g.type - SurfaceFormat::SURFACE_R16F];
	for (int c = 0; c < 4; ++c)
	{
		int index = fd.index[c];
		if (index < 0)
		{
			// A missing channel reads as 0, except alpha, which reads as 1.
			px.f[c] = c == 3 ? 1.f : 0.f;
			continue;
		}
		if (fd.componentBytes == 2)
		{
			// Half floats are stored little-endian.
			uint16_t h = uint16_t(p[2 * index] | (p[2 * index + 1] << 8));
			px.f[c] = halfToFloat(h);
		}
		else
		{
			std::memcpy(&px.f[c], p + 4 * index, 4);
		}
	}
}

void readIntegerPixel(const Geometry& g, const uint8_t* p, Pixel& px)
{
	uint32_t word = readWord(p, g.bits);
	for (int c = 0; c < 4; ++c)
		px.c8[c] = g.channelBits[c] ? widen((word & g.mask[c]) >> g.shift[c], g.channelBits[c]) : 0;
}

uint32_t clampToByte(float x)
{
	if (!(x > 0.f))
		return 0; // negative or NaN
	if (x > 1.f)
		return 255;
	// Truncates, so 0.999 gives 254 and only inputs of 1 or more reach 255.
	return uint32_t(x * 255.f);
}

void writeWord(uint8_t* p, int bits, int bitPos, uint32_t word)
{
	switch (bits)
	{
	case 32:
		p[0] = uint8_t(word);
		p[1] = uint8_t(word >> 8);
		p[2] = uint8_t(word >> 16);
		p[3] = uint8_t(word >> 24);
		break;
	case 24:
		p[0] = uint8_t(word);
		p[1] = uint8_t(word >> 8);
		p[2] = uint8_t(word >> 16);
		break;
	case 16:
		p[0] = uint8_t(word);
		p[1] = uint8_t(word >> 8);
		break;
	case 8:
		p[0] = uint8_t(word);
		break;
	case 4:
		// Replaces only the nibble at bitPos and keeps the other half of the byte.
		p[0] = uint8_t((p[0] & ~(0xFu << bitPos)) | ((word & 0xFu) << bitPos));
		break;
	default:
		break;
	}
}

int nearestPaletteEntry(const Geometry& pal, const uint8_t* palette, int entries, const uint32_t c8[4])
{
	int best = 0;
	// The start value is above any reachable sum, which is at most 4 * 255 * 255 = 260100, so the
	// first entry always replaces it.
	long long bestSum = 0x40000000;
	// Palette entries are assumed to be whole bytes wide.
	int stride = pal.bits / 8;
	for (int i = 0; i < entries; ++i)
	{
		uint32_t word = readWord(palette + size_t(i) * stride, pal.bits);
		long long sum = 0;
		for (int c = 0; c < 4; ++c)
		{
			uint32_t value = pal.channelBits[c] ? (word & pal.mask[c]) >> pal.shift[c] : 0;
			int n = pal.channelBits[c];
			// Entries are compared without the bit repetition of widen; for example, a 5-bit 31
			// counts as 248 while a source white is 255.
			long long entry = n <= 8 ? (long long)(value << (8 - n)) : (long long)(value >> (n - 8));
			long long d = (long long)c8[c] - entry;
			sum += d * d;
		}
		if (sum < bestSum)
		{
			bestSum = sum;
			best = i;
			// An exact match ends the search early; on ties the lowest index wins, because only
			// smaller sums replace the best.
			if (sum == 0)
				break;
		}
	}
	return best;
}

// Sizes beyond the largest object the platform can address are refused
// rather than wrapped into a small buffer.
size_t checkedMul(size_t a, size_t b)
{
	const size_t limit = size_t(std::numeric_limits<ptrdiff_t>::max());
	// Tests the product against PTRDIFF_MAX by division before multiplying, so the multiplication
	// itself cannot wrap.
	if (a != 0 && b > limit / a)
		throw GraphicsException(lang::Format("Surface size out of range"));
	return a * b;
}

} // namespace

int SurfaceFormat::bitsPerPixel() const
{
	return desc(m_type).bits;
}

bool SurfaceFormat::hasAlpha() const
{
	switch (m_type)
	{
	case SURFACE_DXT1:
	case SURFACE_DXT3:
	case SURFACE_DXT5:
	case SURFACE_RGBA_PVRTC_GL_2BPP:
	case SURFACE_RGBA_PVRTC_GL_4BPP:
		return true;
	default:
		// DXT1 is listed because its three-colour blocks can hold transparent texels; other
		// formats have alpha exactly when the table gives an alpha mask.
		return desc(m_type).mask[3] != 0;
	}
}

bool SurfaceFormat::isCompressed() const
{
	return isCompressedType(m_type);
}

bool SurfaceFormat::isFloat() const
{
	return isFloatType(m_type);
}

const char* SurfaceFormat::toString() const
{
	return desc(m_type).name;
}

size_t SurfaceFormat::getMemoryUsage(int width, int height) const
{
	if (width < 0 || height < 0)
		throw GraphicsException(lang::Format("Invalid surface size: {0}x{1}", width, height));
	size_t w = size_t(width), h = size_t(height);
	switch (m_type)
	{
	case SURFACE_DXT1:
	// ETC1 is made of whole 4x4 blocks of 8 bytes like DXT1: a 6x6 level is
	// four blocks (32 bytes), which GL insists on and later levels follow.
	case SURFACE_ETC1_RGB_4BPP:
		// For DXT1, a 5x3 surface is 2x1 blocks, or 16 bytes.
		return checkedMul(checkedMul((w + 3) / 4, (h + 3) / 4), 8);
	case SURFACE_DXT3:
	case SURFACE_DXT5:
		return checkedMul(checkedMul((w + 3) / 4, (h + 3) / 4), 16);
	case SURFACE_RGB_PVRTC_GL_2BPP:
	case SURFACE_RGBA_PVRTC_GL_2BPP:
		// PVRTC 2 bpp is sized as at least 16x8 pixels; for example, 4x4 gives 16 * 8 * 2 / 8 = 32
		// bytes, the decoder's minimum of 2x2 blocks.
		return checkedMul(checkedMul(w < 16 ? 16 : w, h < 8 ? 8 : h), 2) / 8;
	case SURFACE_RGB_PVRTC_GL_4BPP:
	case SURFACE_RGBA_PVRTC_GL_4BPP:
		// The 4 bpp minimum of 8x8 pixels likewise gives 32 bytes, or 2x2 blocks of 4x4.
		return checkedMul(checkedMul(w < 8 ? 8 : w, h < 8 ? 8 : h), 4) / 8;
	default:
		return checkedMul(checkedMul(w, h), size_t(bitsPerPixel())) / 8;
	}
}

void SurfaceFormat::copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
	const SurfaceFormat& srcFormat, const void* src,
	const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int count) const
{
	if (count < 1)
		return;
	// The same format is copied as raw bytes, and palette indices stay as they are.
	if (srcFormat.m_type == m_type)
	{
		std::memcpy(dst, src, size_t(count) * size_t(bitsPerPixel()) / 8);
		return;
	}
	// Compressed data is converted only by the pitch-based overload; here it is left untouched.
	if (isCompressedType(m_type) || isCompressedType(srcFormat.m_type))
		return;

	// A palette format counts as indexed only when a palette pointer is given. Without one it uses
	// its own table entry, whose masks are empty, so every channel reads 0.
	const bool srcIndexed = isPaletteType(srcFormat.m_type) && srcPalette;
	const bool dstIndexed = isPaletteType(m_type) && dstPalette;
	const Geometry srcGeo(srcIndexed ? srcPaletteFormat.m_type : srcFormat.m_type);
	const Geometry dstGeo(dstIndexed ? dstPaletteFormat.m_type : m_type);
	const int srcBits = srcFormat.bitsPerPixel();
	const int dstBits = bitsPerPixel();
	// Only P8 has 256 entries; P4 searches 16.
	const int dstEntries = m_type == SURFACE_P8 ? 256 : 16;

	const uint8_t* in = static_cast<const uint8_t*>(src);
	uint8_t* out = static_cast<uint8_t*>(dst);
	const uint8_t* srcPal = static_cast<const uint8_t*>(srcPalette);
	const uint8_t* dstPal = static_cast<const uint8_t*>(dstPalette);
	size_t inBit = 0, outBit = 0;

	for (int i = 0; i < count; ++i)
	{
		const uint8_t* pixelIn = in + inBit / 8;
		if (srcIndexed)
		{
			uint32_t index;
			if (srcFormat.m_type == SURFACE_P4)
				index = (*pixelIn >> ((inBit & 7) ? 0 : 4)) & 0xFu; // high nibble first
			else
				index = *pixelIn;
			// From here on the pixel is the palette entry, read with the palette's geometry.
			pixelIn = srcPal + size_t(index) * size_t(srcGeo.bits / 8);
		}

		Pixel px;
		if (srcGeo.isFloat)
			readFloatPixel(srcGeo, pixelIn, px);
		else
			readIntegerPixel(srcGeo, pixelIn, px);

		uint8_t* pixelOut = out + outBit / 8;
		if (dstIndexed)
		{
			// A palettized destination stores an index whatever its palette's format.
			uint32_t c8[4];
			for (int c = 0; c < 4; ++c)
				c8[c] = srcGeo.isFloat ? clampToByte(px.f[c]) : px.c8[c];
			uint32_t index = uint32_t(nearestPaletteEntry(dstGeo, dstPal, dstEntries, c8));
			if (m_type == SURFACE_P8)
				*pixelOut = uint8_t(index);
			else
				writeWord(pixelOut, 4, int(outBit & 7), index); // low nibble first
		}
		else if (dstGeo.isFloat)
		{
			const FloatDesc& fd = FLOAT_FORMATS[dstGeo.type - SURFACE_R16F];
			for (int c = 0; c < 4; ++c)
			{
				int index = fd.index[c];
				if (index < 0)
					continue;
				// An integer source is scaled to 0..1; for example, 128 becomes about 0.502.
				float v = srcGeo.isFloat ? px.f[c] : float(px.c8[c]) * (1.f / 255.f);
				if (fd.componentBytes == 2)
				{
					uint16_t h = floatToHalf(v);
					pixelOut[2 * index] = uint8_t(h);
					pixelOut[2 * index + 1] = uint8_t(h >> 8);
				}
				else
				{
					std::memcpy(pixelOut + 4 * index, &v, 4);
				}
			}
		}
		else
		{
			// Starts as all ones, so destination bits that no channel fills come out set, such as
			// X8 padding or an alpha the source lacks.
			uint32_t word = 0xFFFFFFFFu;
			for (int c = 0; c < 4; ++c)
			{
				int n = dstGeo.channelBits[c];
				if (!n || !(srcGeo.isFloat || srcGeo.channelBits[c]))
					continue;
				uint32_t c8 = srcGeo.isFloat ? clampToByte(px.f[c]) : px.c8[c];
				// Narrows by dropping low bits; for example, 200 into 5 bits gives 25.
				uint32_t v = n <= 8 ? c8 >> (8 - n) : c8 << (n - 8);
				word = (word & ~dstGeo.mask[c]) | ((v << dstGeo.shift[c]) & dstGeo.mask[c]);
			}
			writeWord(pixelOut, dstBits, int(outBit & 7), word);
		}

		// Bit offsets let 4-bit formats advance by half a byte per pixel.
		inBit += size_t(srcBits);
		outBit += size_t(dstBits);
	}
}

void SurfaceFormat::copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
	const SurfaceFormat& srcFormat, const void* src, int srcPitch,
	const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int width, int height) const
{
	if (height < 1 || width < 1)
		return;
	uint8_t* out = static_cast<uint8_t*>(dst);
	const uint8_t* in = static_cast<const uint8_t*>(src);
	const ptrdiff_t outPitch = dstPitch;
	const ptrdiff_t inPitch = srcPitch;

	switch (srcFormat.m_type)
	{
	case SURFACE_ETC1_RGB_4BPP:
	case SURFACE_RGB_PVRTC_GL_2BPP:
	case SURFACE_RGBA_PVRTC_GL_2BPP:
	case SURFACE_RGB_PVRTC_GL_4BPP:
	case SURFACE_RGBA_PVRTC_GL_4BPP:
	{
		// The size from getMemoryUsage bounds what the decoders read; srcPitch plays no part for
		// these formats.
		const size_t srcSize = srcFormat.getMemoryUsage(width, height);
		const size_t rowBytes = checkedMul(size_t(width), 4);
		// The decoders' R, G, B, A bytes are exactly A8B8G8R8 in little-endian words, so only
		// tight rows of that format are decoded in place.
		const bool direct = m_type == SURFACE_A8B8G8R8 && size_t(dstPitch) == rowBytes && dstPitch > 0;
		// The decoders write tight A8B8G8R8 rows; any other destination goes
		// through a temporary surface so that it is never written past its pitch.
		std::vector<uint8_t> temp;
		uint8_t* decoded = out;
		if (!direct)
		{
			temp.assign(checkedMul(rowBytes, size_t(height)), 0);
			decoded = temp.data();
		}
		if (srcFormat.m_type == SURFACE_ETC1_RGB_4BPP)
			decompressETC(in, srcSize, width, height, decoded);
		else
			decompressPVRTC(in, srcSize,
				srcFormat.m_type == SURFACE_RGB_PVRTC_GL_2BPP || srcFormat.m_type == SURFACE_RGBA_PVRTC_GL_2BPP,
				width, height, decoded);
		// This recursive call has an A8B8G8R8 source and so takes the default branch.
		if (!direct)
			copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, SURFACE_A8B8G8R8, decoded, int(rowBytes),
				SurfaceFormat(), nullptr, width, height);
		return;
	}
	case SURFACE_DXT1:
	case SURFACE_DXT3:
	case SURFACE_DXT5:
	{
		const size_t blockSize = size_t(dxtBlockSize(srcFormat.m_type));
		const int dstBits = bitsPerPixel();
		const SurfaceFormat argb(SURFACE_A8R8G8B8);
		for (int y = 0; y < height; ++y)
		{
			// srcPitch is the byte step between rows of blocks, taken once every four pixel rows;
			// for example, y = 5 reads the second block row.
			const uint8_t* blockRow = in + inPitch * (y / 4);
			uint8_t* row = out + outPitch * y;
			size_t outBit = 0;
			for (int x = 0; x < width; ++x)
			{
				uint32_t texel = decodeDXTTexel(srcFormat.m_type, blockRow + size_t(x / 4) * blockSize, x % 4, y % 4);
				// The texel is split little-endian so the one-pixel copy reads it as A8R8G8B8.
				uint8_t bytes[4] = {uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16), uint8_t(texel >> 24)};
				copyPixels(row + outBit / 8, dstPaletteFormat, dstPalette, argb, bytes, SurfaceFormat(), nullptr, 1);
				outBit += size_t(dstBits);
			}
		}
		return;
	}
	default:
		// Rows are converted one by one; pitches are signed, so a negative pitch walks rows
		// upward.
		for (int y = 0; y < height; ++y)
			copyPixels(out + outPitch * y, dstPaletteFormat, dstPalette, srcFormat, in + inPitch * y,
				srcPaletteFormat, srcPalette, width);
		return;
	}
}

} // gr
