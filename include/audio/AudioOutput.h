#ifndef AUDIO_AUDIOOUTPUT_H
#define AUDIO_AUDIOOUTPUT_H

#include <audio/AudioConfiguration.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioClip;
class AudioOutputImpl;

/**
 * Plays the game's sound: a software mixer whose output streams to the
 * sound device, refilled by a feeder thread of its own.
 *
 * Without a usable sound device the output still runs, silently: clips
 * advance and end in real time, and the missing device is logged once.
 */
class AudioOutput : public lang::Object
{
public:
	/**
	 * Throws lang::Exception for a configuration outside 1 or 2 channels,
	 * 8 or 16 bits and the supported sample rates.
	 */
	explicit AudioOutput(const AudioConfiguration& config);
	~AudioOutput() override;

	/** Starts the output once; always true. */
	bool startOutput();
	/** Stops the output; the mixer keeps its clips for the next start. */
	void stopOutput();
	bool isStarted() const;

	/** The source gain; takes effect at once while started, else at the next start. */
	void setMasterVolume(float volume);
	/** The stored volume; -1.0 while neither set nor ever started. */
	float getMasterVolume() const;

	int playClip(AudioClip* clip, float volume, bool loop, int track);
	void stopClip(AudioClip* clip);
	bool isClipPlaying(AudioClip* clip) const;
	bool isClipPlaying(int id) const;
	void stopClips();
	void setTrackVolume(float volume, int track);
	float getTrackVolume(int track) const;
	void setClipCountLimit(int track, int limit);
	void setClipVolume(int id, float volume);

	const AudioConfiguration& configuration() const;

	AudioOutputImpl* impl() const { return m_impl.ptr(); }

private:
	lang::Ptr<AudioOutputImpl> m_impl;

	AudioOutput(const AudioOutput&) = delete;
	AudioOutput& operator=(const AudioOutput&) = delete;
};

} // audio

#endif
