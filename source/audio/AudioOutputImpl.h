#ifndef AUDIO_AUDIOOUTPUTIMPL_H
#define AUDIO_AUDIOOUTPUTIMPL_H

#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace audio
{

/**
 * What every audio output back end shares: the configuration check, the
 * mixer, the buffer size, the feeder thread and the audio session. A back
 * end streams the mixed buffers to its device.
 *
 * The main thread calls everything except threadFunc() and fillBuffer(),
 * which run on the feeder thread. The mutex serialises start and stop and
 * is never taken by the feeder thread.
 */
class AudioOutputImpl : public lang::Object
{
public:
	enum
	{
		BUFFER_COUNT = 6,
	};

	~AudioOutputImpl() override;

	/** Starts once; always true. */
	bool startOutput();
	/** Stops the stream and joins the feeder thread; the mixer keeps its clips. */
	void stopOutput();
	bool isStarted() const { return m_started.load(); }

	void setMasterVolume(float volume);
	float getMasterVolume() const;

	AudioMixer& mixer() { return m_mixer; }
	const AudioConfiguration& configuration() const { return m_config; }
	/** Bytes per device buffer. */
	int bufferSize() const { return m_bufferSize; }

	/**
	 * A fortieth of a second of audio, rounded up to whole frames and then
	 * to a power of two.
	 */
	static int bufferSizeFor(const AudioConfiguration& config);

	/**
	 * Throws lang::Exception "Unsupported count of channels while creating
	 * {owner}", "... bits per sample ..." or "... samples per second ...".
	 */
	static void checkConfiguration(const AudioConfiguration& config, const char* owner);

	/**
	 * The audio session's listener. The beginning of an interruption (1)
	 * stops every output; its end (0) starts again those that were playing
	 * when it began.
	 */
	static void interruptionListenerCallback(void* clientData, unsigned long state);

	/** Outputs started in this process; the audio session is active while it is above 0. */
	static int startedOutputCount();

	/** The feeder loop: refill, then wait about a quarter of a buffer. */
	void threadFunc();

	/** Hands the device whatever buffers it has used up. Feeder thread only. */
	virtual void fillBuffer() = 0;

protected:
	explicit AudioOutputImpl(const AudioConfiguration& config);

	/** Makes the device's source and buffers; returns the device's largest gain. */
	virtual float openStream() = 0;
	/** Sets up the source with the gain, queues the first mixed buffers and plays. */
	virtual void beginStream(float gain) = 0;
	/** Stops the source and frees what openStream() made. */
	virtual void endStream() = 0;
	/** Called once the last started output has stopped. */
	virtual void idle() {}
	virtual void applyMasterVolume(float volume) = 0;

	/** Mixes the next buffer into m_mixBuffer. */
	void mixBuffer();

	/** Every back end's destructor calls this first, while its own parts still exist. */
	void shutdown();

	std::vector<uint8_t> m_mixBuffer;

private:
	AudioConfiguration m_config;
	AudioMixer m_mixer;
	lang::Ptr<lang::Thread> m_thread;
	mutable lang::Mutex m_mutex;
	float m_masterVolume;
	float m_maxGain;
	int m_bufferSize;
	std::chrono::microseconds m_pollInterval;
	std::atomic<bool> m_started;
	bool m_resumeAfterInterruption;
	std::mutex m_wakeMutex;
	std::condition_variable m_wake;

	void registerOutput();
	void unregisterOutput();
};

} // audio

#endif
