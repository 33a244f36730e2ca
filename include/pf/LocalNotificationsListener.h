#ifndef PF_LOCALNOTIFICATIONSLISTENER_H
#define PF_LOCALNOTIFICATIONSLISTENER_H

#include <string>

namespace pf
{

/**
 * Told the event name of each local notification that reaches the running
 * game. A listener leaves every notification list when it is destroyed,
 * so a destroyed listener is never called.
 */
class LocalNotificationsListener
{
public:
	virtual ~LocalNotificationsListener();

	virtual void notificationReceived(const std::string& eventName) = 0;
};

} // pf

#endif
