// The ad controller and the scripts' ad functions: which slot serves what,
// and every placement event reaching the game-logic script.

#include "Ads.h"
#include "GameLuaFixture.h"
#include "ads/FakeAdService.h"

#include <AdAccount.h>
#include <ads/AdPlatform.h>
#include <lua/LuaException.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Tests the ad controller against a fake ad service whose managers record a journal of "slot
// action" entries, on a platform whose run loop only moves when a manual clock is advanced. The
// recorder script stands in for every ad callback, so each test fires delegate events or script ad
// functions and then compares the journal and the recorded callback lines. Slot numbers index the
// service's managers in creation order.
typedef std::vector<std::string> Strings;

// Every callback the ad code may call, writing its name and arguments.
const char* const RECORDER = R"(
calls = {}
local function recorder(name)
	return function(...)
		local line = name
		for i = 1, _G.select("#", ...) do
			line = line .. " " .. _G.tostring((_G.select(i, ...)))
		end
		calls[#calls + 1] = line
	end
end
for _, name in _G.ipairs({"onRequestBannerAd", "onBannerAdRequestCompleted", "onBannerSizeChanged",
		"onBannerAdWasHidden", "onInterstitialAdRequestCompleted", "onInterstitialAdWasHidden",
		"onExpandableAdReady", "onExpandableAdShowRequestFailed", "onExpandableAdWillExpand",
		"onExpandableAdWasHidden", "set_ads_use_test_mode"}) do
	_G.getfenv(1)[name] = recorder(name)
end
)";

// The slots in the order the controller makes them.
enum Slot
{
	// Each value is an index into the service's managers and the number that starts a journal
	// entry, so "2 precache" is the first interstitial slot precaching.
	BANNER,
	LATER_INTERSTITIAL,
	FIRST_INTERSTITIAL,
	EXPANDABLE1,
	EXPANDABLE2
};

class AdsTest : public coretest::GameLuaFixture
{
protected:
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	lang::Ptr<adstest::FakeAdService> service = new adstest::FakeAdService;
	// Time-outs scheduled on this run loop fire only when the test advances the clock and the ad
	// layer updates.
	lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(service, new ads::RunLoop(clock));
	std::unique_ptr<Ads> ads;

	void SetUp() override
	{
		GameLuaFixture::SetUp();
		// The recorder goes in before any controller exists, so the first callback is already
		// recorded.
		run(RECORDER);
	}

	void TearDown() override
	{
		// The controller is destroyed before the fixture's own teardown runs.
		ads.reset();
		GameLuaFixture::TearDown();
	}

	void createAds(bool flag = false)
	{
		// A null app with an explicit platform routes every slot through the fake service; the
		// desktop test passes the app and no platform instead. prepareAds is what lets the
		// script's ad functions reach this controller.
		ads.reset(new Ads(nullptr, game.get(), &context, flag, platform));
		game->prepareAds(ads.get());
	}

	/** The script's calls so far, in order; forgets them. */
	Strings calls()
	{
		return takeList("calls");
	}

	// at() throws for a slot the controller never made, rather than reading past the list.
	adstest::FakeAdManager& slot(Slot s) { return *service->managers.at(s); }

	/** One frame of the ad layer, the clock moved on first. */
	void frame(int64_t millis = 0)
	{
		// The clock moves first, so a time-out falling due at exactly the new time runs in this
		// same update.
		clock->now += millis;
		ads->update();
	}
};

TEST_F(AdsTest, MakesFiveSlotsWithTheAccountOfTheFlagAndAsksForTheFirstInterstitial)
{
	for (bool flag : {false, true})
	{
		// Managers, journal and the support flag are reset, so the second pass checks only what
		// its own controller made.
		service->managers.clear();
		service->takeJournal();
		run("g_AdsSupported = nil");
		createAds(flag);
		const AdAccount& account = s_adAccounts[flag ? 1 : 0];
		ASSERT_EQ(5u, service->managers.size());
		const struct
		{
			Slot slot;
			ads::AdManager::Kind kind;
			const char* zone;
		} expected[] = {
			{BANNER, ads::AdManager::BANNER, account.bannerZone},
			{LATER_INTERSTITIAL, ads::AdManager::INTERSTITIAL, account.interstitialZone},
			{FIRST_INTERSTITIAL, ads::AdManager::INTERSTITIAL, account.firstInterstitialZone},
			{EXPANDABLE1, ads::AdManager::EXPANDABLE, account.expandableZone},
			{EXPANDABLE2, ads::AdManager::EXPANDABLE, account.expandableZone},
		};
		for (const auto& e : expected)
		{
			EXPECT_EQ(e.kind, slot(e.slot).kind) << e.slot;
			EXPECT_EQ(account.publisher, slot(e.slot).publisher) << e.slot;
			EXPECT_EQ(e.zone, slot(e.slot).zone) << e.slot;
		}
		// Creation precaches only the first interstitial slot; the other four wait for the script.
		EXPECT_EQ(Strings{"2 precache"}, service->takeJournal());
		EXPECT_EQ("true", eval("g_AdsSupported"));
		EXPECT_TRUE(calls().empty());
	}
	// The two sets differ, so the flag matters.
	EXPECT_STRNE(s_adAccounts[0].publisher, s_adAccounts[1].publisher);
}

TEST_F(AdsTest, TheFirstInterstitialComesFromItsOwnSlotAndEveryLaterOneFromTheOther)
{
	createAds();
	service->takeJournal();
	run("requestInterstitialAd()");
	run("showInterstitialAd()");
	run("requestInterstitialAd()");
	run("showInterstitialAd()");
	run("showInterstitialAd()");
	// Only the first request and show use slot 2; from then on every one goes to slot 1, including
	// the last show that had no request before it.
	EXPECT_EQ((Strings{"2 precache", "2 refresh", "1 precache", "1 refresh", "1 refresh"}), service->takeJournal());
}

TEST_F(AdsTest, BannerAndInterstitialEventsReachTheScript)
{
	createAds();
	service->takeJournal();
	run("requestBannerAd()");
	EXPECT_EQ(Strings{"0 precache"}, service->takeJournal());
	EXPECT_EQ(Strings{"onRequestBannerAd"}, calls());

	adstest::FakeAdManager& banner = slot(BANNER);
	banner.delegate->adPrecached(banner);
	banner.delegate->adFailedToLoad(banner);
	run("showBannerAd()");
	banner.resize(320.0f, 50.0f);
	run("hideBannerAd()");
	adstest::FakeAdManager& first = slot(FIRST_INTERSTITIAL);
	first.delegate->adPrecached(first);
	first.delegate->allNetworksFailed(first, false);
	run("showInterstitialAd()");
	first.delegate->dismissFullScreen(first);
	// Precached and failed reports become true and false; the banner resize is reported as whole
	// numbers.
	EXPECT_EQ((Strings{"onBannerAdRequestCompleted true", "onBannerAdRequestCompleted false",
		"onBannerSizeChanged 320 50", "onBannerAdWasHidden", "onInterstitialAdRequestCompleted true",
		"onInterstitialAdRequestCompleted false", "onInterstitialAdWasHidden"}),
		calls());

	game->setUseTestAds(false);
	EXPECT_EQ(Strings{"set_ads_use_test_mode false"}, calls());
}

TEST_F(AdsTest, TheFirstExpandableReadyIsTheOneShownAndAskedAgain)
{
	createAds();
	service->takeJournal();
	run("showExpandableAd()");
	run("requestExpandableAd()");
	EXPECT_EQ((Strings{"3 precache", "4 precache"}), service->takeJournal());

	slot(EXPANDABLE1).delegate->adFailedToLoad(slot(EXPANDABLE1));
	slot(EXPANDABLE2).delegate->adPrecached(slot(EXPANDABLE2));
	// A load failure at position 1 is reported as a failed show, while the precache at position 2
	// becomes the ready position.
	EXPECT_EQ((Strings{"onExpandableAdShowRequestFailed 1", "onExpandableAdReady 2"}), calls());

	run("requestExpandableAd()");
	run("showExpandableAd()");
	// Once position 2 is ready, both the request and the show use slot 4.
	EXPECT_EQ((Strings{"4 precache", "4 refresh"}), service->takeJournal());

	// Expanded taller than 140 pixels, then closed by the ad.
	slot(EXPANDABLE2).resize(320.0f, 140.0f);
	// A height of 140 is not yet an expansion; 141 is the first that reports one.
	EXPECT_TRUE(calls().empty());
	slot(EXPANDABLE2).resize(320.0f, 141.0f);
	slot(EXPANDABLE2).delegate->viewHidden(slot(EXPANDABLE2));
	EXPECT_EQ((Strings{"onExpandableAdWillExpand 2", "onExpandableAdWasHidden 2"}), calls());

	// A later ready report of position 1 moves everything there.
	slot(EXPANDABLE1).delegate->adPrecached(slot(EXPANDABLE1));
	run("requestExpandableAd()");
	EXPECT_EQ(Strings{"3 precache"}, service->takeJournal());
	EXPECT_EQ(Strings{"onExpandableAdReady 1"}, calls());
}

TEST_F(AdsTest, HidingAnExpandableFirstTellsTheScriptThatNoneIsReady)
{
	createAds();
	// Before any ready report, hiding goes to position 2.
	ads->showExpandableAd(2);
	run("hideExpandableAd()");
	// Hiding first reports ready with no position, then the hide at the position that was shown.
	EXPECT_EQ((Strings{"onExpandableAdReady", "onExpandableAdWasHidden 2"}), calls());

	slot(EXPANDABLE1).delegate->adPrecached(slot(EXPANDABLE1));
	run("showExpandableAd()");
	run("hideExpandableAd()");
	EXPECT_EQ((Strings{"onExpandableAdReady 1", "onExpandableAdReady", "onExpandableAdWasHidden 1"}), calls());
	// The script's call without a position does not forget the position.
	service->takeJournal();
	run("requestExpandableAd()");
	EXPECT_EQ(Strings{"3 precache"}, service->takeJournal());
}

TEST_F(AdsTest, AnExpansionIsReportedWithThePositionLastReady)
{
	createAds();
	slot(EXPANDABLE1).delegate->adPrecached(slot(EXPANDABLE1));
	ads->showExpandableAd(2);
	slot(EXPANDABLE2).resize(320.0f, 250.0f);
	EXPECT_EQ((Strings{"onExpandableAdReady 1", "onExpandableAdWillExpand 1"}), calls());
	// Only the exact name "EXPANDABLE1" maps to position 1; a different case, a trailing space or
	// an empty name all give 2.
	for (const char* name : {"EXPANDABLE1", "EXPANDABLE2", "", "expandable1", "EXPANDABLE1 "})
	{
		lang::Ptr<ads::Expandable> expandable = new ads::Expandable(platform.ptr(), "p", "z", name);
		EXPECT_EQ(std::string(name) == "EXPANDABLE1" ? 1 : 2, Ads::positionOf(*expandable)) << name;
	}
}

TEST_F(AdsTest, TimeOutsRunOnTheFramesOfTheAdLayer)
{
	createAds();
	slot(EXPANDABLE1).delegate->adPrecached(slot(EXPANDABLE1));
	calls();
	run("showExpandableAd()");
	run("showInterstitialAd()");
	// Both ads are shown at time 0: the expandable times out at 20000 ms and the interstitial at
	// 30000 ms, and neither fires again in the next 60000 ms.
	frame(19999);
	EXPECT_TRUE(calls().empty());
	frame(1);
	EXPECT_EQ(Strings{"onExpandableAdWasHidden 1"}, calls());
	frame(9999);
	EXPECT_TRUE(calls().empty());
	frame(1);
	EXPECT_EQ(Strings{"onInterstitialAdWasHidden"}, calls());
	frame(60000);
	EXPECT_TRUE(calls().empty());
}

TEST_F(AdsTest, AScriptErrorInACallbackPassesOutOfTheFrameAndTheOtherEventsFollow)
{
	createAds();
	// The script's show does nothing here because no position has been ready; the two direct shows
	// each schedule their own time-out.
	run("showExpandableAd()"); // no position yet: nothing
	ads->showExpandableAd(1);
	ads->showExpandableAd(2);
	run("onExpandableAdWasHidden = function(p) _G.error('broken ' .. p) end");
	try
	{
		// Both time-outs fall due at 20000 ms, but the first error leaves the frame, so position
		// 2's callback only arrives with the next frame; the third frame has nothing left.
		frame(20000);
		FAIL() << "no script error";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("broken 1"));
	}
	try
	{
		frame();
		FAIL() << "no script error";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("broken 2"));
	}
	EXPECT_NO_THROW(frame());
}

// The ad layer hears how the screen is held in the platform's numbering,
// the one the shell maps from: 3 and 4 are the landscapes.
TEST_F(AdsTest, TheScreensOrientationReachesTheAdLayerEachFrame)
{
	createAds();
	const std::pair<gr::Context::OrientationType, int> cases[] = {
		{gr::Context::ORIENTATION_LANDSCAPE_LEFT, 3},
		{gr::Context::ORIENTATION_LANDSCAPE_RIGHT, 4},
		{gr::Context::ORIENTATION_PORTRAIT, 1},
		{gr::Context::ORIENTATION_PORTRAIT_UPSIDEDOWN, 2},
	};
	for (const auto& [orientation, expected] : cases)
	{
		context.setOrientation(orientation);
		ads->update();
		// The same number must reach both the platform's screen and the delegate of a slot, so
		// each side reads the orientation of the current frame.
		EXPECT_EQ(expected, platform->screen().interfaceOrientation()) << orientation;
		EXPECT_EQ(expected, service->managers[FIRST_INTERSTITIAL]->delegate->currentInterfaceOrientation());
	}
}

TEST_F(AdsTest, WithoutTheControllerEveryAdFunctionIsHarmless)
{
	// No callback is defined either: calling one would raise.
	run("for k in _G.pairs(calls) do calls[k] = nil end");
	run("onRequestBannerAd = nil onExpandableAdReady = nil");
	for (const char* function : {"showBannerAd", "hideBannerAd", "requestBannerAd", "showInterstitialAd",
			"requestInterstitialAd", "showExpandableAd", "requestExpandableAd", "hideExpandableAd", "enableiAds",
			"disableiAds", "requestInterstitial", "showInterstitial"})
		EXPECT_EQ("no exception", errorOf(std::string(function) + "()")) << function;
	// After prepareAds(nullptr) the functions must stay harmless, just as before any controller
	// was given.
	game->prepareAds(nullptr);
	EXPECT_EQ("no exception", errorOf("requestBannerAd() hideExpandableAd()"));
	EXPECT_EQ("0", eval("#calls"));
}

TEST_F(AdsTest, GoingAwayTakesThePendingEventsAlong)
{
	createAds();
	run("showBannerAd() showExpandableAd() showInterstitialAd()");
	ads->showExpandableAd(1);
	ads.reset();
	game->prepareAds(nullptr);
	// Destroying the controller cancels its scheduled time-outs and clears its views from the
	// screen; running everything due a minute later then reaches no callback.
	EXPECT_EQ(0, platform->runLoop().pending());
	EXPECT_TRUE(platform->screen().empty());
	clock->now += 60000;
	platform->runLoop().runDue();
	EXPECT_TRUE(calls().empty());
}

TEST_F(AdsTest, OnTheDesktopEveryRequestIsAnsweredNoFillOnTheNextFrame)
{
	ads.reset(new Ads(&app, game.get(), &context, false));
	game->prepareAds(ads.get());
	EXPECT_TRUE(calls().empty());
	ads->update();
	// Without a platform, the first interstitial's precache from creation is answered as no fill
	// on the first update, not at creation.
	EXPECT_EQ(Strings{"onInterstitialAdRequestCompleted false"}, calls());
	run("requestBannerAd() showInterstitialAd()");
	ads->update();
	EXPECT_EQ((Strings{"onRequestBannerAd", "onBannerAdRequestCompleted false", "onInterstitialAdWasHidden"}),
		calls());
	ads->draw();
	// On the desktop, drawing does nothing visible to the script and a touch is never taken by an
	// ad.
	EXPECT_FALSE(ads->touch(1000, 10));
}

} // namespace
