// Small image files made in memory for the loading tests.
#ifndef TESTS_GR_GL_IMAGEBYTES_H
#define TESTS_GR_GL_IMAGEBYTES_H

#include <cstdint>
#include <vector>

namespace gltest
{

/** A PNG of RGBA pixels (4 bytes each, rows top-down). */
std::vector<uint8_t> pngFile(const std::vector<uint8_t>& rgbaPixels, int width, int height);

/**
 * A version 3 PVR file: pixel format (low word: a compressed format number,
 * or channel letters with the channel bits in the high word), size, level
 * count and the levels' bytes one after another.
 */
std::vector<uint8_t> pvrFile(uint32_t pixelFormat, int width, int height, const std::vector<uint8_t>& data,
	uint32_t pixelFormatHigh = 0, int levels = 1);

/** An uncompressed BMP of 16 (X1R5G5B5) or 32 (X8R8G8B8) bits; pixels as little-endian words, top-down. */
std::vector<uint8_t> bmpFile(int bits, int width, int height, const std::vector<uint32_t>& pixels);

} // gltest

#endif
