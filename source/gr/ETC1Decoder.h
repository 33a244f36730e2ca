#ifndef GR_ETC1DECODER_H
#define GR_ETC1DECODER_H

#include <cstddef>
#include <cstdint>

namespace gr
{

/**
 * Decodes an ETC1 surface of width x height pixels into 32-bit pixels in
 * R, G, B, A byte order (alpha 255), rows of width * 4 bytes.
 *
 * Blocks are 4x4 pixels in row-major block order; srcSize bounds what is
 * read: a block that lies wholly or partly past it decodes as all zero bits.
 */
void decompressETC(const void* src, size_t srcSize, int width, int height, uint8_t* dst);

} // gr

#endif
