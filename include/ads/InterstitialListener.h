#ifndef ADS_INTERSTITIALLISTENER_H
#define ADS_INTERSTITIALLISTENER_H

namespace ads
{

class Interstitial;

/** Events of an interstitial, delivered on the main loop. */
class InterstitialListener
{
public:
	/** The ad was closed, or will not come: the game goes on. */
	virtual void onInterstitialHidden(Interstitial&) {}
	virtual void onInterstitialRequestCompleted(Interstitial&, bool /*success*/) {}

protected:
	~InterstitialListener() {}
};

} // ads

#endif
