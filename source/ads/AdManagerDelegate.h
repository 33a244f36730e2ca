#ifndef ADS_ADMANAGERDELEGATE_H
#define ADS_ADMANAGERDELEGATE_H

#include <math/float2.h>
#include <string>

namespace ads
{

class AdManager;

/** What an ad manager asks of its owner and tells it. */
class AdManagerDelegate
{
public:
	virtual std::string publisherId() const = 0;
	virtual std::string zoneId() const = 0;
	virtual std::string targetingParameters() const { return std::string(); }
	/** Whether the first request may be answered from the service's cache. */
	virtual bool firstRequestFromCache() const = 0;

	// How the owner wants its ads placed and presented, in the codes of the
	// ad service (the values of the platform's interface orientations: 1
	// portrait, 2 upside down, 3 and 4 the two landscapes). The defaults
	// leave each to the service.
	/** Where a banner's view is anchored, and the point it is anchored at. */
	virtual int adAnchor() const { return 0; }
	virtual math::float2 adAnchorPoint() const { return math::float2(0.0f, 0.0f); }
	/** Seconds a request may take before it fails as timed out; 0: the service's own. */
	virtual double requestTimeout() const { return 0.0; }
	virtual bool followsInterfaceOrientation() const { return false; }
	virtual int currentInterfaceOrientation() const { return 0; }
	virtual bool shouldAutorotateToInterfaceOrientation(int /*orientation*/) const { return true; }
	virtual int modalTransitionStyle() const { return 0; }

	virtual void requestThrottled(AdManager&) {}
	virtual void adPrecached(AdManager&) {}
	virtual void attemptingToLoad(AdManager&) {}
	virtual void adLoaded(AdManager&) {}
	virtual void adFailedToLoad(AdManager&) {}
	virtual void adLoadedWithNetwork(AdManager&, const std::string& /*network*/, bool /*interstitial*/) {}
	virtual void viewSizeChanged(AdManager&, float /*width*/, float /*height*/, float /*oldWidth*/,
		float /*oldHeight*/) {}
	virtual void viewHidden(AdManager&) {}
	virtual void presentFullScreen(AdManager&) {}
	virtual void dismissFullScreen(AdManager&) {}
	/** Interstitial slots: no network had an ad, or the request ran out of time. */
	virtual void allNetworksFailed(AdManager&, bool /*timedOut*/) {}

protected:
	~AdManagerDelegate() {}
};

} // ads

#endif
