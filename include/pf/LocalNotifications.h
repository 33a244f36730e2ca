#ifndef PF_LOCALNOTIFICATIONS_H
#define PF_LOCALNOTIFICATIONS_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/LocalNotificationsListener.h>
#include <cstdint>
#include <string>

namespace pf
{

/**
 * Local notifications identified by an event name. The schedule is kept in
 * a file in the app-data root, so it survives restarts; checkForNotifications
 * (called once per frame) delivers the due ones to the listeners while the
 * game runs, also those that fell due while it was not running. The user
 * switch "notifications" (pf::AppSettings) turns scheduling off. A schedule
 * file that does not load is set aside as STORE_NAME.bad (or the next free
 * name, as io::KeptFiles says).
 *
 * Main thread only; one instance per process, since each keeps the
 * schedule in memory and writes it back on every change.
 */
class LocalNotifications : public lang::Object
{
public:
	class LocalNotificationsImpl;

	/** Where "now" comes from; tests pass a clock they move themselves. */
	class Clock : public lang::Object
	{
	public:
		/** Milliseconds since 1970. */
		virtual int64_t currentTimeMillis() const = 0;
	};

	/** Name of the schedule file under the app-data root. */
	static const char* const STORE_NAME;

	LocalNotifications();
	explicit LocalNotifications(lang::Ptr<Clock> clock);
	~LocalNotifications() override;

	static bool isSupported();

	/**
	 * Schedules eventName to fire the given seconds from now, replacing a
	 * scheduled one of the same name. False when the user switched
	 * notifications off, the delay is not a number, or the schedule could
	 * not be saved (then it stays as it was).
	 */
	bool addNotificationAfter(const std::string& eventName, float seconds, const std::string& text);

	/**
	 * Cancels the first scheduled notification of that name; true when there
	 * was one and the schedule without it was saved.
	 */
	bool removeNotification(const std::string& eventName);

	/**
	 * Cancels every scheduled notification at once: none of them is
	 * delivered. When the schedule cannot be saved (logged), the file keeps
	 * them until the next change that is saved, which writes the schedule
	 * without them.
	 */
	void removeAllNotifications();

	/** Adds a listener to the process-wide list unless it is already there. */
	static void addListener(LocalNotificationsListener* listener);

	/** Takes a listener off the process-wide list. */
	static void removeListener(LocalNotificationsListener* listener);

	/**
	 * Tells every listener of a notification that reached the application
	 * from outside this schedule, such as the one the shell was launched with.
	 */
	static void notifyListeners(const std::string& eventName);

	/** Delivers every notification that is due, earliest first. */
	void checkForNotifications();

private:
	lang::Ptr<LocalNotificationsImpl> m_impl;
};

} // pf

#endif
