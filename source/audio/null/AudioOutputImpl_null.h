#ifndef AUDIO_NULL_AUDIOOUTPUTIMPL_NULL_H
#define AUDIO_NULL_AUDIOOUTPUTIMPL_NULL_H

#include "../AudioOutputImpl.h"
#include <chrono>
#include <cstdint>

namespace audio
{

/**
 * An output without a device: it mixes at the pace a device would and
 * drops the samples, so clips advance and end in real time while nothing
 * is heard.
 */
class AudioOutputImpl_null : public AudioOutputImpl
{
public:
	/** Throws for an unsupported configuration. */
	explicit AudioOutputImpl_null(const AudioConfiguration& config);
	~AudioOutputImpl_null() override;

	void fillBuffer() override;

	/** Buffers mixed since the last start. */
	int64_t buffersMixed() const { return m_buffersMixed.load(); }

protected:
	float openStream() override;
	void beginStream(float gain) override;
	void endStream() override;
	void applyMasterVolume(float volume) override;

private:
	std::chrono::steady_clock::time_point m_startTime;
	std::atomic<int64_t> m_buffersMixed;
};

} // audio

#endif
