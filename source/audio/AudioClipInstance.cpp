/*
 * One play of a clip: its cursor, volume, track and flags. fetchData pulls bytes from the clip
 * and, for a looping play, rewinds the cursor at the end.
 */
#include <audio/AudioClipInstance.h>
#include <cstdint>

namespace audio
{

AudioClipInstance::AudioClipInstance() : volume(0.0f), id(0), track(0), loop(false), ended(false)
{
}

// volume and ended are atomics, which cannot be copied, so their values are loaded and stored one
// by one.
AudioClipInstance::AudioClipInstance(const AudioClipInstance& other) :
	clip(other.clip),
	cursor(other.cursor),
	volume(other.volume.load()),
	id(other.id),
	track(other.track),
	loop(other.loop),
	ended(other.ended.load())
{
}

AudioClipInstance& AudioClipInstance::operator=(const AudioClipInstance& other)
{
	clip = other.clip;
	cursor = other.cursor;
	volume.store(other.volume.load());
	id = other.id;
	track = other.track;
	loop = other.loop;
	ended.store(other.ended.load());
	return *this;
}

int AudioClipInstance::fetchData(void* buffer, int size)
{
	// Returns the bytes filled, at most size. A play that does not loop makes one read. Example: a
	// looping clip with 300 bytes left is asked for 1000: it reads 300, rewinds, then reads up to
	// 700 more.
	uint8_t* out = static_cast<uint8_t*>(buffer);
	int filled = 0;
	bool justRewound = false;
	do
	{
		const int read = clip->getData(out + filled, size - filled, cursor);
		if (read > 0)
		{
			filled += read;
			justRewound = false;
			continue;
		}
		// Nothing even from the start: looping would spin for ever.
		if (!loop || justRewound)
		{
			ended = true;
			break;
		}
		cursor->rewind();
		justRewound = true;
	} while (loop && filled < size);
	return filled;
}

} // audio
