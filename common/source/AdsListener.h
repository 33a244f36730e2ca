#ifndef ADSLISTENER_H
#define ADSLISTENER_H

/**
 * What the ad controller (Ads) tells the game core: whether the platform
 * has ads at all, and the events of its banner, interstitials and
 * expandables, each on the main thread. GameLua hands every event to the
 * game-logic script's function of the same name.
 */
class AdsListener
{
public:
	virtual ~AdsListener() {}

	virtual void setAdsSupported(bool supported) = 0;

	virtual void onBannerAdRequestCompleted(bool success) = 0;
	virtual void onBannerSizeChanged(int width, int height) = 0;
	virtual void onBannerAdWasHidden() = 0;
	virtual void onInterstitialAdRequestCompleted(bool success) = 0;
	virtual void onInterstitialAdWasHidden() = 0;
	// An expandable's position: 1 for the first, 2 for the second.
	virtual void onExpandableAdReady(int position) = 0;
	virtual void onExpandableAdRequestFailed(int position) = 0;
	virtual void onExpandableAdWillExpand(int position) = 0;
	virtual void onExpandableAdWasHidden(int position) = 0;
};

#endif
