// Reads a WAV file from the fuzzer's bytes and then its data from a few
// positions, as clips do while they play.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	try
	{
		lang::Ptr<io::InputStream> stream = new io::ByteArrayInputStream(data, int(size));
		lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(stream, io::FileFormat::WAV);
		const int dataSize = reader->dataSize();
		if (dataSize < 0 || dataSize > int(size))
			__builtin_trap();
		std::vector<uint8_t> buffer(4096);
		const int positions[] = { 0, dataSize / 2, dataSize - 1, dataSize, dataSize + 1, -1 };
		for (int position : positions)
		{
			const int n = reader->readData(buffer.data(), position, int(buffer.size()));
			const int left = position < 0 || position >= dataSize ? 0 : dataSize - position;
			if (n < 0 || n > int(buffer.size()) || n > left)
				__builtin_trap();
		}
	}
	catch (const lang::Exception&)
	{
	}
	return 0;
}
