/*
 * Plays mixed audio through OpenAL: all outputs share one reference-counted device and context,
 * and each output owns one source and BUFFER_COUNT buffers. create returns null when no device
 * opens. openStream makes the shared context current and creates the source, and beginStream fills
 * and queues every buffer. fillBuffer then refills the buffers the source has finished, and
 * endStream stops and deletes everything; idle suspends the shared context until the next
 * openStream.
 */
#include "AudioOutputImpl_OpenAL.h"
#include <AL/alc.h>
#include <mutex>

namespace audio
{

namespace
{

// One device and one context per process.
std::mutex s_deviceMutex;
ALCdevice* s_device = nullptr;
ALCcontext* s_context = nullptr;
int s_deviceUsers = 0;

// Only the first user opens the device and context. On failure the count stays unchanged, so an
// output whose acquire failed never calls releaseDevice.
bool acquireDevice()
{
	std::lock_guard<std::mutex> lock(s_deviceMutex);
	if (s_deviceUsers == 0)
	{
		s_device = alcOpenDevice(nullptr);
		if (!s_device)
			return false;
		s_context = alcCreateContext(s_device, nullptr);
		if (!s_context)
		{
			alcCloseDevice(s_device);
			s_device = nullptr;
			return false;
		}
	}
	++s_deviceUsers;
	return true;
}

void releaseDevice()
{
	std::lock_guard<std::mutex> lock(s_deviceMutex);
	if (--s_deviceUsers > 0)
		return;
	// The last user makes no context current before destroying it, then closes the device.
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(s_context);
	alcCloseDevice(s_device);
	s_context = nullptr;
	s_device = nullptr;
}

} // namespace

lang::Ptr<AudioOutputImpl> AudioOutputImpl_OpenAL::create(const AudioConfiguration& config)
{
	lang::Ptr<AudioOutputImpl_OpenAL> output = new AudioOutputImpl_OpenAL(config);
	// Dropping the failed output runs its destructor, which skips releaseDevice because
	// m_haveDevice is false.
	if (!output->m_haveDevice)
		return nullptr;
	return lang::Ptr<AudioOutputImpl>(output);
}

AudioOutputImpl_OpenAL::AudioOutputImpl_OpenAL(const AudioConfiguration& config) :
	AudioOutputImpl(config), m_haveDevice(false), m_format(0), m_buffers(), m_source(0)
{
	// One channel picks a mono format and any other count picks stereo; 8 bits picks 8-bit samples
	// and any other width picks 16-bit. For example, 2 channels at 16 bits gives
	// AL_FORMAT_STEREO16.
	if (config.channels == 1)
		m_format = config.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
	else
		m_format = config.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
	m_haveDevice = acquireDevice();
}

AudioOutputImpl_OpenAL::~AudioOutputImpl_OpenAL()
{
	shutdown();
	if (m_haveDevice)
		releaseDevice();
}

float AudioOutputImpl_OpenAL::openStream()
{
	{
		std::lock_guard<std::mutex> lock(s_deviceMutex);
		alcMakeContextCurrent(s_context);
		alcProcessContext(s_context);
	}
	alGenBuffers(BUFFER_COUNT, m_buffers);
	alGenSources(1, &m_source);
	ALfloat maxGain = 1.0f;
	// maxGain keeps 1.0 if the query writes nothing.
	alGetSourcef(m_source, AL_MAX_GAIN, &maxGain);
	return maxGain;
}

void AudioOutputImpl_OpenAL::beginStream(float gain)
{
	alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
	alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
	alSource3f(m_source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
	// With zero rolloff and a position relative to the listener, the source plays at its set gain
	// with no distance or direction effect.
	alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
	alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
	alSourcef(m_source, AL_GAIN, gain);
	for (ALuint buffer : m_buffers)
	{
		mixBuffer();
		alBufferData(buffer, m_format, m_mixBuffer.data(), ALsizei(m_mixBuffer.size()), configuration().samplesPerSecond);
	}
	alSourceQueueBuffers(m_source, BUFFER_COUNT, m_buffers);
	alSourcePlay(m_source);
}

void AudioOutputImpl_OpenAL::fillBuffer()
{
	ALint processed = 0;
	alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
	// Refilling waits until at least two buffers are finished, and the clamp keeps the unqueue
	// within the local array.
	if (processed < 2)
		return;
	if (processed > BUFFER_COUNT)
		processed = BUFFER_COUNT;
	ALuint buffers[BUFFER_COUNT];
	alSourceUnqueueBuffers(m_source, processed, buffers);
	for (ALint i = 0; i < processed; ++i)
	{
		mixBuffer();
		alBufferData(buffers[i], m_format, m_mixBuffer.data(), ALsizei(m_mixBuffer.size()), configuration().samplesPerSecond);
	}
	alSourceQueueBuffers(m_source, processed, buffers);
	// A source that ran dry has stopped; start it again.
	ALint state = AL_PLAYING;
	alGetSourcei(m_source, AL_SOURCE_STATE, &state);
	if (state != AL_PLAYING)
		alSourcePlay(m_source);
}

void AudioOutputImpl_OpenAL::endStream()
{
	alSourceStop(m_source);
	// Stopping is immediate in practice; bounded so a broken device cannot hang the caller.
	for (int i = 0; i < 100; ++i)
	{
		ALint state = AL_STOPPED;
		alGetSourcei(m_source, AL_SOURCE_STATE, &state);
		if (state != AL_PLAYING)
			break;
		lang::Thread::sleep(1);
	}
	// The buffers are detached from the source before source and buffers are deleted. The zeroed
	// handles make source() report 0 once stopped.
	alSourcei(m_source, AL_BUFFER, 0);
	alDeleteSources(1, &m_source);
	alDeleteBuffers(BUFFER_COUNT, m_buffers);
	m_source = 0;
	for (ALuint& buffer : m_buffers)
		buffer = 0;
}

void AudioOutputImpl_OpenAL::idle()
{
	std::lock_guard<std::mutex> lock(s_deviceMutex);
	alcMakeContextCurrent(nullptr);
	alcSuspendContext(s_context);
}

void AudioOutputImpl_OpenAL::applyMasterVolume(float volume)
{
	alSourcef(m_source, AL_GAIN, volume);
}

} // audio
