#ifndef ADS_CURRENCYADAPTER_H
#define ADS_CURRENCYADAPTER_H

#include "CurrencyManagerDelegate.h"

namespace ads
{

class RewardsManagerListener;

/**
 * Passes a virtual-currency manager's balance updates on to a rewards
 * listener as success or failure. No slot of the game uses virtual
 * currency, so nothing makes one.
 */
class CurrencyAdapter : public CurrencyManagerDelegate
{
public:
	/** Not owned; null hears nothing. */
	explicit CurrencyAdapter(RewardsManagerListener* listener = nullptr) : m_listener(listener) {}

	void setListener(RewardsManagerListener* listener) { m_listener = listener; }
	RewardsManagerListener* listener() const { return m_listener; }

	void balanceUpdated() override;
	void balanceUpdateFailed() override;

private:
	RewardsManagerListener* m_listener;
};

} // ads

#endif
