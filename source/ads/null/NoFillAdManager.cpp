/*
 * Answers every request with no ad and gives subclasses the machinery for doing so. Each request
 * gets a number and, when the delegate asks for one, a time-out task. Answers are queued on the
 * run loop for later frames. An answer is dropped when its request timed out, and it cancels the
 * time-out when it belongs to the newest request. All tasks belong to this manager and are
 * cancelled along with it.
 */
#include "NoFillAdManager.h"
#include "../AdManagerDelegate.h"
#include "../AdService.h"

#include <ads/AdPlatform.h>

#include <utility>

namespace ads
{

NoFillAdManager::NoFillAdManager(Kind kind, AdManagerDelegate* delegate, AdPlatform& platform) :
	m_kind(kind),
	m_delegate(delegate),
	m_platform(platform),
	m_paused(true),
	m_request(0),
	m_timedOut(0),
	m_timeout(0)
{
}

NoFillAdManager::~NoFillAdManager()
{
	m_platform.runLoop().cancelAll(this);
}

void NoFillAdManager::post(std::function<void(AdManagerDelegate&)> event)
{
	// Unlike answer(), a posted event ignores request numbers and time-outs.
	m_platform.runLoop().schedule(this, 0, [this, event = std::move(event)] {
		if (m_delegate)
			event(*m_delegate);
	});
}

void NoFillAdManager::cancelTimeout()
{
	if (m_timeout != 0)
		m_platform.runLoop().cancel(m_timeout);
	m_timeout = 0;
}

void NoFillAdManager::beginRequest()
{
	cancelTimeout();
	// Numbering starts at 1, so the initial m_timedOut of 0 matches no request.
	const uint64_t request = ++m_request;
	if (!m_delegate)
		return;
	AdService::log(AdService::LOG_DEBUG, "Request for zone %s", m_delegate->zoneId().c_str());
	const double seconds = m_delegate->requestTimeout();
	// Example: a 5.0-second time-out becomes 5000 ms; 0.0 or less schedules none.
	if (seconds > 0.0)
		m_timeout = m_platform.runLoop().schedule(this, static_cast<int64_t>(seconds * 1000.0 + 0.5),
			[this, request] { timedOut(request); });
}

void NoFillAdManager::answer(std::function<void(AdManagerDelegate&)> event)
{
	const uint64_t request = m_request;
	m_platform.runLoop().schedule(this, 0, [this, request, event = std::move(event)] {
		// A timed-out request has already told the delegate it failed, so its late answer is
		// dropped.
		if (request == m_timedOut)
			return;
		if (request == m_request)
			cancelTimeout();
		if (m_delegate)
			event(*m_delegate);
	});
}

void NoFillAdManager::timedOut(uint64_t request)
{
	m_timeout = 0;
	m_timedOut = request;
	if (!m_delegate)
		return;
	AdService::log(AdService::LOG_INFO, "Request for zone %s timed out", m_delegate->zoneId().c_str());
	if (m_kind == INTERSTITIAL)
		m_delegate->allNetworksFailed(*this, true);
	else
		m_delegate->adFailedToLoad(*this);
}

void NoFillAdManager::answerNoFill()
{
	if (m_delegate)
		AdService::log(AdService::LOG_DEBUG, "No ad for zone %s", m_delegate->zoneId().c_str());
	answer([this](AdManagerDelegate& delegate) { delegate.adFailedToLoad(*this); });
	// An interstitial also gets allNetworksFailed, which its wrapper uses to end a show.
	if (m_kind == INTERSTITIAL)
		answer([this](AdManagerDelegate& delegate) { delegate.allNetworksFailed(*this, false); });
}

void NoFillAdManager::precacheAd()
{
	beginRequest();
	answerNoFill();
}

void NoFillAdManager::refreshAd()
{
	beginRequest();
	answerNoFill();
}

} // ads
