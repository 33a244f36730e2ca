/*
 * Answers every store request negatively through posted outcomes, so observers hear of them only
 * at the next dispatch.
 */
#include "DisabledStore.h"

namespace pf
{

bool DisabledStore::canMakePayments()
{
	return false;
}

void DisabledStore::addPayment(const std::string& productId)
{
	// The front-end asks canMakePayments first; a payment that gets here anyway fails.
	StoreTransaction t;
	t.transactionId = "disabled";
	t.state = StoreTransaction::FAILED;
	t.productId = productId;
	t.errorCode = 4;
	t.errorDescription = "In-App purchase is disabled.";
	// Goes to every observer, not only the one that asked.
	post([t](Observer& o) { o.updatedTransactions({t}); });
}

void DisabledStore::restoreCompletedTransactions()
{
	post([](Observer& o) { o.restoreFinished(); });
}

void DisabledStore::requestProducts(const std::vector<std::string>& ids, Observer* requester)
{
	// No product is known, so every requested id comes back as invalid, and only to the requester.
	post([ids](Observer& o) { o.productsReceived({}, ids); }, requester);
}

// No transaction is ever queued, so there is nothing to finish.
void DisabledStore::finishTransaction(const std::string&)
{
}

} // pf
