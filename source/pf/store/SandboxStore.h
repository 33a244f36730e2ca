#ifndef PF_STORE_SANDBOXSTORE_H
#define PF_STORE_SANDBOXSTORE_H

#include "StoreBackend.h"
#include <io/KeptFiles.h>
#include <cstdint>
#include <string>
#include <vector>

namespace pf
{

/**
 * A store for development and tests whose products and outcomes come from
 * the JSON file FILE_NAME in the app-data root:
 *
 *   {
 *     "canMakePayments": true,
 *     "products": [{"id": "coins", "title": "Coins", "description": "A bag of coins",
 *                   "price": 0.99, "currency": "USD", "locale": "en_US"}],
 *     "purchases": {"coins": {"outcome": "purchased", "quantity": 1, "receipt": "text"},
 *                   "gems": {"outcome": "failed", "error": 0, "message": "Cannot connect"},
 *                   "hat": {"outcome": "cancelled"}},
 *     "restore": ["coins", "gems"],
 *     "restoreError": {"error": 0, "message": "..."},
 *     "productsError": {"error": 0, "message": "..."}
 *   }
 *
 * A listed product without a "purchases" entry is bought; an unlisted one
 * fails as an invalid payment (3). Like a real payment queue, the store
 * keeps every transaction until it is finished, across runs: they are
 * written back to the file under "unfinished" and handed to each new
 * observer. A purchase or restore that cannot be written back fails (0,
 * "could not be saved") and takes no transaction number. A file that does
 * not load is set aside as FILE_NAME.bad (or the next free name, as
 * io::KeptFiles says).
 */
class SandboxStore : public StoreBackend
{
public:
	static const char* const FILE_NAME;

	/** Reads the file; a missing or damaged file gives an empty store that allows payments. */
	SandboxStore();

	bool canMakePayments() override;
	/** The "id" of each entry of "products" (without empty or repeated ones). */
	std::vector<std::string> productIds() const override;
	void addObserver(Observer* observer) override;
	void addPayment(const std::string& productId) override;
	void restoreCompletedTransactions() override;
	void requestProducts(const std::vector<std::string>& ids, Observer* requester) override;
	void finishTransaction(const std::string& transactionId) override;

	const std::vector<StoreTransaction>& unfinished() const { return m_unfinished; }

private:
	/** The file as read at construction, with the queue as last written back. */
	std::string m_text;
	std::vector<StoreTransaction> m_unfinished;
	int64_t m_nextTransaction;
	/** A file that did not load and stays where it is: nothing is saved over it. */
	io::KeptFiles m_kept;

	void load();
	/**
	 * Writes the queue and the counter to the file and takes them on; false,
	 * and logged, when the file does not hold them, and then nothing changes.
	 */
	bool save(const std::vector<StoreTransaction>& unfinished, int64_t nextTransaction);
};

} // pf

#endif
