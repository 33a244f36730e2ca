#include "NoFillAdManager.h"
#include "../AdManagerDelegate.h"

#include <ads/AdPlatform.h>

#include <utility>

namespace ads
{

NoFillAdManager::NoFillAdManager(Kind kind, AdManagerDelegate* delegate, AdPlatform& platform) :
	m_kind(kind),
	m_delegate(delegate),
	m_platform(platform),
	m_paused(true)
{
}

NoFillAdManager::~NoFillAdManager()
{
	m_platform.runLoop().cancelAll(this);
}

void NoFillAdManager::post(std::function<void(AdManagerDelegate&)> event)
{
	m_platform.runLoop().schedule(this, 0, [this, event = std::move(event)] {
		if (m_delegate)
			event(*m_delegate);
	});
}

void NoFillAdManager::answerNoFill()
{
	post([this](AdManagerDelegate& delegate) { delegate.adFailedToLoad(*this); });
	if (m_kind == INTERSTITIAL)
		post([this](AdManagerDelegate& delegate) { delegate.allNetworksFailed(*this, false); });
}

void NoFillAdManager::precacheAd()
{
	answerNoFill();
}

void NoFillAdManager::refreshAd()
{
	answerNoFill();
}

} // ads
