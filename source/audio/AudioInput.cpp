/*
 * Holds only a checked configuration: starting input always reports success, stopping does
 * nothing, and no input data is captured.
 */
#include <audio/AudioInput.h>
#include "AudioInputImpl.h"

namespace audio
{

AudioInput::AudioInput(const AudioConfiguration& config) : m_impl(new AudioInputImpl(config))
{
}

AudioInput::~AudioInput()
{
}

bool AudioInput::startInput()
{
	return true;
}

void AudioInput::stopInput()
{
}

const AudioConfiguration& AudioInput::configuration() const
{
	return m_impl->configuration();
}

} // audio
