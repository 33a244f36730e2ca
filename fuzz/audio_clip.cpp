// A sound file from the fuzzer's bytes as the game uses it: a clip over the
// file (streamed) and a clip over its decoded PCM in the format the header
// gives (channels, bits, rate), both played through the mixer on 16-bit
// mono and stereo and on 8-bit output, once and looping. The first byte
// chooses WAV or MP3 and the volumes. Every mix is bounded: a looping play
// fills each buffer, a single one ends.
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

// As much PCM as the fuzzer's inputs decode to, at most.
const int MAX_DECODED = 1 << 20;

lang::Ptr<audio::AudioClip> decodedClip(const uint8_t* data, size_t size, io::FileFormat format)
{
	lang::Ptr<io::InputStream> in = new io::ByteArrayInputStream(data, int(size));
	lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(in, format);
	std::vector<char> bytes;
	int count = 0;
	if (reader->dataSize() >= 0)
	{
		bytes.resize(size_t(reader->dataSize()));
		count = bytes.empty() ? 0 : std::max(reader->readData(bytes.data(), 0, int(bytes.size())), 0);
	}
	else
	{
		for (int got = 4096; got == 4096 && count < MAX_DECODED;)
		{
			bytes.resize(size_t(count) + 4096);
			got = reader->readData(bytes.data() + count, count, 4096);
			count += std::max(got, 0);
		}
	}
	const audio::AudioConfiguration config(reader->channels(), reader->bitsPerSample(), reader->sampleRate());
	return new audio::AudioClip(nullptr, bytes.data(), count, config);
}

void mix(audio::AudioMixer& mixer, const audio::AudioConfiguration& output)
{
	std::vector<uint8_t> buffer(1024 + 6);
	for (int round = 0; round < 8; ++round)
	{
		// Odd sizes too, as a device may ask for.
		const unsigned size = unsigned(buffer.size()) - unsigned(round % 3);
		if (output.bitsPerSample == 8)
			mixer.mixUnlimited8(output, buffer.data(), size);
		else
			mixer.mixUnlimited16(output, buffer.data(), size);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	const io::FileFormat format = (data[0] & 1) ? io::FileFormat::MP3 : io::FileFormat::WAV;
	const float volume = float(data[0] >> 1) / 16.f;
	++data;
	--size;

	std::vector<lang::Ptr<audio::AudioClip>> clips;
	try
	{
		clips.push_back(new audio::AudioClip(nullptr, new io::ByteArrayInputStream(data, int(size)), format));
		clips.push_back(decodedClip(data, size, format));
	}
	catch (const lang::Exception&)
	{
	}
	for (const lang::Ptr<audio::AudioClip>& clip : clips)
	{
		if (clip->channels() < 0 || clip->bitsPerSample() < 0 || clip->sampleRate() < 0)
			std::abort();
	}

	const audio::AudioConfiguration outputs[] = {{1, 16, 22050}, {2, 16, 44100}, {1, 8, 11025}};
	for (const audio::AudioConfiguration& output : outputs)
	{
		audio::AudioMixer mixer;
		mixer.start();
		for (size_t i = 0; i < clips.size(); ++i)
		{
			mixer.playClip(clips[i], volume, false, int(i));
			mixer.playClip(clips[i], volume, true, int(i) + 2);
		}
		mix(mixer, output);
		mixer.stop();
	}
	return 0;
}
