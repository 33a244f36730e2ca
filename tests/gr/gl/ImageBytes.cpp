/*
 * Builds PNG, version 3 PVR and BMP files as byte vectors in memory. PNG goes through the library
 * image writer. The PVR and BMP headers are written field by field with put, which appends
 * little-endian integers.
 */
#include "ImageBytes.h"
#include <img/ImageWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Ptr.h>

namespace gltest
{

namespace
{

// Appends the low `bytes` bytes of v, least significant first: put(b, 0x1234, 2) appends 0x34 then
// 0x12.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
	for (int i = 0; i < bytes; ++i)
		b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<uint8_t> pngFile(const std::vector<uint8_t>& rgbaPixels, int width, int height)
{
	lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream(0);
	img::ImageWriter::writePNG(*out, rgbaPixels.data(), width, height, gr::SurfaceFormat::SURFACE_A8B8G8R8);
	return out->data();
}

std::vector<uint8_t> pvrFile(uint32_t pixelFormat, int width, int height, const std::vector<uint8_t>& data,
	uint32_t pixelFormatHigh, int levels)
{
	std::vector<uint8_t> b;
	// Thirteen 4-byte fields make a 52-byte header, and data follows immediately, since the
	// metadata size is 0.
	put(b, 0x03525650, 4); // version
	put(b, 0, 4); // flags
	put(b, pixelFormat, 4); // pixel format, low word
	put(b, pixelFormatHigh, 4); // pixel format, high word
	put(b, 0, 4); // colour space
	put(b, 0, 4); // channel type
	// Height is written before width.
	put(b, static_cast<uint32_t>(height), 4);
	put(b, static_cast<uint32_t>(width), 4);
	put(b, 1, 4); // depth
	put(b, 1, 4); // surfaces
	put(b, 1, 4); // faces
	// data must hold every level back to back, largest first.
	put(b, static_cast<uint32_t>(levels), 4);
	put(b, 0, 4); // metadata size
	b.insert(b.end(), data.begin(), data.end());
	return b;
}

std::vector<uint8_t> bmpFile(int bits, int width, int height, const std::vector<uint32_t>& pixels)
{
	const int bytesPerPixel = bits / 8;
	// Each row is padded to a multiple of 4 bytes: width 3 at 16 bits is 6 bytes, rounded up to 8.
	const int rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
	const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
	std::vector<uint8_t> b;
	b.push_back('B');
	b.push_back('M');
	// The file size is the 54-byte header (14-byte file header plus 40-byte info header) plus the
	// pixel data; 54 is also the data offset.
	put(b, 54 + dataSize, 4);
	put(b, 0, 4);
	put(b, 54, 4);
	put(b, 40, 4);
	put(b, static_cast<uint32_t>(width), 4);
	put(b, static_cast<uint32_t>(height), 4);
	put(b, 1, 2);
	put(b, static_cast<uint32_t>(bits), 2);
	put(b, 0, 4); // no compression
	put(b, dataSize, 4);
	// Horizontal and vertical resolution in pixels per metre.
	put(b, 2835, 4);
	put(b, 2835, 4);
	put(b, 0, 4);
	put(b, 0, 4);
	// Input rows are top-down, so the last input row is written first.
	for (int y = height - 1; y >= 0; --y) // bottom-up
	{
		for (int x = 0; x < width; ++x)
			put(b, pixels[static_cast<size_t>(y) * width + x], bytesPerPixel);
		for (int pad = width * bytesPerPixel; pad < rowBytes; ++pad)
			b.push_back(0);
	}
	return b;
}

} // gltest
