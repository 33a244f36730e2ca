/*
 * Makes every ad slot a NoFillAdManager, so each request fails without fill.
 */
#include "NoFillAdService.h"
#include "NoFillAdManager.h"

namespace ads
{

lang::Ptr<AdManager> NoFillAdService::createManager(AdManager::Kind kind, AdManagerDelegate* delegate,
	AdPlatform& platform)
{
	return new NoFillAdManager(kind, delegate, platform);
}

} // ads
