#ifndef PF_LINUX_LOCALNOTIFICATIONSIMPL_H
#define PF_LINUX_LOCALNOTIFICATIONSIMPL_H

#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <io/KeptFiles.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <string>
#include <vector>

namespace pf
{

/** Our own scheduler: the schedule in memory, mirrored to a file in the app-data root. */
class LocalNotifications::LocalNotificationsImpl : public lang::Object
{
public:
	struct Scheduled
	{
		bool hasEventName;
		std::string eventName;
		int64_t fireMillis;
		std::string text;
		bool sound;
	};

	explicit LocalNotificationsImpl(lang::Ptr<Clock> clock);

	bool addNotificationAfter(const std::string& eventName, float seconds, const std::string& text);
	bool removeNotification(const std::string& eventName);
	void removeAllNotifications();
	void checkForNotifications();

	// The one process-wide listener list, shared by every instance.
	static void addListener(LocalNotificationsListener* listener);
	static void removeListener(LocalNotificationsListener* listener);
	static void notifyListeners(const std::string& eventName);

private:
	lang::Ptr<Clock> m_clock;
	lang::Ptr<AppSettings> m_settings;
	std::vector<Scheduled> m_scheduled;
	// A file that did not load and stays where it is: nothing is saved over it.
	io::KeptFiles m_kept;

	void load();
	/** Writes schedule to the file; false, and logged, when it is not all stored. */
	bool save(const std::vector<Scheduled>& schedule) const;
};

} // pf

#endif
