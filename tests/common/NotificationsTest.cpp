// Local notifications, video and sound limits as the scripts use them.

#include "GameLuaFixture.h"
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>

namespace coretest
{
namespace
{

// Drives the script-facing notification, video and channel-limit functions through a Lua fixture
// and checks their effects. A virtual clock replaces wall time, so a test moves the clock and then
// asks the notifications object to check for due entries; frameAt does both and returns the
// callback names recorded in that frame alone. A script receives scheduled notifications only
// after it names its callback with setNotificationCallback. The channel test builds an audio
// output and a silent clip, then counts how many looping plays each track accepts after a script
// sets its limit.
typedef std::vector<std::string> Calls;

const int64_t START = 1700000000000LL;

// Returns whatever now holds, so time moves only when a test assigns it.
class VirtualClock : public pf::LocalNotifications::Clock
{
public:
	int64_t now = START;
	int64_t currentTimeMillis() const override { return now; }
};

class NotificationsTest : public GameLuaFixture
{
protected:
	// Created as the fixture is built, so it already exists when SetUp hands it to the
	// notifications object.
	lang::Ptr<VirtualClock> clock = new VirtualClock;
	lang::Ptr<pf::LocalNotifications> notifications;

	void SetUp() override
	{
		GameLuaFixture::SetUp();
		// Due times are measured against the virtual clock, so they follow clock->now.
		notifications = new pf::LocalNotifications(clock.ptr());
		game->setLocalNotifications(notifications);
		defineRecorder("onNotification");
	}

	/** The frame's check for due notifications, at START + seconds. */
	Calls frameAt(double seconds)
	{
		// Seconds become milliseconds and are truncated: 30.5 gives START + 30500, exactly the due
		// time of a notification added 30.5 s after START.
		clock->now = START + static_cast<int64_t>(seconds * 1000);
		// Redefining the recorder empties it, so the returned list holds only this frame's calls.
		defineRecorder("onNotification");
		notifications->checkForNotifications();
		return recorded("onNotification");
	}
};

TEST_F(NotificationsTest, ScheduledFromLuaReachesTheNamedCallback)
{
	run("setNotificationCallback('onNotification')");
	EXPECT_EQ("true", eval("addNotificationAfter('lives', 60, 'Your lives are full')"));
	EXPECT_EQ("true", eval("addNotificationAfter('bonus', 30.5, 'Daily bonus')"));
	// At 30 s the bonus is not yet due. At 90 s only lives, due at 60, fires, and the frame at 200
	// s shows that nothing fires twice.
	EXPECT_EQ(Calls{}, frameAt(30));
	EXPECT_EQ(Calls{"bonus"}, frameAt(30.5));
	EXPECT_EQ(Calls{"lives"}, frameAt(90));
	EXPECT_EQ(Calls{}, frameAt(200));

	// One that reaches the application from outside, as the shell's launch notification.
	defineRecorder("onNotification");
	// Static call that reaches the script without going through the clock.
	pf::LocalNotifications::notifyListeners("from-launch");
	EXPECT_EQ(Calls{"from-launch"}, recorded("onNotification"));
}

TEST_F(NotificationsTest, NothingReachesAScriptBeforeItNamesItsCallback)
{
	run("addNotificationAfter('early', 1, 'x')");
	// early falls due here with no callback named, and it is not delivered at 3 s either.
	EXPECT_EQ(Calls{}, frameAt(1));
	run("setNotificationCallback('onNotification') addNotificationAfter('late', 1, 'x')");
	// The clock stood at 1 s when late was added, so it was due at 2 s and this frame delivers it.
	EXPECT_EQ(Calls{"late"}, frameAt(3));
	run("setNotificationCallback('')");
	run("addNotificationAfter('silenced', 1, 'x')");
	EXPECT_EQ(Calls{}, frameAt(5));
	// A name that holds no function is the script's error.
	run("setNotificationCallback('noSuchFunction') addNotificationAfter('x', 1, 'x')");
	// Set directly instead of through frameAt, so the throwing check is the expression under
	// EXPECT_THROW.
	clock->now = START + 10000;
	EXPECT_THROW(notifications->checkForNotifications(), lua::LuaException);
}

TEST_F(NotificationsTest, SchedulingFollowsTheUserSwitch)
{
	run("setNotificationCallback('onNotification')");
	struct Case
	{
		// The cases run in order: the first, with no stored value, shows that an absent switch
		// allows scheduling.
		int setting; // -1 absent, else the stored boolean
		const char* result;
	} cases[] = {{-1, "true"}, {1, "true"}, {0, "false"}};
	pf::AppSettings settings;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.setting);
		if (c.setting >= 0)
		{
			ASSERT_TRUE(settings.setBoolean("notifications", c.setting == 1));
		}
		// Reset for each case so that frameAt(1) lands exactly on the due time.
		clock->now = START;
		EXPECT_EQ(c.result, eval("addNotificationAfter('event', 1, 'text')"));
		// A refused schedule also leaves nothing to fire.
		EXPECT_EQ(std::string(c.result) == "true" ? Calls{"event"} : Calls{}, frameAt(1));
	}
}

TEST_F(NotificationsTest, ReplacingAndCancelling)
{
	run("setNotificationCallback('onNotification')");
	// The second daily replaces the first, so nothing is due at 15 s.
	run("addNotificationAfter('daily', 10, 'first') addNotificationAfter('daily', 20, 'second')");
	EXPECT_EQ(Calls{}, frameAt(15));
	EXPECT_EQ(Calls{"daily"}, frameAt(20)) << "only the later one is left";

	EXPECT_EQ("false", eval("removeNotification('never')"));
	// The clock stands at 20 s, so a, b and c fall due at 30 s and the frame at 40 s delivers a
	// and c.
	run("addNotificationAfter('a', 10, '') addNotificationAfter('b', 10, '') addNotificationAfter('c', 10, '')");
	EXPECT_EQ("true", eval("removeNotification('b')"));
	EXPECT_EQ("false", eval("removeNotification('b')"));
	EXPECT_EQ((Calls{"a", "c"}), frameAt(40));
	// d, due at 50 s, is removed with the rest before the frame at 100 s.
	run("addNotificationAfter('d', 10, '') removeAllNotifications()");
	EXPECT_EQ(Calls{}, frameAt(100));
}

TEST_F(NotificationsTest, FarFutureDelayDoesNotFireAtOnce)
{
	run("setNotificationCallback('onNotification')");
	// 1e30 seconds in milliseconds is far beyond int64, yet the entry fires neither at once nor
	// after 1e9 seconds and stays scheduled.
	EXPECT_EQ("true", eval("addNotificationAfter('far', 1e30, 'Much later')"));
	EXPECT_EQ(Calls{}, frameAt(0));
	EXPECT_EQ(Calls{}, frameAt(1e9));
	EXPECT_EQ("true", eval("removeNotification('far')")) << "still scheduled";
	EXPECT_EQ("false", eval("addNotificationAfter('nan', 0/0, 'x')"));
	EXPECT_EQ("false", eval("addNotificationAfter('inf', 1/0, 'x')"));
}

TEST_F(NotificationsTest, VideoStopsTheFrameLoop)
{
	// select('#') counts the returned values, so playVideo returns nothing; os records that it
	// asked the frame loop to stop.
	EXPECT_EQ("0", eval("_G.select('#', playVideo('intro.ogg'))"));
	EXPECT_EQ(Calls{"stopUpdate"}, os.calls);
}

TEST_F(NotificationsTest, ChannelLimitsReachTheMixer)
{
	// Without an audio output there is nothing to limit.
	run("setChannelCountLimit(1, 2)");

	// The setChannelCountLimit(1, 2) call above ran before this output existed, and track 1 still
	// accepts 20 plays below.
	audio::AudioOutput* output = resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
	resources->startAudioOutput();
	// One second of mono silence: 22050 frames of 2 bytes for each 16-bit sample.
	const std::vector<char> silence(22050 * 2, 0);
	lang::Ptr<audio::AudioClip> clip =
		new audio::AudioClip(output, silence.data(), int(silence.size()), audio::AudioConfiguration(1, 16, 22050));
	// How many looping plays a track takes now.
	auto accepted = [&](int track) {
		int n = 0;
		// The cap of 20 stands for an unlimited track; counting stops at the first negative result
		// from playClip.
		while (n < 20 && output->playClip(clip.ptr(), 1.0f, true, track) >= 0)
			++n;
		// Stopping the clips frees the channels, so each count starts from zero.
		output->stopClips();
		return n;
	};

	struct Case
	{
		const char* call;
		int track;
		int plays;
	} cases[] = {
		{"setChannelCountLimit(3, 2)", 3, 2},
		{"setChannelCountLimit(3, 2.9)", 3, 2},
		{"setChannelCountLimit(3, 0)", 3, 0},
		{"setChannelCountLimit(3, -1)", 3, 20},
		{"setChannelCountLimit(7.5, 1)", 7, 1},
		{"setChannelCountLimit(0, 4)", 0, 4},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.call);
		run(c.call);
		// Values are truncated: 2.9 allows 2 plays and track 7.5 is track 7. A limit of 0 allows
		// none, and -1 reaches the cap of 20.
		EXPECT_EQ(c.plays, accepted(c.track));
	}
	EXPECT_EQ(20, accepted(1)) << "other tracks keep theirs";
	// Tracks 0 and 7 are accepted while 8 and -1 are rejected.
	for (const char* outside : {"setChannelCountLimit(8, 1)", "setChannelCountLimit(-1, 1)"})
		EXPECT_NE(std::string::npos, errorOf(outside).find("out of bounds")) << outside;
}

} // namespace
} // coretest
