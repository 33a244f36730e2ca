/*
 * Serves the house ad through the no-fill manager's request machinery. Every answer therefore
 * arrives later on the run loop and is dropped after a time-out. Banners and expandables are drawn
 * into the frame their wrapper gives, through drawView and touchView, with m_width and m_height
 * holding the size last told to the delegate. An interstitial instead adds this manager to the
 * screen as a full-screen view, which frame, draw and touch serve until a click removes it.
 */
#include "HouseAdManager_linux.h"
#include "../AdManagerDelegate.h"

#include <ads/AdPlatform.h>
#include <gr/Context.h>

namespace ads
{

HouseAdManager::HouseAdManager(Kind kind, AdManagerDelegate* delegate, AdPlatform& platform, lang::Ptr<HouseAd> ad) :
	NoFillAdManager(kind, delegate, platform),
	m_ad(ad),
	m_width(0),
	m_height(0)
{
}

HouseAdManager::~HouseAdManager()
{
	// An interstitial still on the screen must not be left there once its manager is gone.
	platform().screen().remove(this);
}

void HouseAdManager::precacheAd()
{
	beginRequest();
	if (!m_ad)
	{
		answerNoFill();
		return;
	}
	answer([this](AdManagerDelegate& delegate) { delegate.adPrecached(*this); });
}

void HouseAdManager::refreshAd()
{
	beginRequest();
	if (!m_ad)
	{
		answerNoFill();
		return;
	}
	if (kind() == INTERSTITIAL)
	{
		// Two answers are queued in order: the delegate hears adLoaded before the full-screen view
		// is added and presentFullScreen is sent.
		answer([this](AdManagerDelegate& delegate) { delegate.adLoaded(*this); });
		answer([this](AdManagerDelegate& delegate) {
			platform().screen().add(this);
			delegate.presentFullScreen(*this);
		});
		return;
	}
	// A banner or expandable first reports its size, 320 x 50, and then that it loaded.
	answer([this](AdManagerDelegate& delegate) { resize(delegate, BANNER_WIDTH, BANNER_HEIGHT); });
	answer([this](AdManagerDelegate& delegate) { delegate.adLoaded(*this); });
}

void HouseAdManager::resize(AdManagerDelegate& delegate, int width, int height)
{
	const float oldWidth = static_cast<float>(m_width);
	const float oldHeight = static_cast<float>(m_height);
	m_width = width;
	m_height = height;
	delegate.viewSizeChanged(*this, static_cast<float>(width), static_cast<float>(height), oldWidth, oldHeight);
}

bool HouseAdManager::inCloseBox(const gr::Rect& frame, int x, int y)
{
	// Example: for a frame whose right edge is 400 and whose top is 0, the box takes x from 368 up
	// and y below 32.
	return x >= frame.right() - CLOSE_BOX_SIZE && y < frame.top() + CLOSE_BOX_SIZE;
}

void HouseAdManager::drawCloseBox(gr::Context* context, const gr::Rect& frame)
{
	const int left = frame.right() - CLOSE_BOX_SIZE;
	const int top = frame.top();
	const int inset = CLOSE_BOX_SIZE / 4;
	context->fillRect2D(0xC0000000u, left, top, CLOSE_BOX_SIZE, CLOSE_BOX_SIZE);
	context->drawLine2D(0xFFFFFFFFu, left + inset, top + inset, frame.right() - inset, top + CLOSE_BOX_SIZE - inset, 2);
	context->drawLine2D(0xFFFFFFFFu, left + inset, top + CLOSE_BOX_SIZE - inset, frame.right() - inset, top + inset, 2);
}

void HouseAdManager::drawView(gr::Context* context, const gr::Rect& frame)
{
	if (!m_ad)
		return;
	m_ad->draw(context, frame);
	// The close box shows only at the full 250-pixel height of an opened expandable.
	if (kind() == EXPANDABLE && m_height == EXPANDED_HEIGHT)
		drawCloseBox(context, frame);
}

bool HouseAdManager::touchView(const gr::Rect& frame, int x, int y)
{
	// m_width is 0 before the first resize and after a close, so clicks in those states are not
	// taken.
	if (!m_ad || m_width == 0)
		return false;
	if (kind() == BANNER)
	{
		m_ad->openLink();
		return true;
	}
	if (m_height != EXPANDED_HEIGHT)
	{
		// Sent through post() and not answer(): it answers no request, so neither a newer request
		// nor a time-out drops it.
		post([this](AdManagerDelegate& delegate) { resize(delegate, BANNER_WIDTH, EXPANDED_HEIGHT); });
		return true;
	}
	if (!inCloseBox(frame, x, y))
		m_ad->openLink();
	// Closed like a panel the ad network hides itself; it opens again only
	// with the next ad.
	m_width = 0;
	m_height = 0;
	post([this](AdManagerDelegate& delegate) { delegate.viewHidden(*this); });
	return true;
}

gr::Rect HouseAdManager::frame() const
{
	return gr::Rect(0, 0, platform().screen().width(), platform().screen().height());
}

void HouseAdManager::draw(gr::Context* context)
{
	const gr::Rect screen = frame();
	m_ad->draw(context, screen);
	drawCloseBox(context, screen);
}

bool HouseAdManager::touch(int x, int y)
{
	if (!inCloseBox(frame(), x, y))
		m_ad->openLink();
	platform().screen().remove(this);
	post([this](AdManagerDelegate& delegate) { delegate.dismissFullScreen(*this); });
	return true;
}

} // ads
