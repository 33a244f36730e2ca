// TGA files: the header and colour map are read when the reader is built,
// the rows (plain or run-length, bottom-up or top-down, left to right or
// right to left) when the surface is asked for.
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <algorithm>
#include <cstring>

namespace img
{

namespace
{

// 15- and 16-bit colour-map entries are packed 5-5-5 (the top bit is an
// attribute bit); stored as red, green, blue and a zero fourth byte.
void readColorMap555(io::InputStream* stream, int count, uint8_t* palette)
{
	for (int i = 0; i < count; ++i)
	{
		uint8_t b[2];
		ImageReader::readFully(stream, b, 2);
		const uint32_t word = ImageReader::getUInt16LE(b, 0);
		const uint32_t channel[3] = {(word >> 10) & 31, (word >> 5) & 31, word & 31};
		for (int c = 0; c < 3; ++c)
			palette[i * 4 + c] = uint8_t((channel[c] << 3) | (channel[c] >> 2));
		palette[i * 4 + 3] = 0;
	}
}

} // namespace

void ImageReader::readHeader_tga()
{
	uint8_t header[18];
	readFully(m_stream, header, 18);
	const int idLength = header[0];
	const int colorMapType = header[1];
	const int imageType = header[2];
	const int colorMapFirst = int(getUInt16LE(header, 3));
	const int colorMapLength = int(getUInt16LE(header, 5));
	const int colorMapEntryBits = header[7];
	const int width = int(getUInt16LE(header, 12));
	const int height = int(getUInt16LE(header, 14));
	const int depth = header[16];
	const int descriptor = header[17];

	if (colorMapType > 1 || depth % 8 != 0 || (descriptor & 0xC0) != 0)
		throw io::IOException(lang::Format("Invalid bits per pixel in {0}", m_stream->toString()));
	if (imageType >= 9 && depth < 8)
		throw io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images",
			m_stream->toString()));
	// Only these depths have a format, and run-length pixels hold at most 4 bytes.
	if (depth < 8 || depth > 32)
		throw io::IOException(lang::Format("Invalid bits per pixel in {0}", m_stream->toString()));
	checkSize(width, height);

	m_scanlineBytes = width * ((depth + 7) / 8);
	skipBytes(uint64_t(idLength));

	if (colorMapLength > 0)
	{
		if (colorMapLength > 256 || colorMapFirst != 0)
			throw io::IOException(lang::Format("Invalid color map length in {0}",
				m_stream->toString()));
		if (colorMapEntryBits > 32)
			throw io::IOException(lang::Format("Invalid color map entry size in {0}",
				m_stream->toString()));
		if (colorMapEntryBits == 15 || colorMapEntryBits == 16)
			readColorMap555(m_stream, colorMapLength, m_palette);
		else
			readColorMap(m_stream, colorMapEntryBits / 8, colorMapLength, m_palette);
	}
	else if (colorMapType == 1)
	{
		throw io::IOException(lang::Format("Invalid color map type in {0}", m_stream->toString()));
	}

	m_surfaceCount = 1;
	m_width = width;
	m_height = height;
	m_bitsPerPixel = depth;
	m_bottomUp = (descriptor & 0x20) == 0;
	m_rightToLeft = (descriptor & 0x10) != 0;
	m_runLength = imageType > 8;
	m_paletteFormat = gr::SurfaceFormat::SURFACE_UNKNOWN;
	// Types 3 and 11 hold grey levels (16 bits: grey, then alpha) and no
	// colour map of their own: 8-bit levels read through a grey ramp.
	const bool grey = imageType == 3 || imageType == 11;
	switch (depth)
	{
	case 8:
		m_format = gr::SurfaceFormat::SURFACE_P8;
		m_paletteFormat = gr::SurfaceFormat::SURFACE_X8B8G8R8;
		if (grey)
			for (int i = 0; i < 256; ++i)
			{
				m_palette[i * 4 + 0] = m_palette[i * 4 + 1] = m_palette[i * 4 + 2] = uint8_t(i);
				m_palette[i * 4 + 3] = 0;
			}
		break;
	case 16:
		m_format = grey ? gr::SurfaceFormat::SURFACE_A8L8 : gr::SurfaceFormat::SURFACE_R5G5B5;
		break;
	case 24: m_format = gr::SurfaceFormat::SURFACE_R8G8B8; break;
	default: m_format = gr::SurfaceFormat::SURFACE_A8R8G8B8; break;
	}
}

void ImageReader::readScanline_tgaRLE(uint8_t* row)
{
	const int pixelBytes = m_bitsPerPixel / 8;
	uint8_t packet[128 * 4];
	int x = 0;
	while (x < m_width)
	{
		uint8_t h;
		readFully(m_stream, &h, 1);
		const int count = (h & 0x7F) + 1;
		// A packet never continues into the next row: what lies beyond this
		// row's end is read and dropped.
		const int n = std::min(count, m_width - x);
		if (h < 0x80)
		{
			readFully(m_stream, packet, count * pixelBytes);
			std::memcpy(row + size_t(x) * pixelBytes, packet, size_t(n) * pixelBytes);
		}
		else
		{
			readFully(m_stream, packet, pixelBytes);
			for (int i = 0; i < n; ++i)
				std::memcpy(row + size_t(x + i) * pixelBytes, packet, size_t(pixelBytes));
		}
		x += n;
	}
}

} // img
