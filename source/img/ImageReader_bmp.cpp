// BMP files: headers and colour table when the reader is built, the
// bottom-up rows when the surface is asked for.
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <string>

namespace img
{

// Leaves the stream at the first pixel row and sets the layout readSurface_rows reads by, so no
// pixels are read here.
void ImageReader::readHeader_bmp()
{
	const std::string name = m_stream->toString();
	uint8_t fileHeader[14];
	readFully(m_stream, fileHeader, 14);
	// Read little-endian, this is the bytes 'B' then 'M'.
	if (getUInt16LE(fileHeader, 0) != 0x4D42)
		throw io::IOException(lang::Format("BMP {0} header corrupted, id invalid", name));
	const uint32_t dataOffset = getUInt32LE(fileHeader, 10);

	uint8_t info[64];
	readFully(m_stream, info, 4);
	const uint32_t infoSize = getUInt32LE(info, 0);
	// The bound keeps the rest of the header inside info[64]; of the sizes that pass, only 12, 40
	// and 64 are accepted below.
	if (infoSize < 12 || infoSize > 64)
		throw io::IOException(lang::Format("BMP {0} header corrupted, header wrong size", name));
	readFully(m_stream, info + 4, int(infoSize) - 4);

	int width = 0;
	int height = 0;
	int bits = 0;
	int entries = 0;
	int entryBytes = 0;
	int64_t gap = 0;
	if (infoSize == 12)
	{
		width = int(getUInt16LE(info, 4));
		height = int(getUInt16LE(info, 6));
		bits = int(getUInt16LE(info, 10));
		if (bits == 8)
		{
			entries = 256;
			entryBytes = 3;
		}
		else if (bits != 24)
		{
			throw io::IOException(lang::Format(
				"BMP {0} header corrupted, invalid bits per pixel ({1})", name, bits));
		}
		// 26 is the 14-byte file header plus the 12-byte info header.
		gap = int64_t(dataOffset) - 26;
	}
	else if (infoSize == 40 || infoSize == 64)
	{
		// The mask keeps the low 16 bits, so a negative height such as -2 (0xFFFFFFFE) reads as
		// 65534, and rows are always taken as bottom-up.
		width = int(getUInt32LE(info, 4) & 0xFFFF);
		height = int(getUInt32LE(info, 8) & 0xFFFF);
		const uint32_t planes = getUInt16LE(info, 12);
		bits = int(getUInt16LE(info, 14));
		const uint32_t compression = getUInt32LE(info, 16);
		const uint32_t colorsUsed = getUInt32LE(info, 32);
		if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
			throw io::IOException(lang::Format(
				"BMP {0} header corrupted, invalid bits per pixel ({1})", name, bits));
		if (planes != 1)
			throw io::IOException(lang::Format("BMP {0} header corrupted, invalid planes ({1})",
				name, std::to_string(planes)));
		if (compression != 0)
			throw io::IOException(lang::Format(
				"BMP {0} header corrupted, invalid compression ({1})", name,
				std::to_string(compression)));
		if (bits == 4 || bits == 8)
		{
			if (colorsUsed > 256)
				throw io::IOException(lang::Format(
					"BMP {0} header corrupted, invalid no of used colors ({1})", name,
					std::to_string(colorsUsed)));
			// A count of 0 means a full table: 16 entries at 4 bits, 256 at 8.
			entries = colorsUsed != 0 ? int(colorsUsed) : 1 << bits;
			entryBytes = 4;
		}
		// For a 40-byte header and 256 entries, a dataOffset of 1078 gives 1078 - 54 = 1024, which
		// the table then takes down to 0.
		gap = int64_t(dataOffset) - 14 - int64_t(infoSize);
	}
	else
	{
		throw io::IOException(lang::Format("BMP {0} header corrupted, header wrong size", name));
	}
	checkSize(width, height);

	// With no table (16 bits and over) this reads nothing; entries are reordered into m_palette's
	// four bytes, and 3-byte entries leave the fourth 0.
	readColorMap(m_stream, entryBytes, entries, m_palette);
	gap -= int64_t(entries) * entryBytes;
	// Pixel data said to start inside the headers: skipping back would read
	// header bytes as pixels (or, on some streams, move before the data).
	if (gap < 0)
		throw io::IOException(lang::Format("BMP {0} header corrupted, invalid data offset ({1})",
			name, std::to_string(dataOffset)));
	skipBytes(uint64_t(gap));

	m_surfaceCount = 1;
	m_width = width;
	m_height = height;
	m_bitsPerPixel = bits;
	// Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 = 3 words, 12 bytes.
	m_scanlineBytes = ((bits * width + 31) / 32) * 4;
	m_bottomUp = true;
	m_paletteFormat = gr::SurfaceFormat::SURFACE_UNKNOWN;
	switch (bits)
	{
	case 4:
		m_format = gr::SurfaceFormat::SURFACE_P4;
		m_paletteFormat = gr::SurfaceFormat::SURFACE_X8B8G8R8;
		break;
	case 8:
		m_format = gr::SurfaceFormat::SURFACE_P8;
		m_paletteFormat = gr::SurfaceFormat::SURFACE_X8B8G8R8;
		break;
	case 16: m_format = gr::SurfaceFormat::SURFACE_R5G5B5; break;
	case 24: m_format = gr::SurfaceFormat::SURFACE_R8G8B8; break;
	// Only 32 bits is left here.
	default: m_format = gr::SurfaceFormat::SURFACE_X8R8G8B8; break;
	}
}

} // img
