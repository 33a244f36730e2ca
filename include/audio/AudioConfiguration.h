#ifndef AUDIO_AUDIOCONFIGURATION_H
#define AUDIO_AUDIOCONFIGURATION_H

namespace audio
{

/**
 * A PCM format: interleaved channels, bits of one sample of one channel
 * (8 unsigned or 16 signed little-endian) and sample frames per second.
 */
struct AudioConfiguration
{
	int channels;
	int bitsPerSample;
	int samplesPerSecond;

	AudioConfiguration() : channels(0), bitsPerSample(0), samplesPerSecond(0) {}

	AudioConfiguration(int channels, int bitsPerSample, int samplesPerSecond) :
		channels(channels), bitsPerSample(bitsPerSample), samplesPerSecond(samplesPerSecond)
	{
	}

	/** Bytes of one sample frame. */
	int bytesPerFrame() const { return channels * bitsPerSample / 8; }

	bool operator==(const AudioConfiguration& other) const
	{
		return channels == other.channels && bitsPerSample == other.bitsPerSample &&
			samplesPerSecond == other.samplesPerSecond;
	}

	bool operator!=(const AudioConfiguration& other) const { return !(*this == other); }
};

} // audio

#endif
