#ifndef TESTS_SUPPORT_PNGFORGE_H
#define TESTS_SUPPORT_PNGFORGE_H

// PNG files that cost a reader far more than their size: chunks whose
// compressed contents inflate to megabytes each (text, colour profiles),
// and image data that goes on for gigabytes past the last row. The
// compressed streams repeat one flushed piece, so a stream of gigabytes is
// made in milliseconds and held in megabytes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pngforge
{

using Bytes = std::vector<uint8_t>;

/** Appends a chunk: its length, type, data and CRC. */
void chunk(Bytes& file, const char* type, const Bytes& data);

/** A zlib stream of prefix followed by piece repeated times times. */
Bytes zlibStream(const Bytes& prefix, const Bytes& piece, uint64_t times);

/** A zlib stream of size bytes of value. */
Bytes zlibFilled(uint64_t size, uint8_t value);

/** A zTXt payload: keyword "Comment", its text of textBytes letters deflated. */
Bytes zTXt(uint64_t textBytes);

/** A compressed iTXt payload: keyword "XML:com.adobe.xmp", its text of textBytes letters deflated. */
Bytes iTXt(uint64_t textBytes);

/**
 * An iCCP payload: an RGB display profile of profileBytes bytes, its
 * header as a profile's, the rest zeros, deflated.
 */
Bytes iCCP(uint64_t profileBytes);

struct Spec
{
	uint32_t width = 1;
	uint32_t height = 1;
	/** Chunks between the header and the image data: type and payload. */
	std::vector<std::pair<std::string, Bytes>> before;
	/** Bytes that the image data's stream holds past the last row's. */
	uint64_t pastLastRow = 0;
	/** The image data split into chunks of at most this many bytes; 0: one chunk. */
	size_t idatBytes = 0;
};

/**
 * An 8-bit RGBA picture, transparent black, with the extra chunks and image
 * data it is asked for: signature, IHDR, the extra chunks, IDAT, IEND.
 */
Bytes file(const Spec& spec);

/** A chunk of a file: its type, its data and whether its CRC is right. */
struct Chunk
{
	std::string type;
	Bytes data;
	bool crcRight = true;
};

/** The chunks of a file after its signature, in order; throws on a file cut short. */
std::vector<Chunk> chunksOf(const Bytes& file);

/** A signature and the chunks, each CRC right or, where asked, wrong. */
Bytes fileOf(const std::vector<Chunk>& chunks);

} // pngforge

#endif
