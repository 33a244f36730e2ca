/*
 * Implements the public banner placement as a thin front over one BannerAdWrapper. Show, hide and
 * request go straight to the wrapper. A private Impl, registered as the wrapper's delegate only
 * while a listener is set, relays the hidden, request-completed and size-changed events to that
 * listener, with the Banner as sender. Expansion events are dropped.
 */
#include <ads/Banner.h>
#include "BannerAdWrapper.h"
#include "BannerAdWrapperDelegate.h"

#include <memory>

namespace ads
{

// The Impl is the wrapper's delegate and passes its events on to the
// placement's listener.
class Banner::Impl : public lang::Object, public BannerAdWrapperDelegate
{
public:
	// The wrapper is made non-expandable, so its refreshes start no show timer.
	Impl(AdPlatform* platform, const std::string& publisher, const std::string& zone, const std::string& parameter) :
		m_publisher(publisher),
		m_zone(zone),
		m_parameter(parameter),
		m_wrapper(new BannerAdWrapper(platform, publisher, zone, false)),
		m_listener(nullptr),
		m_sender(nullptr)
	{
	}

	~Impl() override
	{
		// Detaching first means the hide below cannot call back into this Impl while it is being
		// destroyed.
		m_wrapper->setDelegate(nullptr);
		m_wrapper->hide();
	}

	void setListener(Banner* sender, BannerListener* listener)
	{
		m_listener = listener;
		m_sender = sender;
		// Registering only with a listener keeps the relays below from calling through a null
		// listener.
		m_wrapper->setDelegate(listener ? this : nullptr);
	}

	BannerAdWrapper& wrapper() { return *m_wrapper; }

	void onBannerAdHidden(BannerAdWrapper&) override { m_listener->onBannerHidden(*m_sender); }
	void onBannerAdRequestCompleted(BannerAdWrapper&, bool result) override
	{
		m_listener->onBannerRequestCompleted(*m_sender, result);
	}
	void onBannerAdWillExpand(BannerAdWrapper&) override {}
	void onBannerAdSizeChanged(BannerAdWrapper&, int width, int height) override
	{
		m_listener->onBannerSizeChanged(*m_sender, width, height);
	}

private:
	std::string m_publisher;
	std::string m_zone;
	std::string m_parameter;
	std::unique_ptr<BannerAdWrapper> m_wrapper;
	BannerListener* m_listener;
	Banner* m_sender;
};

Banner::Banner(AdPlatform* platform, const std::string& publisher, const std::string& zone,
	const std::string& parameter) :
	m_impl(new Impl(platform, publisher, zone, parameter))
{
}

Banner::~Banner()
{
}

void Banner::setListener(BannerListener* listener)
{
	m_impl->setListener(this, listener);
}

void Banner::show()
{
	m_impl->wrapper().show();
}

void Banner::hide()
{
	m_impl->wrapper().hide();
}

void Banner::request()
{
	m_impl->wrapper().request();
}

} // ads
