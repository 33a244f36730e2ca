/*
 * Rejects at construction any configuration that an output would reject.
 */
#include "AudioInputImpl.h"
#include "AudioOutputImpl.h"

namespace audio
{

AudioInputImpl::AudioInputImpl(const AudioConfiguration& config) : m_config(config)
{
	AudioOutputImpl::checkConfiguration(config, "AudioInput");
}

} // audio
