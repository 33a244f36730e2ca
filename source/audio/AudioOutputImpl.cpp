/*
 * The shared base of audio output back ends. It checks the configuration, sizes the mix buffer,
 * and runs a feeder thread that refills the device between timed waits. A process-wide list of
 * live outputs lets audio session interruptions stop and later restart them. A global count of
 * started outputs pairs starts with stops: each start activates the session, and the stop that
 * brings the count to 0 deactivates it and calls idle().
 */
#include "AudioOutputImpl.h"
#include "AudioSession.h"
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Func1.h>
#include <lang/Functor.h>
#include <algorithm>
#include <mutex>
#include <string>

namespace audio
{

namespace
{

// lang::Mutex is BasicLockable.
using Lock = std::lock_guard<lang::Mutex>;

// The outputs alive in this process, so that an interruption reaches every
// one of them and never one that is gone.
std::mutex s_outputsMutex;
std::vector<AudioOutputImpl*> s_outputs;
std::atomic<int> s_startedOutputs(0);

// The only sample rates checkConfiguration accepts.
const int SAMPLE_RATES[] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000 };

} // namespace

AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& config) :
	m_config(config),
	m_masterVolume(-1.0f),
	m_maxGain(1.0f),
	m_bufferSize(0),
	m_started(false),
	m_resumeAfterInterruption(false)
{
	checkConfiguration(config, "AudioOutput");
	// The session listener is installed only when the session is not yet initialised.
	if (!AudioSession::isInitialized())
		AudioSession::initialize(&AudioOutputImpl::interruptionListenerCallback, nullptr);
	m_bufferSize = bufferSizeFor(config);
	m_mixBuffer.resize(size_t(m_bufferSize));
	const int64_t bytesPerSecond = int64_t(config.bytesPerFrame()) * config.samplesPerSecond;
	// The poll interval is a quarter of a buffer's playing time, at least 1 ms. 8192 bytes at
	// 176400 bytes per second last 46439 us, giving 11609 us.
	const int64_t bufferMicros = int64_t(m_bufferSize) * 1000000 / bytesPerSecond;
	m_pollInterval = std::chrono::microseconds(std::max<int64_t>(1000, bufferMicros / 4));
	registerOutput();
}

AudioOutputImpl::~AudioOutputImpl()
{
	unregisterOutput();
}

void AudioOutputImpl::shutdown()
{
	// Unregistering before stopping keeps an interruption that arrives meanwhile from restarting
	// this output.
	unregisterOutput();
	stopOutput();
}

void AudioOutputImpl::registerOutput()
{
	std::lock_guard<std::mutex> lock(s_outputsMutex);
	s_outputs.push_back(this);
}

void AudioOutputImpl::unregisterOutput()
{
	std::lock_guard<std::mutex> lock(s_outputsMutex);
	s_outputs.erase(std::remove(s_outputs.begin(), s_outputs.end(), this), s_outputs.end());
}

void AudioOutputImpl::checkConfiguration(const AudioConfiguration& config, const char* owner)
{
	if (config.channels != 1 && config.channels != 2)
		throw lang::Exception(lang::Format("Unsupported count of channels while creating {0}", owner));
	if (config.bitsPerSample != 8 && config.bitsPerSample != 16)
		throw lang::Exception(lang::Format("Unsupported bits per sample while creating {0}", owner));
	if (std::find(std::begin(SAMPLE_RATES), std::end(SAMPLE_RATES), config.samplesPerSecond) == std::end(SAMPLE_RATES))
		throw lang::Exception(lang::Format("Unsupported samples per second while creating {0}", owner));
}

int AudioOutputImpl::bufferSizeFor(const AudioConfiguration& config)
{
	const unsigned frame = unsigned(config.bytesPerFrame());
	// Example at 4 bytes per frame and 44100 Hz: 4410 bytes, rounded up to whole frames as 4412,
	// then to the power of two 8192.
	unsigned size = frame * unsigned(config.samplesPerSecond) / 40;
	size = (size + frame - 1) / frame * frame;
	unsigned power = 1;
	while (power < size)
		power <<= 1;
	return int(power);
}

int AudioOutputImpl::startedOutputCount()
{
	return s_startedOutputs.load();
}

bool AudioOutputImpl::startOutput()
{
	Lock lock(m_mutex);
	// A second start returns at once without touching the session or the thread.
	if (m_started)
		return true;
	m_started = true;
	++s_startedOutputs;
	m_mixer.start();

	AudioSession::setCategory(AudioSession::CATEGORY_AMBIENT_SOUND);
	AudioSession::setActive(true);

	m_maxGain = openStream();
	// -1 means no volume was ever set, so the device's largest gain becomes the master volume. A
	// volume that was set is kept across restarts.
	if (m_masterVolume == -1.0f)
		m_masterVolume = m_maxGain;
	beginStream(m_masterVolume);

	typedef lang::Func1<void, void (AudioOutputImpl::*)(), AudioOutputImpl*> Feeder;
	// The feeder starts only after beginStream has queued the first buffers and started playing.
	m_thread = new lang::Thread(lang::Functor(new Feeder(&AudioOutputImpl::threadFunc, this)), true);
	// Linux's normal policy grants no raise; the feeder then runs as it is.
	m_thread->setPriority(m_thread->priority() + 5);
	return true;
}

void AudioOutputImpl::stopOutput()
{
	Lock lock(m_mutex);
	if (!m_started)
		return;
	{
		// Clearing m_started under the wake mutex stops the feeder from testing it, missing the
		// notify and then sleeping a full interval.
		std::lock_guard<std::mutex> wake(m_wakeMutex);
		m_started = false;
	}
	m_wake.notify_all();
	const int stillStarted = --s_startedOutputs;

	// Releasing the last reference joins the feeder after its current refill.
	m_thread.reset();
	endStream();
	m_mixer.stop();
	// Only the stop of the last started output makes the session inactive and calls idle().
	if (stillStarted == 0)
	{
		AudioSession::setActive(false);
		idle();
	}
}

void AudioOutputImpl::setMasterVolume(float volume)
{
	Lock lock(m_mutex);
	m_masterVolume = volume;
	// While stopped the volume is only stored; the next start passes it to beginStream.
	if (m_started)
		applyMasterVolume(volume);
}

float AudioOutputImpl::getMasterVolume() const
{
	Lock lock(m_mutex);
	return m_masterVolume;
}

void AudioOutputImpl::mixBuffer()
{
	// checkConfiguration allows only 8 or 16 bits, so every other buffer is 8-bit.
	if (m_config.bitsPerSample == 16)
		m_mixer.mixUnlimited16(m_config, m_mixBuffer.data(), unsigned(m_mixBuffer.size()));
	else
		m_mixer.mixUnlimited8(m_config, m_mixBuffer.data(), unsigned(m_mixBuffer.size()));
}

void AudioOutputImpl::threadFunc()
{
	// A buffer lasts about a fortieth of a second; waiting a quarter of that
	// between refills keeps the device fed without spinning on a core.
	while (m_started)
	{
		fillBuffer();
		std::unique_lock<std::mutex> lock(m_wakeMutex);
		m_wake.wait_for(lock, m_pollInterval, [this] { return !m_started; });
	}
}

void AudioOutputImpl::interruptionListenerCallback(void*, unsigned long state)
{
	// Held throughout, so that no output goes away while it is restarted.
	std::lock_guard<std::mutex> lock(s_outputsMutex);
	for (AudioOutputImpl* output : s_outputs)
	{
		// An output that was playing when the interruption began is flagged, so that its end
		// restarts only those outputs and leaves alone any that the game had stopped.
		if (state == AudioSession::INTERRUPTION_BEGIN)
		{
			if (output->isStarted())
			{
				output->m_resumeAfterInterruption = true;
				output->stopOutput();
			}
		}
		else if (state == AudioSession::INTERRUPTION_END && output->m_resumeAfterInterruption)
		{
			output->m_resumeAfterInterruption = false;
			output->startOutput();
		}
	}
}

} // audio
