#ifndef ADS_NULL_NOFILLADSERVICE_H
#define ADS_NULL_NOFILLADSERVICE_H

#include "../AdService.h"

namespace ads
{

/** The ad service of a game without an ad network: no slot is ever filled. */
class NoFillAdService : public AdService
{
public:
	lang::Ptr<AdManager> createManager(AdManager::Kind kind, AdManagerDelegate* delegate,
		AdPlatform& platform) override;
};

} // ads

#endif
