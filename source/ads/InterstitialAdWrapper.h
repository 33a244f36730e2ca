#ifndef ADS_INTERSTITIALADWRAPPER_H
#define ADS_INTERSTITIALADWRAPPER_H

#include "AdManager.h"
#include "AdManagerDelegate.h"
#include <ads/AdPlatform.h>
#include <ads/RunLoop.h>
#include <lang/Ptr.h>
#include <string>

namespace ads
{

class InterstitialAdWrapperDelegate;

/**
 * The game's policy over an interstitial slot: an ad asked to show that
 * cannot load, or is not on screen within 30 seconds, is reported hidden,
 * so the game that paused for it goes on.
 */
class InterstitialAdWrapper : public AdManagerDelegate
{
public:
	static constexpr int64_t SHOW_TIMEOUT_MILLIS = 30000;
	/** A request the service has not answered in this time fails as timed out. */
	static constexpr double REQUEST_TIMEOUT_SECONDS = 5.0;
	/** The service's code of the modal presentation: a cross-fade. */
	static constexpr int MODAL_TRANSITION_STYLE = 2;

	InterstitialAdWrapper(AdPlatform* platform, const std::string& publisher, const std::string& zone);
	~InterstitialAdWrapper();

	InterstitialAdWrapper(const InterstitialAdWrapper&) = delete;
	InterstitialAdWrapper& operator=(const InterstitialAdWrapper&) = delete;

	/** Not owned; null stops the events. */
	void setDelegate(InterstitialAdWrapperDelegate* delegate) { m_delegate = delegate; }

	void request();
	void show();

	// AdManagerDelegate
	std::string publisherId() const override { return m_pubId; }
	std::string zoneId() const override { return m_zoneId; }
	std::string targetingParameters() const override { return m_targetingParams; }
	bool firstRequestFromCache() const override { return true; }
	double requestTimeout() const override { return REQUEST_TIMEOUT_SECONDS; }
	bool followsInterfaceOrientation() const override { return true; }
	int currentInterfaceOrientation() const override;
	/** Only the two landscapes, as the game. */
	bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
	int modalTransitionStyle() const override { return MODAL_TRANSITION_STYLE; }
	void requestThrottled(AdManager& manager) override;
	void adPrecached(AdManager& manager) override;
	void attemptingToLoad(AdManager& manager) override;
	void adLoaded(AdManager& manager) override;
	void adFailedToLoad(AdManager& manager) override;
	void adLoadedWithNetwork(AdManager& manager, const std::string& network, bool interstitial) override;
	void presentFullScreen(AdManager& manager) override;
	void dismissFullScreen(AdManager& manager) override;
	void allNetworksFailed(AdManager& manager, bool timedOut) override;

private:
	lang::Ptr<AdPlatform> m_platform;
	bool m_interstitialShouldResumeGameAfterTimeout;
	bool m_requestWasToShow;
	lang::Ptr<AdManager> m_adManager;
	std::string m_pubId;
	std::string m_zoneId;
	std::string m_targetingParams;
	InterstitialAdWrapperDelegate* m_delegate;
	/** The show time-out; 0 when none runs. */
	RunLoop::TaskId m_timer;

	void precacheAd();
	void setPaused(bool paused);
	void interstitialShowTimeout();
	void failedToLoadOrTimedOut();
};

} // ads

#endif
