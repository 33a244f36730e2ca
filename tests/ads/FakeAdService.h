#ifndef TESTS_ADS_FAKEADSERVICE_H
#define TESTS_ADS_FAKEADSERVICE_H

// An ad service whose events the test fires itself, a clock the test moves,
// and a listener that writes down every placement event.

#include "ads/AdManagerDelegate.h"
#include "ads/AdService.h"
#include <ads/AdPlatform.h>
#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>
#include <ads/RunLoop.h>

#include <string>
#include <utility>
#include <vector>

namespace adstest
{

class ManualClock : public ads::RunLoop::Clock
{
public:
	int64_t now = 1000000;
	int64_t currentTimeMillis() const override { return now; }
};

/** Writes down what its owner asks; the test plays the network through delegate. */
class FakeAdManager : public ads::AdManager
{
public:
	Kind kind;
	ads::AdManagerDelegate* delegate;
	std::string publisher;
	std::string zone;
	bool firstRequestFromCache;
	bool paused = false;
	/** "precache", "refresh", "pause" and "resume", in order. */
	std::vector<std::string> calls;
	/** The service's record of requests of all its managers, "<index> precache" and "<index> refresh". */
	std::vector<std::string>* journal = nullptr;
	int index = 0;

	FakeAdManager(Kind k, ads::AdManagerDelegate* d) :
		kind(k),
		delegate(d),
		publisher(d->publisherId()),
		zone(d->zoneId()),
		firstRequestFromCache(d->firstRequestFromCache())
	{
	}

	void setDelegate(ads::AdManagerDelegate* d) override { delegate = d; }
	bool isPaused() const override { return paused; }
	void setPaused(bool p) override
	{
		paused = p;
		calls.push_back(p ? "pause" : "resume");
	}
	void precacheAd() override { request("precache"); }
	void refreshAd() override { request("refresh"); }
	void request(const std::string& call)
	{
		calls.push_back(call);
		if (journal)
			journal->push_back(std::to_string(index) + " " + call);
	}

	/** The calls so far, joined by blanks; forgets them. */
	std::string takeCalls()
	{
		std::string joined;
		for (const std::string& c : calls)
			joined += (joined.empty() ? "" : " ") + c;
		calls.clear();
		return joined;
	}

	/** Frames the view was drawn into, and touches it took. */
	std::vector<gr::Rect> drawn;
	std::vector<std::pair<int, int>> touches;
	void drawView(gr::Context*, const gr::Rect& frame) override { drawn.push_back(frame); }
	bool touchView(const gr::Rect&, int x, int y) override
	{
		touches.emplace_back(x, y);
		return true;
	}

	void resize(float width, float height) { delegate->viewSizeChanged(*this, width, height, 0.0f, 0.0f); }
};

class FakeAdService : public ads::AdService
{
public:
	/** Every manager made, in order; kept after their owners let go. */
	std::vector<lang::Ptr<FakeAdManager>> managers;
	/** Every precache and refresh of every manager, in order. */
	std::vector<std::string> journal;

	lang::Ptr<ads::AdManager> createManager(ads::AdManager::Kind kind, ads::AdManagerDelegate* delegate,
		ads::AdPlatform&) override
	{
		lang::Ptr<FakeAdManager> manager = new FakeAdManager(kind, delegate);
		manager->journal = &journal;
		manager->index = static_cast<int>(managers.size());
		managers.push_back(manager);
		return manager;
	}

	/** The journal so far; forgets it. */
	std::vector<std::string> takeJournal()
	{
		std::vector<std::string> taken;
		taken.swap(journal);
		return taken;
	}

	FakeAdManager& last() { return *managers.back(); }
};

/** Every event of every placement it listens to, as short texts. */
class PlacementRecorder : public ads::BannerListener, public ads::InterstitialListener,
	public ads::ExpandableListener
{
public:
	std::vector<std::string> events;

	void onBannerHidden(ads::Banner&) override { events.push_back("banner hidden"); }
	void onBannerSizeChanged(ads::Banner&, int w, int h) override
	{
		events.push_back("banner size " + std::to_string(w) + "x" + std::to_string(h));
	}
	void onBannerRequestCompleted(ads::Banner&, bool success) override
	{
		events.push_back(std::string("banner request ") + (success ? "ok" : "failed"));
	}
	void onInterstitialHidden(ads::Interstitial&) override { events.push_back("interstitial hidden"); }
	void onInterstitialRequestCompleted(ads::Interstitial&, bool success) override
	{
		events.push_back(std::string("interstitial request ") + (success ? "ok" : "failed"));
	}
	void onExpandableWillExpand(ads::Expandable& e) override { events.push_back(e.position() + " will expand"); }
	void onExpandableHidden(ads::Expandable& e) override { events.push_back(e.position() + " hidden"); }
	void onExpandableSizeChanged(ads::Expandable& e, int w, int h) override
	{
		events.push_back(e.position() + " size " + std::to_string(w) + "x" + std::to_string(h));
	}
	void onExpandableRequestCompleted(ads::Expandable& e, bool success) override
	{
		events.push_back(e.position() + " request " + (success ? "ok" : "failed"));
	}

	/** The events so far; forgets them. */
	std::vector<std::string> take()
	{
		std::vector<std::string> taken;
		taken.swap(events);
		return taken;
	}
};

} // adstest

#endif
