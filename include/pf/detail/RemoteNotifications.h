#ifndef PF_DETAIL_REMOTENOTIFICATIONS_H
#define PF_DETAIL_REMOTENOTIFICATIONS_H

#include <pf/RemoteNotificationsListener.h>
#include <string>

namespace pf
{
namespace detail
{

// Process-wide push-notification state: the listeners and the last payload
// and token. One lock guards all of it, held for a whole delivery, so two
// deliveries never interleave.

/** Tells every listener, in order, then keeps the text as the last payload. */
void notifyRemoteNotificationListeners(const std::string& payloadJson);

/** Tells every listener, in order, then keeps the text as the last token. */
void remoteNotificationTokenReceived(const std::string& tokenHex);

/** Adds a listener unless it is already listed; the caller keeps ownership. */
void addRemoteNotificationsListener(RemoteNotificationsListener* listener);
void removeRemoteNotificationsListener(RemoteNotificationsListener* listener);

std::string lastRemoteNotificationPayload();
std::string lastRemoteNotificationToken();

} // detail
} // pf

#endif
