#ifndef AUDIO_AUDIOINPUTIMPL_H
#define AUDIO_AUDIOINPUTIMPL_H

#include <audio/AudioConfiguration.h>
#include <lang/Object.h>

namespace audio
{

/** Keeps the input's configuration; nothing in the game reads input data. */
class AudioInputImpl : public lang::Object
{
public:
	/** Checks the configuration as an output would, naming "AudioInput". */
	explicit AudioInputImpl(const AudioConfiguration& config);

	const AudioConfiguration& configuration() const { return m_config; }

private:
	AudioConfiguration m_config;
};

} // audio

#endif
