#include "GameLua.h"
#include "Ads.h"

// Without an ad controller (an edition without ads) every ad function of
// the scripts does nothing, callbacks included: no ad is coming, so there
// is nothing to tell the script.

void GameLua::prepareAds(Ads* ads)
{
	m_ads = ads;
}

void GameLua::setAdsSupported(bool supported)
{
	setBoolean("g_AdsSupported", supported);
}

void GameLua::setUseTestAds(bool useTestAds)
{
	call("set_ads_use_test_mode", useTestAds);
}

void GameLua::showBannerAd()
{
	if (m_ads)
		m_ads->showBannerAd();
}

void GameLua::hideBannerAd()
{
	if (m_ads)
		m_ads->hideBannerAd();
}

void GameLua::requestBannerAd()
{
	if (!m_ads)
		return;
	m_ads->requestBannerAd();
	call("onRequestBannerAd");
}

void GameLua::showInterstitialAd()
{
	if (m_ads)
		m_ads->showInterstitialAd();
}

void GameLua::requestInterstitialAd()
{
	if (m_ads)
		m_ads->requestInterstitialAd();
}

void GameLua::showExpandableAd()
{
	if (m_ads && m_expandableAdPosition > 0)
		m_ads->showExpandableAd(m_expandableAdPosition);
}

void GameLua::requestExpandableAd()
{
	if (!m_ads)
		return;
	if (m_expandableAdPosition == 0)
	{
		m_ads->requestExpandableAd(1);
		m_ads->requestExpandableAd(2);
	}
	else
	{
		m_ads->requestExpandableAd(m_expandableAdPosition);
	}
}

void GameLua::hideExpandableAd()
{
	if (!m_ads)
		return;
	// The script's "onExpandableAdReady" gets no position here: the scripts
	// take that as "no expandable is up".
	call("onExpandableAdReady");
	m_ads->hideExpandableAd(m_expandableAdPosition);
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

void GameLua::onBannerAdRequestCompleted(bool success)
{
	call("onBannerAdRequestCompleted", success);
}

void GameLua::onBannerSizeChanged(int width, int height)
{
	call("onBannerSizeChanged", width, height);
}

void GameLua::onBannerAdWasHidden()
{
	call("onBannerAdWasHidden");
}

void GameLua::onInterstitialAdRequestCompleted(bool success)
{
	call("onInterstitialAdRequestCompleted", success);
}

void GameLua::onInterstitialAdWasHidden()
{
	call("onInterstitialAdWasHidden");
}

void GameLua::onExpandableAdReady(int position)
{
	m_expandableAdPosition = position;
	call("onExpandableAdReady", position);
}

void GameLua::onExpandableAdRequestFailed(int position)
{
	call("onExpandableAdShowRequestFailed", position);
}

void GameLua::onExpandableAdWillExpand(int)
{
	call("onExpandableAdWillExpand", m_expandableAdPosition);
}

void GameLua::onExpandableAdWasHidden(int position)
{
	call("onExpandableAdWasHidden", position);
}
