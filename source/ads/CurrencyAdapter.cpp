/*
 * Turns the currency manager's two balance callbacks into one listener call carrying true or
 * false.
 */
#include "CurrencyAdapter.h"

#include <ads/RewardsManagerListener.h>

namespace ads
{

void CurrencyAdapter::balanceUpdated()
{
	if (m_listener)
		m_listener->onRewardsBalanceUpdated(true);
}

void CurrencyAdapter::balanceUpdateFailed()
{
	if (m_listener)
		m_listener->onRewardsBalanceUpdated(false);
}

} // ads
