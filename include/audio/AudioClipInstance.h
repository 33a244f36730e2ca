#ifndef AUDIO_AUDIOCLIPINSTANCE_H
#define AUDIO_AUDIOCLIPINSTANCE_H

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <lang/Ptr.h>
#include <atomic>

namespace audio
{

/**
 * One play of a clip, as the mixer keeps it. Copies hold their own
 * references to the clip and the cursor.
 *
 * Volume and the ended flag are atomic: the main thread changes them while
 * the feeder thread may be mixing this play.
 */
class AudioClipInstance
{
public:
	lang::Ptr<AudioClip> clip;
	lang::Ptr<AudioClipCursor> cursor;
	std::atomic<float> volume;
	int id;
	int track;
	bool loop;
	std::atomic<bool> ended;

	AudioClipInstance();
	AudioClipInstance(const AudioClipInstance& other);
	AudioClipInstance& operator=(const AudioClipInstance& other);

	/**
	 * Fills up to size bytes. A looping play wraps around the clip's end
	 * until the buffer is full; a clip that gives nothing even right after
	 * the wrap ends the play instead of looping for ever. A play that does
	 * not loop makes one read and ends when the clip has no more data.
	 * Returns the bytes filled.
	 */
	int fetchData(void* buffer, int size);
};

} // audio

#endif
