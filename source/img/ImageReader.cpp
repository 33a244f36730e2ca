#include <img/ImageReader.h>
#include "JpegDecoder.h"
#include "PngDecoder.h"
#include <io/IOException.h>
#include <lang/Format.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

namespace img
{

namespace
{
// Set by a context on the main thread, read by readers on any thread (the
// main-menu advertisement's is decoded on a network worker).
std::atomic<int> s_maximumSize{ImageReader::MAX_SIZE};

bool isDxt(gr::SurfaceFormat format)
{
	return format.type() == gr::SurfaceFormat::SURFACE_DXT1 ||
		format.type() == gr::SurfaceFormat::SURFACE_DXT3 ||
		format.type() == gr::SurfaceFormat::SURFACE_DXT5;
}
} // namespace

ImageReader::ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat kind) :
	ImageReader(stream, kind, Limits())
{
}

ImageReader::ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat kind, const Limits& limits) :
	m_stream(stream),
	m_limits(limits),
	m_width(0),
	m_height(0),
	m_bitsPerPixel(0),
	m_scanlineBytes(0),
	m_mipLevels(1),
	m_surfaceCount(0),
	m_nextSurface(0),
	m_format(gr::SurfaceFormat::SURFACE_UNKNOWN),
	m_paletteFormat(gr::SurfaceFormat::SURFACE_UNKNOWN),
	m_kind(kind),
	m_bottomUp(false),
	m_rightToLeft(false),
	m_runLength(false)
{
	// A file without a colour map of its own (an 8-bit TGA without one)
	// must not convert through uninitialised memory.
	std::memset(m_palette, 0, sizeof(m_palette));

	switch (kind)
	{
	case io::FileFormat::BMP: readHeader_bmp(); break;
	case io::FileFormat::TGA: readHeader_tga(); break;
	case io::FileFormat::JPG: readHeader_jpg(); break;
	case io::FileFormat::PNG: readHeader_png(); break;
	case io::FileFormat::PVR: readHeader_pvr(); break;
	default:
		throw io::IOException(lang::Format("Unsupported image file format while reading {0}",
			m_stream->toString()));
	}
}

ImageReader::~ImageReader()
{
}

void ImageReader::setMaximumSize(int size)
{
	s_maximumSize = (size >= 1 && size <= MAX_SIZE) ? size : int(MAX_SIZE);
}

int ImageReader::maximumSize()
{
	return s_maximumSize;
}

void ImageReader::readSurface(void* dst, int dstPitch, int width, int height,
	gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
	// The JPEG decoder is gone after its one surface and the row-wise kinds
	// would read past their pixel data, so every kind counts its surfaces.
	if (m_nextSurface >= m_surfaceCount)
		throw io::IOException(lang::Format("No surface {0} in {1}, it has {2}", m_nextSurface,
			m_stream->toString(), m_surfaceCount));

	switch (m_kind)
	{
	case io::FileFormat::JPG:
		readSurface_jpg(dst, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
		++m_nextSurface;
		break;
	case io::FileFormat::PNG:
		readSurface_png(dst, dstPitch, width, height, dstFormat, dstPalette, dstPaletteFormat);
		break;
	case io::FileFormat::BMP:
	case io::FileFormat::TGA:
		readSurface_rows(dst, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
		++m_nextSurface;
		break;
	default:
		readSurface_list(dst, dstPitch, width, height, dstFormat, dstPalette, dstPaletteFormat);
		break;
	}
}

void ImageReader::writeRow(const uint8_t* row, uint8_t* dst, int dstPitch,
	gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat) const
{
	if (dstFormat == m_format)
	{
		// An odd number of 4-bit pixels ends in half a byte, which a pitch of
		// getMemoryUsage(width, 1) bytes leaves no room for (none at all for
		// one pixel): a row never spills into the next one, or past the last.
		size_t bytes = (size_t(m_width) * m_bitsPerPixel + 7) / 8;
		if (dstPitch >= 0)
			bytes = std::min(bytes, size_t(dstPitch));
		if (bytes)
			std::memcpy(dst, row, bytes);
	}
	else
		dstFormat.copyPixels(dst, dstPaletteFormat, dstPalette, m_format, row, m_paletteFormat,
			m_palette, m_width);
}

void ImageReader::readSurface_rows(void* dst, int dstPitch, gr::SurfaceFormat dstFormat,
	const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
	m_scanline.assign(size_t(m_scanlineBytes) * 2, 0);
	uint8_t* out = static_cast<uint8_t*>(dst);
	for (int i = 0; i < m_height; ++i)
	{
		if (m_runLength)
			readScanline_tgaRLE(m_scanline.data());
		else
			readFully(m_stream, m_scanline.data(), m_scanlineBytes);
		if (m_rightToLeft)
			mirrorRow(m_scanline.data());
		const int y = m_bottomUp ? m_height - 1 - i : i;
		writeRow(m_scanline.data(), out + ptrdiff_t(y) * dstPitch, dstPitch, dstFormat,
			dstPalette, dstPaletteFormat);
	}
}

void ImageReader::mirrorRow(uint8_t* row) const
{
	const size_t pixelBytes = size_t(m_bitsPerPixel / 8);
	if (pixelBytes == 0)
		return;
	for (size_t left = 0, right = size_t(m_width) - 1; left < right; ++left, --right)
		std::swap_ranges(row + left * pixelBytes, row + (left + 1) * pixelBytes, row + right * pixelBytes);
}

void ImageReader::readSurface_list(void* dst, int dstPitch, int width, int height,
	gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat)
{
	// Entries that the file left unfilled (extra surfaces) are empty.
	static const Surface empty;
	const Surface& s = m_nextSurface < int(m_surfaces.size()) ? m_surfaces[m_nextSurface] : empty;
	if (m_format.isCompressed() && dstFormat == m_format)
	{
		if (s.size)
			std::memcpy(dst, s.data.get(), s.size);
	}
	else if (s.size)
	{
		// The caller's size cannot make the conversion read past the surface.
		width = std::min(width, s.width);
		height = std::min(height, s.height);
		const int srcPitch = isDxt(m_format) ? int(m_format.getMemoryUsage(s.width, 4))
		                                     : int(size_t(s.width) * m_bitsPerPixel / 8);
		dstFormat.copyPixels(dst, dstPitch, dstPaletteFormat, dstPalette, m_format, s.data.get(),
			srcPitch, m_paletteFormat, m_palette, width, height);
	}

	++m_nextSurface;
	if (m_nextSurface < int(m_surfaces.size()))
	{
		m_width = m_surfaces[m_nextSurface].width;
		m_height = m_surfaces[m_nextSurface].height;
	}
}

void ImageReader::checkSize(int width, int height) const
{
	const int limit = s_maximumSize.load();
	if (width < 1 || height < 1 || width > limit || height > limit)
		throw io::IOException(lang::Format("Unsupported image size {0}x{1} in {2}, maximum {3}x{3}",
			std::to_string(width), std::to_string(height), m_stream->toString(), limit));
}

void ImageReader::skipBytes(uint64_t n)
{
	// Some streams (network bodies) skip less than asked or not at all;
	// whatever they leave is read and dropped.
	while (n > 0)
	{
		const int skipped = m_stream->skip(int(std::min<uint64_t>(n, INT_MAX)));
		if (skipped <= 0)
			break;
		n -= std::min<uint64_t>(uint64_t(skipped), n);
	}
	uint8_t scratch[4096];
	while (n > 0)
	{
		const int chunk = int(std::min<uint64_t>(n, sizeof(scratch)));
		readFully(m_stream, scratch, chunk);
		n -= uint64_t(chunk);
	}
}

void ImageReader::readFully(io::InputStream* stream, void* buffer, int n)
{
	const int got = stream->read(buffer, n);
	if (got != n)
		throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", std::to_string(n),
			stream->toString()));
}

void ImageReader::readColorMap(io::InputStream* stream, int entryBytes, int count, void* palette)
{
	if (entryBytes < 0 || entryBytes > 4)
		throw io::IOException(lang::Format("Invalid color map entry size {0} in {1}", entryBytes,
			stream->toString()));
	uint8_t* out = static_cast<uint8_t*>(palette);
	for (int i = 0; i < count; ++i)
	{
		uint8_t b[4] = {0, 0, 0, 0};
		readFully(stream, b, entryBytes);
		out[i * 4 + 0] = b[2];
		out[i * 4 + 1] = b[1];
		out[i * 4 + 2] = b[0];
		out[i * 4 + 3] = b[3];
	}
}

uint32_t ImageReader::getUInt16LE(const void* buffer, int offset)
{
	const uint8_t* p = static_cast<const uint8_t*>(buffer) + offset;
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t ImageReader::getUInt32LE(const void* buffer, int offset)
{
	const uint8_t* p = static_cast<const uint8_t*>(buffer) + offset;
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
		(uint32_t(p[3]) << 24);
}

} // img
