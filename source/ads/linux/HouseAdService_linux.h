#ifndef ADS_LINUX_HOUSEADSERVICE_H
#define ADS_LINUX_HOUSEADSERVICE_H

#include "../AdService.h"
#include "HouseAd_linux.h"
#include <lang/Ptr.h>

namespace ads
{

/** Fills every slot with one house ad; without one, no slot is filled. */
class HouseAdService : public AdService
{
public:
	/** ad may be null. */
	explicit HouseAdService(lang::Ptr<HouseAd> ad) : m_ad(ad) {}

	lang::Ptr<AdManager> createManager(AdManager::Kind kind, AdManagerDelegate* delegate,
		AdPlatform& platform) override;

private:
	lang::Ptr<HouseAd> m_ad;
};

} // ads

#endif
