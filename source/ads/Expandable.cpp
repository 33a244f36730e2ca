/*
 * Puts a public expandable placement over a BannerAdWrapper built as expandable. Each placement
 * call goes straight to the wrapper. The Impl owns the wrapper and acts as its delegate only while
 * a listener is set, turning wrapper events into listener calls that name the placement as sender.
 * When the Impl is destroyed it detaches from the wrapper and hides it before the wrapper itself
 * goes.
 */
#include <ads/Expandable.h>
#include "BannerAdWrapper.h"
#include "BannerAdWrapperDelegate.h"

#include <memory>

namespace ads
{

// The Impl is the wrapper's delegate and passes its events on to the
// placement's listener.
class Expandable::Impl : public lang::Object, public BannerAdWrapperDelegate
{
public:
	Impl(AdPlatform* platform, const std::string& publisher, const std::string& zone, const std::string& position) :
		m_publisher(publisher),
		m_zone(zone),
		m_parameter(position),
		m_wrapper(new BannerAdWrapper(platform, publisher, zone, true)),
		m_listener(nullptr),
		m_sender(nullptr)
	{
	}

	~Impl() override
	{
		// Detached first, so any event that hide() raises reaches no delegate while this Impl is
		// being torn down.
		m_wrapper->setDelegate(nullptr);
		m_wrapper->hide();
	}

	void setListener(Expandable* sender, ExpandableListener* listener)
	{
		m_listener = listener;
		m_sender = sender;
		// With a null listener the wrapper gets no delegate. The forwarding methods below use
		// m_listener and m_sender unchecked, so they only run while both are set.
		m_wrapper->setDelegate(listener ? this : nullptr);
	}

	BannerAdWrapper& wrapper() { return *m_wrapper; }
	const std::string& position() const { return m_parameter; }

	void onBannerAdHidden(BannerAdWrapper&) override { m_listener->onExpandableHidden(*m_sender); }
	void onBannerAdRequestCompleted(BannerAdWrapper&, bool result) override
	{
		m_listener->onExpandableRequestCompleted(*m_sender, result);
	}
	void onBannerAdWillExpand(BannerAdWrapper&) override { m_listener->onExpandableWillExpand(*m_sender); }
	void onBannerAdSizeChanged(BannerAdWrapper&, int width, int height) override
	{
		m_listener->onExpandableSizeChanged(*m_sender, width, height);
	}

private:
	std::string m_publisher;
	std::string m_zone;
	std::string m_parameter;
	std::unique_ptr<BannerAdWrapper> m_wrapper;
	ExpandableListener* m_listener;
	Expandable* m_sender;
};

Expandable::Expandable(AdPlatform* platform, const std::string& publisher, const std::string& zone,
	const std::string& position) :
	m_impl(new Impl(platform, publisher, zone, position))
{
}

Expandable::~Expandable()
{
}

void Expandable::setListener(ExpandableListener* listener)
{
	// The placement passes itself, so every event names it as sender.
	m_impl->setListener(this, listener);
}

void Expandable::show()
{
	m_impl->wrapper().show();
}

void Expandable::hide()
{
	m_impl->wrapper().hide();
}

void Expandable::request()
{
	m_impl->wrapper().request();
}

std::string Expandable::position() const
{
	return m_impl->position();
}

} // ads
