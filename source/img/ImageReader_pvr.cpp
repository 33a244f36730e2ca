// PVR textures, current (version 3) and legacy (version 2) layouts: every
// level is loaded into the surface list when the reader is built.
//
// Every count in the header comes from the file: sizes are bounded, mip
// counts clamped to what the size allows, and nothing is allocated before
// the stream has shown that the bytes exist.
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace img
{

namespace
{

// The first word of a version 3 file; readHeader_pvr hands any other first word to the legacy
// reader as that header's length.
const uint32_t PVR3_VERSION = 0x03525650;
// The legacy header's length in bytes, its first word included.
const uint32_t PVR2_HEADER_LENGTH = 52;

// Packs up to four characters into a word, the first in the lowest byte: "la" gives 'l' | 'a' <<
// 8, so it compares equal to the low format word of a version 3 header read little-endian.
uint32_t letters(const char* text)
{
	uint32_t word = 0;
	for (int i = 0; text[i]; ++i)
		word |= uint32_t(uint8_t(text[i])) << (8 * i);
	return word;
}

// One channel width per byte, the first lowest: bits(5, 6, 5) gives 0x00050605.
uint32_t bits(int a, int b = 0, int c = 0, int d = 0)
{
	return uint32_t(a) | (uint32_t(b) << 8) | (uint32_t(c) << 16) | (uint32_t(d) << 24);
}

// One uncompressed format that the reader knows: the channel names and widths as the version 3
// header's two format words hold them, and the surface type they map to.
struct ChannelFormat
{
	uint32_t letters;
	uint32_t bits;
	gr::SurfaceFormat::SurfaceFormatType type;
};

// The same letters appear with different widths, so a match needs both words; the entry with zero
// letters ends the search in readHeader_pvr3.
const ChannelFormat* channelFormats()
{
	static const ChannelFormat table[] = {
		{letters("a"), bits(8), gr::SurfaceFormat::SURFACE_A8},
		{letters("l"), bits(8), gr::SurfaceFormat::SURFACE_L8},
		{letters("la"), bits(8, 8), gr::SurfaceFormat::SURFACE_A8L8},
		{letters("rgb"), bits(5, 6, 5), gr::SurfaceFormat::SURFACE_R5G6B5},
		{letters("rgb"), bits(8, 8, 8), gr::SurfaceFormat::SURFACE_B8G8R8},
		{letters("rgba"), bits(5, 5, 5, 1), gr::SurfaceFormat::SURFACE_R5G5B5A1},
		{letters("rgba"), bits(4, 4, 4, 4), gr::SurfaceFormat::SURFACE_R4G4B4A4},
		{letters("bgra"), bits(8, 8, 8, 8), gr::SurfaceFormat::SURFACE_A8R8G8B8},
		{letters("rgba"), bits(8, 8, 8, 8), gr::SurfaceFormat::SURFACE_A8B8G8R8},
		{0, 0, gr::SurfaceFormat::SURFACE_UNKNOWN},
	};
	return table;
}

// Only for a version 3 header whose high format word is zero; any number not listed gives
// SURFACE_UNKNOWN, which the caller turns into an exception.
gr::SurfaceFormat::SurfaceFormatType compressedFormat(uint32_t number)
{
	switch (number)
	{
	case 0: return gr::SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP;
	case 1: return gr::SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP;
	case 2: return gr::SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP;
	case 3: return gr::SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP;
	case 6: return gr::SurfaceFormat::SURFACE_ETC1_RGB_4BPP;
	case 7: return gr::SurfaceFormat::SURFACE_DXT1;
	case 9: return gr::SurfaceFormat::SURFACE_DXT3;
	case 11: return gr::SurfaceFormat::SURFACE_DXT5;
	default: return gr::SurfaceFormat::SURFACE_UNKNOWN;
	}
}

// The low byte of the legacy flags picks the format; bit 0x8000 only chooses between the two
// variants of the two PVRTC kinds.
gr::SurfaceFormat::SurfaceFormatType legacyFormat(uint32_t flags)
{
	const bool alpha = (flags & 0x8000) != 0;
	switch (flags & 0xFF)
	{
	case 0x10: return gr::SurfaceFormat::SURFACE_R4G4B4A4;
	case 0x11: return gr::SurfaceFormat::SURFACE_R5G5B5A1;
	case 0x12: return gr::SurfaceFormat::SURFACE_A8B8G8R8;
	case 0x13: return gr::SurfaceFormat::SURFACE_R5G6B5;
	case 0x15: return gr::SurfaceFormat::SURFACE_B8G8R8;
	case 0x16: return gr::SurfaceFormat::SURFACE_L8;
	case 0x17: return gr::SurfaceFormat::SURFACE_A8L8;
	case 0x18:
		return alpha ? gr::SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP
		             : gr::SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP;
	case 0x19:
		return alpha ? gr::SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP
		             : gr::SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP;
	case 0x1A: return gr::SurfaceFormat::SURFACE_A8R8G8B8;
	case 0x20: return gr::SurfaceFormat::SURFACE_DXT1;
	case 0x22: return gr::SurfaceFormat::SURFACE_DXT3;
	case 0x24: return gr::SurfaceFormat::SURFACE_DXT5;
	case 0x36: return gr::SurfaceFormat::SURFACE_ETC1_RGB_4BPP;
	default: return gr::SurfaceFormat::SURFACE_UNKNOWN;
	}
}

// Saturates instead of wrapping, so a width or height above INT_MAX reaches checkSize as a large
// value, not a negative one.
int toInt(uint32_t value)
{
	return value > uint32_t(INT_MAX) ? INT_MAX : int(value);
}

// Levels beyond this one would all be 1 x 1.
int maxMipLevels(int width, int height)
{
	// Counts the halvings of the larger side down to 1: 256 x 64 gives 9 levels (256, 128, ...,
	// 1); a side of 0 or 1 gives 1.
	int levels = 1;
	for (int size = std::max(width, height); size > 1; size >>= 1)
		++levels;
	return levels;
}

// The shift is capped at 31, so a level of 32 or more stays defined and gives 1; 100 at level 3
// gives 12.
int levelSize(int size, int level)
{
	return std::max(1, size >> std::min(level, 31));
}

io::IOException layoutError(uint32_t surfaces, uint32_t faces, uint32_t depth, const std::string& where)
{
	return io::IOException(lang::Format("Invalid PVR texture layout ({0} surfaces, {1} faces, depth {2}) in {3}",
		std::to_string(surfaces), std::to_string(faces), std::to_string(depth), where));
}

} // namespace

// These four bytes are the first word of either header: the version 3 reader fills its header from
// offset 4, the legacy one takes the word as its header length.
void ImageReader::readHeader_pvr()
{
	uint8_t word[4];
	readFully(m_stream, word, 4);
	const uint32_t first = getUInt32LE(word, 0);
	if (first == PVR3_VERSION)
		readHeader_pvr3();
	else
		readHeader_pvr2(first);
}

void ImageReader::readHeader_pvr3()
{
	// Bytes 0 to 3 stay unset; the offsets below count from the start of the file's header.
	uint8_t header[52];
	readFully(m_stream, header + 4, 48);
	const uint32_t formatLow = getUInt32LE(header, 8);
	const uint32_t formatHigh = getUInt32LE(header, 12);
	// Height comes before width in this header.
	const int height = toInt(getUInt32LE(header, 24));
	const int width = toInt(getUInt32LE(header, 28));
	const uint32_t depth = getUInt32LE(header, 32);
	const uint32_t surfaces = getUInt32LE(header, 36);
	const uint32_t faces = getUInt32LE(header, 40);
	const uint32_t fileMips = getUInt32LE(header, 44);
	const uint32_t metadata = getUInt32LE(header, 48);

	// Done before any level is sized from these values.
	checkSize(width, height);
	// Face f of level m goes to entry m + f x mips of a list of mips x
	// surfaces entries: more faces than surfaces would index past it.
	if (depth == 0 || surfaces == 0 || faces == 0 || faces > surfaces)
		throw layoutError(surfaces, faces, depth, m_stream->toString());
	// The metadata is skipped through an int, so its size must fit one.
	if (metadata > uint32_t(INT_MAX))
		throw io::IOException(lang::Format("Invalid PVR metadata size {0} in {1}", std::to_string(metadata),
			m_stream->toString()));

	// A count of zero becomes one, and a count beyond the size's levels is clamped: a 64 x 64
	// texture claiming 20 levels gets 7.
	const int mips = int(std::min<uint32_t>(std::max<uint32_t>(fileMips, 1),
		uint32_t(maxMipLevels(width, height))));
	// The product becomes m_surfaceCount, an int.
	if (uint64_t(mips) * surfaces > uint64_t(INT_MAX))
		throw layoutError(surfaces, faces, depth, m_stream->toString());

	gr::SurfaceFormat::SurfaceFormatType type = gr::SurfaceFormat::SURFACE_UNKNOWN;
	// A zero high word means the low word is a compressed-format number; otherwise the two words
	// are channel letters and widths.
	if (formatHigh == 0)
	{
		type = compressedFormat(formatLow);
		if (type == gr::SurfaceFormat::SURFACE_UNKNOWN)
			throw io::IOException(lang::Format(
				"Unsupported surface format {0} while reading PVR texture: {1}", std::to_string(formatLow),
				m_stream->toString()));
	}
	else
	{
		for (const ChannelFormat* f = channelFormats(); f->letters; ++f)
			if (f->letters == formatLow && f->bits == formatHigh)
				type = f->type;
		if (type == gr::SurfaceFormat::SURFACE_UNKNOWN)
		{
			// "0x", sixteen hex digits and the terminator take 19 bytes.
			char words[32];
			std::snprintf(words, sizeof(words), "0x%08x%08x", unsigned(formatHigh),
				unsigned(formatLow));
			throw io::IOException(lang::Format(
				"Unsupported surface format {0} while reading PVR texture: {1}", words,
				m_stream->toString()));
		}
	}

	m_format = gr::SurfaceFormat(type);
	m_paletteFormat = gr::SurfaceFormat::SURFACE_UNKNOWN;
	m_bitsPerPixel = m_format.bitsPerPixel();
	m_width = width;
	m_height = height;
	m_mipLevels = mips;
	m_surfaceCount = mips * int(surfaces);

	// The level data starts right after the metadata.
	skipBytes(int(metadata));

	// Levels are outermost in the file; each read fills entry m + f x mips with level m's size.
	for (int m = 0; m < mips; ++m)
		for (uint32_t s = 0; s < surfaces; ++s)
			for (uint32_t f = 0; f < faces; ++f)
				for (uint32_t z = 0; z < depth; ++z)
					readPvrLevel(size_t(m) + size_t(f) * size_t(mips), m);
}

// The first word of the file has already been read and arrives here as headerLength.
void ImageReader::readHeader_pvr2(uint32_t headerLength)
{
	// The record has a fixed layout; any other length is not a file of this kind.
	if (headerLength != PVR2_HEADER_LENGTH)
		throw io::IOException(lang::Format("Unsupported PVR header length {0} in {1}",
			std::to_string(headerLength), m_stream->toString()));

	uint8_t header[52];
	readFully(m_stream, header + 4, 48);
	// Height at offset 4 and width at 8, counted from the start of the header.
	const int height = toInt(getUInt32LE(header, 4));
	const int width = toInt(getUInt32LE(header, 8));
	// The file stores the level count minus one; 64 bits keep 0xFFFFFFFF + 1 from wrapping to
	// zero.
	const uint64_t fileMips = uint64_t(getUInt32LE(header, 12)) + 1;
	const uint32_t flags = getUInt32LE(header, 16);
	const uint32_t surfaces = getUInt32LE(header, 48);

	checkSize(width, height);
	const int mips = int(std::min<uint64_t>(fileMips, uint64_t(maxMipLevels(width, height))));
	// The legacy layout has no faces or depth, so the message reports 1 for both.
	if (surfaces == 0 || uint64_t(mips) * surfaces > uint64_t(INT_MAX))
		throw layoutError(surfaces, 1, 1, m_stream->toString());

	const gr::SurfaceFormat::SurfaceFormatType type = legacyFormat(flags);
	if (type == gr::SurfaceFormat::SURFACE_UNKNOWN)
		throw io::IOException(lang::Format(
			"Unsupported surface format {0} while reading PVR texture: {1}", flags & 0xFF,
			m_stream->toString()));

	m_format = gr::SurfaceFormat(type);
	m_paletteFormat = gr::SurfaceFormat::SURFACE_UNKNOWN;
	// The surface pitch derives from this, so it follows the format, not the
	// header's own (unchecked) bit count.
	m_bitsPerPixel = m_format.bitsPerPixel();
	m_width = width;
	m_height = height;
	m_mipLevels = mips;
	m_surfaceCount = mips * int(surfaces);

	// Levels past the clamp are 1 x 1 each; they sit between the surfaces.
	const uint64_t extraBytes =
		(fileMips - uint64_t(mips)) * uint64_t(m_format.getMemoryUsage(1, 1));
	// Surfaces lie one after another, each with all its levels, filling entries m + s x mips.
	for (uint32_t s = 0; s < surfaces; ++s)
	{
		for (int m = 0; m < mips; ++m)
			readPvrLevel(size_t(m) + size_t(s) * size_t(mips), m);
		if (s + 1 < surfaces)
			skipBytes(extraBytes);
	}
}

// Reads one level into entry index, with the level's own halved size.
void ImageReader::readPvrLevel(size_t index, int level)
{
	const int w = levelSize(m_width, level);
	const int h = levelSize(m_height, level);
	// At most MAX_SIZE^2 pixels of at most 32 bits: fits an int.
	const int bytes = int(m_format.getMemoryUsage(w, h));
	// A negative count is taken as unknown and skips this check.
	const int available = m_stream->available();
	if (available >= 0 && bytes > available)
		throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", std::to_string(bytes),
			m_stream->toString()));

	// Entries are filled by index, not appended, so the list grows to whatever index comes.
	if (m_surfaces.size() <= index)
		m_surfaces.resize(index + 1);
	Surface& surface = m_surfaces[index];
	surface.width = w;
	surface.height = h;
	surface.resize(size_t(bytes));
	readFully(m_stream, surface.data.get(), bytes);
}

} // img
