#ifndef GR_DXTDECODER_H
#define GR_DXTDECODER_H

#include <gr/SurfaceFormat.h>
#include <cstdint>

namespace gr
{

/** Bytes of one 4x4 block: 8 for DXT1, 16 for DXT3 and DXT5. */
int dxtBlockSize(SurfaceFormat::SurfaceFormatType format);

/**
 * Decodes texel (x, y) (each 0..3) of one S3TC block of the given DXT
 * format into an A8R8G8B8 word.
 */
uint32_t decodeDXTTexel(SurfaceFormat::SurfaceFormatType format, const uint8_t* block, int x, int y);

} // gr

#endif
