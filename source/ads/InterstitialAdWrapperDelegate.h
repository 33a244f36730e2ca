#ifndef ADS_INTERSTITIALADWRAPPERDELEGATE_H
#define ADS_INTERSTITIALADWRAPPERDELEGATE_H

namespace ads
{

class InterstitialAdWrapper;

/** The two events the game needs of an interstitial slot. */
class InterstitialAdWrapperDelegate
{
public:
	virtual void onInterstitialAdHidden(InterstitialAdWrapper& wrapper) = 0;
	virtual void onInterstitialAdRequestCompleted(InterstitialAdWrapper& wrapper, bool result) = 0;

protected:
	~InterstitialAdWrapperDelegate() {}
};

} // ads

#endif
