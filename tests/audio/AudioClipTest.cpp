/*
 * Checks how PCM and composite clips give out bytes through a cursor, and how a clip instance
 * loops or ends. Reading never changes a clip: all read state lives in an AudioClipCursor, which
 * holds a part index and a position. getData returns what it copied and stops at the end of a
 * part. AudioClipInstance::fetchData fills the whole buffer across the ends of parts and of loops,
 * and sets `ended` when nothing is left. The helpers build 16-bit mono clips from raw bytes and
 * read through getData.
 */
#include "Sounds.h"
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/CompositeAudioClip.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>

using namespace audiotest;

namespace
{

// 1 channel, 16 bits, 22050 Hz: 2 bytes a sample frame.
const audio::AudioConfiguration MONO16(1, 16, 22050);

lang::Ptr<audio::AudioClip> pcmClip(const Bytes& bytes)
{
	return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), MONO16);
}

lang::Ptr<audio::AudioClip> composite(const std::vector<lang::Ptr<audio::AudioClip>>& parts)
{
	return new audio::CompositeAudioClip(nullptr, parts);
}

audio::AudioClipInstance instanceOf(lang::Ptr<audio::AudioClip> clip, bool loop)
{
	audio::AudioClipInstance instance;
	instance.clip = clip;
	// Each instance gets a fresh cursor, so it starts at part 0, position 0.
	instance.cursor = new audio::AudioClipCursor();
	instance.loop = loop;
	return instance;
}

Bytes get(audio::AudioClip& clip, audio::AudioClipCursor& cursor, int size)
{
	Bytes buffer(size_t(size), 0);
	// getData returns the count of bytes it copied, and the buffer is cut to that count, so an
	// empty result means the clip has ended.
	buffer.resize(size_t(clip.getData(buffer.data(), size, &cursor)));
	return buffer;
}

} // namespace

TEST(AudioClipTest, PlainClipAdvancesItsCursor)
{
	const Bytes data = ramp(1000);
	lang::Ptr<audio::AudioClip> clip = pcmClip(data);
	EXPECT_EQ(clip->dataSize(), 1000);
	EXPECT_EQ(clip->channels(), 1);
	EXPECT_EQ(clip->sampleRate(), 22050);
	// 22050 frames/s x 1 channel x 2 bytes = 44100 bytes/s, and one block is 1 x 16 / 8 = 2 bytes.
	EXPECT_EQ(clip->byteRate(), 44100);
	EXPECT_EQ(clip->blockAlign(), 2);

	// Two cursors read the same clip without disturbing each other.
	audio::AudioClipCursor a, b;
	EXPECT_EQ(get(*clip, a, 600), ramp(600));
	EXPECT_EQ(get(*clip, b, 100), ramp(100));
	EXPECT_EQ(get(*clip, a, 600), ramp(400, 600));
	EXPECT_EQ(a.position(), 1000);
	// With `a` at 1000 of 1000 bytes, a further read gives nothing. `b`, meanwhile, is still at
	// 100.
	EXPECT_EQ(get(*clip, a, 600), Bytes());
	EXPECT_EQ(b.position(), 100);
}

TEST(AudioClipTest, CompositePlaysItsPartsInTurn)
{
	const Bytes first = ramp(1000), third = ramp(500, 7);
	lang::Ptr<audio::AudioClip> clip = composite({ pcmClip(first), pcmClip(Bytes()), pcmClip(third) });
	// 1000 + 0 + 500 = 1500 bytes in total.
	EXPECT_EQ(clip->dataSize(), 1500);
	audio::AudioClipCursor cursor;
	// A part that ends within a call ends that call; an empty part is passed over.
	EXPECT_EQ(get(*clip, cursor, 4096), first);
	EXPECT_EQ(get(*clip, cursor, 4096), third);
	EXPECT_EQ(get(*clip, cursor, 4096), Bytes());
	// The cursor stays on the last part, index 2, once all parts are read.
	EXPECT_EQ(cursor.part(), 2);
}

TEST(AudioClipTest, CompositePartEndingWithTheCallContinuesWithTheNext)
{
	lang::Ptr<audio::AudioClip> clip = composite({ pcmClip(ramp(100)), pcmClip(ramp(60, 100)) });
	audio::AudioClipCursor cursor;
	EXPECT_EQ(get(*clip, cursor, 100), ramp(100));
	// When a part ends exactly at the requested size, the next call does not return empty: it goes
	// on with the next part.
	EXPECT_EQ(get(*clip, cursor, 100), ramp(60, 100));
	EXPECT_EQ(get(*clip, cursor, 100), Bytes());
}

TEST(AudioClipTest, CompositeTakesItsFormatFromTheFirstPart)
{
	const Bytes mp3 = silentMp3(2);
	lang::Ptr<audio::AudioClip> streamed =
		new audio::AudioClip(nullptr, new io::ByteArrayInputStream(mp3.data(), int(mp3.size())), io::FileFormat::MP3);
	lang::Ptr<audio::AudioClip> withMp3 = composite({ pcmClip(ramp(10)), streamed });
	// The MP3 part's length is not known in advance, so the sum is -1.
	EXPECT_EQ(withMp3->dataSize(), -1);
	EXPECT_EQ(withMp3->channels(), 1);
	EXPECT_EQ(withMp3->sampleRate(), 22050);
	// The format comes from whichever part is first, so the same two parts give 2 channels when
	// the stream leads.
	EXPECT_EQ(composite({ streamed, pcmClip(ramp(10)) })->channels(), 2);
}

TEST(AudioClipTest, CompositeWithoutPartsIsRefused)
{
	EXPECT_THROW(composite({}), lang::Exception);
	// An empty list and a null part are both refused at construction.
	EXPECT_THROW(composite({ pcmClip(ramp(4)), nullptr }), lang::Exception);
}

TEST(AudioClipTest, LoopingInstanceWrapsAroundTheEnd)
{
	audio::AudioClipInstance instance = instanceOf(pcmClip(ramp(100)), true);
	Bytes buffer(250, 0);
	ASSERT_EQ(instance.fetchData(buffer.data(), 250), 250);
	Bytes expected = ramp(100);
	expected.insert(expected.end(), expected.begin(), expected.end());
	expected.insert(expected.end(), expected.begin(), expected.begin() + 50);
	// 250 = 100 + 100 + 50: two whole passes and half of a third.
	EXPECT_EQ(buffer, expected);
	EXPECT_EQ(instance.cursor->position(), 50);
	// Looping never sets `ended`.
	EXPECT_FALSE(instance.ended);
}

TEST(AudioClipTest, LoopingCompositeStartsAgainAtItsFirstPart)
{
	audio::AudioClipInstance instance = instanceOf(composite({ pcmClip(ramp(30)), pcmClip(ramp(20, 30)) }), true);
	Bytes buffer(60, 0);
	// The first part's end leaves the rest of that call's buffer to the second.
	ASSERT_EQ(instance.fetchData(buffer.data(), 60), 60);
	Bytes expected = ramp(30);
	Bytes tail = ramp(20, 30);
	expected.insert(expected.end(), tail.begin(), tail.end());
	expected.insert(expected.end(), expected.begin(), expected.begin() + 10);
	EXPECT_EQ(buffer, expected);
	EXPECT_EQ(instance.cursor->part(), 0);
	// 60 = 30 + 20 + 10, so the loop restarted at part 0 and stopped 10 bytes into it.
	EXPECT_EQ(instance.cursor->position(), 10);
}

TEST(AudioClipTest, InstanceWithoutLoopEndsWithItsClip)
{
	audio::AudioClipInstance instance = instanceOf(pcmClip(ramp(300)), false);
	instance.cursor->setPosition(200);
	Bytes buffer(250, 0);
	EXPECT_EQ(instance.fetchData(buffer.data(), 250), 100);
	EXPECT_FALSE(instance.ended);
	EXPECT_EQ(instance.fetchData(buffer.data(), 250), 0);
	// The fetch that reaches the end returns the last 100 bytes without ending. `ended` is set
	// only by the following fetch, which returns nothing.
	EXPECT_TRUE(instance.ended);
}

// A clip with no data at all must end its play even when it loops; looping it
// would keep the feeder thread busy for ever.
TEST(AudioClipTest, EmptyClipNeverLoops)
{
	const lang::Ptr<audio::AudioClip> clips[] = {
		pcmClip(Bytes()),
		composite({ pcmClip(Bytes()), pcmClip(Bytes()) }),
	};
	for (const lang::Ptr<audio::AudioClip>& clip : clips)
	{
		audio::AudioClipInstance instance = instanceOf(clip, true);
		Bytes buffer(64, 0);
		// Wrapping finds no bytes to read, so the first fetch returns 0 and ends the play instead
		// of looping.
		EXPECT_EQ(instance.fetchData(buffer.data(), 64), 0);
		EXPECT_TRUE(instance.ended);
	}
}

TEST(AudioClipTest, CopiesShareClipAndCursor)
{
	lang::Ptr<audio::AudioClip> clip = pcmClip(ramp(10));
	audio::AudioClipInstance a = instanceOf(clip, true);
	a.volume = 0.5f;
	a.id = 7;
	a.track = 3;
	audio::AudioClipInstance b(a);
	audio::AudioClipInstance c;
	c = b;
	// Four references: the local `clip` and the three instances, so copying an instance shares the
	// clip and does not duplicate it.
	EXPECT_EQ(clip->referenceCount(), 4);
	EXPECT_EQ(c.cursor.ptr(), a.cursor.ptr());
	EXPECT_EQ(c.volume, 0.5f);
	EXPECT_EQ(c.id, 7);
	EXPECT_EQ(c.track, 3);
	EXPECT_TRUE(c.loop);
}
