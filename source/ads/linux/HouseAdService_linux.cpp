/*
 * Gives each slot a HouseAdManager that shares the one house ad, which may be null.
 */
#include "HouseAdService_linux.h"
#include "HouseAdManager_linux.h"

namespace ads
{

lang::Ptr<AdManager> HouseAdService::createManager(AdManager::Kind kind, AdManagerDelegate* delegate,
	AdPlatform& platform)
{
	return new HouseAdManager(kind, delegate, platform, m_ad);
}

} // ads
