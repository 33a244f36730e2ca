#ifndef ADS_BANNERADWRAPPERDELEGATE_H
#define ADS_BANNERADWRAPPERDELEGATE_H

namespace ads
{

class BannerAdWrapper;

/** The few events the game needs of a banner or expandable slot. */
class BannerAdWrapperDelegate
{
public:
	virtual void onBannerAdHidden(BannerAdWrapper& wrapper) = 0;
	virtual void onBannerAdRequestCompleted(BannerAdWrapper& wrapper, bool result) = 0;
	virtual void onBannerAdWillExpand(BannerAdWrapper& wrapper) = 0;
	virtual void onBannerAdSizeChanged(BannerAdWrapper& wrapper, int width, int height) = 0;

protected:
	~BannerAdWrapperDelegate() {}
};

} // ads

#endif
