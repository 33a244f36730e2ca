#ifndef GR_PVRTCDECODER_H
#define GR_PVRTCDECODER_H

#include <cstddef>
#include <cstdint>

namespace gr
{

/**
 * Decodes a PVRTC surface of width x height pixels (4 bits per pixel, or 2
 * when twoBit is true) into 32-bit pixels in R, G, B, A byte order, rows of
 * width * 4 bytes.
 *
 * The surface is laid out as a grid of 64-bit blocks (4x4 pixels, 8x4 at
 * 2 bpp) of at least 2x2 blocks, in twiddled (Morton) block order with the
 * vertical bit lowest; the two low-resolution colour images are upscaled
 * bilinearly with wrap-around. srcSize bounds what is read: a block that
 * lies wholly or partly past it decodes as all zero bits, so sizes that are
 * not powers of two are decoded without reading outside the source.
 */
void decompressPVRTC(const void* src, size_t srcSize, bool twoBit, int width, int height, uint8_t* dst);

} // gr

#endif
