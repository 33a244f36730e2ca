#ifndef ADS_ADMANAGERDELEGATE_H
#define ADS_ADMANAGERDELEGATE_H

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
