// Plays a known tone through a real AudioOutput and exits, so that a test can
// run it in a process of its own with the sound library configured through
// the environment (the library reads its configuration once per process).
//
//   audio_play_tone            plays the tone, then prints "done"
//
// Every log line goes to standard output.

#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>
#include <lang/Thread.h>
#include <lang/log.h>
#include <cstdio>
#include <vector>

namespace
{

class PrintLogger : public lang::log::Listener
{
public:
	void onLogEvent(const lang::log::Event& event) override
	{
		std::printf("[%s] (%s): %s\n", lang::log::priorityToString(event.priority), event.tag.c_str(),
			event.message.c_str());
		std::fflush(stdout);
	}
};

} // namespace

int main()
{
	PrintLogger logger;
	lang::log::addListener(&logger);
	int status = 0;
	{
		const audio::AudioConfiguration config(1, 16, 44100);
		// A square wave of period 100 samples at +-10000, half a second long.
		std::vector<int16_t> samples(22050);
		for (size_t i = 0; i < samples.size(); ++i)
			samples[i] = (i / 50) % 2 == 0 ? 10000 : -10000;

		lang::Ptr<audio::AudioOutput> output = new audio::AudioOutput(config);
		lang::Ptr<audio::AudioClip> clip =
			new audio::AudioClip(output, samples.data(), int(samples.size() * 2), config);
		output->startOutput();
		const int id = output->playClip(clip, 1.0f, false, 0);
		if (id < 0)
			status = 1;
		// The clip lasts 0.5 s; only a hang takes two minutes, however busy the machine.
		for (int i = 0; i < 12000 && output->isClipPlaying(id); ++i)
			lang::Thread::sleep(10);
		if (output->isClipPlaying(id))
			status = 2;
		// Let the device play out the buffers still queued.
		lang::Thread::sleep(300);
		output->stopOutput();
	}
	std::printf("done %d\n", status);
	lang::log::removeListener(&logger);
	return status;
}
