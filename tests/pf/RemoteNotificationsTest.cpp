/*
 * Checks the free functions in pf::detail that pass remote notification payloads and tokens to
 * registered listeners and remember the most recent of each. The last values are kept whether or
 * not any listener is registered.
 */
#include <pf/detail/RemoteNotifications.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class Recorder : public pf::RemoteNotificationsListener
{
public:
	std::vector<std::string> payloads;
	std::vector<std::string> tokens;
	void onRemoteNotification(const std::string& payload) override { payloads.push_back(payload); }
	void onRemoteNotificationToken(const std::string& token) override { tokens.push_back(token); }
};

TEST(RemoteNotificationsTest, DeliveriesReachListenersAndReplaceTheLastValues)
{
	// With no listener registered, the payload is still stored as the last one.
	pf::detail::notifyRemoteNotificationListeners("{\"a\":1}");
	EXPECT_EQ("{\"a\":1}", pf::detail::lastRemoteNotificationPayload());

	Recorder recorder;
	pf::detail::addRemoteNotificationsListener(&recorder);
	// Registering the same listener twice still yields a single delivery per message.
	pf::detail::addRemoteNotificationsListener(&recorder);
	pf::detail::notifyRemoteNotificationListeners("{\"b\":2}");
	pf::detail::remoteNotificationTokenReceived("00ABFF");
	EXPECT_EQ(std::vector<std::string>{"{\"b\":2}"}, recorder.payloads);
	EXPECT_EQ(std::vector<std::string>{"00ABFF"}, recorder.tokens);
	EXPECT_EQ("{\"b\":2}", pf::detail::lastRemoteNotificationPayload());
	EXPECT_EQ("00ABFF", pf::detail::lastRemoteNotificationToken());

	// After removal the listener hears nothing more, but the last payload is still replaced.
	pf::detail::removeRemoteNotificationsListener(&recorder);
	pf::detail::notifyRemoteNotificationListeners("{}");
	EXPECT_EQ(1u, recorder.payloads.size());
	EXPECT_EQ("{}", pf::detail::lastRemoteNotificationPayload());
}

} // namespace
