#ifndef AUDIO_AUDIOMIXER_H
#define AUDIO_AUDIOMIXER_H

#include <audio/AudioClipInstance.h>
#include <audio/AudioConfiguration.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <atomic>
#include <cstdint>
#include <vector>

namespace audio
{

class AudioClip;

/**
 * Mixes the clips that play, each on one of eight tracks with its own
 * volume, into 16-bit or 8-bit PCM in fixed point with clipping. Clips
 * must already have the output's sample size and rate; a mono clip on
 * 16-bit stereo output goes to both channels.
 *
 * The main thread starts, stops and adjusts clips; the output's feeder
 * thread mixes. The recursive mutex guards the pending queue and the live
 * list's membership; only the feeder thread changes the membership, inside
 * flushQueueAndRemoveEndedClips().
 */
class AudioMixer : public lang::Object
{
public:
	enum
	{
		TRACK_COUNT = 8,
	};

	/**
	 * The largest volume a play keeps: at full track volume its 16-bit gain
	 * (volume x 4096) stays within what one sample's product can hold.
	 */
	static constexpr float MAX_VOLUME = 65535.0f / 4096.0f;

	AudioMixer();
	~AudioMixer() override;

	/** New clips are accepted after start() and refused after stop(). */
	void start();
	void stop();
	bool isRunning() const { return m_running.load(); }

	/**
	 * Starts one play of the clip and returns its id, or -1 when the mixer
	 * is stopped, the track is at its clip-count limit or there is no clip.
	 * The volume is kept within 0 .. MAX_VOLUME. A track outside 0..7 throws.
	 */
	int playClip(AudioClip* clip, float volume, bool loop, int track);

	/** Plays of the track that have not ended, pending ones included. */
	int getPlayingClipCount(int track);

	bool isClipPlaying(AudioClip* clip);
	bool isClipPlaying(int id);

	/** Ends every play of the clip; pending ones too. */
	void stopClip(AudioClip* clip);
	/** Ends every play. */
	void stopClips();

	/** Volume of one play, kept within 0 .. MAX_VOLUME; an unknown id changes nothing. */
	void setClipVolume(int id, float volume);

	/** Kept within 0.0 .. 1.0. */
	void setTrackVolume(float volume, int track);
	float getTrackVolume(int track) const;

	/** Most plays at once on the track; any negative value means no limit. */
	void setClipCountLimit(int track, int limit);

	/** Moves pending plays to the live list and drops the ended ones. */
	void flushQueueAndRemoveEndedClips();

	/** Fills size bytes of 16-bit output in the given format with the next mixed samples. */
	void mixUnlimited16(const AudioConfiguration& config, void* output, unsigned size);

	/** Fills size bytes of 8-bit output with the next mixed samples. */
	void mixUnlimited8(const AudioConfiguration& config, void* output, unsigned size);

	/** A volume as a play keeps it: NaN and negatives give 0, the top is MAX_VOLUME. */
	static float clampClipVolume(float volume);

private:
	lang::Mutex m_mutex;
	std::atomic<float> m_trackVolumes[TRACK_COUNT];
	std::atomic<int> m_clipCountLimits[TRACK_COUNT];
	std::vector<uint8_t> m_fetchBuffer;
	std::vector<int32_t> m_accumulator;
	std::vector<AudioClipInstance> m_live;
	std::vector<AudioClipInstance> m_pending;
	int m_nextId;
	std::atomic<bool> m_running;

	static void checkTrack(int track);
	int fetch(AudioClipInstance& instance, void* buffer, int size);
};

} // audio

#endif
