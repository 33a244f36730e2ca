#ifndef AUDIO_OPENAL_AUDIOOUTPUTIMPL_OPENAL_H
#define AUDIO_OPENAL_AUDIOOUTPUTIMPL_OPENAL_H

#include "../AudioOutputImpl.h"
#include <AL/al.h>

namespace audio
{

/**
 * Streams the mixer's output through one OpenAL source that cycles six
 * buffers. The device and its context are opened once per process and
 * shared by every output, so that no output makes another's context
 * current; they close with the last output.
 */
class AudioOutputImpl_OpenAL : public AudioOutputImpl
{
public:
	/**
	 * Throws for an unsupported configuration; returns null when no sound
	 * device can be opened.
	 */
	static lang::Ptr<AudioOutputImpl> create(const AudioConfiguration& config);

	~AudioOutputImpl_OpenAL() override;

	void fillBuffer() override;

	/** The OpenAL source while started (0 otherwise); for inspection. */
	ALuint source() const { return m_source; }

protected:
	float openStream() override;
	void beginStream(float gain) override;
	void endStream() override;
	void idle() override;
	void applyMasterVolume(float volume) override;

private:
	explicit AudioOutputImpl_OpenAL(const AudioConfiguration& config);

	bool m_haveDevice;
	ALenum m_format;
	ALuint m_buffers[BUFFER_COUNT];
	ALuint m_source;

	void queue(ALuint buffer);
};

} // audio

#endif
