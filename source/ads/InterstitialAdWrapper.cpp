/*
 * Drives one interstitial slot through its AdManager and decides when a game that paused for an ad
 * may go on. request() only precaches and reports the outcome as a completed request. show()
 * refreshes the ad and starts a 30-second time-out. Two flags shared by the callbacks decide what
 * is reported. m_requestWasToShow turns a failure into a hidden report instead of a failed
 * request. m_interstitialShouldResumeGameAfterTimeout stays set until a presentation, dismissal or
 * failure, so the time-out reports hidden only when nothing else has.
 */
#include "InterstitialAdWrapper.h"
#include "AdLogger.h"
#include "AdService.h"
#include "InterstitialAdWrapperDelegate.h"

namespace ads
{

InterstitialAdWrapper::InterstitialAdWrapper(AdPlatform* platform, const std::string& publisher,
	const std::string& zone) :
	m_platform(platform),
	m_interstitialShouldResumeGameAfterTimeout(false),
	m_requestWasToShow(false),
	m_pubId(publisher),
	m_zoneId(zone),
	m_delegate(nullptr),
	m_timer(0)
{
	m_adManager = m_platform->service().createManager(AdManager::INTERSTITIAL, this, *m_platform);
	// Paused from the start; setPaused() only calls the manager when the state actually changes.
	m_adManager->setPaused(true);
}

InterstitialAdWrapper::~InterstitialAdWrapper()
{
	// A pending time-out captures this, so it must be cancelled before the wrapper goes.
	if (m_timer != 0)
		m_platform->runLoop().cancel(m_timer);
	// Detached before the reference is dropped, so no manager callback reaches a destroyed
	// wrapper.
	m_adManager->setDelegate(nullptr);
	m_adManager = nullptr;
}

int InterstitialAdWrapper::currentInterfaceOrientation() const
{
	return m_platform->screen().interfaceOrientation();
}

bool InterstitialAdWrapper::shouldAutorotateToInterfaceOrientation(int orientation) const
{
	return orientation == 3 || orientation == 4;
}

void InterstitialAdWrapper::setPaused(bool paused)
{
	if (m_adManager->isPaused() != paused)
		m_adManager->setPaused(paused);
}

void InterstitialAdWrapper::request()
{
	AdLogger::logMessage("InterstitialAdWrapper request");
	precacheAd();
}

void InterstitialAdWrapper::precacheAd()
{
	AdLogger::logMessage("InterstitialAdWrapper precacheAd()");
	// Cleared so that a failure of this precache is reported as a failed request, not as a hidden
	// ad.
	m_requestWasToShow = false;
	m_adManager->precacheAd();
}

void InterstitialAdWrapper::show()
{
	AdLogger::logMessage("InterstitialAdWrapper show");
	m_requestWasToShow = true;
	// Stays set until a presentation, dismissal or failure clears it; the time-out checks it.
	m_interstitialShouldResumeGameAfterTimeout = true;
	// One time-out per show: an earlier show's must not cut this one short.
	if (m_timer != 0)
		m_platform->runLoop().cancel(m_timer);
	// Example: show() at time T schedules the time-out for T + 30000 ms. If presentFullScreen
	// arrives first, the flag is cleared and the task at T + 30000 only resets m_timer.
	m_timer = m_platform->runLoop().schedule(this, SHOW_TIMEOUT_MILLIS, [this] { interstitialShowTimeout(); });
	m_adManager->refreshAd();
	setPaused(true);
}

void InterstitialAdWrapper::interstitialShowTimeout()
{
	// Cleared first: the run loop has already taken this task off, so its id must not be cancelled
	// later.
	m_timer = 0;
	if (!m_interstitialShouldResumeGameAfterTimeout)
		return;
	AdLogger::logMessage("InterstitialAdWrapper show timed out");
	m_interstitialShouldResumeGameAfterTimeout = false;
	setPaused(true);
	if (m_delegate)
		m_delegate->onInterstitialAdHidden(*this);
}

void InterstitialAdWrapper::failedToLoadOrTimedOut()
{
	// A failure after show() must end the game's pause, so it is reported as hidden; after
	// request() it is a failed request.
	if (m_requestWasToShow)
	{
		// The game paused for the ad: let it go on.
		m_interstitialShouldResumeGameAfterTimeout = false;
		if (m_delegate)
			m_delegate->onInterstitialAdHidden(*this);
	}
	else if (m_delegate)
	{
		m_delegate->onInterstitialAdRequestCompleted(*this, false);
	}
}

void InterstitialAdWrapper::requestThrottled(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper request throttled");
	if (m_delegate)
		m_delegate->onInterstitialAdRequestCompleted(*this, false);
}

void InterstitialAdWrapper::adPrecached(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper ad precached");
	setPaused(true);
	if (m_delegate)
		m_delegate->onInterstitialAdRequestCompleted(*this, true);
}

void InterstitialAdWrapper::attemptingToLoad(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper attempting to load");
}

void InterstitialAdWrapper::adLoaded(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper ad loaded");
}

void InterstitialAdWrapper::adFailedToLoad(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper ad failed to load");
}

void InterstitialAdWrapper::adLoadedWithNetwork(AdManager&, const std::string& network, bool interstitial)
{
	AdLogger::logMessage("InterstitialAdWrapper ad loaded from %s (interstitial %d)", network.c_str(),
		interstitial ? 1 : 0);
}

void InterstitialAdWrapper::presentFullScreen(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper full screen presented");
	// Cleared so the running time-out does not report hidden while the ad is on screen;
	// dismissFullScreen reports it instead.
	m_interstitialShouldResumeGameAfterTimeout = false;
}

void InterstitialAdWrapper::dismissFullScreen(AdManager&)
{
	AdLogger::logMessage("InterstitialAdWrapper full screen dismissed");
	m_interstitialShouldResumeGameAfterTimeout = false;
	if (m_delegate)
		m_delegate->onInterstitialAdHidden(*this);
}

void InterstitialAdWrapper::allNetworksFailed(AdManager&, bool timedOut)
{
	AdLogger::logMessage("InterstitialAdWrapper all networks failed (timed out %d)", timedOut ? 1 : 0);
	// Both a no-fill and a request time-out end here; the two are told apart only in the log.
	failedToLoadOrTimedOut();
}

} // ads
