// Decodes an MP3 stream from the fuzzer's bytes: straight through, then
// from a position behind and one ahead, as two plays of one clip make it seek.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 18))
		return 0;
	try
	{
		lang::Ptr<io::InputStream> stream = new io::ByteArrayInputStream(data, int(size));
		lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(stream, io::FileFormat::MP3);
		std::vector<uint8_t> buffer(4096);
		// Bounded: a short input cannot decode to more than this.
		int position = 0;
		for (int round = 0; round < 256; ++round)
		{
			const int n = reader->readData(buffer.data(), position, int(buffer.size()));
			if (n < 0 || n > int(buffer.size()))
				__builtin_trap();
			if (n == 0)
				break;
			position += n;
		}
		for (int target : { position / 3, 0, position + 4096, position / 2 })
		{
			const int n = reader->readData(buffer.data(), target, int(buffer.size()));
			if (n < 0 || n > int(buffer.size()))
				__builtin_trap();
		}
	}
	catch (const lang::Exception&)
	{
	}
	return 0;
}
