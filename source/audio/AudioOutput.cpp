/*
 * The public audio output. It opens an OpenAL back end and, when none can be made, falls back to a
 * silent null back end. Stream control goes to the back end, and every clip and track call goes to
 * the back end's mixer.
 */
#include <audio/AudioOutput.h>
#include "AudioOutputImpl.h"
#include "OpenAL/AudioOutputImpl_OpenAL.h"
#include "null/AudioOutputImpl_null.h"
#include <lang/log.h>

namespace audio
{

AudioOutput::AudioOutput(const AudioConfiguration& config)
{
	m_impl = AudioOutputImpl_OpenAL::create(config);
	if (!m_impl)
	{
		// The game goes on without sound rather than failing to start.
		lang::log::log("Audio", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
			"No sound device could be opened; audio output runs silent");
		m_impl = new AudioOutputImpl_null(config);
	}
}

AudioOutput::~AudioOutput()
{
}

bool AudioOutput::startOutput()
{
	return m_impl->startOutput();
}

void AudioOutput::stopOutput()
{
	m_impl->stopOutput();
}

bool AudioOutput::isStarted() const
{
	return m_impl->isStarted();
}

void AudioOutput::setMasterVolume(float volume)
{
	m_impl->setMasterVolume(volume);
}

float AudioOutput::getMasterVolume() const
{
	return m_impl->getMasterVolume();
}

int AudioOutput::playClip(AudioClip* clip, float volume, bool loop, int track)
{
	// Returns the play's id, or -1 when the mixer is stopped, the track is at its limit or clip is
	// null. A track out of range throws lang::Exception.
	return m_impl->mixer().playClip(clip, volume, loop, track);
}

void AudioOutput::stopClip(AudioClip* clip)
{
	m_impl->mixer().stopClip(clip);
}

bool AudioOutput::isClipPlaying(AudioClip* clip) const
{
	return m_impl->mixer().isClipPlaying(clip);
}

bool AudioOutput::isClipPlaying(int id) const
{
	return m_impl->mixer().isClipPlaying(id);
}

void AudioOutput::stopClips()
{
	m_impl->mixer().stopClips();
}

void AudioOutput::setTrackVolume(float volume, int track)
{
	// The mixer clamps the volume to 0..1 and throws for a track out of range.
	m_impl->mixer().setTrackVolume(volume, track);
}

float AudioOutput::getTrackVolume(int track) const
{
	return m_impl->mixer().getTrackVolume(track);
}

void AudioOutput::setClipCountLimit(int track, int limit)
{
	// A negative limit means no limit, because the mixer compares limits as unsigned.
	m_impl->mixer().setClipCountLimit(track, limit);
}

void AudioOutput::setClipVolume(int id, float volume)
{
	m_impl->mixer().setClipVolume(id, volume);
}

const AudioConfiguration& AudioOutput::configuration() const
{
	return m_impl->configuration();
}

} // audio
