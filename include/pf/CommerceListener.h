#ifndef PF_COMMERCELISTENER_H
#define PF_COMMERCELISTENER_H

#include <pf/Commerce.h>
#include <string>

namespace pf
{

/** Hears every outcome of the store; pf::Commerce never owns it. */
class CommerceListener
{
public:
	enum PaymentStatus
	{
		PURCHASED = 1,
		FAILED = 2,
		RESTORED = 3,
	};

	/** Whether the store can be used; the game core treats 1 as available. */
	enum PaymentProviderStatus
	{
		PROVIDER_UNAVAILABLE = 0,
		PROVIDER_AVAILABLE = 1,
	};

	virtual ~CommerceListener() {}

	virtual void paymentFinished(const std::string& id, PaymentStatus status, Commerce::CommerceError error) = 0;
	/** Never called by the stores of this platform. */
	virtual void initFinished(PaymentProviderStatus status) = 0;
	/** Never called by the stores of this platform. */
	virtual void getPurchaseHistoryFinished(const std::string& history) = 0;
};

} // pf

#endif
