#ifndef PF_STORE_STOREBACKEND_H
#define PF_STORE_STOREBACKEND_H

#include <lang/Object.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pf
{

/** A product as the store lists it. */
struct StoreProduct
{
	std::string id;
	std::string title;
	std::string description;
	double price = 0;
	/** ISO 4217 code, "USD". */
	std::string currency;
	/** The price's locale, "en_US". */
	std::string locale;
};

/** One payment in the store's queue; it stays there until it is finished. */
struct StoreTransaction
{
	enum State
	{
		PURCHASING = 0,
		PURCHASED = 1,
		FAILED = 2,
		RESTORED = 3,
	};

	std::string transactionId;
	State state = PURCHASING;
	std::string productId;
	int quantity = 1;
	std::vector<uint8_t> receipt;
	/** Of a restored transaction: the purchase it restores. */
	std::string originalProductId;
	int originalQuantity = 0;
	/** Of a failed transaction. */
	int errorCode = 0;
	std::string errorDescription;
};

/**
 * The store-shaped half under pf::Commerce: a payment queue with
 * observers and product requests. Nothing reaches an observer except from
 * dispatch(), which the front-end calls on the main thread; outcomes that
 * come up in between wait in the store.
 */
class StoreBackend : public lang::Object
{
public:
	class Observer
	{
	public:
		virtual ~Observer() {}

		virtual void updatedTransactions(const std::vector<StoreTransaction>& transactions) = 0;
		virtual void restoreFinished() = 0;
		virtual void restoreFailed(int code, const std::string& description) = 0;
		virtual void productsReceived(const std::vector<StoreProduct>& products,
			const std::vector<std::string>& invalidIds) = 0;
		virtual void productsFailed(int code, const std::string& description) = 0;
	};

	virtual bool canMakePayments() = 0;
	/** The identifiers of the products the store offers, in its own order; none by default. */
	virtual std::vector<std::string> productIds() const;
	/** A store that keeps unfinished transactions hands them to a new observer at its next dispatch. */
	virtual void addObserver(Observer* observer);
	virtual void removeObserver(Observer* observer);
	virtual void addPayment(const std::string& productId) = 0;
	virtual void restoreCompletedTransactions() = 0;
	/** The answer goes to the requester only. */
	virtual void requestProducts(const std::vector<std::string>& ids, Observer* requester) = 0;
	virtual void finishTransaction(const std::string& transactionId) = 0;

	/** Hands the waiting outcomes to the observers. */
	void dispatch();

	int observerCount() const { return static_cast<int>(m_observers.size()); }

protected:
	typedef std::function<void(Observer&)> Outcome;

	/** Queues an outcome for every observer, or for only that one when it is given. */
	void post(Outcome outcome, Observer* only = nullptr);

private:
	struct Posted
	{
		Outcome outcome;
		Observer* only;
	};

	std::vector<Observer*> m_observers;
	std::vector<Posted> m_posted;

	bool observing(Observer* observer) const;
};

} // pf

#endif
