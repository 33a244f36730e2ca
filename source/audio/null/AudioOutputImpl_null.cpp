/*
 * Stands in for a device by mixing buffers and dropping them at the rate playback would consume
 * them, timed from the start of the stream. beginStream primes BUFFER_COUNT buffers, and each
 * fillBuffer call mixes until the count catches up with the elapsed time plus that lead.
 */
#include "AudioOutputImpl_null.h"

namespace audio
{

AudioOutputImpl_null::AudioOutputImpl_null(const AudioConfiguration& config) :
	AudioOutputImpl(config), m_buffersMixed(0)
{
}

AudioOutputImpl_null::~AudioOutputImpl_null()
{
	shutdown();
}

float AudioOutputImpl_null::openStream()
{
	return 1.0f;
}

void AudioOutputImpl_null::beginStream(float)
{
	m_buffersMixed = 0;
	m_startTime = std::chrono::steady_clock::now();
	for (int i = 0; i < BUFFER_COUNT; ++i)
	{
		mixBuffer();
		++m_buffersMixed;
	}
}

void AudioOutputImpl_null::fillBuffer()
{
	// A device would have played this many buffers by now, with six queued ahead.
	const auto elapsed = std::chrono::steady_clock::now() - m_startTime;
	const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
	const int64_t bytesPerSecond = int64_t(configuration().bytesPerFrame()) * configuration().samplesPerSecond;
	// Integer division counts only whole buffers. For example, 4-byte frames at 44100 Hz make
	// 176400 bytes per second; with a 4096-byte buffer, one second gives 43, so due is
	// BUFFER_COUNT plus 43.
	const int64_t due = BUFFER_COUNT + micros * bytesPerSecond / (int64_t(bufferSize()) * 1000000);
	while (m_buffersMixed < due)
	{
		mixBuffer();
		++m_buffersMixed;
	}
}

void AudioOutputImpl_null::endStream()
{
}

void AudioOutputImpl_null::applyMasterVolume(float)
{
}

} // audio
