#include "Sounds.h"
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace audiotest;

namespace
{

Bytes fixture(const std::string& name)
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	const std::string path = std::string(root ? root : ".") + "/tests/audio/data/" + name;
	std::ifstream in(path, std::ios::binary);
	EXPECT_TRUE(in.good()) << path;
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

lang::Ptr<io::InputStream> streamOf(const Bytes& bytes)
{
	return new io::ByteArrayInputStream(bytes.data(), int(bytes.size()));
}

lang::Ptr<audio::AudioReader> wavReader(const Bytes& bytes)
{
	return new audio::AudioReader(streamOf(bytes), io::FileFormat::WAV);
}

Bytes readAll(audio::AudioReader& reader, int step = 4096)
{
	Bytes out;
	Bytes buffer(size_t(step), 0);
	for (;;)
	{
		const int n = reader.readData(buffer.data(), int(out.size()), step);
		if (n <= 0)
			break;
		out.insert(out.end(), buffer.begin(), buffer.begin() + n);
	}
	return out;
}

std::string errorOf(const Bytes& bytes, io::FileFormat format)
{
	try
	{
		audio::AudioReader reader(streamOf(bytes), format);
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "";
}

const Bytes SAMPLES = pcm16({ 1, -2, 300, -32768, 32767, 7 });

struct WavCase
{
	const char* name;
	Bytes file;
	// Empty: the file reads and gives the samples; else the start of the message.
	std::string error;
	// The samples it gives: SAMPLES unless set.
	const Bytes* samples = nullptr;
};

} // namespace

TEST(AudioReaderTest, WavFilesGiveTheirSamplesOrAClearError)
{
	const Bytes oddList = { 'I', 'N', 'F', 'O', 'a', 'b', 'c' };
	const Bytes none;
	Chunk unpaddedData{ "data", SAMPLES };
	Chunk hugeFmt = fmtChunk();
	hugeFmt.declared = 0x7fffffff;
	Chunk shortFmt{ "fmt ", Bytes(8, 0) };
	Chunk cutFmt = fmtChunk();
	cutFmt.body.resize(10);
	cutFmt.declared = 16;
	Bytes cutFmtFile = riffWave({ cutFmt });
	Bytes headerOnly = riffWave({});
	Bytes junkTail = riffWave({ fmtChunk() });
	junkTail.insert(junkTail.end(), { 'd', 'a', 't' });
	// Lengths that writers which cannot seek back leave in the header.
	auto streamed = [](uint32_t declared) { return riffWave({ fmtChunk(), { "data", SAMPLES, declared } }); };
	// Cut off in the middle of the data; in stereo, in the middle of a sample frame.
	Bytes cutData = riffWave({ fmtChunk(), { "data", ramp(1000) } });
	cutData.resize(cutData.size() - 1000 + SAMPLES.size());
	std::copy(SAMPLES.begin(), SAMPLES.end(), cutData.end() - SAMPLES.size());
	Bytes cutStereo = riffWave({ fmtChunk(1, 2, 22050, 16), { "data", ramp(1000) } });
	cutStereo.resize(cutStereo.size() - 1000 + 13);
	const Bytes cutStereoSamples = ramp(12);
	Chunk cutList{ "LIST", oddList, 5000 };

	WavCase cases[] = {
		{ "plain", riffWave({ fmtChunk(), { "data", SAMPLES } }), "" },
		{ "odd LIST before and after fmt",
			riffWave({ { "LIST", oddList }, fmtChunk(), { "LIST", oddList }, { "data", SAMPLES } }), "" },
		{ "fmt with an extension beyond 128 bytes", riffWave({ { "fmt ", fmtBody(1, 1, 22050, 16, 200) }, unpaddedData }),
			"" },
		{ "odd final chunk without pad byte", riffWave({ fmtChunk(), { "data", SAMPLES }, { "note", { 'x' }, -1, false } }),
			"" },
		{ "streamed, 0xFFFFFFFF", streamed(0xffffffff), "" },
		{ "streamed, 0x7FFFF000 (sox)", streamed(0x7ffff000), "" },
		{ "streamed, 0x80000000 (arecord)", streamed(0x80000000), "" },
		{ "huge data", streamed(0xfffffff0), "" },
		{ "data cut off", cutData, "" },
		{ "data cut off within a sample frame", cutStereo, "", &cutStereoSamples },
		{ "no data chunk", riffWave({ fmtChunk(), { "LIST", oddList } }), "", &none },
		{ "no chunks at all", headerOnly, "", &none },
		{ "cut off in a chunk before the data", riffWave({ fmtChunk(), cutList }), "", &none },
		{ "data before fmt", riffWave({ { "data", SAMPLES }, fmtChunk() }),
			"Missing fmt chunk before data chunk in wav file" },
		{ "IEEE float", riffWave({ fmtChunk(3, 1, 22050, 32), { "data", SAMPLES } }),
			"WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3" },
		{ "huge fmt", riffWave({ hugeFmt, { "data", SAMPLES } }), "WAV chunk \"fmt \" of 2147483647 bytes runs past the end" },
		{ "fmt shorter than its fields", riffWave({ shortFmt, { "data", SAMPLES } }), "WAV fmt chunk of 8 bytes is too short" },
		{ "fmt cut off by the end of the file", cutFmtFile, "WAV chunk \"fmt \" of 16 bytes runs past the end" },
		{ "chunk header cut off", junkTail, "Failed to read 8 bytes from" },
		{ "not RIFF", Bytes({ 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }),
			"Only RIFF/WAVE sounds are currently supported" },
		{ "shorter than the RIFF header", Bytes({ 'R', 'I', 'F', 'F', 0 }), "Failed to read 12 bytes from" },
	};

	for (const WavCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		if (!c.error.empty())
		{
			EXPECT_EQ(errorOf(c.file, io::FileFormat::WAV).rfind(c.error, 0), 0u) << errorOf(c.file, io::FileFormat::WAV);
			continue;
		}
		const Bytes& samples = c.samples ? *c.samples : SAMPLES;
		lang::Ptr<audio::AudioReader> reader = wavReader(c.file);
		EXPECT_EQ(reader->kind(), io::FileFormat::WAV);
		EXPECT_EQ(reader->dataSize(), int(samples.size()));
		if (c.file.size() > 36)
		{
			EXPECT_EQ(reader->sampleRate(), 22050);
			EXPECT_EQ(reader->bitsPerSample(), 16);
		}
		EXPECT_EQ(readAll(*reader, 5), samples);
	}
}

// Real files: what sox writes through a pipe holds the same sound as what
// it writes to a file, and so does each cut-off copy, up to the cut.
TEST(AudioReaderTest, WavWrittenThroughAPipeOrCutOffGivesWhatIsThere)
{
	const Bytes file = fixture("sox-file.wav");
	const Bytes piped = fixture("sox-pipe.wav");
	lang::Ptr<audio::AudioReader> reference = wavReader(file);
	ASSERT_EQ(reference->channels(), 2);
	ASSERT_EQ(reference->dataSize(), 640);
	const Bytes sound = readAll(*reference);
	ASSERT_EQ(sound, Bytes(file.begin() + 44, file.end()));

	lang::Ptr<audio::AudioReader> reader = wavReader(piped);
	EXPECT_EQ(reader->dataSize(), 640);
	EXPECT_EQ(reader->dataOffset(), 44);
	EXPECT_EQ(readAll(*reader), sound);

	for (const Bytes& source : { file, piped })
		for (size_t cut : { 44, 45, 47, 48, 301, 683 })
		{
			SCOPED_TRACE(cut);
			lang::Ptr<audio::AudioReader> part = wavReader(Bytes(source.begin(), source.begin() + cut));
			const size_t whole = (cut - 44) / 4 * 4;
			EXPECT_EQ(part->dataSize(), int(whole));
			EXPECT_EQ(readAll(*part, 7), Bytes(sound.begin(), sound.begin() + whole));
		}
}

TEST(AudioReaderTest, WavHeaderFieldsAndDataOffset)
{
	const Bytes list = { 'I', 'N', 'F', 'O', 'a', 'b', 'c' }; // odd: 8 + 7 + 1 pad bytes
	lang::Ptr<audio::AudioReader> reader =
		wavReader(riffWave({ { "LIST", list }, fmtChunk(1, 2, 44100, 16), { "data", SAMPLES } }));
	EXPECT_EQ(reader->kind(), io::FileFormat::WAV);
	EXPECT_EQ(reader->audioFormat(), 1);
	EXPECT_EQ(reader->channels(), 2);
	EXPECT_EQ(reader->sampleRate(), 44100);
	EXPECT_EQ(reader->byteRate(), 176400);
	EXPECT_EQ(reader->blockAlign(), 4);
	EXPECT_EQ(reader->dataOffset(), 12 + 16 + 24 + 8);
}

TEST(AudioReaderTest, ReadsAreCutAtTheEndOfTheData)
{
	const Bytes data = ramp(1000);
	lang::Ptr<audio::AudioReader> reader = wavReader(riffWave({ fmtChunk(), { "data", data }, { "tail", ramp(50) } }));
	Bytes buffer(4096, 0xAA);
	ASSERT_EQ(reader->readData(buffer.data(), 900, 4096), 100);
	EXPECT_TRUE(std::equal(data.begin() + 900, data.end(), buffer.begin()));
	EXPECT_EQ(buffer[100], 0xAA) << "nothing past the data is delivered";

	// At, past and before the data nothing is read.
	for (int position : { 1000, 1001, 5000, -1, -4096 })
		EXPECT_EQ(reader->readData(buffer.data(), position, 16), 0) << position;
	EXPECT_EQ(reader->readData(buffer.data(), 10, 0), 0);
}

TEST(AudioReaderTest, RawPcmTakesItsFormatFromTheCaller)
{
	const Bytes data = ramp(1000);
	audio::AudioReader reader(streamOf(data), audio::AudioConfiguration(2, 16, 22050));
	EXPECT_EQ(reader.kind(), io::FileFormat::WAV);
	EXPECT_EQ(reader.audioFormat(), 1);
	EXPECT_EQ(reader.blockAlign(), 4);
	EXPECT_EQ(reader.byteRate(), 88200);
	EXPECT_EQ(reader.dataSize(), 1000);
	EXPECT_EQ(reader.dataOffset(), 0);
	EXPECT_EQ(readAll(reader, 333), data);

	// What a WAV header's fields may say: sizes too large for an int are 0.
	const struct
	{
		audio::AudioConfiguration config;
		int blockAlign;
		int byteRate;
	} cases[] = {
		{{65535, 65535, 1}, 536854528, 536854528},
		{{65535, 65535, 0x7fffffff}, 0, 0},
		{{1 << 30, 64, 1}, 0, 0},
	};
	for (const auto& c : cases)
	{
		audio::AudioReader odd(streamOf(data), c.config);
		EXPECT_EQ(odd.blockAlign(), c.blockAlign) << c.config.channels << " " << c.config.samplesPerSecond;
		EXPECT_EQ(odd.byteRate(), c.byteRate) << c.config.channels << " " << c.config.samplesPerSecond;
		EXPECT_EQ(odd.dataSize(), 1000);
	}
}

TEST(AudioReaderTest, OtherFileKindsAreRefused)
{
	for (io::FileFormat format : { io::FileFormat::PNG, io::FileFormat::RAW, io::FileFormat::HGR })
		EXPECT_EQ(errorOf(ramp(64), format), "Unsupported audio file format while reading ByteArrayInputStream");
}

TEST(AudioReaderTest, SilentMp3DecodesToItsFrames)
{
	lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(streamOf(silentMp3(10)), io::FileFormat::MP3);
	EXPECT_EQ(reader->kind(), io::FileFormat::MP3);
	EXPECT_EQ(reader->audioFormat(), 0);
	EXPECT_EQ(reader->channels(), 2);
	EXPECT_EQ(reader->sampleRate(), 44100);
	EXPECT_EQ(reader->bitsPerSample(), 16);
	EXPECT_EQ(reader->byteRate(), 0);
	EXPECT_EQ(reader->blockAlign(), 0);
	EXPECT_EQ(reader->dataSize(), -1);

	const Bytes pcm = readAll(*reader);
	EXPECT_EQ(pcm.size(), 46080u);
	EXPECT_EQ(pcm, Bytes(pcm.size(), 0));
}

TEST(AudioReaderTest, Mp3WithoutFramesFails)
{
	for (const Bytes& bytes : { Bytes(), Bytes(5000, 0), ramp(3000) })
		EXPECT_EQ(errorOf(bytes, io::FileFormat::MP3), "Failed to read MP3 header while reading ByteArrayInputStream");
}

// Reading somewhere else first makes the decoder seek; what it delivers then
// must be what a reader going straight through delivers at that position.
// The synthesis filter keeps the history of what it decoded last, so the
// first window of samples after a seek may differ slightly; everything after
// it must match.
TEST(AudioReaderTest, Mp3ReadsFromAnyPositionMatchSequentialDecoding)
{
	const Bytes file = patternMp3(40);
	const int frameBytes = 384 * 2;
	lang::Ptr<audio::AudioReader> straight = new audio::AudioReader(streamOf(file), io::FileFormat::MP3);
	ASSERT_EQ(straight->channels(), 1);
	ASSERT_EQ(straight->sampleRate(), 32000);
	const Bytes whole = readAll(*straight, 1000);
	ASSERT_EQ(whole.size(), 40u * frameBytes);
	const std::vector<int16_t> expected = samples16(whole);

	lang::Ptr<audio::AudioReader> jumping = new audio::AudioReader(streamOf(file), io::FileFormat::MP3);
	Bytes buffer(8000, 0);
	// Forward beyond what was decoded, back to the start, and forward again.
	for (int position : { 20 * frameBytes, 0, 31 * frameBytes + 100, 5 * frameBytes, 37 * frameBytes })
	{
		SCOPED_TRACE(position);
		const int n = jumping->readData(buffer.data(), position, int(buffer.size()));
		ASSERT_EQ(n, std::min<int>(int(buffer.size()), int(whole.size()) - position));
		const std::vector<int16_t> got = samples16(Bytes(buffer.begin(), buffer.begin() + n));
		for (size_t i = 512; i < got.size(); ++i)
			ASSERT_NEAR(got[i], expected[position / 2 + i], 2) << "sample " << i;
	}
	EXPECT_EQ(jumping->readData(buffer.data(), int(whole.size()) + frameBytes, 100), 0);
}

// Two plays of one streamed clip make its reader seek back and forth; each
// must hear what a play of its own would (the decoder's rounding may differ
// by one). Layer III frames draw on the bit reservoir of the frames before
// them, across many frames where frames are small: the files made by lame
// at low rates and bitrates show it.
TEST(AudioReaderTest, Mp3SeeksGiveWhatSequentialDecodingGives)
{
	for (const char* name : { "sweep-22k.mp3", "sweep-24k-8kbps.mp3", "sweep-48k-32kbps.mp3" })
	{
		SCOPED_TRACE(name);
		const Bytes file = fixture(name);
		lang::Ptr<audio::AudioReader> straight = new audio::AudioReader(streamOf(file), io::FileFormat::MP3);
		const Bytes whole = readAll(*straight, 4096);
		const std::vector<int16_t> expected = samples16(whole);
		const int frameBytes = straight->channels() * 2;
		ASSERT_GT(whole.size(), 60000u);

		auto check = [&](audio::AudioReader& reader, int position, int size) {
			Bytes buffer(size_t(size), 0);
			const int n = reader.readData(buffer.data(), position, size);
			ASSERT_EQ(n, std::min<int>(size, int(whole.size()) - position)) << "at " << position;
			const std::vector<int16_t> got = samples16(Bytes(buffer.begin(), buffer.begin() + n));
			for (size_t i = 0; i < got.size(); ++i)
				ASSERT_NEAR(got[i], expected[position / 2 + i], 1) << "sample " << i << " after " << position;
		};

		// Two plays, the second started a third of the way into the first.
		lang::Ptr<audio::AudioReader> shared = new audio::AudioReader(streamOf(file), io::FileFormat::MP3);
		const int chunk = 1024 * frameBytes;
		int first = 0;
		int second = int(whole.size()) / 3 / frameBytes * frameBytes;
		while (second < int(whole.size()) && !HasFatalFailure())
		{
			check(*shared, first, chunk);
			check(*shared, second, chunk);
			first += chunk;
			second += chunk;
		}

		// Jumps anywhere, back to the start and close to the end.
		lang::Ptr<audio::AudioReader> jumping = new audio::AudioReader(streamOf(file), io::FileFormat::MP3);
		const int samples = int(whole.size()) / frameBytes;
		for (int sample : { samples * 2 / 3, 0, samples / 3, 1, samples / 5, samples / 2, 577, samples - 1000 })
			if (!HasFatalFailure())
				check(*jumping, sample * frameBytes, 6000 * frameBytes);
	}
}

TEST(AudioReaderTest, ManyMp3ReadersComeAndGo)
{
	// The library is set up by the first reader and shut down with the last;
	// a reader made after that must set it up again.
	for (int round = 0; round < 3; ++round)
	{
		lang::Ptr<audio::AudioReader> a = new audio::AudioReader(streamOf(silentMp3(2)), io::FileFormat::MP3);
		lang::Ptr<audio::AudioReader> b = new audio::AudioReader(streamOf(silentMp3(2)), io::FileFormat::MP3);
		a.reset();
		Bytes buffer(100, 1);
		EXPECT_EQ(b->readData(buffer.data(), 0, 100), 100);
	}
}

// A clip has one format: frames in another format after the first ones end
// the sound instead of changing the format under the reader's feet (which
// the decoder library also handles badly when a seek lands there).
TEST(AudioReaderTest, Mp3EndsWhereItsFormatChanges)
{
	Bytes file = silentMp3(4);
	const Bytes other = patternMp3(6);
	file.insert(file.end(), other.begin(), other.end());
	lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(streamOf(file), io::FileFormat::MP3);
	EXPECT_EQ(reader->channels(), 2);
	EXPECT_EQ(readAll(*reader).size(), 4u * 4608);

	// Seeking into the other frames finds nothing there either.
	Bytes buffer(4096, 0);
	EXPECT_EQ(reader->readData(buffer.data(), 6 * 4608, 4096), 0);
	EXPECT_EQ(reader->readData(buffer.data(), 4608, 4096), 4096);
}
