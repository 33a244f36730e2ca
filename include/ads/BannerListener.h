#ifndef ADS_BANNERLISTENER_H
#define ADS_BANNERLISTENER_H

namespace ads
{

class Banner;

/** Events of a banner, delivered on the main loop. */
class BannerListener
{
public:
	virtual void onBannerHidden(Banner& banner) = 0;
	virtual void onBannerSizeChanged(Banner& banner, int width, int height) = 0;
	virtual void onBannerRequestCompleted(Banner& banner, bool success) = 0;

protected:
	// Listeners are never deleted through this interface.
	~BannerListener() {}
};

} // ads

#endif
