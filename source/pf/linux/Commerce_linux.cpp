/*
 * Commerce passes each call to a CommerceImpl, which observes the store for as long as it lives.
 * Store callbacks only queue Reports; deliver() hands them to the listener named last, after
 * checkForCallback() has let the store dispatch, or at once for buyItem's refusals. A report that
 * carries a transaction id has that transaction finished only after the listener has heard it, so
 * an outcome that is never delivered leaves its transaction open in the store.
 */
#include "CommerceImpl.h"
#include "../detail/PriceFormatter.h"
#include "../store/DisabledStore.h"
#include "../store/SandboxStore.h"

#include <lang/log.h>

#include <algorithm>

namespace pf
{

namespace
{

// Which store backs a Commerce built without one is settled at build time by QUARRY_SANDBOX_STORE.
lang::Ptr<StoreBackend> defaultStore()
{
#ifdef QUARRY_SANDBOX_STORE
	return new SandboxStore;
#else
	return new DisabledStore;
#endif
}

// Keeps the first occurrence of each identifier in the given order, so {"a", "b", "a"} gives {"a",
// "b"}; ids must hold count entries, and a count of 0 gives an empty list.
std::vector<std::string> identifiers(unsigned int count, const char** ids)
{
	std::vector<std::string> out;
	for (unsigned int i = 0; i < count; ++i)
		if (std::find(out.begin(), out.end(), ids[i]) == out.end())
			out.push_back(ids[i]);
	return out;
}

} // namespace

Commerce::Commerce(unsigned int count, const char** ids, CommerceListener* listener) :
	Commerce(count, ids, listener, defaultStore(), DialogPresenter::createDefault())
{
}

Commerce::Commerce(unsigned int count, const char** ids, CommerceListener* listener,
	lang::Ptr<StoreBackend> store, lang::Ptr<DialogPresenter> dialogs) :
	m_impl(new CommerceImpl(identifiers(count, ids), listener, store, dialogs))
{
}

Commerce::Commerce(CommerceListener* listener) :
	Commerce(listener, defaultStore(), DialogPresenter::createDefault())
{
}

// The identifiers to list are whatever the store itself reports through productIds().
Commerce::Commerce(CommerceListener* listener, lang::Ptr<StoreBackend> store, lang::Ptr<DialogPresenter> dialogs) :
	m_impl(new CommerceImpl(store->productIds(), listener, store, dialogs))
{
}

Commerce::~Commerce()
{
}

bool Commerce::isEnabled()
{
	return m_impl->isEnabled();
}

void Commerce::checkForCallback()
{
	m_impl->checkForCallback();
}

bool Commerce::buyItemId(const std::string& id, CommerceListener* listener)
{
	return m_impl->buyItem(id, listener);
}

bool Commerce::restoreItems(CommerceListener* listener)
{
	return m_impl->restoreItems(listener);
}

bool Commerce::listAvailableItems(CommerceListener* listener)
{
	return m_impl->listAvailableItems(listener);
}

const std::vector<lang::Ptr<CommerceItem>>& Commerce::getItems() const
{
	return m_impl->getItems();
}

// The constructor's listener hears the outcomes that come before the first
// call naming one, such as purchases an earlier run left unfinished.
Commerce::CommerceImpl::CommerceImpl(const std::vector<std::string>& ids, CommerceListener* listener,
	lang::Ptr<StoreBackend> store, lang::Ptr<DialogPresenter> dialogs) :
	m_ids(ids),
	m_listener(listener),
	m_store(store),
	m_dialogs(dialogs)
{
	m_store->addObserver(this);
}

Commerce::CommerceImpl::~CommerceImpl()
{
	m_store->removeObserver(this);
}

Commerce::CommerceError Commerce::CommerceImpl::mapError(int code)
{
	return code >= CLIENT_INVALID && code <= PAYMENT_NOT_ALLOWED ? static_cast<CommerceError>(code) : UNKNOWN_ERROR;
}

bool Commerce::CommerceImpl::isEnabled()
{
	return m_store->canMakePayments();
}

void Commerce::CommerceImpl::checkForCallback()
{
	// Keeps this object alive through dispatch and delivery in case something they call drops its
	// last other reference.
	lang::Ptr<CommerceImpl> self(this);
	m_store->dispatch();
	deliver();
}

void Commerce::CommerceImpl::report(const std::string& id, CommerceListener::PaymentStatus status,
	CommerceError error, const std::string& transactionId)
{
	m_reports.push_back(Report{id, status, error, transactionId});
}

void Commerce::CommerceImpl::deliver()
{
	// The listener may call back into the store or release the front-end.
	lang::Ptr<CommerceImpl> self(this);
	while (m_listener && !m_reports.empty())
	{
		// Copied and popped before the listener runs, so a listener that queues more reports or
		// re-enters deliver() never gets this one twice; the loop also rechecks m_listener, which
		// the listener may change.
		Report r = m_reports.front();
		m_reports.pop_front();
		m_listener->paymentFinished(r.id, r.status, r.error);
		// Finished only after the listener was told, so a purchase is not lost when the game goes
		// before hearing of it.
		if (!r.transactionId.empty())
			m_store->finishTransaction(r.transactionId);
	}
}

bool Commerce::CommerceImpl::buyItem(const std::string& id, CommerceListener* listener)
{
	// The listener given here replaces the earlier one for every later report, including reports
	// still queued from before.
	m_listener = listener;
	if (id.empty())
	{
		m_dialogs->showDialog("Payment Error", "No items available.", "OK");
		report("", CommerceListener::FAILED, NO_ITEMS);
		deliver();
		return false;
	}
	if (!m_store->canMakePayments())
	{
		m_dialogs->showDialog("Payment Error", "In-App purchase is disabled from the device settings.", "OK");
		report("", CommerceListener::FAILED, PAYMENT_NOT_ALLOWED);
		deliver();
		return false;
	}
	// The outcome arrives later through updatedTransactions and reaches the listener on a later
	// checkForCallback().
	m_store->addPayment(id);
	return true;
}

bool Commerce::CommerceImpl::restoreItems(CommerceListener* listener)
{
	m_listener = listener;
	m_store->restoreCompletedTransactions();
	return true;
}

bool Commerce::CommerceImpl::listAvailableItems(CommerceListener* listener)
{
	m_listener = listener;
	m_store->requestProducts(m_ids, this);
	return true;
}

void Commerce::CommerceImpl::updatedTransactions(const std::vector<StoreTransaction>& transactions)
{
	for (const StoreTransaction& t : transactions)
	{
		switch (t.state)
		{
		case StoreTransaction::PURCHASED: completeTransaction(t); break;
		case StoreTransaction::FAILED: failedTransaction(t); break;
		case StoreTransaction::RESTORED: restoreTransaction(t); break;
		// Any other transaction state gives no report and leaves the transaction unfinished.
		default: break;
		}
	}
}

void Commerce::CommerceImpl::completeTransaction(const StoreTransaction& t)
{
	notifySuccess(t.productId, static_cast<unsigned int>(t.quantity), true, t.receipt, t.transactionId);
}

void Commerce::CommerceImpl::restoreTransaction(const StoreTransaction& t)
{
	// A restore reports the original product and quantity and passes an empty receipt, which
	// replaces any receipt the item held.
	notifySuccess(t.originalProductId, static_cast<unsigned int>(t.originalQuantity), false, {}, t.transactionId);
}

void Commerce::CommerceImpl::failedTransaction(const StoreTransaction& t)
{
	// A cancelled payment shows no dialog but is still reported as FAILED.
	if (t.errorCode != PAYMENT_CANCELLED)
		m_dialogs->showDialog(t.errorDescription, "", "OK");
	report(t.productId, CommerceListener::FAILED, mapError(t.errorCode), t.transactionId);
}

void Commerce::CommerceImpl::notifySuccess(const std::string& id, unsigned int quantity, bool purchased,
	const std::vector<uint8_t>& receipt, const std::string& transactionId)
{
	// Only the first item with this id is updated; m_items is filled only by productsReceived, so
	// before a listing nothing changes here, yet the report is still queued.
	for (const lang::Ptr<CommerceItem>& item : m_items)
		if (item->m_id == id)
		{
			item->m_quantity = static_cast<int>(quantity);
			break;
		}
	setReceipt(id, receipt);
	report(id, purchased ? CommerceListener::PURCHASED : CommerceListener::RESTORED, NO_ERROR, transactionId);
}

void Commerce::CommerceImpl::setReceipt(const std::string& id, const std::vector<uint8_t>& receipt)
{
	for (const lang::Ptr<CommerceItem>& item : m_items)
		if (item->m_id == id)
		{
			item->m_receipt = receipt;
			return;
		}
}

void Commerce::CommerceImpl::restoreFinished()
{
	// A report with an empty id and PURCHASED marks the end of a whole restore.
	report("", CommerceListener::PURCHASED, NO_ERROR);
}

void Commerce::CommerceImpl::restoreFailed(int code, const std::string& description)
{
	if (code != PAYMENT_CANCELLED)
		m_dialogs->showDialog(description, "", "OK");
	report("", CommerceListener::FAILED, mapError(code));
}

void Commerce::CommerceImpl::productsReceived(const std::vector<StoreProduct>& products,
	const std::vector<std::string>& invalidIds)
{
	// Each listing replaces every item; quantities start at 1.
	m_items.clear();
	for (const StoreProduct& p : products)
		m_items.push_back(new CommerceItem(p.id, 1, p.title, p.description,
			PriceFormatter::format(p.price, p.currency, p.locale)));
	// A listing that brought nothing has no valid items either, even when no identifier was refused.
	if (invalidIds.empty() && !products.empty())
		report("", CommerceListener::PURCHASED, NO_ERROR);
	else
		report("", CommerceListener::FAILED, NO_ITEMS);
}

void Commerce::CommerceImpl::productsFailed(int code, const std::string& description)
{
	// A listing nobody asked the player for fails quietly, but the game hears of it.
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
		"Product request failed: %s", description.c_str());
	report("", CommerceListener::FAILED, mapError(code));
}

} // pf
