/*
 * Checks AudioMixer's mixing arithmetic and its bookkeeping of plays by building PCM clips from
 * sample lists and reading back what mixUnlimited16 or mixUnlimited8 writes. Each fixture test
 * gets a mixer that is already started. A clip is queued with playClip, which returns an id or -1,
 * and that id then drives setClipVolume and isClipPlaying. Mixing both renders samples and moves
 * plays forward or ends them, so the tests mix in steps before they check what has ended. A last
 * stress test runs a feeder thread that mixes while the main thread changes plays.
 */
#include "Sounds.h"
#include "support/BoundedWait.h"
#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace audiotest;

namespace
{

// These match the configuration clip16 and clip8 give their clips, so mixing needs no rate or
// width conversion.
const audio::AudioConfiguration MONO16(1, 16, 22050);
const audio::AudioConfiguration STEREO16(2, 16, 22050);
const audio::AudioConfiguration MONO8(1, 8, 22050);

lang::Ptr<audio::AudioClip> clip16(const std::vector<int16_t>& samples, int channels = 1)
{
	const Bytes bytes = pcm16(samples);
	return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), audio::AudioConfiguration(channels, 16, 22050));
}

lang::Ptr<audio::AudioClip> mp3Clip()
{
	const Bytes bytes = silentMp3(3);
	return new audio::AudioClip(nullptr, new io::ByteArrayInputStream(bytes.data(), int(bytes.size())), io::FileFormat::MP3);
}

lang::Ptr<audio::AudioClip> clip8(const Bytes& bytes)
{
	return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), MONO8);
}

// samples counts 16-bit values across all channels, so 8 samples at STEREO16 are 4 frames.
std::vector<int16_t> mix16(audio::AudioMixer& mixer, int samples, const audio::AudioConfiguration& config = MONO16)
{
	// Prefilled with 0xCD so any byte the mixer leaves untouched shows up as a mismatch;
	// FullVolumeReproducesTheClip expects zeros past the clip's end, so the whole buffer gets
	// written.
	Bytes out(size_t(samples) * 2, 0xCD);
	mixer.mixUnlimited16(config, out.data(), unsigned(out.size()));
	return samples16(out);
}

Bytes mix8(audio::AudioMixer& mixer, int size)
{
	Bytes out(size_t(size), 0xCD);
	mixer.mixUnlimited8(MONO8, out.data(), unsigned(size));
	return out;
}

// Every test in the fixture starts from a fresh mixer on which start has already been called.
class AudioMixerTest : public ::testing::Test
{
protected:
	void SetUp() override { mixer.start(); }
	audio::AudioMixer mixer;
};

} // namespace

TEST_F(AudioMixerTest, FullVolumeReproducesTheClip)
{
	// The extremes -32768 and 32767 show that full volume copies the samples exactly, with no
	// rounding or clipping. The 8 samples are mixed into 12, so the last 4 must be silence.
	const std::vector<int16_t> samples = { 0, 1, -1, 1000, -32768, 32767, 12345, -4321 };
	lang::Ptr<audio::AudioClip> clip = clip16(samples);
	ASSERT_GE(mixer.playClip(clip, 1.0f, false, 0), 0);
	std::vector<int16_t> expected = samples;
	expected.resize(12, 0);
	EXPECT_EQ(mix16(mixer, 12), expected);
}

// The expected values fit a gain of 4096 per unit of volume. 0.5 × 0.5 gives 1024, and 1000 × 1024
// / 4096 = 250. 0.0001 gives 0.4, which truncates to 0. At the 65535 cap, 1000 × 65535 / 4096 =
// 15999.7, kept as 15999, while -32768 at the cap falls far below the range and clips back to
// -32768.
TEST_F(AudioMixerTest, GainIsVolumeTimesTrackVolumeInFixedPoint)
{
	struct Case
	{
		float volume, trackVolume;
		int16_t sample, expected;
	} cases[] = {
		{ 0.5f, 0.5f, 1000, 250 },
		{ 0.5f, 1.0f, -1000, -500 },
		{ 0.0001f, 1.0f, 20000, 0 }, // gain below 1 mixes nothing
		// Volumes beyond what the fixed-point gain holds are kept at its top
		// (gain 65535) instead of overflowing it.
		{ 100.0f, 1.0f, 1000, 15999 },
		{ 1e30f, 1.0f, -32768, -32768 },
		{ std::numeric_limits<float>::infinity(), 1.0f, 1000, 15999 },
		{ std::numeric_limits<float>::quiet_NaN(), 1.0f, 1000, 0 },
		{ -3.0f, 1.0f, 1000, 0 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.volume);
		// A fresh mixer per case keeps the previous case's play and track volume out of this
		// sample.
		audio::AudioMixer m;
		m.start();
		m.setTrackVolume(c.trackVolume, 2);
		lang::Ptr<audio::AudioClip> clip = clip16({ c.sample });
		ASSERT_GE(m.playClip(clip, c.volume, false, 2), 0);
		EXPECT_EQ(mix16(m, 1)[0], c.expected);
	}
}

TEST_F(AudioMixerTest, ClipVolumeChangesAreClampedToo)
{
	lang::Ptr<audio::AudioClip> clip = clip16(std::vector<int16_t>(4, 1000));
	const int id = mixer.playClip(clip, 1.0f, false, 0);
	// 1e9 hits the same 65535 gain cap that playClip's volume does, turning 1000 into 15999.
	mixer.setClipVolume(id, 1e9f);
	EXPECT_EQ(mix16(mixer, 1)[0], 15999);
	mixer.setClipVolume(id, 0.25f);
	EXPECT_EQ(mix16(mixer, 1)[0], 250);
	mixer.setClipVolume(id + 100, 1.0f); // unknown id: nothing changes
	EXPECT_EQ(mix16(mixer, 1)[0], 250);
}

TEST_F(AudioMixerTest, SumsAreClippedToTheSampleRange)
{
	lang::Ptr<audio::AudioClip> high = clip16({ 30000, -30000, 100 });
	lang::Ptr<audio::AudioClip> low = clip16({ 30000, -30000, -300 });
	mixer.playClip(high, 1.0f, false, 0);
	mixer.playClip(low, 1.0f, false, 1);
	// 30000 + 30000 = 60000 clips to 32767, and the negative pair clips to -32768, while 100 +
	// -300 = -200 lies in range and passes unchanged.
	EXPECT_EQ(mix16(mixer, 3), std::vector<int16_t>({ 32767, -32768, -200 }));
}

// The expected bytes fit unsigned samples centred on 128: each sample's offset from 128 is scaled
// and summed, then the result is clipped and shifted back.
TEST_F(AudioMixerTest, EightBitOutput)
{
	lang::Ptr<audio::AudioClip> a = clip8({ 0, 128, 200, 255 });
	lang::Ptr<audio::AudioClip> b = clip8({ 0, 128, 128, 255 });
	mixer.playClip(a, 1.0f, false, 0);
	EXPECT_EQ(mix8(mixer, 4), Bytes({ 0, 128, 200, 255 }));
	mixer.stopClips();
	mixer.playClip(a, 1.0f, false, 0);
	mixer.playClip(b, 1.0f, false, 0);
	// 0 and 0 give -128 + -128 = -256, clipped to 0. 200 and 128 give 200. 255 and 255 clip at
	// 255. The fifth byte is 128, silence, because both 4-byte clips have ended.
	EXPECT_EQ(mix8(mixer, 5), Bytes({ 0, 128, 200, 255, 128 }));
	mixer.playClip(a, 0.5f, false, 0);
	// Only the half-volume play remains, so 0 becomes 128 - 64 = 64, 200 becomes 128 + 36 = 164,
	// and 255 becomes 128 + 63 = 191, where 63.5 is cut to 63.
	EXPECT_EQ(mix8(mixer, 4), Bytes({ 64, 128, 164, 191 }));
}

TEST_F(AudioMixerTest, MonoClipOnStereoOutputFillsBothChannels)
{
	lang::Ptr<audio::AudioClip> mono = clip16({ 100, -200, 300, -400, 500 });
	lang::Ptr<audio::AudioClip> stereo = clip16({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 2);
	mixer.playClip(mono, 1.0f, false, 0);
	mixer.playClip(stereo, 1.0f, false, 1);
	// Four output frames take four mono samples and four stereo frames.
	EXPECT_EQ(mix16(mixer, 8, STEREO16), std::vector<int16_t>({ 101, 102, -197, -196, 305, 306, -393, -392 }));
	// The mono clip's fifth sample, 500, plus the stereo clip's fifth frame, 9 and 10, gives 509
	// and 510. Both clips are then used up, so the last frame is silent.
	EXPECT_EQ(mix16(mixer, 4, STEREO16), std::vector<int16_t>({ 509, 510, 0, 0 }));
}

TEST_F(AudioMixerTest, SilentClipStillAdvances)
{
	lang::Ptr<audio::AudioClip> clip = clip16(std::vector<int16_t>(10, 5000));
	const int id = mixer.playClip(clip, 0.0001f, false, 0);
	// The 0.0001 volume truncates to a zero gain, yet the position still moves over 6 of the 10
	// samples.
	EXPECT_EQ(mix16(mixer, 6), std::vector<int16_t>(6, 0));
	EXPECT_TRUE(mixer.isClipPlaying(id));
	mix16(mixer, 6);
	mix16(mixer, 6);
	// Eighteen samples mixed is well past the clip's ten, so the play has ended, whether asked by
	// id or by clip.
	EXPECT_FALSE(mixer.isClipPlaying(id));
	EXPECT_FALSE(mixer.isClipPlaying(clip));
}

TEST_F(AudioMixerTest, LoopedClipKeepsPlaying)
{
	std::vector<int16_t> samples;
	for (int i = 0; i < 50; ++i)
		samples.push_back(int16_t(i));
	lang::Ptr<audio::AudioClip> clip = clip16(samples);
	const int id = mixer.playClip(clip, 1.0f, true, 0);
	// 125 samples span two and a half passes of the 50-sample clip, so sample i must be i % 50,
	// with no gap at the wrap.
	const std::vector<int16_t> out = mix16(mixer, 125);
	for (int i = 0; i < 125; ++i)
		ASSERT_EQ(out[size_t(i)], i % 50);
	EXPECT_TRUE(mixer.isClipPlaying(id));
	// Stopping by clip ends the looping play too; after that the mixer outputs silence.
	mixer.stopClip(clip);
	EXPECT_FALSE(mixer.isClipPlaying(id));
	EXPECT_EQ(mix16(mixer, 3), std::vector<int16_t>(3, 0));
}

TEST_F(AudioMixerTest, ClipCountLimitPerTrack)
{
	lang::Ptr<audio::AudioClip> shortClip = clip16({ 1 });
	lang::Ptr<audio::AudioClip> longClip = clip16(std::vector<int16_t>(100, 1));
	// Track 3 takes at most two plays at a time.
	mixer.setClipCountLimit(3, 2);
	EXPECT_GE(mixer.playClip(shortClip, 1.0f, false, 3), 0);
	EXPECT_GE(mixer.playClip(longClip, 1.0f, false, 3), 0);
	// Both places are taken, so a third play is refused with -1.
	EXPECT_EQ(mixer.playClip(longClip, 1.0f, false, 3), -1);
	EXPECT_GE(mixer.playClip(longClip, 1.0f, false, 4), 0) << "other tracks are not limited";
	EXPECT_EQ(mixer.getPlayingClipCount(3), 2);
	mix16(mixer, 2); // the short clip ends
	mix16(mixer, 2);
	EXPECT_EQ(mixer.getPlayingClipCount(3), 1);
	// With the one-sample clip ended, a place is free again.
	EXPECT_GE(mixer.playClip(longClip, 1.0f, false, 3), 0);

	// A limit of 0 refuses every play, while a negative limit, such as -7 below, lets plays
	// through.
	mixer.setClipCountLimit(5, 0);
	EXPECT_EQ(mixer.playClip(shortClip, 1.0f, false, 5), -1);
	mixer.setClipCountLimit(5, -7);
	EXPECT_GE(mixer.playClip(shortClip, 1.0f, false, 5), 0);
}

TEST_F(AudioMixerTest, IdsAreNeverReused)
{
	lang::Ptr<audio::AudioClip> clip = clip16({ 1 });
	const int first = mixer.playClip(clip, 1.0f, false, 0);
	mix16(mixer, 4);
	mix16(mixer, 4);
	// The first play has ended during the mixes. The new play gets a different id, so the stale id
	// reports not playing while the new one plays.
	const int second = mixer.playClip(clip, 1.0f, false, 1);
	EXPECT_NE(first, second);
	EXPECT_FALSE(mixer.isClipPlaying(first));
	EXPECT_TRUE(mixer.isClipPlaying(second));
}

TEST_F(AudioMixerTest, StoppedMixerRefusesClips)
{
	lang::Ptr<audio::AudioClip> clip = clip16({ 1, 2 });
	const int id = mixer.playClip(clip, 1.0f, true, 0);
	// stop refuses new plays but leaves the running loop in place.
	mixer.stop();
	EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 0), -1);
	EXPECT_EQ(mixer.playClip(clip, 1.0f, false, 99), -1) << "the track is not even looked at";
	EXPECT_TRUE(mixer.isClipPlaying(id)) << "plays already running are kept";
	// A null clip is refused whether the mixer is stopped or started.
	EXPECT_EQ(mixer.playClip(nullptr, 1.0f, false, 0), -1);
	mixer.start();
	EXPECT_EQ(mixer.playClip(nullptr, 1.0f, false, 0), -1);
}

TEST_F(AudioMixerTest, TracksOutsideZeroToSevenThrow)
{
	lang::Ptr<audio::AudioClip> clip = clip16({ 1 });
	for (int track : { 8, -1, 1000 })
	{
		SCOPED_TRACE(track);
		const std::string message = "Track " + std::to_string(track) + " out of bounds! Range [0-7]";
		try
		{
			mixer.playClip(clip, 1.0f, false, track);
			ADD_FAILURE() << "playClip";
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(std::string(e.what()), message);
		}
		// Each of these track-taking calls throws for the same out-of-range tracks as playClip.
		EXPECT_THROW(mixer.getPlayingClipCount(track), lang::Exception);
		EXPECT_THROW(mixer.setTrackVolume(1.0f, track), lang::Exception);
		EXPECT_THROW(mixer.getTrackVolume(track), lang::Exception);
		EXPECT_THROW(mixer.setClipCountLimit(track, 1), lang::Exception);
	}
	EXPECT_EQ(mixer.getPlayingClipCount(0), 0) << "a refused start leaves nothing behind";
}

TEST_F(AudioMixerTest, TrackVolumeIsKeptWithinZeroAndOne)
{
	// Each pair is the volume set and the volume read back: values are clamped to [0, 1], and NaN
	// reads back as 0.
	const float cases[][2] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.25f, 0.25f },
		{ std::numeric_limits<float>::quiet_NaN(), 0.0f } };
	for (const auto& c : cases)
	{
		mixer.setTrackVolume(c[0], 6);
		EXPECT_EQ(mixer.getTrackVolume(6), c[1]) << c[0];
	}
	// Track 0, untouched here, keeps the default volume of 1.0.
	EXPECT_EQ(mixer.getTrackVolume(0), 1.0f);
}

TEST_F(AudioMixerTest, PendingPlaysCanBeStoppedAndAdjusted)
{
	lang::Ptr<audio::AudioClip> a = clip16({ 1000, 1000 });
	lang::Ptr<audio::AudioClip> b = clip16({ 10, 10 });
	// Neither play has been mixed yet, but setClipVolume and stopClip still act on them, so only a
	// plays, at half of 1000.
	const int ida = mixer.playClip(a, 1.0f, false, 0);
	const int idb = mixer.playClip(b, 1.0f, false, 0);
	mixer.setClipVolume(ida, 0.5f);
	mixer.stopClip(b);
	EXPECT_FALSE(mixer.isClipPlaying(idb));
	EXPECT_EQ(mix16(mixer, 2), std::vector<int16_t>({ 500, 500 }));
}

// The main thread starts, stops and adjusts plays, and drops its references
// to clips, while the feeder thread mixes. Run under ThreadSanitizer this
// checks the locking and the reference counts shared between the two.
TEST(AudioMixerStressTest, MainThreadAgainstFeederThread)
{
	audio::AudioMixer mixer;
	mixer.start();
	std::atomic<bool> done(false);
	std::atomic<int> mixes(0);
	// Each pass mixes 1024 bytes, which is 256 stereo 16-bit frames, until done is set.
	std::thread feeder([&] {
		std::vector<uint8_t> out(1024);
		while (!done)
		{
			mixer.mixUnlimited16(STEREO16, out.data(), unsigned(out.size()));
			++mixes;
		}
	});

	std::vector<int16_t> samples(300);
	for (size_t i = 0; i < samples.size(); ++i)
		samples[i] = int16_t(i * 37);
	// Each round varies its calls by round number. Mono and stereo clips alternate, every third
	// play loops, and the track volume steps through 0, 0.25, 0.5 and 0.75. Every fifth round
	// limits the track to 3 plays while other rounds lift the limit with -1. Every seventh round
	// stops the clip, and every 101st stops them all.
	for (int round = 0; round < 2000; ++round)
	{
		// Now and then a streamed MP3 clip, whose reader shares the decoder
		// library's set-up count with every other MP3 reader.
		lang::Ptr<audio::AudioClip> clip = round % 50 == 0 ? mp3Clip() : clip16(samples, 1 + round % 2);
		// Cycling by TRACK_COUNT keeps each track in range, so none of the calls below throws.
		const int track = round % audio::AudioMixer::TRACK_COUNT;
		const int id = mixer.playClip(clip, 0.5f, round % 3 == 0, track);
		// id is -1 when the track's limit refused the play; the calls below still run with it.
		mixer.setClipVolume(id, float(round % 10) / 10.0f);
		mixer.setTrackVolume(float(round % 4) / 4.0f, track);
		mixer.setClipCountLimit(track, round % 5 == 0 ? 3 : -1);
		mixer.isClipPlaying(id);
		mixer.getPlayingClipCount(track);
		if (round % 7 == 0)
			mixer.stopClip(clip);
		if (round % 101 == 0)
			mixer.stopClips();
		// The clip reference goes here; the mixer's copies keep it alive.
	}
	mixer.stopClips();
	// Polls each millisecond, up to HANG_BOUND, until the feeder has mixed at least 10 times, so a
	// starved feeder is reported instead of passing silently.
	const bool mixed = testsupport::waitUntil([&] { return mixes >= 10; }, testsupport::HANG_BOUND,
		std::chrono::milliseconds(1));
	done = true;
	feeder.join();
	EXPECT_TRUE(mixed) << "the feeder thread mixed " << mixes << " times in " << testsupport::HANG_BOUND.count() << " s";
	// With the feeder joined and every play stopped, this flush must leave no track counting a
	// play.
	mixer.flushQueueAndRemoveEndedClips();
	for (int track = 0; track < audio::AudioMixer::TRACK_COUNT; ++track)
		EXPECT_EQ(mixer.getPlayingClipCount(track), 0);
}
