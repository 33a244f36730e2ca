#include "GameLua.h"

void GameLua::showBannerAd()
{
}

void GameLua::hideBannerAd()
{
}

void GameLua::requestBannerAd()
{
}

void GameLua::showInterstitialAd()
{
}

void GameLua::requestInterstitialAd()
{
}

void GameLua::showExpandableAd()
{
}

void GameLua::requestExpandableAd()
{
}

void GameLua::hideExpandableAd()
{
}

void GameLua::enableiAds()
{
}

void GameLua::disableiAds()
{
}

void GameLua::requestInterstitial()
{
}

void GameLua::showInterstitial()
{
}
void GameLua::prepareAds(Ads* ads)
{
	m_ads = ads;
}

void GameLua::setAdsSupported(bool)
{
}

void GameLua::setUseTestAds(bool)
{
}
