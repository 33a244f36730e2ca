// The desktop's ad platform: no ad network, so slots stay empty unless the
// user setting asks for the house ad.

#include <ads/AdPlatform.h>
#include "../null/NoFillAdService.h"
#include "HouseAdService_linux.h"

#include <pf/AppSettings.h>
#include <pf/Launcher.h>

namespace ads
{

const char* const AdPlatform::HOUSE_ADS_SETTING = "houseAds";

bool isSupported()
{
	return true;
}

lang::Ptr<AdPlatform> AdPlatform::createDefault(gr::Context* context, const std::string& houseAdFile)
{
	lang::Ptr<AdService> service;
	lang::Ptr<pf::AppSettings> settings = new pf::AppSettings();
	if (settings->getBoolean(HOUSE_ADS_SETTING))
		service = new HouseAdService(HouseAd::load(context, houseAdFile, new pf::Launcher()));
	else
		service = new NoFillAdService();
	return new AdPlatform(service, new RunLoop());
}

} // ads
