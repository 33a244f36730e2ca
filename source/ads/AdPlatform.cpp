/*
 * Keeps shared references to the ad service and run loop it is given.
 */
#include <ads/AdPlatform.h>
#include "AdService.h"

namespace ads
{

AdPlatform::AdPlatform(lang::Ptr<AdService> service, lang::Ptr<RunLoop> runLoop) :
	m_service(service),
	m_runLoop(runLoop)
{
}

AdPlatform::~AdPlatform()
{
}

} // ads
