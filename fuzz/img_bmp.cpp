/*
 * Hands the fuzzer's bytes, unchanged, to fuzzImageReader as a BMP file.
 */
#include "ImageReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return fuzzImageReader(data, size, io::FileFormat::BMP);
}
