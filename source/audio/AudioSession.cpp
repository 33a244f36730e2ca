/*
 * Keeps the process's audio session as file-level state behind one mutex. initialize stores the
 * interruption listener and its client data, and may be called again to replace them. The setters
 * and getters only record the category and activity, and interrupt passes a state to the listener.
 */
#include "AudioSession.h"
#include <mutex>

namespace audio
{

namespace
{

std::mutex s_mutex;
bool s_initialized = false;
AudioSession::InterruptionListener s_listener = nullptr;
void* s_clientData = nullptr;
AudioSession::Category s_category = AudioSession::CATEGORY_NONE;
bool s_active = false;

} // namespace

bool AudioSession::initialize(InterruptionListener listener, void* clientData)
{
	std::lock_guard<std::mutex> lock(s_mutex);
	s_listener = listener;
	s_clientData = clientData;
	s_initialized = true;
	return true;
}

bool AudioSession::isInitialized()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	return s_initialized;
}

void AudioSession::setCategory(Category category)
{
	std::lock_guard<std::mutex> lock(s_mutex);
	s_category = category;
}

AudioSession::Category AudioSession::category()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	return s_category;
}

void AudioSession::setActive(bool active)
{
	std::lock_guard<std::mutex> lock(s_mutex);
	s_active = active;
}

bool AudioSession::isActive()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	return s_active;
}

void AudioSession::interrupt(unsigned long state)
{
	// The listener is copied under the lock and called after the lock is released, so a listener
	// that calls back into AudioSession does not block on this non-recursive mutex.
	InterruptionListener listener;
	void* clientData;
	{
		std::lock_guard<std::mutex> lock(s_mutex);
		listener = s_listener;
		clientData = s_clientData;
	}
	if (listener)
		listener(clientData, state);
}

} // audio
