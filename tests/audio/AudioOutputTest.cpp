/*
 * Exercises AudioOutput on a real OpenAL device and context that play into nothing, reaching
 * through impl() with a dynamic_cast to read the source's state and gain straight from OpenAL. The
 * tests cover the buffer size rule, refused configurations, master volume, start and stop counting
 * together with the audio session, plays across stops and interruptions, and outputs that share
 * the device. A counting back end and the null back end check the feeder's pacing without a
 * device. The last two tests run the AUDIO_PLAY_TONE helper in a child process with its own OpenAL
 * environment.
 */
#include "Sounds.h"
#include "support/BoundedWait.h"
#include <audio/AudioClip.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include "audio/AudioOutputImpl.h"
#include "audio/AudioSession.h"
#include "audio/OpenAL/AudioOutputImpl_OpenAL.h"
#include "audio/null/AudioOutputImpl_null.h"
#include <lang/Exception.h>
#include <lang/System.h>
#include <lang/Thread.h>
#include <gtest/gtest.h>
#include <AL/al.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// These tests run with the sound library's null driver (ALSOFT_DRIVERS=null):
// a real device and context that play into nothing.

using namespace audiotest;

namespace
{

// Stereo 16-bit at 44100 Hz is 4 bytes per frame, so 4410 frames last 0.1 s.
const audio::AudioConfiguration STEREO16(2, 16, 44100);

lang::Ptr<audio::AudioClip> toneClip(int samples, const audio::AudioConfiguration& config = STEREO16)
{
	// samples counts frames; each frame holds the value 1000 once per channel.
	const Bytes bytes = pcm16(std::vector<int16_t>(size_t(samples) * size_t(config.channels), 1000));
	return new audio::AudioClip(nullptr, bytes.data(), int(bytes.size()), config);
}

audio::AudioOutputImpl_OpenAL* openal(audio::AudioOutput& output)
{
	// Null when the output's back end is not the OpenAL one.
	return dynamic_cast<audio::AudioOutputImpl_OpenAL*>(output.impl());
}

ALuint sourceOf(audio::AudioOutput& output)
{
	audio::AudioOutputImpl_OpenAL* impl = openal(output);
	if (!impl)
	{
		// Reports the failure and returns source 0 instead of aborting, so the caller's OpenAL
		// query runs without a source and its own check fails.
		ADD_FAILURE() << "no OpenAL device: the tests need ALSOFT_DRIVERS=null";
		return 0;
	}
	return impl->source();
}

ALint sourceState(audio::AudioOutput& output)
{
	ALint state = 0;
	alGetSourcei(sourceOf(output), AL_SOURCE_STATE, &state);
	return state;
}

float sourceGain(audio::AudioOutput& output)
{
	// Starts at -5 so that a query that writes nothing cannot pass for a real gain.
	ALfloat gain = -5.0f;
	alGetSourcef(sourceOf(output), AL_GAIN, &gain);
	return gain;
}

bool waitUntilEnded(audio::AudioOutput& output, int id)
{
	// Bounded by HANG_BOUND so that a clip that never ends fails the test instead of hanging it.
	return testsupport::waitUntil([&] { return !output.isClipPlaying(id); }, testsupport::HANG_BOUND);
}

std::string errorOf(const audio::AudioConfiguration& config, bool input)
{
	try
	{
		// The object is built and destroyed inside the try block; an empty result means the
		// configuration was accepted.
		if (input)
			audio::AudioInput in(config);
		else
			audio::AudioOutput out(config);
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "";
}

} // namespace

// Sizes are the bytes in a fortieth of a second, rounded up to a power of two. 44100 × 4 / 40 =
// 4410 gives 8192, 22050 × 2 / 40 ≈ 1102 gives 2048, 8000 × 1 / 40 = 200 gives 256, and 96000 × 4
// / 40 = 9600 gives 16384.
TEST(AudioOutputTest, BufferHoldsAFortiethOfASecondRoundedToAPowerOfTwo)
{
	struct Case
	{
		audio::AudioConfiguration config;
		int size;
	} cases[] = {
		{ { 2, 16, 44100 }, 8192 },
		{ { 1, 16, 22050 }, 2048 },
		{ { 1, 8, 8000 }, 256 },
		{ { 1, 16, 11025 }, 1024 },
		{ { 2, 16, 96000 }, 16384 },
		{ { 2, 8, 48000 }, 4096 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.size);
		EXPECT_EQ(audio::AudioOutputImpl::bufferSizeFor(c.config), c.size);
	}
	// A real output must follow the same rule as the static bufferSizeFor.
	audio::AudioOutput output(audio::AudioConfiguration(1, 8, 8000));
	ASSERT_NE(openal(output), nullptr) << "the null driver gives a device";
	EXPECT_EQ(output.impl()->bufferSize(), 256);
}

// Output and input refuse the same configurations with the same wording, which differs only in the
// class named: 3 or 0 channels, 24 bits, and the rates 44000 and 0.
TEST(AudioOutputTest, UnsupportedConfigurationsAreRefused)
{
	struct Case
	{
		audio::AudioConfiguration config;
		const char* what;
	} cases[] = {
		{ { 3, 16, 44100 }, "count of channels" },
		{ { 0, 16, 44100 }, "count of channels" },
		{ { 2, 24, 44100 }, "bits per sample" },
		{ { 2, 16, 44000 }, "samples per second" },
		{ { 1, 8, 0 }, "samples per second" },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(errorOf(c.config, false), std::string("Unsupported ") + c.what + " while creating AudioOutput");
		EXPECT_EQ(errorOf(c.config, true), std::string("Unsupported ") + c.what + " while creating AudioInput");
	}
	// Input accepts 1 channel of 8 bits at 96000 Hz.
	EXPECT_EQ(errorOf(audio::AudioConfiguration(1, 8, 96000), true), "");
	audio::AudioInput input(audio::AudioConfiguration(1, 16, 8000));
	EXPECT_TRUE(input.startInput());
	input.stopInput();
}

TEST(AudioOutputTest, MasterVolume)
{
	audio::AudioOutput output(STEREO16);
	// Before the first start the reported volume is -1, not the default 1.
	EXPECT_EQ(output.getMasterVolume(), -1.0f);
	output.startOutput();
	EXPECT_EQ(output.getMasterVolume(), 1.0f) << "the source's largest gain";
	EXPECT_EQ(sourceGain(output), 1.0f);
	output.setMasterVolume(0.25f);
	EXPECT_EQ(sourceGain(output), 0.25f);
	output.stopOutput();

	// A volume set before the start is kept and reaches the source once output starts.
	audio::AudioOutput preset(STEREO16);
	preset.setMasterVolume(0.5f);
	preset.startOutput();
	EXPECT_EQ(preset.getMasterVolume(), 0.5f);
	EXPECT_EQ(sourceGain(preset), 0.5f);
}

TEST(AudioOutputTest, StartAndStopOnceEach)
{
	audio::AudioOutput output(STEREO16);
	EXPECT_FALSE(output.isStarted());
	// Stopping an output that never started changes nothing.
	output.stopOutput();
	EXPECT_TRUE(output.startOutput());
	// A second start succeeds without counting the output twice.
	EXPECT_TRUE(output.startOutput());
	EXPECT_TRUE(output.isStarted());
	EXPECT_EQ(audio::AudioOutputImpl::startedOutputCount(), 1);
	EXPECT_TRUE(audio::AudioSession::isActive());
	// Starting activates the audio session in the ambient category.
	EXPECT_EQ(audio::AudioSession::category(), audio::AudioSession::CATEGORY_AMBIENT_SOUND);
	EXPECT_EQ(sourceState(output), AL_PLAYING);
	output.stopOutput();
	// A repeated stop leaves the started count at 0.
	output.stopOutput();
	EXPECT_FALSE(output.isStarted());
	EXPECT_EQ(audio::AudioOutputImpl::startedOutputCount(), 0);
	EXPECT_FALSE(audio::AudioSession::isActive());
	EXPECT_TRUE(output.startOutput()) << "started again after a stop";
	EXPECT_EQ(sourceState(output), AL_PLAYING);
}

TEST(AudioOutputTest, ClipsPlayToTheirEndAndWaitWhileStopped)
{
	audio::AudioOutput output(STEREO16);
	lang::Ptr<audio::AudioClip> clip = toneClip(4410); // 0.1 s
	EXPECT_EQ(output.playClip(clip, 1.0f, false, 0), -1) << "refused before the first start";
	output.startOutput();
	const int id = output.playClip(clip, 1.0f, false, 0);
	ASSERT_GE(id, 0);
	EXPECT_TRUE(output.isClipPlaying(clip));
	EXPECT_TRUE(waitUntilEnded(output, id));

	// A looping play on track 1 must outlive the stop below.
	const int looping = output.playClip(clip, 1.0f, true, 1);
	output.stopOutput();
	EXPECT_EQ(output.playClip(clip, 1.0f, false, 0), -1) << "refused while stopped";
	EXPECT_TRUE(output.isClipPlaying(looping)) << "kept for the next start";
	output.startOutput();
	EXPECT_TRUE(output.isClipPlaying(looping));
	output.setTrackVolume(0.5f, 1);
	EXPECT_EQ(output.getTrackVolume(1), 0.5f);
	output.setClipVolume(looping, 0.1f);
	// With the loop filling track 1's single place, the next play on that track is refused.
	output.setClipCountLimit(1, 1);
	EXPECT_EQ(output.playClip(clip, 1.0f, false, 1), -1);
	output.stopClips();
	EXPECT_FALSE(output.isClipPlaying(looping));
}

// Every output uses the one device and context of the process: stopping one
// must leave another playing, and the session stays active until the last
// one stops.
TEST(AudioOutputTest, TwoOutputsShareTheDevice)
{
	lang::Ptr<audio::AudioOutput> first = new audio::AudioOutput(STEREO16);
	lang::Ptr<audio::AudioOutput> second = new audio::AudioOutput(audio::AudioConfiguration(1, 16, 22050));
	first->startOutput();
	second->startOutput();
	EXPECT_EQ(audio::AudioOutputImpl::startedOutputCount(), 2);
	first->stopOutput();
	EXPECT_TRUE(audio::AudioSession::isActive());
	EXPECT_EQ(sourceState(*second), AL_PLAYING);
	// 2205 frames at the second output's 22050 Hz mono are 0.1 s.
	lang::Ptr<audio::AudioClip> clip = toneClip(2205, second->configuration());
	const int id = second->playClip(clip, 1.0f, false, 0);
	EXPECT_TRUE(waitUntilEnded(*second, id)) << "the remaining output is still fed";

	// The first output goes away for good; the second keeps the device.
	first = nullptr;
	EXPECT_EQ(sourceState(*second), AL_PLAYING);
	second->stopOutput();
	EXPECT_FALSE(audio::AudioSession::isActive());
	// Once every output has gone, a new one can open the device again and play.
	first = new audio::AudioOutput(STEREO16);
	first->startOutput();
	EXPECT_EQ(sourceState(*first), AL_PLAYING);
}

TEST(AudioOutputTest, InterruptionEndRestartsOnlyOutputsThatWerePlaying)
{
	audio::AudioOutput playing(STEREO16);
	audio::AudioOutput idle(STEREO16);
	playing.startOutput();
	// Beginning an interruption stops the started output and deactivates the session; ending it
	// restarts only the output that had been started, while idle stays stopped.
	audio::AudioSession::interrupt(audio::AudioSession::INTERRUPTION_BEGIN);
	EXPECT_FALSE(playing.isStarted());
	EXPECT_FALSE(audio::AudioSession::isActive());
	audio::AudioSession::interrupt(audio::AudioSession::INTERRUPTION_END);
	EXPECT_TRUE(playing.isStarted());
	EXPECT_FALSE(idle.isStarted());
	EXPECT_EQ(sourceState(playing), AL_PLAYING);

	// An output stopped before the interruption stays stopped after it.
	playing.stopOutput();
	audio::AudioSession::interrupt(audio::AudioSession::INTERRUPTION_BEGIN);
	audio::AudioSession::interrupt(audio::AudioSession::INTERRUPTION_END);
	EXPECT_FALSE(playing.isStarted());
}

TEST(AudioOutputTest, DestroyingAStartedOutputStopsIt)
{
	{
		audio::AudioOutput output(STEREO16);
		output.startOutput();
		lang::Ptr<audio::AudioClip> clip = toneClip(100);
		// The looping play keeps the output busy when the scope ends and the destructor runs.
		output.playClip(clip, 1.0f, true, 0);
	}
	EXPECT_EQ(audio::AudioOutputImpl::startedOutputCount(), 0);
	EXPECT_FALSE(audio::AudioSession::isActive());
}

namespace
{

// A back end that only counts how often the feeder asks it for work.
class CountingOutput : public audio::AudioOutputImpl
{
public:
	explicit CountingOutput(const audio::AudioConfiguration& config) : AudioOutputImpl(config), fills(0) {}
	// Calls shutdown here, before the members of CountingOutput are destroyed.
	~CountingOutput() override { shutdown(); }
	void fillBuffer() override { ++fills; }
	// Atomic because the feeder thread increments it while the test thread reads it.
	std::atomic<int> fills;

protected:
	// The stream hooks do nothing, and openStream reports 1.0 to its caller.
	float openStream() override { return 1.0f; }
	void beginStream(float) override {}
	void endStream() override {}
	void applyMasterVolume(float) override {}
};

} // namespace

// The feeder waits about a quarter of a buffer between refills instead of
// asking the device over and over: a 46 ms buffer means roughly one refill
// every 11 ms, where polling would ask hundreds of thousands of times.
TEST(AudioOutputTest, FeederWaitsBetweenRefills)
{
	lang::Ptr<CountingOutput> output = new CountingOutput(STEREO16);
	// The clock starts before the output does, so millis covers the whole span in which fills can
	// happen.
	const int64_t start = lang::System::currentTimeMillis();
	output->startOutput();
	// A busy machine may hold the feeder back for a while; it still refills.
	const bool refilled = testsupport::waitUntil([&] { return output->fills.load() >= 2; }, testsupport::HANG_BOUND);
	// A further 300 ms lets the pacing show, since polling would pile up fills far beyond one per
	// millisecond.
	lang::Thread::sleep(300);
	output->stopOutput();
	const int64_t millis = lang::System::currentTimeMillis() - start;
	EXPECT_TRUE(refilled);
	// One a millisecond is still far below what asking over and over gives.
	EXPECT_LE(output->fills.load(), millis) << "in " << millis << " ms";
}

TEST(AudioOutputTest, SilentOutputPlaysClipsInRealTime)
{
	// The null back end mixes on its own schedule with no device behind it.
	lang::Ptr<audio::AudioOutputImpl_null> output = new audio::AudioOutputImpl_null(STEREO16);
	lang::Ptr<audio::AudioClip> clip = toneClip(4410); // 0.1 s
	output->startOutput();
	EXPECT_EQ(output->getMasterVolume(), 1.0f);
	const int id = output->mixer().playClip(clip, 1.0f, false, 0);
	ASSERT_GE(id, 0);
	// Polls every 10 ms, for up to 5 s, until the 0.1 s clip ends.
	for (int waited = 0; waited < 5000 && output->mixer().isClipPlaying(id); waited += 10)
		lang::Thread::sleep(10);
	EXPECT_FALSE(output->mixer().isClipPlaying(id));
	output->stopOutput();
	EXPECT_GE(output->buffersMixed(), 6);
}

namespace
{

// status holds pclose's result, or -1 when popen failed; output holds stdout and stderr together.
struct ToolRun
{
	int status;
	std::string output;
};

ToolRun runPlayTone(const std::string& environment)
{
	// Removing ALSOFT_DRIVERS lets only the given environment choose the driver, and 2>&1 brings
	// the log lines into output.
	const std::string command = "env -u ALSOFT_DRIVERS " + environment + " " + AUDIO_PLAY_TONE + " 2>&1";
	ToolRun run{ -1, "" };
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe)
		return run;
	char line[512];
	while (fgets(line, sizeof(line), pipe))
		run.output += line;
	// pclose returns the wait status, which is 0 only when the helper exited with 0.
	run.status = pclose(pipe);
	return run;
}

std::string tempPath(const std::string& name)
{
	const char* dir = std::getenv("TMPDIR");
	// The pid keeps the files of concurrent test processes apart.
	return std::string(dir ? dir : "/tmp") + "/quarry_audio_" + std::to_string(getpid()) + "_" + name;
}

} // namespace

// The sound library's wave driver writes what it plays to a file: the
// tone the helper plays must be there, sample for sample.
TEST(AudioOutputProcessTest, PlayedClipReachesTheDevice)
{
	const std::string wav = tempPath("out.wav");
	const std::string conf = tempPath("alsoft.conf");
	{
		// The scope closes the stream, so the configuration is on disk before the helper starts.
		std::ofstream out(conf);
		// Mono int16 at 44100 Hz, with dither, limiter and HRTF turned off, so the wave file holds
		// the played samples unchanged.
		out << "drivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 44100\n"
			   "dither = false\noutput-limiter = false\nhrtf = false\n[wave]\nfile = "
			<< wav << "\n";
	}
	const ToolRun run = runPlayTone("ALSOFT_CONF=" + conf);
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_NE(run.output.find("done 0"), std::string::npos) << run.output;

	std::ifstream in(wav, std::ios::binary);
	const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Both temporary files are removed before any assertion can end the test.
	std::remove(wav.c_str());
	std::remove(conf.c_str());
	const char dataId[] = { 'd', 'a', 't', 'a' };
	const auto data = std::search(file.begin(), file.end(), std::begin(dataId), std::end(dataId));
	ASSERT_NE(data, file.end()) << "no data chunk in " << file.size() << " bytes";
	// The 8 bytes from the start of "data" are the chunk's id and length, and the samples follow
	// them.
	const std::vector<int16_t> written = samples16(Bytes(data + 8, file.end()));

	// Silence before and after the tone (and between buffers, should the
	// device ever run dry) is no part of it.
	std::vector<int16_t> tone;
	for (int16_t s : written)
		if (s != 0)
			tone.push_back(s);
	// 22050 non-zero samples are half a second at 44100 Hz.
	ASSERT_EQ(tone.size(), 22050u);
	for (size_t i = 0; i < tone.size(); ++i)
		ASSERT_EQ(tone[i], (i / 50) % 2 == 0 ? 10000 : -10000) << "sample " << i;
}

TEST(AudioOutputProcessTest, WithoutASoundDeviceTheOutputRunsSilent)
{
	// A driver name that matches nothing leaves no device to open.
	const ToolRun run = runPlayTone("ALSOFT_DRIVERS=none-of-these");
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_NE(run.output.find("[ERROR] (Audio): No sound device could be opened; audio output runs silent"),
		std::string::npos)
		<< run.output;
	EXPECT_NE(run.output.find("done 0"), std::string::npos) << "the clip still ends in time: " << run.output;
}
