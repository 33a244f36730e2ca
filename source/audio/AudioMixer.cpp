/*
 * Mixes many plays of clips into one buffer of 8- or 16-bit PCM. New plays go into m_pending under
 * the mutex and join m_live at the start of each mix, where ended plays are dropped. Each live
 * play is read, scaled in fixed point by its own volume times its track's volume, and summed into
 * a 32-bit accumulator. The sums are then clamped to the sample range. playClip refuses every play
 * until start() is called.
 */
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioMixer.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/log.h>
#include <algorithm>
#include <mutex>
#include <cstring>

namespace audio
{

namespace
{

// lang::Mutex is BasicLockable.
using Lock = std::lock_guard<lang::Mutex>;

} // namespace

constexpr float AudioMixer::MAX_VOLUME;

// Every track starts at full volume with limit -1, which playClip compares as unsigned, so there
// is no limit.
AudioMixer::AudioMixer() : m_nextId(0), m_running(false)
{
	for (int i = 0; i < TRACK_COUNT; ++i)
	{
		m_trackVolumes[i] = 1.0f;
		m_clipCountLimits[i] = -1;
	}
}

AudioMixer::~AudioMixer()
{
}

void AudioMixer::start()
{
	m_running = true;
}

void AudioMixer::stop()
{
	m_running = false;
}

void AudioMixer::checkTrack(int track)
{
	if (track < 0 || track >= TRACK_COUNT)
		throw lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACK_COUNT - 1));
}

float AudioMixer::clampClipVolume(float volume)
{
	// !(volume > 0) is also true for NaN, so any volume that is not positive, NaN included,
	// becomes 0.
	if (!(volume > 0.0f))
		return 0.0f;
	return volume < MAX_VOLUME ? volume : MAX_VOLUME;
}

int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track)
{
	if (!m_running)
		return -1;
	Lock lock(m_mutex);
	const int playing = getPlayingClipCount(track);
	// Comparing as unsigned turns a negative limit into the largest value, so -1 allows any count.
	// A limit of 2 with 2 plays on the track refuses a third. The track is checked, and throws,
	// before a null clip is looked at.
	if (unsigned(playing) >= unsigned(m_clipCountLimits[track].load()) || !clip)
		return -1;
	AudioClipInstance instance;
	instance.clip = clip;
	instance.cursor = new AudioClipCursor();
	instance.volume = clampClipVolume(volume);
	instance.loop = loop;
	instance.track = track;
	// Ids count up from 0 for each mixer and are taken under the mutex.
	instance.id = m_nextId++;
	m_pending.push_back(instance);
	return instance.id;
}

int AudioMixer::getPlayingClipCount(int track)
{
	checkTrack(track);
	Lock lock(m_mutex);
	int count = 0;
	// Both lists are searched, so a play queued since the last mix already counts as playing.
	for (const std::vector<AudioClipInstance>* list : { &m_pending, &m_live })
		for (const AudioClipInstance& instance : *list)
			if (instance.track == track && !instance.ended)
				++count;
	return count;
}

bool AudioMixer::isClipPlaying(AudioClip* clip)
{
	Lock lock(m_mutex);
	for (const std::vector<AudioClipInstance>* list : { &m_pending, &m_live })
		for (const AudioClipInstance& instance : *list)
			if (instance.clip.ptr() == clip && !instance.ended)
				return true;
	return false;
}

bool AudioMixer::isClipPlaying(int id)
{
	Lock lock(m_mutex);
	for (const std::vector<AudioClipInstance>* list : { &m_pending, &m_live })
		for (const AudioClipInstance& instance : *list)
			if (instance.id == id && !instance.ended)
				return true;
	return false;
}

void AudioMixer::stopClip(AudioClip* clip)
{
	Lock lock(m_mutex);
	// Plays are only marked ended here; the next mix removes them from m_live.
	for (std::vector<AudioClipInstance>* list : { &m_pending, &m_live })
		for (AudioClipInstance& instance : *list)
			if (instance.clip.ptr() == clip)
				instance.ended = true;
}

void AudioMixer::stopClips()
{
	Lock lock(m_mutex);
	for (std::vector<AudioClipInstance>* list : { &m_pending, &m_live })
		for (AudioClipInstance& instance : *list)
			instance.ended = true;
}

void AudioMixer::setClipVolume(int id, float volume)
{
	Lock lock(m_mutex);
	for (std::vector<AudioClipInstance>* list : { &m_pending, &m_live })
		for (AudioClipInstance& instance : *list)
			if (instance.id == id)
				instance.volume = clampClipVolume(volume);
}

void AudioMixer::setTrackVolume(float volume, int track)
{
	checkTrack(track);
	// Track volume is clamped to 0..1, with NaN becoming 0. Clip volume may go up to MAX_VOLUME.
	if (!(volume > 0.0f))
		volume = 0.0f;
	else if (volume > 1.0f)
		volume = 1.0f;
	m_trackVolumes[track] = volume;
}

float AudioMixer::getTrackVolume(int track) const
{
	checkTrack(track);
	return m_trackVolumes[track];
}

void AudioMixer::setClipCountLimit(int track, int limit)
{
	checkTrack(track);
	m_clipCountLimits[track] = limit;
}

void AudioMixer::flushQueueAndRemoveEndedClips()
{
	// Runs at the start of every mix. A play that ended before it was ever mixed is appended and
	// removed in the same call.
	Lock lock(m_mutex);
	m_live.insert(m_live.end(), m_pending.begin(), m_pending.end());
	m_live.erase(std::remove_if(m_live.begin(), m_live.end(),
					 [](const AudioClipInstance& instance) { return instance.ended.load(); }),
		m_live.end());
	m_pending.clear();
}

// A failing read (a damaged stream) ends that one play; the mix goes on.
int AudioMixer::fetch(AudioClipInstance& instance, void* buffer, int size)
{
	try
	{
		return instance.fetchData(buffer, size);
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("Audio", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
			"Stopping clip %d after a read error: %s", instance.id, e.what());
		instance.ended = true;
		return 0;
	}
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& config, void* output, unsigned size)
{
	// size counts bytes of 16-bit samples across all channels, so 1024 bytes make 512 accumulator
	// slots.
	const unsigned samples = size / 2;
	m_fetchBuffer.resize(size);
	m_accumulator.assign(samples, 0);
	flushQueueAndRemoveEndedClips();

	int32_t* acc = m_accumulator.data();
	for (AudioClipInstance& instance : m_live)
	{
		if (instance.ended)
			continue;
		// A mono clip on a stereo output fetches half the bytes and writes each sample to both
		// channels. For 1024 output bytes it fetches 512 bytes, which is 256 samples feeding left
		// and right.
		const bool monoToStereo = config.channels == 2 && instance.clip->channels() == 1;
		const int want = int(monoToStereo ? size / 2 : size);
		const int got = fetch(instance, m_fetchBuffer.data(), want);
		// Gain is fixed point with 4096 as unity. Volume 0.5 on a track at 1.0 gives 2048, so a
		// sample of 1000 adds (2048*1000)>>12 = 500. A gain below 1 skips the play, though its
		// data was already fetched and its cursor moved.
		const int gain = int(instance.volume.load() * m_trackVolumes[instance.track].load() * 4096.0);
		if (gain < 1 || got <= 0)
			continue;
		const uint8_t* in = m_fetchBuffer.data();
		const int count = got / 2;
		if (monoToStereo)
		{
			for (int i = 0; i < count; ++i)
			{
				int16_t s;
				std::memcpy(&s, in + 2 * i, 2);
				const int32_t v = (gain * int32_t(s)) >> 12;
				acc[2 * i] += v;
				acc[2 * i + 1] += v;
			}
		}
		else
		{
			for (int i = 0; i < count; ++i)
			{
				int16_t s;
				std::memcpy(&s, in + 2 * i, 2);
				acc[i] += (gain * int32_t(s)) >> 12;
			}
		}
	}

	uint8_t* out = static_cast<uint8_t*>(output);
	for (unsigned i = 0; i < samples; ++i)
	{
		const int32_t v = acc[i];
		// Sums beyond the 16-bit range are clamped rather than wrapped.
		const int16_t s = int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
		std::memcpy(out + 2 * i, &s, 2);
	}
}

void AudioMixer::mixUnlimited8(const AudioConfiguration&, void* output, unsigned size)
{
	m_fetchBuffer.resize(size);
	m_accumulator.assign(size, 0);
	flushQueueAndRemoveEndedClips();

	int32_t* acc = m_accumulator.data();
	for (AudioClipInstance& instance : m_live)
	{
		if (instance.ended)
			continue;
		const int got = fetch(instance, m_fetchBuffer.data(), int(size));
		// Unity is 256 here. 8-bit samples are unsigned around 128, so silence at 128 adds 0.
		const int gain = int(instance.volume.load() * m_trackVolumes[instance.track].load() * 256.0);
		if (gain < 1 || got <= 0)
			continue;
		const uint8_t* in = m_fetchBuffer.data();
		for (int i = 0; i < got; ++i)
			acc[i] += (gain * (int32_t(in[i]) - 128)) >> 8;
	}

	uint8_t* out = static_cast<uint8_t*>(output);
	for (unsigned i = 0; i < size; ++i)
	{
		// Adding 128 back returns to unsigned samples: a sum of -20 gives 108, and anything past
		// 0..255 is clamped.
		const int32_t v = acc[i] + 128;
		out[i] = uint8_t(v > 255 ? 255 : (v < 0 ? 0 : v));
	}
}

} // audio
