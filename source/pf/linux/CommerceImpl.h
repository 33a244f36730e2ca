#ifndef PF_LINUX_COMMERCEIMPL_H
#define PF_LINUX_COMMERCEIMPL_H

#include "../DialogPresenter.h"
#include "../store/StoreBackend.h"
#include <pf/Commerce.h>
#include <pf/CommerceItem.h>
#include <pf/CommerceListener.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pf
{

/** Observes the store for its front-end and turns the store's answers into reports. */
class Commerce::CommerceImpl : public lang::Object, public StoreBackend::Observer
{
public:
	CommerceImpl(const std::vector<std::string>& ids, CommerceListener* listener,
		lang::Ptr<StoreBackend> store, lang::Ptr<DialogPresenter> dialogs);
	~CommerceImpl() override;

	bool isEnabled();
	void checkForCallback();
	bool buyItem(const std::string& id, CommerceListener* listener);
	bool restoreItems(CommerceListener* listener);
	bool listAvailableItems(CommerceListener* listener);
	const std::vector<lang::Ptr<CommerceItem>>& getItems() const { return m_items; }

	void notifySuccess(const std::string& id, unsigned int quantity, bool purchased,
		const std::vector<uint8_t>& receipt, const std::string& transactionId);
	void setReceipt(const std::string& id, const std::vector<uint8_t>& receipt);

	/** A store error code as reported: 1 to 4 stand for themselves, anything else is UNKNOWN_ERROR. */
	static Commerce::CommerceError mapError(int code);

	// StoreBackend::Observer
	void updatedTransactions(const std::vector<StoreTransaction>& transactions) override;
	void restoreFinished() override;
	void restoreFailed(int code, const std::string& description) override;
	void productsReceived(const std::vector<StoreProduct>& products, const std::vector<std::string>& invalidIds) override;
	void productsFailed(int code, const std::string& description) override;

private:
	struct Report
	{
		std::string id;
		CommerceListener::PaymentStatus status;
		Commerce::CommerceError error;
		/** The store transaction to finish once the report was delivered; empty for none. */
		std::string transactionId;
	};

	std::vector<std::string> m_ids;
	CommerceListener* m_listener;
	lang::Ptr<StoreBackend> m_store;
	lang::Ptr<DialogPresenter> m_dialogs;
	std::vector<lang::Ptr<CommerceItem>> m_items;
	std::deque<Report> m_reports;

	void report(const std::string& id, CommerceListener::PaymentStatus status, Commerce::CommerceError error,
		const std::string& transactionId = "");
	/** Hands the waiting reports to the current listener, if there is one. */
	void deliver();
	void completeTransaction(const StoreTransaction& t);
	void restoreTransaction(const StoreTransaction& t);
	void failedTransaction(const StoreTransaction& t);
};

} // pf

#endif
