#include <pf/detail/RemoteNotifications.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace pf
{
namespace detail
{

namespace
{

struct State
{
	// Recursive: a listener may read the last payload or token while told.
	std::recursive_mutex lock;
	std::vector<RemoteNotificationsListener*> listeners;
	std::string payload;
	std::string token;
};

State& state()
{
	static State* s = new State;
	return *s;
}

} // namespace

void notifyRemoteNotificationListeners(const std::string& payloadJson)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	// A copy: a listener may take itself off the list while told.
	const std::vector<RemoteNotificationsListener*> listeners = s.listeners;
	for (RemoteNotificationsListener* listener : listeners)
		listener->onRemoteNotification(payloadJson);
	s.payload = payloadJson;
}

void remoteNotificationTokenReceived(const std::string& tokenHex)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	// A copy: a listener may take itself off the list while told.
	const std::vector<RemoteNotificationsListener*> listeners = s.listeners;
	for (RemoteNotificationsListener* listener : listeners)
		listener->onRemoteNotificationToken(tokenHex);
	s.token = tokenHex;
}

void addRemoteNotificationsListener(RemoteNotificationsListener* listener)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	if (listener && std::find(s.listeners.begin(), s.listeners.end(), listener) == s.listeners.end())
		s.listeners.push_back(listener);
}

void removeRemoteNotificationsListener(RemoteNotificationsListener* listener)
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	s.listeners.erase(std::remove(s.listeners.begin(), s.listeners.end(), listener), s.listeners.end());
}

std::string lastRemoteNotificationPayload()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	return s.payload;
}

std::string lastRemoteNotificationToken()
{
	State& s = state();
	std::lock_guard<std::recursive_mutex> guard(s.lock);
	return s.token;
}

} // detail
} // pf
