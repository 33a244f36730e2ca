#ifndef PF_REMOTENOTIFICATIONSLISTENER_H
#define PF_REMOTENOTIFICATIONSLISTENER_H

#include <string>

namespace pf
{

/** Told push payloads and the device token (see pf/detail/RemoteNotifications.h). */
class RemoteNotificationsListener
{
public:
	/** A push payload as JSON text. */
	virtual void onRemoteNotification(const std::string& payloadJson) = 0;

	/** The device token as upper-case hexadecimal text. */
	virtual void onRemoteNotificationToken(const std::string& tokenHex) = 0;

protected:
	// Listeners are owned by whoever registers them, never deleted through this type.
	~RemoteNotificationsListener() {}
};

} // pf

#endif
