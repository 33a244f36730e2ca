#ifndef AUDIO_AUDIOINPUT_H
#define AUDIO_AUDIOINPUT_H

#include <audio/AudioConfiguration.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioInputImpl;

/** Sound input with the output's shape; it accepts a configuration and records nothing. */
class AudioInput : public lang::Object
{
public:
	/** Throws lang::Exception for an unsupported configuration, as the output does. */
	explicit AudioInput(const AudioConfiguration& config);
	~AudioInput() override;

	bool startInput();
	void stopInput();

	const AudioConfiguration& configuration() const;

private:
	lang::Ptr<AudioInputImpl> m_impl;
};

} // audio

#endif
