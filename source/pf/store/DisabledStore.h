#ifndef PF_STORE_DISABLEDSTORE_H
#define PF_STORE_DISABLEDSTORE_H

#include "StoreBackend.h"

namespace pf
{

/**
 * The store of a platform without one: payments are not allowed, nothing
 * was ever bought, so a restore finds nothing, and every requested
 * identifier is unknown.
 */
class DisabledStore : public StoreBackend
{
public:
	bool canMakePayments() override;
	void addPayment(const std::string& productId) override;
	void restoreCompletedTransactions() override;
	void requestProducts(const std::vector<std::string>& ids, Observer* requester) override;
	void finishTransaction(const std::string& transactionId) override;
};

} // pf

#endif
