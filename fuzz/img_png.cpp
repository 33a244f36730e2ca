#include "ImageReaderFuzz.h"
#include <zlib.h>

namespace
{

// Nearly every mutation breaks a chunk CRC, and libpng stops at the first
// bad one. Inputs with an odd last byte get their CRCs repaired so that the
// mutations reach the chunk decoders; the others keep them as they are.
std::vector<uint8_t> repairCrcs(const uint8_t* data, size_t size)
{
	std::vector<uint8_t> file(data, data + size);
	size_t pos = 8;
	while (pos + 12 <= file.size())
	{
		const size_t length = (size_t(file[pos]) << 24) | (size_t(file[pos + 1]) << 16) |
			(size_t(file[pos + 2]) << 8) | size_t(file[pos + 3]);
		if (length > file.size() - pos - 12)
			break;
		const uLong crc = crc32(0, file.data() + pos + 4, uInt(length + 4));
		uint8_t* out = file.data() + pos + 8 + length;
		out[0] = uint8_t(crc >> 24);
		out[1] = uint8_t(crc >> 16);
		out[2] = uint8_t(crc >> 8);
		out[3] = uint8_t(crc);
		pos += 12 + length;
	}
	return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 0 && (data[size - 1] & 1))
	{
		const std::vector<uint8_t> file = repairCrcs(data, size);
		return fuzzImageReader(file.data(), file.size(), io::FileFormat::PNG);
	}
	return fuzzImageReader(data, size, io::FileFormat::PNG);
}
