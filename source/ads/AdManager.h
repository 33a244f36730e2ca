#ifndef ADS_ADMANAGER_H
#define ADS_ADMANAGER_H

#include <gr/Rect.h>
#include <lang/Object.h>

namespace gr
{
class Context;
}

namespace ads
{

class AdManagerDelegate;

/**
 * One ad slot of an ad service, the part a mediation SDK calls its ad
 * manager: asked to keep an ad ready (precache) or to fetch a fresh one
 * (refresh), paused between the service's own refreshes, answering through
 * its delegate on the main loop. A banner slot also has a view that the
 * placement puts on screen.
 */
class AdManager : public lang::Object
{
public:
	enum Kind
	{
		BANNER,
		EXPANDABLE,
		INTERSTITIAL
	};

	/** Null stops the events; the owner clears it before it lets go. */
	virtual void setDelegate(AdManagerDelegate* delegate) = 0;
	virtual bool isPaused() const = 0;
	virtual void setPaused(bool paused) = 0;
	virtual void precacheAd() = 0;
	virtual void refreshAd() = 0;

	/** Draws the slot's view into frame (banner slots). */
	virtual void drawView(gr::Context* /*context*/, const gr::Rect& /*frame*/) {}
	/** A touch on the slot's view at frame; true when the view took it. */
	virtual bool touchView(const gr::Rect& /*frame*/, int /*x*/, int /*y*/) { return false; }
};

} // ads

#endif
