// The desktop's default ad service: every request answers "no fill" on the
// next run of the main loop.

#include "FakeAdService.h"
#include "ads/null/NoFillAdService.h"

#include <ads/AdPlatform.h>
#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>

#include "gr/FakeContext.h"

#include <gtest/gtest.h>

namespace
{

typedef std::vector<std::string> Events;

class NoFillTest : public ::testing::Test
{
protected:
	// The run loop reads this clock, and the test moves `now` by hand, so a deferred answer comes
	// due only when runLoop or advance is called.
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	// Every placement made on this platform gets its answers through this run loop, so nothing
	// reaches the listener while request or show is still running.
	lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(new ads::NoFillAdService, new ads::RunLoop(clock));
	adstest::PlacementRecorder listener;

	// runDue runs only the tasks whose time has come by the clock's current `now`.
	void runLoop() { platform->runLoop().runDue(); }
	// Moves the clock first and then runs the loop, so any time-out of at most `millis` fires
	// within this call.
	void advance(int64_t millis)
	{
		clock->now += millis;
		runLoop();
	}
};

TEST_F(NoFillTest, EveryRequestFailsOnTheNextRunOfTheLoop)
{
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "p", "z", "");
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "p", "z", "");
	// The fourth argument is the expandable's position name, and its events start with that name
	// instead of the kind.
	lang::Ptr<ads::Expandable> expandable = new ads::Expandable(platform.ptr(), "p", "z", "EXPANDABLE2");
	banner->setListener(&listener);
	interstitial->setListener(&listener);
	expandable->setListener(&listener);

	banner->request();
	interstitial->request();
	expandable->request();
	// None of the three answers comes synchronously from request.
	EXPECT_TRUE(listener.events.empty());
	runLoop();
	EXPECT_EQ((Events{"banner request failed", "interstitial request failed", "EXPANDABLE2 request failed"}),
		listener.take());
	// Each request gets exactly one answer, so a second run finds nothing left to report.
	runLoop();
	EXPECT_TRUE(listener.events.empty());
}

TEST_F(NoFillTest, AShownInterstitialThatCannotLoadLetsTheGameGoOnOnce)
{
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "p", "z", "");
	interstitial->setListener(&listener);
	interstitial->show();
	runLoop();
	// A show that cannot load ends in "hidden", which lets the game carry on as if the ad had
	// closed.
	EXPECT_EQ(Events{"interstitial hidden"}, listener.take());
	// 30000 ms is the interstitial's time-out, and after the "hidden" it reports nothing more.
	advance(30000);
	EXPECT_TRUE(listener.events.empty());
}

TEST_F(NoFillTest, AShownBannerShowsNothingAndAnExpandableGoesAfter20Seconds)
{
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "p", "z", "");
	lang::Ptr<ads::Expandable> expandable = new ads::Expandable(platform.ptr(), "p", "z", "EXPANDABLE1");
	banner->setListener(&listener);
	expandable->setListener(&listener);
	banner->show();
	expandable->show();
	runLoop();
	EXPECT_TRUE(listener.events.empty());

	grtest::FakeContext context;
	platform->screen().setSize(1024, 768);
	platform->screen().draw(&context);
	// (1000, 10) falls where a banner's frame would sit on a 1024-wide screen, yet the touch is
	// not taken: the no-fill banner puts no view there.
	EXPECT_FALSE(platform->screen().touch(1000, 10));

	// The expandable's 20000 ms time-out runs even when no ad is ever shown.
	advance(20000);
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, listener.take());
	banner->hide();
	// hide reports "hidden" at once, without waiting for the loop.
	EXPECT_EQ(Events{"banner hidden"}, listener.take());
}

TEST_F(NoFillTest, PlacementsThatGoAwayTakeTheirPendingAnswersWithThem)
{
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "p", "z", "");
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "p", "z", "");
	banner->setListener(&listener);
	interstitial->setListener(&listener);
	banner->request();
	interstitial->show();
	banner = nullptr;
	interstitial = nullptr;
	// Releasing the last pointers removed both pending tasks: the banner's failed request and the
	// interstitial's answer to show.
	EXPECT_EQ(0, platform->runLoop().pending());
	advance(60000);
	EXPECT_TRUE(listener.events.empty());
}

} // namespace
