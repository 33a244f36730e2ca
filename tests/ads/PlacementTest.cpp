/*
 * Checks how each placement kind translates game calls into calls on its FakeAdManager and
 * translates the manager's delegate callbacks into listener events. Each fixture builds one
 * placement on the AdFixture platform and takes the manager the fake service created last. It
 * attaches the listener and throws away the calls that construction made. A test plays the
 * service's part by calling `manager.delegate` and `manager.resize`, reads the calls as one string
 * from takeCalls, and reads the events from events(), which clears them (see the bare `events();`
 * calls used to discard). advance drives the time-outs: 20 s for an expandable and 30 s for an
 * interstitial.
 */
#include "AdFixture.h"

#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>

#include "gr/FakeContext.h"

namespace
{

using adstest::AdFixture;
using adstest::FakeAdManager;
typedef std::vector<std::string> Events;

class BannerTest : public AdFixture
{
protected:
	// Declared before `manager` so that it is constructed first: `service->last()` then returns
	// the manager this banner created.
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "pub", "banner-zone", "");
	FakeAdManager& manager = service->last();

	BannerTest()
	{
		banner->setListener(&listener);
		// Drops the calls that construction and setListener made, so every test starts with an
		// empty call log.
		manager.takeCalls();
	}
};

TEST_F(BannerTest, AsksTheServiceForItsSlotPausedAndNeverFromTheCache)
{
	EXPECT_EQ(FakeAdManager::BANNER, manager.kind);
	EXPECT_EQ("pub", manager.publisher);
	EXPECT_EQ("banner-zone", manager.zone);
	EXPECT_FALSE(manager.firstRequestFromCache);
	// The banner's slot starts paused and does not take its first ad from the cache, unlike the
	// interstitial's slot.
	EXPECT_TRUE(manager.paused);
}

TEST_F(BannerTest, RequestKeepsAnAdReadyOffScreenAndFetchesAFreshOneOnScreen)
{
	banner->request();
	// Off screen, request only readies an ad ("precache"); show and any request made while on
	// screen fetch a new one ("refresh").
	EXPECT_EQ("precache", manager.takeCalls());
	banner->show();
	EXPECT_EQ("refresh", manager.takeCalls());
	banner->request();
	EXPECT_EQ("refresh", manager.takeCalls());

	// The service's own refreshes run unpaused; a request pauses it again.
	manager.setPaused(false);
	manager.takeCalls();
	banner->request();
	// After the service unpaused itself, an on-screen request issues "refresh" and then "pause"
	// again.
	EXPECT_EQ("refresh pause", manager.takeCalls());
}

TEST_F(BannerTest, ReportsEachRequestOutcome)
{
	banner->request();
	manager.delegate->adPrecached(manager);
	manager.delegate->requestThrottled(manager);
	manager.delegate->adLoaded(manager);
	manager.delegate->adFailedToLoad(manager);
	// Log only.
	manager.delegate->attemptingToLoad(manager);
	manager.delegate->adLoadedWithNetwork(manager, "network", false);
	manager.delegate->allNetworksFailed(manager, true);
	// On a banner, adPrecached and adLoaded each report "ok", and requestThrottled and
	// adFailedToLoad each report "failed"; the last three callbacks change nothing.
	EXPECT_EQ((Events{"banner request ok", "banner request failed", "banner request ok", "banner request failed"}),
		events());
}

TEST_F(BannerTest, TheLoadThatShowStartsIsNotReported)
{
	for (bool loaded : {true, false})
	{
		banner->show();
		if (loaded)
			manager.delegate->adLoaded(manager);
		else
			manager.delegate->adFailedToLoad(manager);
		// Success and failure alike, the first result after show answers show's own load and is
		// not reported.
		EXPECT_TRUE(events().empty()) << loaded;
		// Only the first result after show is swallowed.
		manager.delegate->adLoaded(manager);
		EXPECT_EQ(Events{"banner request ok"}, events()) << loaded;
		banner->hide();
		// Hides the banner and discards the "hidden" event, so the next pass starts off screen
		// with an empty log.
		events();
	}
}

TEST_F(BannerTest, ShowOnScreenAndHideOffScreenDoNothing)
{
	banner->hide();
	EXPECT_EQ("", manager.takeCalls());
	banner->show();
	EXPECT_FALSE(platform->screen().empty());
	manager.takeCalls();
	banner->show();
	EXPECT_EQ("", manager.takeCalls());
	banner->hide();
	banner->hide();
	// Showing twice adds one view and hiding twice reports one "hidden": each step does something
	// only when the state changes.
	EXPECT_EQ(Events{"banner hidden"}, events());
	EXPECT_TRUE(platform->screen().empty());
}

TEST_F(BannerTest, SitsAtTheTopRightInWholePixels)
{
	grtest::FakeContext context;
	banner->show();
	// No size yet: nothing to draw, nowhere to touch.
	platform->screen().draw(&context);
	EXPECT_TRUE(manager.drawn.empty());
	EXPECT_FALSE(platform->screen().touch(1023, 0));

	manager.resize(320.9f, 50.5f);
	// 320.9 x 50.5 is truncated to whole pixels and reported as 320x50.
	EXPECT_EQ(Events{"banner size 320x50"}, events());
	platform->screen().draw(&context);
	ASSERT_EQ(1u, manager.drawn.size());
	// Right-aligned on the 1024-wide screen: 1024 - 320 = 704, which gives the rect 704..1024 by
	// 0..50.
	EXPECT_EQ(gr::Rect(704, 0, 1024, 50), manager.drawn[0]);
	EXPECT_TRUE(platform->screen().touch(704, 49));
	EXPECT_FALSE(platform->screen().touch(703, 10));
	// Rows 0..49 belong to the banner, so y = 50 is outside. (703, 10) is one pixel to the left.
	EXPECT_FALSE(platform->screen().touch(800, 50));
	// Only the touch the banner took reached the manager, given in screen coordinates.
	EXPECT_EQ((std::vector<std::pair<int, int>>{{704, 49}}), manager.touches);

	// The frame follows the screen size that the size change finds.
	platform->screen().setSize(1366, 768);
	manager.resize(728.0f, 90.0f);
	platform->screen().draw(&context);
	// The new screen width is read at the resize: 1366 - 728 = 638.
	EXPECT_EQ(gr::Rect(638, 0, 1366, 90), manager.drawn.back());

	banner->hide();
	EXPECT_FALSE(platform->screen().touch(1000, 10));
}

TEST_F(BannerTest, TheServiceHidingItsViewOrClosingItsPageHidesTheBanner)
{
	banner->show();
	manager.delegate->viewHidden(manager);
	EXPECT_EQ(Events{"banner hidden"}, events());
	EXPECT_TRUE(platform->screen().empty());
	manager.delegate->viewHidden(manager);
	manager.delegate->dismissFullScreen(manager);
	// Once hidden, a further viewHidden or a dismissFullScreen from the service reports nothing.
	EXPECT_TRUE(events().empty());

	banner->show();
	manager.delegate->presentFullScreen(manager);
	manager.delegate->dismissFullScreen(manager);
	// The service's full-screen page closing also hides a banner shown on screen.
	EXPECT_EQ(Events{"banner hidden"}, events());
}

TEST_F(BannerTest, ABannerNeverExpands)
{
	banner->show();
	manager.resize(320.0f, 400.0f);
	manager.delegate->presentFullScreen(manager);
	advance(60000);
	// A height of 400 and a full-screen page produce no "will expand" and no hide, not even after
	// 60 s.
	EXPECT_EQ(Events{"banner size 320x400"}, events());
	EXPECT_FALSE(platform->screen().empty());
}

TEST_F(BannerTest, WithoutAListenerNothingIsReported)
{
	banner->setListener(nullptr);
	banner->show();
	manager.delegate->adLoaded(manager);
	manager.delegate->adLoaded(manager);
	manager.resize(320.0f, 50.0f);
	banner->hide();
	// With a null listener the events are dropped; the test shows that nothing reaches the log and
	// nothing crashes.
	EXPECT_TRUE(events().empty());
}

TEST_F(BannerTest, GoingAwayTakesItOffScreenSilentlyAndLetsGoOfItsSlot)
{
	banner->show();
	banner = nullptr;
	EXPECT_TRUE(platform->screen().empty());
	// Releasing the banner takes its view off the screen and clears the manager's delegate without
	// reporting "hidden".
	EXPECT_EQ(nullptr, manager.delegate);
	EXPECT_TRUE(events().empty());
}

class ExpandableTest : public AdFixture
{
protected:
	lang::Ptr<ads::Expandable> expandable = new ads::Expandable(platform.ptr(), "pub", "expandable-zone", "EXPANDABLE1");
	// As in BannerTest, this line relies on the member order: the expandable exists before
	// `last()` is read.
	FakeAdManager& manager = service->last();

	ExpandableTest()
	{
		expandable->setListener(&listener);
		manager.takeCalls();
	}
};

TEST_F(ExpandableTest, ExpandsOnceWhenTallerThan140Pixels)
{
	EXPECT_EQ(FakeAdManager::EXPANDABLE, manager.kind);
	EXPECT_EQ("EXPANDABLE1", expandable->position());
	expandable->show();
	manager.resize(320.0f, 140.0f);
	EXPECT_EQ(Events{"EXPANDABLE1 size 320x140"}, events());
	manager.resize(320.0f, 140.5f);
	// The expansion test uses the height before truncation: 140.5 > 140 expands, even though the
	// size reported is 320x140.
	EXPECT_EQ((Events{"EXPANDABLE1 size 320x140", "EXPANDABLE1 will expand"}), events());
	manager.resize(320.0f, 141.0f);
	manager.resize(320.0f, 250.0f);
	manager.delegate->presentFullScreen(manager);
	// Taller sizes and a full-screen page after the first expansion report sizes only: "will
	// expand" comes once per ad.
	EXPECT_EQ((Events{"EXPANDABLE1 size 320x141", "EXPANDABLE1 size 320x250"}), events());

	// A fresh ad may expand again.
	manager.takeCalls();
	expandable->request();
	// An on-screen request fetches a fresh ad, and that ad may report "will expand" again.
	EXPECT_EQ("refresh", manager.takeCalls());
	manager.resize(320.0f, 141.0f);
	EXPECT_EQ((Events{"EXPANDABLE1 size 320x141", "EXPANDABLE1 will expand"}), events());
}

TEST_F(ExpandableTest, AFullScreenPageCountsAsExpansion)
{
	expandable->show();
	manager.delegate->presentFullScreen(manager);
	manager.resize(320.0f, 250.0f);
	// A full-screen page before any tall size counts as the expansion, so the later resize to 250
	// does not report it a second time.
	EXPECT_EQ((Events{"EXPANDABLE1 will expand", "EXPANDABLE1 size 320x250"}), events());
}

TEST_F(ExpandableTest, ShownAndNotExpandedItIsHiddenAfter20Seconds)
{
	expandable->show();
	advance(19999);
	EXPECT_TRUE(events().empty());
	EXPECT_FALSE(platform->screen().empty());
	advance(1);
	// The time-out counts from show: nothing at 19999 ms, and the expandable is hidden at exactly
	// 20000.
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, events());
	EXPECT_TRUE(platform->screen().empty());
	advance(60000);
	EXPECT_TRUE(events().empty());
}

TEST_F(ExpandableTest, ExpandingCancelsTheTimeOut)
{
	expandable->show();
	advance(10000);
	manager.resize(320.0f, 141.0f);
	events();
	advance(120000);
	// An expansion at 10 s ends the time-out for good, and 130 s later the expandable is still on
	// screen.
	EXPECT_TRUE(events().empty());
	EXPECT_FALSE(platform->screen().empty());
}

TEST_F(ExpandableTest, AFreshAdRestartsTheTimeOut)
{
	expandable->show();
	advance(15000);
	expandable->request(); // on screen: a fresh ad
	advance(5000);
	EXPECT_TRUE(events().empty());
	advance(14999);
	EXPECT_TRUE(events().empty());
	advance(1);
	// The time-out restarts at the request made at 15 s: 15000 + 20000 = 35000, so nothing happens
	// at 34999 and the hide comes at 35000.
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, events());
}

TEST_F(ExpandableTest, HidingAnExpandedAdIsNotReported)
{
	expandable->show();
	manager.resize(320.0f, 250.0f);
	events();
	expandable->hide();
	// Hiding an expanded ad reports nothing. Hiding one that has not expanded reports "hidden", as
	// the second round shows.
	EXPECT_TRUE(events().empty());
	EXPECT_TRUE(platform->screen().empty());

	expandable->show();
	expandable->hide();
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, events());
}

TEST_F(ExpandableTest, ClosedByTheServiceItIsReportedHiddenAndItsTimeOutStops)
{
	expandable->show();
	manager.resize(320.0f, 250.0f);
	events();
	manager.delegate->viewHidden(manager);
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, events());

	expandable->show();
	manager.delegate->viewHidden(manager);
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, events());
	advance(30000);
	// viewHidden reports "hidden" whether or not the ad expanded, and it stops the pending
	// time-out.
	EXPECT_TRUE(events().empty());
}

TEST_F(ExpandableTest, GoingAwayCancelsTheTimeOut)
{
	expandable->show();
	expandable = nullptr;
	// Releasing the placement cancels its time-out task, so the loop has nothing pending.
	EXPECT_EQ(0, platform->runLoop().pending());
	advance(30000);
	EXPECT_TRUE(events().empty());
}

class InterstitialTest : public AdFixture
{
protected:
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "pub", "zone", "");
	FakeAdManager& manager = service->last();

	InterstitialTest()
	{
		interstitial->setListener(&listener);
		manager.takeCalls();
	}
};

TEST_F(InterstitialTest, MayBeServedFromTheCache)
{
	EXPECT_EQ(FakeAdManager::INTERSTITIAL, manager.kind);
	// Unlike a banner, an interstitial's slot may take its first ad from the cache.
	EXPECT_TRUE(manager.firstRequestFromCache);
	interstitial->request();
	EXPECT_EQ("precache", manager.takeCalls());
	interstitial->show();
	EXPECT_EQ("refresh", manager.takeCalls());
}

TEST_F(InterstitialTest, NotOnScreenWithin30SecondsItIsReportedHiddenOnce)
{
	interstitial->show();
	advance(29999);
	EXPECT_TRUE(events().empty());
	advance(1);
	// One "hidden" at exactly 30000 ms after show, and none after it.
	EXPECT_EQ(Events{"interstitial hidden"}, events());
	advance(60000);
	EXPECT_TRUE(events().empty());
}

TEST_F(InterstitialTest, OnScreenWithin30SecondsTheTimeOutNeverActs)
{
	interstitial->show();
	advance(29000);
	manager.delegate->presentFullScreen(manager);
	advance(60000);
	EXPECT_TRUE(events().empty());
	manager.delegate->dismissFullScreen(manager);
	// Going full screen at 29 s stops the time-out, so the only "hidden" comes when the page is
	// dismissed.
	EXPECT_EQ(Events{"interstitial hidden"}, events());
}

TEST_F(InterstitialTest, FailingToLoadReportsHiddenAfterShowAndAFailedRequestOtherwise)
{
	for (bool timedOut : {false, true})
	{
		interstitial->request();
		manager.delegate->allNetworksFailed(manager, timedOut);
		// The event depends on the last call and not on `timedOut`: after request the failure
		// reports "request failed", and after show it reports "hidden".
		EXPECT_EQ(Events{"interstitial request failed"}, events());

		interstitial->show();
		manager.delegate->allNetworksFailed(manager, timedOut);
		EXPECT_EQ(Events{"interstitial hidden"}, events());
		// The game already went on: the time-out must not tell it again.
		advance(30000);
		EXPECT_TRUE(events().empty());
	}
}

TEST_F(InterstitialTest, ReportsReadyAndThrottledRequests)
{
	interstitial->request();
	manager.delegate->adPrecached(manager);
	manager.delegate->requestThrottled(manager);
	// Log only.
	manager.delegate->adLoaded(manager);
	manager.delegate->adFailedToLoad(manager);
	manager.delegate->attemptingToLoad(manager);
	manager.delegate->adLoadedWithNetwork(manager, "network", true);
	// Here adLoaded and adFailedToLoad are only logged: for an interstitial, adPrecached and
	// requestThrottled carry the outcome.
	EXPECT_EQ((Events{"interstitial request ok", "interstitial request failed"}), events());
}

TEST_F(InterstitialTest, AnEarlierShowsTimeOutDoesNotCutALaterShowShort)
{
	interstitial->show();
	advance(10000);
	manager.delegate->presentFullScreen(manager);
	advance(2000);
	manager.delegate->dismissFullScreen(manager);
	EXPECT_EQ(Events{"interstitial hidden"}, events());

	interstitial->show(); // at 12 s
	// The clock is at 30 s, the first show's deadline. That show's time-out must already be gone,
	// so nothing fires.
	advance(18000); // the first show's 30 s
	EXPECT_TRUE(events().empty());
	advance(12000); // the second show's 30 s
	// 12 s + 30 s = 42 s, the deadline of the second show.
	EXPECT_EQ(Events{"interstitial hidden"}, events());
}

TEST_F(InterstitialTest, GoingAwayCancelsTheTimeOut)
{
	interstitial->show();
	interstitial = nullptr;
	EXPECT_EQ(0, platform->runLoop().pending());
	// Releasing the interstitial also clears the manager's delegate, so a late callback from the
	// service finds no delegate to reach the gone placement.
	EXPECT_EQ(nullptr, manager.delegate);
	advance(30000);
	EXPECT_TRUE(events().empty());
}

} // namespace
