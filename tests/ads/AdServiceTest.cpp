// What the placements answer the ad service about themselves, the request
// time-out our own services keep, the trace switch, and the currency adapter.

#include "AdFixture.h"
#include "ads/AdLogger.h"
#include "ads/AdService.h"
#include "ads/CurrencyAdapter.h"
#include "ads/null/NoFillAdManager.h"
#include "ads/null/NoFillAdService.h"
#include "lang/RecordingListener.h"

#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>
#include <ads/RewardsManagerListener.h>

#include <functional>

namespace
{

using adstest::AdFixture;
using adstest::FakeAdManager;
typedef std::vector<std::string> Events;

class AnswersTest : public AdFixture
{
};

// Each manager the service made for the banner and the expandable answers anchor 6 at point 0,0.
TEST_F(AnswersTest, BannersAndExpandablesAnchorAtCode6AndTheOrigin)
{
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "pub", "zone", "");
	lang::Ptr<ads::Expandable> expandable = new ads::Expandable(platform.ptr(), "pub", "zone", "EXPANDABLE1");
	for (const lang::Ptr<FakeAdManager>& manager : service->managers)
	{
		SCOPED_TRACE(manager->kind);
		// Read through the delegate the placement handed to createManager.
		const ads::AdManagerDelegate& asked = *manager->delegate;
		EXPECT_EQ(6, asked.adAnchor());
		EXPECT_EQ(0.0f, asked.adAnchorPoint().x);
		EXPECT_EQ(0.0f, asked.adAnchorPoint().y);
		// Their requests take as long as the service takes.
		EXPECT_EQ(0.0, asked.requestTimeout());
	}
}

TEST_F(AnswersTest, InterstitialsWaitFiveSecondsAndShowInTheLandscapesOnly)
{
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "pub", "zone", "");
	// The manager the interstitial's construction just made.
	const ads::AdManagerDelegate& asked = *service->last().delegate;
	EXPECT_EQ(5.0, asked.requestTimeout());
	EXPECT_TRUE(asked.followsInterfaceOrientation());
	EXPECT_EQ(2, asked.modalTransitionStyle());
	// Indexed by orientation minus one: only orientations 3 and 4 allow autorotation.
	const bool rotates[] = {false, false, true, true};
	for (int orientation = 1; orientation <= 4; ++orientation)
		EXPECT_EQ(rotates[orientation - 1], asked.shouldAutorotateToInterfaceOrientation(orientation)) << orientation;
	// The orientation the screen is held in now.
	EXPECT_EQ(3, asked.currentInterfaceOrientation());
	// The answer follows the screen after a change.
	platform->screen().setInterfaceOrientation(4);
	EXPECT_EQ(4, asked.currentInterfaceOrientation());
}

// A back end whose requests the test answers, late or never: requests go
// through NoFillAdManager, the base of our own services.
class SlowAdManager : public ads::NoFillAdManager
{
public:
	using NoFillAdManager::NoFillAdManager;

	// Requests start through the base class but stay unanswered until fill is called.
	void precacheAd() override
	{
		beginRequest();
		// Remembered so fill answers the last request with the matching delegate call.
		lastWasRefresh = false;
	}
	void refreshAd() override
	{
		beginRequest();
		lastWasRefresh = true;
	}
	/** The ad arrives now, for the last request. */
	void fill()
	{
		// A refresh is answered by presenting full screen, a precache by reporting the ad
		// precached.
		if (lastWasRefresh)
			answer([this](ads::AdManagerDelegate& d) { d.presentFullScreen(*this); });
		else
			answer([this](ads::AdManagerDelegate& d) { d.adPrecached(*this); });
	}

	bool lastWasRefresh = false;
};

class SlowAdService : public ads::AdService
{
public:
	std::vector<SlowAdManager*> managers;

	lang::Ptr<ads::AdManager> createManager(ads::AdManager::Kind kind, ads::AdManagerDelegate* delegate,
		ads::AdPlatform& platform) override
	{
		// Kept as a plain pointer so tests can answer the requests of the manager a placement
		// made.
		SlowAdManager* manager = new SlowAdManager(kind, delegate, platform);
		managers.push_back(manager);
		return manager;
	}
};

class RequestTimeOutTest : public ::testing::Test
{
protected:
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	lang::Ptr<SlowAdService> service = new SlowAdService;
	lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(service, new ads::RunLoop(clock));
	adstest::PlacementRecorder listener;
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "pub", "zone", "");
	// Declared after interstitial so it is bound only once the interstitial has made its manager;
	// members initialize in declaration order.
	SlowAdManager& manager = *service->managers.back();

	RequestTimeOutTest() { interstitial->setListener(&listener); }

	// Moves the clock on, runs what fell due, and returns the placement events heard meanwhile.
	Events after(int64_t millis)
	{
		clock->now += millis;
		platform->runLoop().runDue();
		return listener.take();
	}
};

TEST_F(RequestTimeOutTest, AnUnansweredRequestFailsAfterFiveSecondsAndItsLateAnswerIsDropped)
{
	interstitial->request();
	// Nothing at 4999 ms; the failure comes at exactly 5000.
	EXPECT_EQ(Events(), after(4999));
	EXPECT_EQ(Events{"interstitial request failed"}, after(1));
	manager.fill();
	// The late answer produces no event, and no task is left pending.
	EXPECT_EQ(Events(), after(0));
	EXPECT_EQ(0, platform->runLoop().pending());
}

TEST_F(RequestTimeOutTest, AShownAdThatDoesNotLoadLetsTheGameGoOnAfterFiveSecondsNotThirty)
{
	// Showing without a request also starts the five-second wait, which ends in hidden rather than
	// a failed request.
	interstitial->show();
	EXPECT_EQ(Events(), after(4999));
	EXPECT_EQ(Events{"interstitial hidden"}, after(1));
	// Neither the ad coming late nor the show's own time-out says it again.
	manager.fill();
	EXPECT_EQ(Events(), after(30000));
}

TEST_F(RequestTimeOutTest, AnAnswerInTimeEndsTheTimeOut)
{
	interstitial->request();
	manager.fill();
	// The answer given before any time passed is reported on the first run; 60 seconds later its
	// time-out has still not fired.
	EXPECT_EQ(Events{"interstitial request ok"}, after(4000));
	EXPECT_EQ(Events(), after(60000));

	// A new request has a time-out of its own.
	interstitial->request();
	EXPECT_EQ(Events(), after(4999));
	EXPECT_EQ(Events{"interstitial request failed"}, after(1));
}

TEST_F(RequestTimeOutTest, BannersHaveNoRequestTimeOut)
{
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "pub", "zone", "");
	banner->setListener(&listener);
	banner->request();
	// Ten minutes pass with no event at all.
	EXPECT_EQ(Events(), after(600000));
}

// The no-fill service fails the request on the first run, and after a minute nothing has fired and
// nothing is pending, so the time-out was cleared with the answer.
TEST(NoFillTimeOutTest, AnsweredOnTheNextRunTheTimeOutNeverActs)
{
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(new ads::NoFillAdService, new ads::RunLoop(clock));
	adstest::PlacementRecorder listener;
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "pub", "zone", "");
	interstitial->setListener(&listener);
	interstitial->request();
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"interstitial request failed"}, listener.take());
	clock->now += 60000;
	platform->runLoop().runDue();
	EXPECT_EQ(Events(), listener.take());
	EXPECT_EQ(0, platform->runLoop().pending());
}

TEST(AdLoggerTest, TheSwitchSetsTheServicesTraceAndNamesTheirVersion)
{
	RecordingListener log;
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(new ads::NoFillAdService, new ads::RunLoop(clock));
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "pub", "quiet-zone", "");
	// Collects the messages tagged ads and clears the log, so each call returns only what was
	// logged since the last.
	const auto messages = [&log] {
		std::vector<std::string> lines;
		for (const lang::log::Event& e : log.eventsWithTag("ads"))
			lines.push_back(e.message);
		log.clear();
		return lines;
	};
	// Logging starts off; the test switches it back off at the end so later tests see the same
	// state.
	ASSERT_FALSE(ads::AdLogger::isLoggingEnabled());
	EXPECT_EQ(ads::AdService::LOG_ERROR, ads::AdService::logLevel());
	interstitial->request();
	platform->runLoop().runDue();
	// With logging off, a no-fill request logs nothing.
	EXPECT_EQ(std::vector<std::string>(), messages());

	ads::AdLogger::setLoggingEnabled(true);
	EXPECT_EQ(0, ads::AdService::logLevel());
	// Switching on logs the service version once, before any request.
	EXPECT_EQ(std::vector<std::string>{"Ad service version 1.0"}, messages());
	interstitial->request();
	platform->runLoop().runDue();
	const std::vector<std::string> traced = messages();
	EXPECT_NE(traced.end(), std::find(traced.begin(), traced.end(), "No ad for zone quiet-zone"));
	EXPECT_NE(traced.end(), std::find(traced.begin(), traced.end(), "InterstitialAdWrapper request"));

	ads::AdLogger::setLoggingEnabled(false);
	// Switching off sets level 4, and requests are silent again.
	EXPECT_EQ(4, ads::AdService::logLevel());
	interstitial->request();
	platform->runLoop().runDue();
	EXPECT_EQ(std::vector<std::string>(), messages());
}

class BalanceRecorder : public ads::RewardsManagerListener
{
public:
	std::vector<bool> heard;
	void onRewardsBalanceUpdated(bool success) override { heard.push_back(success); }
};

// Successes and failures arrive in order as true and false; with the listener cleared, updates are
// dropped without error.
TEST(CurrencyAdapterTest, BalanceUpdatesReachTheListenerAsSuccessOrFailure)
{
	BalanceRecorder listener;
	ads::CurrencyAdapter adapter(&listener);
	// Called through the delegate interface, as a currency manager would call it.
	ads::CurrencyManagerDelegate& manager = adapter;
	manager.balanceUpdated();
	manager.balanceUpdateFailed();
	EXPECT_EQ((std::vector<bool>{true, false}), listener.heard);
	adapter.setListener(nullptr);
	manager.balanceUpdated();
	EXPECT_EQ(2u, listener.heard.size());
}

} // namespace
