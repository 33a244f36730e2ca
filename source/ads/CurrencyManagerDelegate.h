#ifndef ADS_CURRENCYMANAGERDELEGATE_H
#define ADS_CURRENCYMANAGERDELEGATE_H

namespace ads
{

/** What an ad service's virtual-currency manager tells its owner. */
class CurrencyManagerDelegate
{
public:
	/** The player's balance was brought up to date. */
	virtual void balanceUpdated() = 0;
	/** The balance could not be brought up to date. */
	virtual void balanceUpdateFailed() = 0;

protected:
	~CurrencyManagerDelegate() {}
};

} // ads

#endif
