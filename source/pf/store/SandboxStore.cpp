/*
 * Simulates a store from a JSON file. Products, outcomes and errors are read from m_text, the
 * file's text held in memory, and each request posts whatever that text prescribes. The queue of
 * unfinished transactions and the next transaction number live in m_unfinished and
 * m_nextTransaction and are written back into the same document by save. save updates memory only
 * after the file write succeeds. Each caller builds a candidate queue and counter, calls save, and
 * reports success or failure from its result. A new observer receives the saved queue at its next
 * dispatch.
 */
#include "SandboxStore.h"
#include "../AppDataFile.h"

#include <lang/log.h>

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pf
{

const char* const SandboxStore::FILE_NAME = "sandbox_store.json";

namespace
{

// Lets Json own a parsed tree and free it with cJSON_Delete.
struct JsonDeleter
{
	void operator()(cJSON* json) const { cJSON_Delete(json); }
};

typedef std::unique_ptr<cJSON, JsonDeleter> Json;

Json parse(const std::string& text)
{
	std::string why;
	// The parse error text is dropped; text that does not parse gives a null Json, which the cJSON
	// lookups below treat as a missing item.
	return Json(AppDataFile::parseJson(text, why));
}

std::string stringOf(const cJSON* object, const char* key, const std::string& otherwise = "")
{
	const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
	// A missing key or a non-string value gives the fallback, which is "" by default.
	return cJSON_IsString(item) ? item->valuestring : otherwise;
}

// Numbers up to 2^53 are whole in a JSON number, so the count read back is
// the one written, and counting on from there stays far from overflowing.
int64_t countOf(const cJSON* object, const char* key, int64_t otherwise)
{
	const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
	const double value = cJSON_IsNumber(item) ? item->valuedouble : 0;
	// Written as a negation so that NaN also falls back; a missing value, a non-number, 0.5 or -3
	// all give the fallback, and 2.7 becomes 2 through the cast.
	if (!(value >= 1))
		return otherwise;
	// Huge values are clamped to 2^53 before the cast, so 1e300 gives 9007199254740992 instead of
	// a conversion out of range.
	return static_cast<int64_t>(std::min(value, 9007199254740992.0));
}

// Prices show in whole hundredths at most. Past 2^53 of them a double no
// longer holds every count, and not much further no 64-bit integer holds
// the count at all: such a price, like one that is no number, counts as 0.
double priceOf(const cJSON* product, const std::string& id)
{
	const cJSON* item = cJSON_GetObjectItemCaseSensitive(product, "price");
	if (!cJSON_IsNumber(item))
		return 0;
	// A negated comparison, so infinity and NaN land here too: a price of 9e13 (9e15 hundredths)
	// passes, while 1e14 counts as 0.
	if (!(std::fabs(item->valuedouble) * 100 <= 9007199254740992.0))
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"The price of %s in %s is out of range; it counts as 0", id.c_str(), SandboxStore::FILE_NAME);
		return 0;
	}
	return item->valuedouble;
}

int intOf(const cJSON* object, const char* key, int otherwise)
{
	const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
	// A missing key or a non-number gives the fallback; otherwise cJSON's integer view of the
	// number is used.
	return cJSON_IsNumber(item) ? item->valueint : otherwise;
}

const char* const NOT_SAVED = "The purchase could not be saved.";
const char* const RESTORE_NOT_SAVED = "The restored purchases could not be saved.";

// The identifier of transaction number next, which counts on.
std::string takeId(int64_t& next)
{
	// With next at 7 this returns "sandbox-7" and leaves next at 8; the caller decides whether the
	// advanced counter is kept.
	return "sandbox-" + std::to_string(next++);
}

const char* stateName(StoreTransaction::State state)
{
	switch (state)
	{
	case StoreTransaction::PURCHASED: return "purchased";
	case StoreTransaction::FAILED: return "failed";
	case StoreTransaction::RESTORED: return "restored";
	// PURCHASING, or any other value, is written as "purchasing".
	default: return "purchasing";
	}
}

StoreTransaction::State stateOf(const std::string& name)
{
	if (name == "purchased")
		return StoreTransaction::PURCHASED;
	if (name == "failed")
		return StoreTransaction::FAILED;
	if (name == "restored")
		return StoreTransaction::RESTORED;
	// A missing or unknown name reads back as PURCHASING.
	return StoreTransaction::PURCHASING;
}

cJSON* toJson(const StoreTransaction& t)
{
	cJSON* o = cJSON_CreateObject();
	cJSON_AddStringToObject(o, "transaction", t.transactionId.c_str());
	cJSON_AddStringToObject(o, "state", stateName(t.state));
	cJSON_AddStringToObject(o, "product", t.productId.c_str());
	cJSON_AddNumberToObject(o, "quantity", t.quantity);
	cJSON_AddStringToObject(o, "receipt", std::string(t.receipt.begin(), t.receipt.end()).c_str());
	cJSON_AddStringToObject(o, "originalProduct", t.originalProductId.c_str());
	cJSON_AddNumberToObject(o, "originalQuantity", t.originalQuantity);
	cJSON_AddNumberToObject(o, "error", t.errorCode);
	cJSON_AddStringToObject(o, "message", t.errorDescription.c_str());
	return o;
}

StoreTransaction fromJson(const cJSON* o)
{
	StoreTransaction t;
	t.transactionId = stringOf(o, "transaction");
	t.state = stateOf(stringOf(o, "state"));
	t.productId = stringOf(o, "product");
	// Missing fields take defaults: quantity 1, originalQuantity and error 0, and empty strings.
	t.quantity = intOf(o, "quantity", 1);
	std::string receipt = stringOf(o, "receipt");
	t.receipt.assign(receipt.begin(), receipt.end());
	t.originalProductId = stringOf(o, "originalProduct");
	t.originalQuantity = intOf(o, "originalQuantity", 0);
	t.errorCode = intOf(o, "error", 0);
	t.errorDescription = stringOf(o, "message");
	return t;
}

} // namespace

SandboxStore::SandboxStore() :
	m_nextTransaction(1)
{
	// If the file does not load, the queue stays empty and the counter stays at 1.
	load();
}

void SandboxStore::load()
{
	cJSON* read = nullptr;
	// Fills m_text with the file's text and records in m_kept a file that did not load;
	// AppDataFile::isObject is the check the root is given.
	AppDataFile::readJson(FILE_NAME, read, AppDataFile::isObject, m_kept, &m_text);
	Json root(read);
	if (!root)
		return;
	const cJSON* item;
	// Entries of "unfinished" that are not objects are skipped, and a missing list adds nothing.
	cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root.get(), "unfinished"))
		if (cJSON_IsObject(item))
			m_unfinished.push_back(fromJson(item));
	// A missing or invalid counter starts again at 1.
	m_nextTransaction = countOf(root.get(), "nextTransaction", 1);
}

bool SandboxStore::save(const std::vector<StoreTransaction>& unfinished, int64_t nextTransaction)
{
	// A kept file that did not load is never written over, so save fails and every caller reports
	// a failure.
	if (m_kept.refuses(FILE_NAME, "The sandbox store's queue is not saved", "pf"))
		return false;
	// Starts from the current text so the file's other keys, such as products and outcomes,
	// survive; text that is not an object is replaced by an empty object.
	Json root = parse(m_text);
	if (!cJSON_IsObject(root.get()))
		root.reset(cJSON_CreateObject());
	cJSON* list = cJSON_CreateArray();
	for (const StoreTransaction& t : unfinished)
		cJSON_AddItemToArray(list, toJson(t));
	// Every entry of each name goes: a file written by hand may hold two, and
	// the first one is what the next load finds.
	for (const char* key : {"unfinished", "nextTransaction"})
		while (cJSON_GetObjectItemCaseSensitive(root.get(), key))
			cJSON_DeleteItemFromObjectCaseSensitive(root.get(), key);
	cJSON_AddItemToObject(root.get(), "unfinished", list);
	cJSON_AddNumberToObject(root.get(), "nextTransaction", static_cast<double>(nextTransaction));
	char* text = cJSON_Print(root.get());
	// Nothing has changed yet when printing fails.
	if (!text)
		return false;
	const std::string written = text;
	cJSON_free(text);
	if (!AppDataFile::write(FILE_NAME, written))
		return false;
	// Memory takes on the new state only after the write succeeded, so a failed save leaves the
	// text, queue and counter as they were.
	m_text = written;
	m_unfinished = unfinished;
	m_nextTransaction = nextTransaction;
	return true;
}

bool SandboxStore::canMakePayments()
{
	Json root = parse(m_text);
	const cJSON* allowed = cJSON_GetObjectItemCaseSensitive(root.get(), "canMakePayments");
	// Only an explicit false forbids payments; a missing key or a non-boolean value allows them.
	return !cJSON_IsBool(allowed) || cJSON_IsTrue(allowed);
}

std::vector<std::string> SandboxStore::productIds() const
{
	Json root = parse(m_text);
	std::vector<std::string> ids;
	const cJSON* product;
	cJSON_ArrayForEach(product, cJSON_GetObjectItemCaseSensitive(root.get(), "products"))
	{
		const std::string id = stringOf(product, "id");
		// Keeps the order of first occurrence.
		if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
			ids.push_back(id);
	}
	return ids;
}

void SandboxStore::addObserver(Observer* observer)
{
	StoreBackend::addObserver(observer);
	// Only the new observer receives the queue, at its next dispatch, and the copy fixes the queue
	// as it stands now.
	if (!m_unfinished.empty())
	{
		std::vector<StoreTransaction> waiting = m_unfinished;
		post([waiting](Observer& o) { o.updatedTransactions(waiting); }, observer);
	}
}

void SandboxStore::addPayment(const std::string& productId)
{
	Json root = parse(m_text);
	bool listed = false;
	const cJSON* product;
	cJSON_ArrayForEach(product, cJSON_GetObjectItemCaseSensitive(root.get(), "products"))
		listed = listed || stringOf(product, "id") == productId;
	const cJSON* purchase = cJSON_GetObjectItemCaseSensitive(
		cJSON_GetObjectItemCaseSensitive(root.get(), "purchases"), productId.c_str());

	StoreTransaction t;
	t.productId = productId;
	// A listed product with no "purchases" entry, or no "outcome" in it, is bought.
	const std::string outcome = stringOf(purchase, "outcome", "purchased");
	// An unlisted product fails with 3, whatever "purchases" says about it.
	if (!listed)
	{
		t.state = StoreTransaction::FAILED;
		t.errorCode = 3;
		t.errorDescription = "Invalid product identifier.";
	}
	else if (outcome == "failed" || outcome == "cancelled")
	{
		t.state = StoreTransaction::FAILED;
		// A cancelled purchase defaults to error 2 and a failed one to 0, and the file's "error"
		// overrides either; any other outcome string counts as a purchase.
		t.errorCode = intOf(purchase, "error", outcome == "cancelled" ? 2 : 0);
		t.errorDescription = stringOf(purchase, "message", "Cannot connect to the store.");
	}
	else
	{
		t.state = StoreTransaction::PURCHASED;
		t.quantity = intOf(purchase, "quantity", 1);
		const std::string receipt = stringOf(purchase, "receipt", "sandbox receipt for " + productId);
		t.receipt.assign(receipt.begin(), receipt.end());
	}
	// Works on copies, so a failed save leaves the store untouched.
	std::vector<StoreTransaction> unfinished = m_unfinished;
	int64_t next = m_nextTransaction;
	t.transactionId = takeId(next);
	unfinished.push_back(t);
	// An outcome the queue does not hold is gone after a restart: a purchase
	// the game would unlock for good must not be reported bought. It never
	// had a place in the queue, so nobody finishes it.
	if (!save(unfinished, next))
	{
		// The id is cleared, and because next is discarded, the same number goes to the next
		// transaction.
		t.transactionId.clear();
		// A failed outcome keeps its own error; only a purchase is turned into a failure with
		// NOT_SAVED.
		if (t.state == StoreTransaction::PURCHASED)
		{
			lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::ERROR,
				"The purchase of %s failed: it could not be saved in %s", productId.c_str(), FILE_NAME);
			t.state = StoreTransaction::FAILED;
			t.quantity = 1;
			t.receipt.clear();
			t.errorCode = 0;
			t.errorDescription = NOT_SAVED;
		}
	}
	// Posted to all observers in every case, whether saved or not.
	post([t](Observer& o) { o.updatedTransactions({t}); });
}

void SandboxStore::restoreCompletedTransactions()
{
	Json root = parse(m_text);
	const cJSON* error = cJSON_GetObjectItemCaseSensitive(root.get(), "restoreError");
	// A "restoreError" object fails the whole restore before anything is queued.
	if (cJSON_IsObject(error))
	{
		const int code = intOf(error, "error", 0);
		const std::string message = stringOf(error, "message", "Cannot connect to the store.");
		post([code, message](Observer& o) { o.restoreFailed(code, message); });
		return;
	}
	std::vector<StoreTransaction> restored;
	std::vector<StoreTransaction> unfinished = m_unfinished;
	int64_t next = m_nextTransaction;
	const cJSON* id;
	cJSON_ArrayForEach(id, cJSON_GetObjectItemCaseSensitive(root.get(), "restore"))
	{
		// Non-string entries are skipped; an id listed twice gets two transactions.
		if (!cJSON_IsString(id))
			continue;
		StoreTransaction t;
		t.transactionId = takeId(next);
		t.state = StoreTransaction::RESTORED;
		t.productId = id->valuestring;
		t.originalProductId = id->valuestring;
		t.originalQuantity = 1;
		restored.push_back(t);
		unfinished.push_back(t);
	}
	// An empty or missing "restore" list saves nothing and only finishes.
	if (!restored.empty())
	{
		if (!save(unfinished, next))
		{
			lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::ERROR,
				"The restore failed: its purchases could not be saved in %s", FILE_NAME);
			// After a failed save, no transaction is reported and restoreFinished is not posted.
			post([](Observer& o) { o.restoreFailed(0, RESTORE_NOT_SAVED); });
			return;
		}
		post([restored](Observer& o) { o.updatedTransactions(restored); });
	}
	// Posted after the transactions, so observers see them before the finish.
	post([](Observer& o) { o.restoreFinished(); });
}

void SandboxStore::requestProducts(const std::vector<std::string>& ids, Observer* requester)
{
	Json root = parse(m_text);
	const cJSON* error = cJSON_GetObjectItemCaseSensitive(root.get(), "productsError");
	// A "productsError" object fails the whole request, and only the requester hears of it.
	if (cJSON_IsObject(error))
	{
		const int code = intOf(error, "error", 0);
		const std::string message = stringOf(error, "message", "Cannot connect to the store.");
		post([code, message](Observer& o) { o.productsFailed(code, message); }, requester);
		return;
	}
	// The products come in the file's order, as a store answers in its own order.
	std::vector<StoreProduct> products;
	std::vector<std::string> invalid;
	const cJSON* p;
	cJSON_ArrayForEach(p, cJSON_GetObjectItemCaseSensitive(root.get(), "products"))
	{
		const std::string id = stringOf(p, "id");
		// Products that were not asked for are skipped; an id listed twice in the file comes back
		// twice.
		if (std::find(ids.begin(), ids.end(), id) == ids.end())
			continue;
		StoreProduct product;
		product.id = id;
		product.title = stringOf(p, "title");
		product.description = stringOf(p, "description");
		product.price = priceOf(p, id);
		// Currency and locale default to "USD" and "en_US".
		product.currency = stringOf(p, "currency", "USD");
		product.locale = stringOf(p, "locale", "en_US");
		products.push_back(product);
	}
	// With ids ["coins", "x"] and only coins listed, this gives one product and the invalid list
	// ["x"].
	for (const std::string& id : ids)
		if (std::none_of(products.begin(), products.end(), [&](const StoreProduct& x) { return x.id == id; }))
			invalid.push_back(id);
	post([products, invalid](Observer& o) { o.productsReceived(products, invalid); }, requester);
}

void SandboxStore::finishTransaction(const std::string& transactionId)
{
	auto it = std::find_if(m_unfinished.begin(), m_unfinished.end(),
		[&](const StoreTransaction& t) { return t.transactionId == transactionId; });
	// An unknown id, or one already finished, is ignored.
	if (it == m_unfinished.end())
		return;
	// Kept in the queue while the file keeps it, to be handed out again.
	std::vector<StoreTransaction> unfinished = m_unfinished;
	// The iterator points into m_unfinished, so its offset is applied to the copy.
	unfinished.erase(unfinished.begin() + (it - m_unfinished.begin()));
	// The result is not checked.
	save(unfinished, m_nextTransaction);
}

} // pf
