// Mixing cost and the feeder thread's CPU use.
//
//   bench_audio
//
// BM_MixEightTracks: "cpu_fraction" is CPU time spent per second of mixed
// audio (8 tracks of 44.1 kHz 16-bit stereo).
// BM_FeederThreadWhileEightTracksPlay: "feeder_cpu_fraction" is the feeder
// thread's share of one core while 8 clips play through a real output. It
// uses the sound library's null driver unless ALSOFT_DRIVERS says otherwise.

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <audio/AudioOutput.h>
#include <lang/Thread.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace
{

const audio::AudioConfiguration STEREO16(2, 16, 44100);

// Looping clips of slightly different lengths, so that their ends fall in
// different buffers.
std::vector<lang::Ptr<audio::AudioClip>> makeClips()
{
	std::vector<lang::Ptr<audio::AudioClip>> clips;
	uint32_t seed = 12345;
	for (int c = 0; c < 8; ++c)
	{
		std::vector<int16_t> samples(size_t(2 * (44100 + c * 1234)));
		for (int16_t& s : samples)
		{
			seed = seed * 1664525u + 1013904223u;
			s = int16_t(seed >> 16);
		}
		clips.push_back(new audio::AudioClip(nullptr, samples.data(), int(samples.size() * 2), STEREO16));
	}
	return clips;
}

void BM_MixEightTracks(benchmark::State& state)
{
	const std::vector<lang::Ptr<audio::AudioClip>> clips = makeClips();
	audio::AudioMixer mixer;
	mixer.start();
	for (int track = 0; track < 8; ++track)
		mixer.playClip(clips[size_t(track)], 0.8f, true, track);
	const unsigned bufferSize = 8192;
	const int secondsOfAudio = 60;
	const int buffers = secondsOfAudio * 44100 * 4 / int(bufferSize);
	std::vector<uint8_t> out(bufferSize);
	for (auto _ : state)
	{
		for (int i = 0; i < buffers; ++i)
			mixer.mixUnlimited16(STEREO16, out.data(), bufferSize);
		benchmark::DoNotOptimize(out.data());
	}
	// CPU seconds per second of audio.
	state.counters["cpu_fraction"] = benchmark::Counter(double(secondsOfAudio),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixEightTracks)->Unit(benchmark::kMillisecond);

std::set<long> threadIds()
{
	std::set<long> ids;
	if (DIR* dir = opendir("/proc/self/task"))
	{
		while (dirent* e = readdir(dir))
			if (e->d_name[0] != '.')
				ids.insert(std::strtol(e->d_name, nullptr, 10));
		closedir(dir);
	}
	return ids;
}

double threadCpuSeconds(long tid)
{
	// The per-thread CPU clock of another thread of this process.
	const clockid_t clock = clockid_t((~clockid_t(tid) << 3) | 6);
	timespec ts{};
	if (clock_gettime(clock, &ts) != 0)
		return 0.0;
	return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_FeederThreadWhileEightTracksPlay(benchmark::State& state)
{
	setenv("ALSOFT_DRIVERS", "null", 0);
	const std::vector<lang::Ptr<audio::AudioClip>> clips = makeClips();
	lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput(STEREO16);
	const std::set<long> before = threadIds();
	output->startOutput();
	std::vector<long> started;
	for (long id : threadIds())
		if (!before.count(id))
			started.push_back(id);
	if (started.size() != 1)
	{
		state.SkipWithError("cannot tell the feeder thread apart");
		return;
	}
	for (int track = 0; track < 8; ++track)
		output->playClip(clips[size_t(track)], 0.8f, true, track);

	const int seconds = 5;
	double cpu = 0.0;
	for (auto _ : state)
	{
		const double start = threadCpuSeconds(started[0]);
		lang::Thread::sleep(unsigned(seconds) * 1000);
		cpu += threadCpuSeconds(started[0]) - start;
	}
	output->stopOutput();
	state.counters["feeder_cpu_fraction"] = cpu / (double(seconds) * double(state.iterations()));
}
BENCHMARK(BM_FeederThreadWhileEightTracksPlay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
