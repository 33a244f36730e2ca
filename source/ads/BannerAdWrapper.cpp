/*
 * Drives one banner slot for the game. It creates a paused ad manager from the platform's service,
 * acts as that manager's delegate, and turns the manager's events into the fewer events of its own
 * delegate. Being on screen means being in the platform's ad screen list: show adds the wrapper,
 * while hide, removeFromScreen and the timeout take it out. The screen then calls draw and touch
 * with the frame worked out from the last size change. For expandable slots, each refresh starts a
 * run-loop timer that removes the banner unless an expansion is recognised first.
 */
#include "BannerAdWrapper.h"
#include "AdLogger.h"
#include "AdService.h"
#include "BannerAdWrapperDelegate.h"

#include <lang/Math.h>

namespace ads
{

BannerAdWrapper::BannerAdWrapper(AdPlatform* platform, const std::string& publisher, const std::string& zone,
	bool expandable) :
	m_platform(platform),
	m_adWidth(0.0f),
	m_adHeight(0.0f),
	m_isExpanded(false),
	m_aboutToShow(false),
	m_timer(0),
	m_pubId(publisher),
	m_zoneId(zone),
	m_isExpandable(expandable),
	m_delegate(nullptr)
{
	m_adManager = m_platform->service().createManager(expandable ? AdManager::EXPANDABLE : AdManager::BANNER, this,
		*m_platform);
	// The manager starts paused, and each request and show pauses it again after asking for an ad.
	m_adManager->setPaused(true);
}

BannerAdWrapper::~BannerAdWrapper()
{
	// The timer and screen entry go first, so neither the run loop nor the screen calls into this
	// object after it is gone.
	cancelTimer();
	m_platform->screen().remove(this);
	m_adManager->setDelegate(nullptr);
	m_adManager = nullptr;
}

bool BannerAdWrapper::isOnScreen() const
{
	return m_platform->screen().contains(this);
}

void BannerAdWrapper::setPaused(bool paused)
{
	// Skips the call and the log line when the state would not change.
	if (m_adManager->isPaused() == paused)
		return;
	AdLogger::logMessage("BannerAdWrapper setPaused(%d) zone %s", paused ? 1 : 0, m_zoneId.c_str());
	m_adManager->setPaused(paused);
}

void BannerAdWrapper::precacheAd()
{
	AdLogger::logMessage("BannerAdWrapper precacheAd() zone %s", m_zoneId.c_str());
	m_adManager->precacheAd();
}

void BannerAdWrapper::refreshAd()
{
	AdLogger::logMessage("BannerAdWrapper refreshAd() zone %s", m_zoneId.c_str());
	m_isExpanded = false;
	m_adManager->refreshAd();
	if (m_isExpandable)
	{
		cancelTimer();
		// The lambda captures this; the destructor's cancelTimer keeps it from firing afterwards.
		m_timer = m_platform->runLoop().schedule(this, EXPANDABLE_SHOW_TIMEOUT_MILLIS, [this] {
			expandableShowTimeout();
		});
	}
}

void BannerAdWrapper::cancelTimer()
{
	if (m_timer != 0)
		m_platform->runLoop().cancel(m_timer);
	// Zero marks that no timer is pending, so cancel is only called with a scheduled id.
	m_timer = 0;
}

void BannerAdWrapper::request()
{
	AdLogger::logMessage("BannerAdWrapper request zone %s", m_zoneId.c_str());
	// A banner already on screen gets a fresh ad; one off screen only has an ad kept ready.
	if (isOnScreen())
		refreshAd();
	else
		precacheAd();
	setPaused(true);
}

void BannerAdWrapper::show()
{
	AdLogger::logMessage("BannerAdWrapper show zone %s", m_zoneId.c_str());
	if (isOnScreen())
		return;
	// Set before refreshAd so that the loaded or failed event for this load reports nothing to the
	// delegate.
	m_aboutToShow = true;
	refreshAd();
	setPaused(true);
	m_platform->screen().add(this);
}

void BannerAdWrapper::hide()
{
	AdLogger::logMessage("BannerAdWrapper hide zone %s", m_zoneId.c_str());
	if (!isOnScreen())
		return;
	setPaused(true);
	m_platform->screen().remove(this);
	// An expanded ad is closed by the game itself; the game does not want
	// to hear about it.
	if (!m_isExpanded && m_delegate)
		m_delegate->onBannerAdHidden(*this);
}

void BannerAdWrapper::removeFromScreen()
{
	// Unlike hide, this reports hidden even for an expanded ad; it serves the manager's hide and
	// dismiss events and the show timeout.
	if (!isOnScreen())
		return;
	m_platform->screen().remove(this);
	if (m_delegate)
		m_delegate->onBannerAdHidden(*this);
}

void BannerAdWrapper::draw(gr::Context* context)
{
	// Nothing is drawn until viewSizeChanged has given the frame a non-empty size.
	if (m_frame.width() > 0 && m_frame.height() > 0)
		m_adManager->drawView(context, m_frame);
}

bool BannerAdWrapper::touch(int x, int y)
{
	return m_adManager->touchView(m_frame, x, y);
}

void BannerAdWrapper::requestThrottled(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper request throttled zone %s", m_zoneId.c_str());
	// A throttled request is reported to the delegate as a failed one.
	if (m_delegate)
		m_delegate->onBannerAdRequestCompleted(*this, false);
}

void BannerAdWrapper::adPrecached(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper ad precached zone %s", m_zoneId.c_str());
	setPaused(true);
	if (m_delegate)
		m_delegate->onBannerAdRequestCompleted(*this, true);
}

void BannerAdWrapper::attemptingToLoad(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper attempting to load zone %s", m_zoneId.c_str());
}

void BannerAdWrapper::adLoaded(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper ad loaded zone %s", m_zoneId.c_str());
	// The load that show() started is the game's own: it asked for no result.
	if (m_aboutToShow)
		m_aboutToShow = false;
	else if (m_delegate)
		m_delegate->onBannerAdRequestCompleted(*this, true);
}

void BannerAdWrapper::adFailedToLoad(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper ad failed to load zone %s", m_zoneId.c_str());
	if (m_aboutToShow)
		m_aboutToShow = false;
	else if (m_delegate)
		m_delegate->onBannerAdRequestCompleted(*this, false);
}

void BannerAdWrapper::adLoadedWithNetwork(AdManager&, const std::string& network, bool interstitial)
{
	AdLogger::logMessage("BannerAdWrapper ad loaded from %s (interstitial %d) zone %s", network.c_str(),
		interstitial ? 1 : 0, m_zoneId.c_str());
}

void BannerAdWrapper::viewSizeChanged(AdManager&, float width, float height, float oldWidth, float oldHeight)
{
	AdLogger::logMessage("BannerAdWrapper size %gx%g (was %gx%g) zone %s", width, height, oldWidth, oldHeight,
		m_zoneId.c_str());
	m_adWidth = width;
	m_adHeight = height;
	// For example, a 320x50 view on a 1024-pixel-wide screen gives a frame from left 704, top 0 to
	// right 1024, bottom 50.
	const int w = lang::Math::toInt32(width);
	const int h = lang::Math::toInt32(height);
	// The banner sits at the top right of the landscape screen.
	const int left = m_platform->screen().width() - w;
	m_frame = gr::Rect(left, 0, left + w, h);
	if (m_delegate)
		m_delegate->onBannerAdSizeChanged(*this, w, h);
	// An expandable view growing past EXPANDED_HEIGHT is taken as the ad opening.
	if (m_isExpandable && height > EXPANDED_HEIGHT)
		expandableAdExpansionEventRecognized();
}

void BannerAdWrapper::expandableAdExpansionEventRecognized()
{
	// Both the size change and the full-screen event lead here, so one expansion is handled only
	// once.
	if (m_isExpanded)
		return;
	AdLogger::logMessage("BannerAdWrapper expanded zone %s", m_zoneId.c_str());
	m_isExpanded = true;
	// An expanded ad stays until it is dismissed or hidden, so the show timeout must not remove
	// it.
	cancelTimer();
	if (m_delegate)
		m_delegate->onBannerAdWillExpand(*this);
}

void BannerAdWrapper::viewHidden(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper view hidden zone %s", m_zoneId.c_str());
	if (m_isExpandable)
	{
		// Hiding the view ends any expansion and stops a pending show timeout.
		m_isExpanded = false;
		cancelTimer();
	}
	setPaused(true);
	removeFromScreen();
}

void BannerAdWrapper::presentFullScreen(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper full screen presented zone %s", m_zoneId.c_str());
	if (m_isExpandable)
		expandableAdExpansionEventRecognized();
}

void BannerAdWrapper::dismissFullScreen(AdManager&)
{
	AdLogger::logMessage("BannerAdWrapper full screen dismissed zone %s", m_zoneId.c_str());
	// Dismissal ends any expansion, so removeFromScreen below reports the banner hidden to the
	// delegate.
	m_isExpanded = false;
	setPaused(true);
	removeFromScreen();
}

void BannerAdWrapper::expandableShowTimeout()
{
	AdLogger::logMessage("BannerAdWrapper show timed out zone %s", m_zoneId.c_str());
	// Every restart cancels the previous timer, so the one firing is the current one.
	m_timer = 0;
	// A timed-out show never expanded, so the slot leaves the screen and the delegate hears that
	// it was hidden.
	m_isExpanded = false;
	setPaused(true);
	removeFromScreen();
}

} // ads
