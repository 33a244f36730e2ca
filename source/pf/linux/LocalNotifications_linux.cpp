#include "LocalNotificationsImpl.h"
#include "../AppDataFile.h"

#include <lang/System.h>
#include <lang/log.h>

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pf
{

const char* const LocalNotifications::STORE_NAME = "localnotifications.json";

namespace
{

class SystemClock : public LocalNotifications::Clock
{
public:
	int64_t currentTimeMillis() const override { return lang::System::currentTimeMillis(); }
};

struct ListenerList
{
	std::mutex lock;
	std::vector<LocalNotificationsListener*> listeners;
};

ListenerList& listenerList()
{
	// Never destroyed: listeners that live in statics leave it at exit.
	static ListenerList* list = new ListenerList;
	return *list;
}

// About 31,700 years. A longer delay (a float reaches 3.4e38 s) would
// overflow the fire date, and a date that wrapped round into the past fires
// at once; held here it stays out of reach, and exact as the double the
// schedule file stores.
const double MAX_DELAY_MILLIS = 1e15;

int64_t delayMillis(float seconds)
{
	const double millis = static_cast<double>(seconds) * 1000.0;
	return std::llround(std::max(-MAX_DELAY_MILLIS, std::min(millis, MAX_DELAY_MILLIS)));
}

// A stored fire date that no int64_t holds (an edited file, say) is no date.
bool storedMillis(const cJSON* item, int64_t& millis)
{
	if (!cJSON_IsNumber(item))
		return false;
	const double value = item->valuedouble;
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
		return false;
	millis = static_cast<int64_t>(value);
	return true;
}

void warn(const char* format, const char* argument)
{
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING, format, argument);
}

// Takes the first one of that name off; false when there was none.
bool removeFirst(std::vector<LocalNotifications::LocalNotificationsImpl::Scheduled>& schedule,
	const std::string& eventName)
{
	for (auto it = schedule.begin(); it != schedule.end(); ++it)
		if (it->hasEventName && it->eventName == eventName)
		{
			schedule.erase(it);
			return true;
		}
	return false;
}

} // namespace

LocalNotifications::LocalNotificationsImpl::LocalNotificationsImpl(lang::Ptr<Clock> clock) :
	m_clock(clock), m_settings(new AppSettings)
{
	load();
}

void LocalNotifications::LocalNotificationsImpl::load()
{
	cJSON* root = nullptr;
	AppDataFile::readJson(STORE_NAME, root, AppDataFile::isArray, m_kept);
	const cJSON* item;
	cJSON_ArrayForEach(item, root)
	{
		Scheduled s;
		if (!storedMillis(cJSON_GetObjectItemCaseSensitive(item, "fireDate"), s.fireMillis))
			continue;
		const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "eventName");
		const cJSON* body = cJSON_GetObjectItemCaseSensitive(item, "alertBody");
		s.hasEventName = cJSON_IsString(name);
		s.eventName = s.hasEventName ? name->valuestring : "";
		s.text = cJSON_IsString(body) ? body->valuestring : "";
		s.sound = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(item, "sound"));
		m_scheduled.push_back(s);
	}
	cJSON_Delete(root);
}

bool LocalNotifications::LocalNotificationsImpl::save(const std::vector<Scheduled>& schedule) const
{
	if (m_kept.refuses(STORE_NAME, "The notification schedule is not saved", "pf"))
		return false;
	cJSON* root = cJSON_CreateArray();
	for (const Scheduled& s : schedule)
	{
		cJSON* item = cJSON_CreateObject();
		if (s.hasEventName)
			cJSON_AddStringToObject(item, "eventName", s.eventName.c_str());
		cJSON_AddNumberToObject(item, "fireDate", static_cast<double>(s.fireMillis));
		cJSON_AddStringToObject(item, "alertBody", s.text.c_str());
		cJSON_AddBoolToObject(item, "sound", s.sound);
		cJSON_AddItemToArray(root, item);
	}
	const bool written = AppDataFile::writeJson(STORE_NAME, root);
	cJSON_Delete(root);
	return written;
}

bool LocalNotifications::LocalNotificationsImpl::addNotificationAfter(const std::string& eventName,
	float seconds, const std::string& text)
{
	if (m_settings->isBoolean("notifications") && !m_settings->getBoolean("notifications"))
		return false;
	// A delay from a script may be NaN or infinite; it has no fire date.
	if (!std::isfinite(seconds))
		return false;

	std::vector<Scheduled> schedule = m_scheduled;
	removeFirst(schedule, eventName);
	Scheduled s;
	s.hasEventName = true;
	s.eventName = eventName;
	s.fireMillis = m_clock->currentTimeMillis() + delayMillis(seconds);
	s.text = text;
	s.sound = m_settings->getBoolean("notificationsSound");
	schedule.push_back(s);
	// What the game is told is what a restart finds.
	if (!save(schedule))
	{
		warn("Notification %s not scheduled: the schedule could not be saved", eventName.c_str());
		return false;
	}
	m_scheduled.swap(schedule);
	return true;
}

bool LocalNotifications::LocalNotificationsImpl::removeNotification(const std::string& eventName)
{
	std::vector<Scheduled> schedule = m_scheduled;
	if (!removeFirst(schedule, eventName))
		return false;
	if (!save(schedule))
	{
		warn("Notification %s not cancelled: the schedule could not be saved", eventName.c_str());
		return false;
	}
	m_scheduled.swap(schedule);
	return true;
}

void LocalNotifications::LocalNotificationsImpl::removeAllNotifications()
{
	// What the game cancelled must not reach it, saved or not. Every save
	// writes the whole schedule, so the next one that succeeds takes the
	// cancel to the file as well.
	m_scheduled.clear();
	if (!save(m_scheduled))
		warn("Notifications cancelled, but %s could not be saved: it keeps them until the next change is saved",
			STORE_NAME);
}

void LocalNotifications::LocalNotificationsImpl::checkForNotifications()
{
	const int64_t now = m_clock->currentTimeMillis();
	std::vector<Scheduled> due;
	std::vector<Scheduled> pending;
	for (const Scheduled& s : m_scheduled)
		(s.fireMillis <= now ? due : pending).push_back(s);
	if (due.empty())
		return;

	// Off the schedule before anyone hears of it, so a listener that
	// schedules the same name again is not undone. Told they are, also
	// when the file keeps them: told again each frame would be worse than
	// told again after a restart.
	m_scheduled.swap(pending);
	if (!save(m_scheduled))
		warn("Notifications told now stay in %s: the schedule could not be saved", STORE_NAME);
	std::stable_sort(due.begin(), due.end(),
		[](const Scheduled& a, const Scheduled& b) { return a.fireMillis < b.fireMillis; });
	for (const Scheduled& s : due)
		if (s.hasEventName)
			notifyListeners(s.eventName);
}

void LocalNotifications::LocalNotificationsImpl::addListener(LocalNotificationsListener* listener)
{
	ListenerList& list = listenerList();
	std::lock_guard<std::mutex> guard(list.lock);
	if (listener && std::find(list.listeners.begin(), list.listeners.end(), listener) == list.listeners.end())
		list.listeners.push_back(listener);
}

void LocalNotifications::LocalNotificationsImpl::removeListener(LocalNotificationsListener* listener)
{
	ListenerList& list = listenerList();
	std::lock_guard<std::mutex> guard(list.lock);
	list.listeners.erase(std::remove(list.listeners.begin(), list.listeners.end(), listener),
		list.listeners.end());
}

void LocalNotifications::LocalNotificationsImpl::notifyListeners(const std::string& eventName)
{
	ListenerList& list = listenerList();
	std::vector<LocalNotificationsListener*> snapshot;
	{
		std::lock_guard<std::mutex> guard(list.lock);
		snapshot = list.listeners;
	}
	// A listener may add or remove listeners (itself included) when told;
	// one removed meanwhile is skipped.
	for (LocalNotificationsListener* listener : snapshot)
	{
		{
			std::lock_guard<std::mutex> guard(list.lock);
			if (std::find(list.listeners.begin(), list.listeners.end(), listener) == list.listeners.end())
				continue;
		}
		listener->notificationReceived(eventName);
	}
}

LocalNotificationsListener::~LocalNotificationsListener()
{
	LocalNotifications::LocalNotificationsImpl::removeListener(this);
}

LocalNotifications::LocalNotifications() : m_impl(new LocalNotificationsImpl(new SystemClock))
{
}

LocalNotifications::LocalNotifications(lang::Ptr<Clock> clock) : m_impl(new LocalNotificationsImpl(clock))
{
}

LocalNotifications::~LocalNotifications()
{
}

bool LocalNotifications::isSupported()
{
	return true;
}

bool LocalNotifications::addNotificationAfter(const std::string& eventName, float seconds,
	const std::string& text)
{
	return m_impl->addNotificationAfter(eventName, seconds, text);
}

bool LocalNotifications::removeNotification(const std::string& eventName)
{
	return m_impl->removeNotification(eventName);
}

void LocalNotifications::removeAllNotifications()
{
	m_impl->removeAllNotifications();
}

void LocalNotifications::addListener(LocalNotificationsListener* listener)
{
	LocalNotificationsImpl::addListener(listener);
}

void LocalNotifications::removeListener(LocalNotificationsListener* listener)
{
	LocalNotificationsImpl::removeListener(listener);
}

void LocalNotifications::notifyListeners(const std::string& eventName)
{
	LocalNotificationsImpl::notifyListeners(eventName);
}

void LocalNotifications::checkForNotifications()
{
	m_impl->checkForNotifications();
}

} // pf
