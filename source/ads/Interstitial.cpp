/*
 * Puts a public interstitial placement over an InterstitialAdWrapper. Show and request go straight
 * to the wrapper. The Impl owns the wrapper and, while a listener is set, acts as its delegate,
 * turning the hidden and request-completed events into listener calls that name the placement as
 * sender.
 */
#include <ads/Interstitial.h>
#include "InterstitialAdWrapper.h"
#include "InterstitialAdWrapperDelegate.h"

#include <memory>

namespace ads
{

// The Impl is the wrapper's delegate and passes its events on to the
// placement's listener.
class Interstitial::Impl : public lang::Object, public InterstitialAdWrapperDelegate
{
public:
	Impl(AdPlatform* platform, const std::string& publisher, const std::string& zone, const std::string& parameter) :
		m_publisher(publisher),
		m_zone(zone),
		m_parameter(parameter),
		m_wrapper(new InterstitialAdWrapper(platform, publisher, zone)),
		m_listener(nullptr),
		m_sender(nullptr)
	{
	}

	// Events stop before the owned wrapper is destroyed along with the Impl; unlike the
	// expandable, nothing is hidden here.
	~Impl() override { m_wrapper->setDelegate(nullptr); }

	void setListener(Interstitial* sender, InterstitialListener* listener)
	{
		m_listener = listener;
		m_sender = sender;
		// No listener means no delegate, so the unchecked forwarding methods below only run while
		// m_listener and m_sender are set.
		m_wrapper->setDelegate(listener ? this : nullptr);
	}

	InterstitialAdWrapper& wrapper() { return *m_wrapper; }

	void onInterstitialAdHidden(InterstitialAdWrapper&) override { m_listener->onInterstitialHidden(*m_sender); }
	void onInterstitialAdRequestCompleted(InterstitialAdWrapper&, bool result) override
	{
		m_listener->onInterstitialRequestCompleted(*m_sender, result);
	}

private:
	std::string m_publisher;
	std::string m_zone;
	std::string m_parameter;
	std::unique_ptr<InterstitialAdWrapper> m_wrapper;
	InterstitialListener* m_listener;
	Interstitial* m_sender;
};

Interstitial::Interstitial(AdPlatform* platform, const std::string& publisher, const std::string& zone,
	const std::string& parameter) :
	m_impl(new Impl(platform, publisher, zone, parameter))
{
}

Interstitial::~Interstitial()
{
}

void Interstitial::setListener(InterstitialListener* listener)
{
	m_impl->setListener(this, listener);
}

void Interstitial::show()
{
	m_impl->wrapper().show();
}

void Interstitial::request()
{
	m_impl->wrapper().request();
}

} // ads
