/*
 * Tests the Commerce front-end over a SandboxStore that reads its products, scripted outcomes and
 * queue from a JSON file in a temporary app-data directory, and over a DisabledStore. Most tests
 * write that file with open(), build a Commerce that shares the fixture's recorded dialogs, make a
 * request, then drain outcomes with checkForCallback through poll() and compare the (identifier,
 * status, error) reports the Recorder kept. Other tests work on the store file itself: its
 * transaction counter, its queue of unfinished transactions across restarts, and how damaged,
 * well-formed or unwritable files are set aside or left alone. PriceFormatter is checked on its
 * own at the end.
 */
#include "DamagedJson.h"
#include "TempAppData.h"
#include "support/FileText.h"
#include "support/SmallDisk.h"

#include <pf/Commerce.h>
#include <pf/CommerceListener.h>
#include <pf/detail/PriceFormatter.h>
#include <pf/null/RecordedDialogs.h>
#include <pf/store/DisabledStore.h>
#include <pf/store/SandboxStore.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// One paymentFinished call as the Recorder keeps it: the identifier, then status and error as
// ints, so whole lists of reports compare with EXPECT_EQ and print on a mismatch.
typedef std::tuple<std::string, int, int> Report;
typedef std::vector<Report> Reports;

// Keeps payment outcomes in the order they arrive; the other two callbacks are ignored.
class Recorder : public pf::CommerceListener
{
public:
	Reports reports;
	// When set, runs after the report is stored, so a test can look at the store while the
	// front-end is still inside its callback.
	std::function<void(const std::string&)> onReport;

	// The two enums go into the tuple as ints, which is why expectations elsewhere are plain
	// numbers.
	void paymentFinished(const std::string& id, PaymentStatus status, pf::Commerce::CommerceError error) override
	{
		reports.emplace_back(id, status, error);
		if (onReport)
			onReport(id);
	}
	void initFinished(PaymentProviderStatus) override {}
	void getPurchaseHistoryFinished(const std::string&) override {}
};

// Four products whose currencies and locales differ, scripted outcomes for three of them (gems has
// none) and a restore list that names coins before gems.
const char* const SHOP = R"({
  "products": [
    {"id": "gems", "title": "Gems", "description": "A pile of gems", "price": 1.99, "currency": "EUR", "locale": "de_DE"},
    {"id": "coins", "title": "Coins", "description": "A bag of coins", "price": 0.99, "currency": "USD", "locale": "en_US"},
    {"id": "hat", "title": "Hat", "description": "A hat", "price": 120, "currency": "JPY", "locale": "ja_JP"},
    {"id": "broken", "title": "Broken", "description": "", "price": 1, "currency": "USD", "locale": "en_US"}
  ],
  "purchases": {
    "coins": {"outcome": "purchased", "quantity": 3, "receipt": "receipt-of-coins"},
    "hat": {"outcome": "cancelled"},
    "broken": {"outcome": "failed", "error": 0, "message": "Cannot connect to iTunes Store"}
  },
  "restore": ["coins", "gems"]
})";

// Not in the store's order: listings come back as gems, coins, hat, broken, the order of SHOP's
// products, whatever the order here.
const char* IDS[] = {"coins", "gems", "hat", "broken"};

class CommerceTest : public ::testing::Test
{
protected:
	pftest::TempAppData appData;
	Recorder recorder;
	lang::Ptr<pf::RecordedDialogs> dialogs = new pf::RecordedDialogs;

	// The file is written before the SandboxStore is built, so the store reads it at construction;
	// each call makes a new store and front-end, and only the dialogs are shared.
	lang::Ptr<pf::Commerce> open(const std::string& file, unsigned count = 4, const char** ids = IDS,
		pf::CommerceListener* listener = nullptr)
	{
		appData.write(pf::SandboxStore::FILE_NAME, file);
		return new pf::Commerce(count, ids, listener, new pf::SandboxStore, dialogs.ptr());
	}

	// Earlier reports are cleared first, so the result holds only what this one checkForCallback
	// delivered; a second poll that returns nothing shows an outcome is not delivered twice.
	Reports poll(pf::Commerce& c)
	{
		recorder.reports.clear();
		c.checkForCallback();
		return recorder.reports;
	}
};

TEST_F(CommerceTest, ReportTableThroughTheSandboxStore)
{
	// Each row pairs a request with the reports one poll must deliver. In the restore row the two
	// status-3 reports follow the file's restore list, then an empty identifier with status 1
	// closes it; the broken product's file error 0 arrives as error 6.
	struct Row
	{
		const char* event;
		std::function<bool(pf::Commerce&, Recorder&)> act;
		Reports expected;
	};
	const Row rows[] = {
		{"purchased", [](pf::Commerce& c, Recorder& r) { return c.buyItemId("coins", &r); },
			{Report{"coins", 1, 0}}},
		{"restored, then the queue finished", [](pf::Commerce& c, Recorder& r) { return c.restoreItems(&r); },
			{Report{"coins", 3, 0}, Report{"gems", 3, 0}, Report{"", 1, 0}}},
		{"failed, with the identifier bought", [](pf::Commerce& c, Recorder& r) { return c.buyItemId("broken", &r); },
			{Report{"broken", 2, 6}}},
		{"cancelled", [](pf::Commerce& c, Recorder& r) { return c.buyItemId("hat", &r); },
			{Report{"hat", 2, 2}}},
		{"unknown product", [](pf::Commerce& c, Recorder& r) { return c.buyItemId("boat", &r); },
			{Report{"boat", 2, 3}}},
		{"listing, all valid", [](pf::Commerce& c, Recorder& r) { return c.listAvailableItems(&r); },
			{Report{"", 1, 0}}},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.event);
		lang::Ptr<pf::Commerce> c = open(SHOP);
		// Every row expects the request accepted, the unknown product too: its failure comes
		// later, through poll, not from the call.
		EXPECT_TRUE(row.act(*c, recorder));
		EXPECT_EQ(poll(*c), row.expected);
		EXPECT_EQ(poll(*c), Reports()) << "each outcome is reported once";
	}
}

// A purchase refused before reaching the store is reported inside buyItemId, before any poll,
// together with its dialog.
TEST_F(CommerceTest, RefusedPurchasesReportAtOnceWithTheirDialog)
{
	lang::Ptr<pf::Commerce> c = open(SHOP);
	EXPECT_FALSE(c->buyItemId("", &recorder));
	EXPECT_EQ(recorder.reports, (Reports{Report{"", 2, 5}}));
	ASSERT_EQ(dialogs->dialogs.size(), 1u);
	EXPECT_EQ(dialogs->dialogs[0].title, "Payment Error");
	EXPECT_EQ(dialogs->dialogs[0].message, "No items available.");
	EXPECT_EQ(dialogs->dialogs[0].button, "OK");
	EXPECT_EQ(poll(*c), Reports()) << "nothing reached the store";

	// Dialogs are not cleared here, so the second refusal is read from back().
	recorder.reports.clear();
	// canMakePayments false disables the front-end: the refusal carries error 4 and no identifier,
	// even for a listed product.
	lang::Ptr<pf::Commerce> forbidden = open(R"({"canMakePayments": false, "products": [{"id": "coins"}]})");
	EXPECT_FALSE(forbidden->isEnabled());
	EXPECT_FALSE(forbidden->buyItemId("coins", &recorder));
	EXPECT_EQ(recorder.reports, (Reports{Report{"", 2, 4}}));
	EXPECT_EQ(dialogs->dialogs.back().message, "In-App purchase is disabled from the device settings.");
}

// DisabledStore refuses purchases exactly as a store file with canMakePayments false does; a
// restore still finishes with status 1 and nothing restored, and a listing fails with error 5, the
// same as for no valid items.
TEST_F(CommerceTest, DisabledStoreRefusesEveryPayment)
{
	lang::Ptr<pf::Commerce> c = new pf::Commerce(4, IDS, nullptr, new pf::DisabledStore, dialogs.ptr());
	EXPECT_FALSE(c->isEnabled());
	EXPECT_FALSE(c->buyItemId("coins", &recorder));
	EXPECT_EQ(recorder.reports, (Reports{Report{"", 2, 4}}));
	EXPECT_TRUE(c->restoreItems(&recorder));
	EXPECT_EQ(poll(*c), (Reports{Report{"", 1, 0}}));
	EXPECT_TRUE(c->listAvailableItems(&recorder));
	EXPECT_EQ(poll(*c), (Reports{Report{"", 2, 5}}));
	EXPECT_TRUE(c->getItems().empty());
}

// Traced through the table: codes 1, 3 and 4 pass through with a dialog; code 2 passes through
// without one; 0, 5, -1 and 99 all become error 6. The store's message becomes the dialog title,
// and the dialog body stays empty.
TEST_F(CommerceTest, FailedTransactionErrorCodes)
{
	// code, reported error, dialog shown
	const std::tuple<int, int, bool> cases[] = {
		{0, 6, true}, {1, 1, true}, {2, 2, false}, {3, 3, true}, {4, 4, true}, {5, 6, true}, {-1, 6, true}, {99, 6, true},
	};
	for (const auto& [code, error, dialog] : cases)
	{
		SCOPED_TRACE(code);
		// Cleared per case so the size check counts only this case's dialog.
		dialogs->dialogs.clear();
		// The code is spliced between two raw strings, so negative and large codes reach the file
		// as JSON numbers.
		lang::Ptr<pf::Commerce> c = open(R"({"products": [{"id": "coins"}], "purchases": {"coins":
			{"outcome": "failed", "error": )" + std::to_string(code) + R"(, "message": "Nope"}}})");
		c->buyItemId("coins", &recorder);
		EXPECT_EQ(poll(*c), (Reports{Report{"coins", 2, error}}));
		ASSERT_EQ(dialogs->dialogs.size(), dialog ? 1u : 0u);
		if (dialog)
		{
			EXPECT_EQ(dialogs->dialogs[0].title, "Nope");
			EXPECT_EQ(dialogs->dialogs[0].message, "");
			EXPECT_EQ(dialogs->dialogs[0].button, "OK");
		}
	}
}

// Items come in the store's order, each with its title, description and a price formatted for the
// product's own locale: the de_DE price uses a decimal comma and puts the currency sign after a
// no-break space.
TEST_F(CommerceTest, ListingFillsItemsInTheStoresOrder)
{
	lang::Ptr<pf::Commerce> c = open(SHOP);
	c->listAvailableItems(&recorder);
	EXPECT_EQ(poll(*c), (Reports{Report{"", 1, 0}}));
	const auto& items = c->getItems();
	ASSERT_EQ(items.size(), 4u);
	EXPECT_EQ(items[0]->m_id, "gems");
	EXPECT_EQ(items[0]->m_type, 1);
	EXPECT_EQ(items[0]->m_title, "Gems");
	EXPECT_EQ(items[0]->m_description, "A pile of gems");
	EXPECT_EQ(items[0]->m_price, "1,99\xC2\xA0\xE2\x82\xAC");
	EXPECT_EQ(items[1]->m_price, "$0.99");
	EXPECT_EQ(items[2]->m_price, "\xC2\xA5" "120");
	// No purchase yet, so the quantity is still 0.
	EXPECT_EQ(items[1]->m_quantity, 0);

	// One unknown identifier among valid ones: the valid ones are still listed.
	const char* more[] = {"coins", "boat"};
	// Two identifiers, one the store does not know: the listing is reported failed with error 5,
	// yet the known one is still listed.
	lang::Ptr<pf::Commerce> partly = open(SHOP, 2, more);
	partly->listAvailableItems(&recorder);
	EXPECT_EQ(poll(*partly), (Reports{Report{"", 2, 5}}));
	ASSERT_EQ(partly->getItems().size(), 1u);
	EXPECT_EQ(partly->getItems()[0]->m_id, "coins");
}

TEST_F(CommerceTest, PurchaseAndRestoreUpdateTheItems)
{
	lang::Ptr<pf::Commerce> c = open(SHOP);
	c->listAvailableItems(&recorder);
	poll(*c);
	// Index 1 is coins in the store's order; holding this Ptr shows that purchase and restore
	// update the listed item object itself.
	const lang::Ptr<pf::CommerceItem> coins = c->getItems()[1];

	c->buyItemId("coins", &recorder);
	poll(*c);
	// The quantity and receipt come from the file's scripted purchase of coins.
	EXPECT_EQ(coins->m_quantity, 3);
	EXPECT_EQ(std::string(coins->m_receipt.begin(), coins->m_receipt.end()), "receipt-of-coins");

	c->restoreItems(&recorder);
	poll(*c);
	// A restore sets the quantity to 1 and clears the receipt, whatever the purchase before left.
	EXPECT_EQ(coins->m_quantity, 1);
	EXPECT_TRUE(coins->m_receipt.empty());
}

// A listing that fails as a whole reports error 6 for file error 0 and shows no dialog; a failed
// restore passes error 1 through with a dialog titled by the message.
TEST_F(CommerceTest, RequestsThatFailAsAWholeAreReported)
{
	lang::Ptr<pf::Commerce> c = open(R"({"productsError": {"error": 0, "message": "Offline"},
		"restoreError": {"error": 1, "message": "Not signed in"}})");
	c->listAvailableItems(&recorder);
	EXPECT_EQ(poll(*c), (Reports{Report{"", 2, 6}}));
	EXPECT_TRUE(dialogs->dialogs.empty()) << "a listing fails without bothering the player";
	c->restoreItems(&recorder);
	EXPECT_EQ(poll(*c), (Reports{Report{"", 2, 1}}));
	ASSERT_EQ(dialogs->dialogs.size(), 1u);
	EXPECT_EQ(dialogs->dialogs[0].title, "Not signed in");

	// Error 2 on a restore is reported as 2, and the dialog count stays at 1 because no new dialog
	// was shown.
	lang::Ptr<pf::Commerce> cancelled = open(R"({"restoreError": {"error": 2}})");
	cancelled->restoreItems(&recorder);
	EXPECT_EQ(poll(*cancelled), (Reports{Report{"", 2, 2}}));
	EXPECT_EQ(dialogs->dialogs.size(), 1u);
}

TEST_F(CommerceTest, OutcomeWithoutListenerWaitsAndItsTransactionStaysOpen)
{
	// A purchase an earlier run left unfinished, as the store keeps it.
	{
		// The first store takes a payment and is dropped, so the second store can only know of it
		// through the file.
		appData.write(pf::SandboxStore::FILE_NAME, SHOP);
		lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
		store->addPayment("coins");
		ASSERT_EQ(store->unfinished().size(), 1u);
	}
	lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
	ASSERT_EQ(store->unfinished().size(), 1u) << "the queue survives a restart";
	lang::Ptr<pf::Commerce> c = new pf::Commerce(4, IDS, nullptr, store, dialogs.ptr());
	// With no listener, two polls deliver nothing and finish nothing.
	c->checkForCallback();
	c->checkForCallback();
	EXPECT_EQ(store->unfinished().size(), 1u) << "not finished while nobody heard of it";

	// Finished only after the game was told.
	size_t openWhileTold = 0;
	// The queue size is read while the listener is being told; 1 there and 0 afterwards means the
	// transaction is finished only after the listener returns.
	recorder.onReport = [&](const std::string& id) { if (id == "coins") openWhileTold = store->unfinished().size(); };
	c->listAvailableItems(&recorder);
	// The waiting purchase is delivered before the listing's own report.
	EXPECT_EQ(poll(*c), (Reports{Report{"coins", 1, 0}, Report{"", 1, 0}}));
	EXPECT_EQ(openWhileTold, 1u);
	EXPECT_TRUE(store->unfinished().empty());
	EXPECT_TRUE(pf::SandboxStore().unfinished().empty()) << "and the file knows it";
}

// The file's transaction counter goes on past the largest int, across a
// restart too. A counter no number of transactions reaches starts at the
// largest count a JSON number holds exactly.
TEST_F(CommerceTest, SandboxTransactionNumbersGoOnFromTheFilesCounter)
{
	// A counter of 2147483647 gives ids that carry on past the largest int; 1e300 starts at
	// 9007199254740992, which is 2^53; -4 starts at 1. Only cases listing more than two ids reopen
	// the store, to show the counter was saved.
	struct Case
	{
		const char* counter;
		std::vector<std::string> ids;
	} cases[] = {
		{"2147483647", {"sandbox-2147483647", "sandbox-2147483648", "sandbox-2147483649"}},
		{"1e300", {"sandbox-9007199254740992", "sandbox-9007199254740993"}},
		{"-4", {"sandbox-1", "sandbox-2", "sandbox-3"}},
	};
	for (const Case& c : cases)
	{
		std::string file = SHOP;
		// Inserted just after the first brace, so the key sits at the top level of the JSON
		// object.
		file.insert(file.find('{') + 1, std::string("\"nextTransaction\": ") + c.counter + ",");
		appData.write(pf::SandboxStore::FILE_NAME, file);
		std::vector<std::string> ids;
		{
			lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
			store->addPayment("coins");
			store->addPayment("gems");
			for (const pf::StoreTransaction& t : store->unfinished())
				ids.push_back(t.transactionId);
		}
		if (c.ids.size() > 2)
		{
			lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
			store->addPayment("hat");
			ids.push_back(store->unfinished().back().transactionId);
		}
		EXPECT_EQ(c.ids, ids) << c.counter;
	}
}

// A file written by hand may name the queue twice; the store reads the
// first, and a transaction finished must not come back from the second.
TEST_F(CommerceTest, FinishedTransactionStaysFinishedWhenTheFileNamesTheQueueTwice)
{
	const std::string queue = R"([{"transaction": "sandbox-7", "state": "purchased", "product": "coins"}])";
	std::string file = SHOP;
	// Both copies of the queue hold sandbox-7 and both counters say 8.
	file.insert(file.find('{') + 1,
		"\"unfinished\": " + queue + ", \"nextTransaction\": 8, \"unfinished\": " + queue +
			", \"nextTransaction\": 8,");
	appData.write(pf::SandboxStore::FILE_NAME, file);
	{
		lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
		ASSERT_EQ(store->unfinished().size(), 1u);
		// After finishing sandbox-7 and adding one payment, the new id is sandbox-8; the reopened
		// store then has an empty queue and hands out sandbox-9, so the rewritten file kept the
		// finished state and the advanced counter, not the second copies.
		store->finishTransaction("sandbox-7");
		store->addPayment("coins");
		EXPECT_EQ(store->unfinished().back().transactionId, "sandbox-8");
		store->finishTransaction("sandbox-8");
	}
	lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
	EXPECT_TRUE(store->unfinished().empty());
	store->addPayment("coins");
	EXPECT_EQ(store->unfinished().back().transactionId, "sandbox-9");
}

TEST_F(CommerceTest, ConstructorListenerHearsEarlyOutcomes)
{
	appData.write(pf::SandboxStore::FILE_NAME, SHOP);
	// A payment queued by one store and left in the file, so the next store starts with it.
	lang::Ptr<pf::SandboxStore>(new pf::SandboxStore)->addPayment("coins");
	// The listener given at construction hears the waiting outcome at the first poll, with no
	// request made.
	lang::Ptr<pf::Commerce> c = new pf::Commerce(4, IDS, &recorder, new pf::SandboxStore, dialogs.ptr());
	EXPECT_EQ(poll(*c), (Reports{Report{"coins", 1, 0}}));
}

TEST_F(CommerceTest, DestroyedFrontEndLeavesTheStore)
{
	appData.write(pf::SandboxStore::FILE_NAME, SHOP);
	lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
	{
		lang::Ptr<pf::Commerce> c = new pf::Commerce(4, IDS, &recorder, store, dialogs.ptr());
		// The front-end registers as the store's observer, and its destruction removes that
		// registration.
		EXPECT_EQ(store->observerCount(), 1);
		c->buyItemId("coins", &recorder);
		c->listAvailableItems(&recorder);
	}
	EXPECT_EQ(store->observerCount(), 0);
	store->dispatch(); // would reach the freed front-end otherwise
	EXPECT_TRUE(recorder.reports.empty());
	// The purchase stays unfinished because no listener heard of it.
	EXPECT_EQ(store->unfinished().size(), 1u);
}

TEST_F(CommerceTest, FrontEndOverTheStoresOwnCatalogue)
{
	// The sandbox store's products, in its order, without entries that have no identifier.
	appData.write(pf::SandboxStore::FILE_NAME, R"({"products": [{"id": "hat", "title": "Hat"}, {"id": ""},
		{"title": "no id"}, {"id": "coins", "title": "Coins"}]})");
	lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
	EXPECT_EQ(store->productIds(), (std::vector<std::string>{"hat", "coins"}));
	// Built without an identifier list, the front-end takes the store's productIds, which skip
	// entries whose identifier is empty or missing.
	lang::Ptr<pf::Commerce> c = new pf::Commerce(&recorder, store, dialogs.ptr());
	c->listAvailableItems(&recorder);
	EXPECT_EQ(poll(*c), (Reports{Report{"", 1, 0}}));
	ASSERT_EQ(c->getItems().size(), 2u);
	EXPECT_EQ(c->getItems()[0]->m_id, "hat");
	EXPECT_EQ(c->getItems()[1]->m_id, "coins");

	// A store that offers nothing lists no valid items.
	struct Empty
	{
		const char* store;
		lang::Ptr<pf::StoreBackend> backend;
	};
	// Written before the array below builds its SandboxStore, which therefore reads "{}" and
	// offers no products.
	appData.write(pf::SandboxStore::FILE_NAME, "{}");
	const Empty empties[] = {{"sandbox store without products", new pf::SandboxStore},
		{"disabled store", new pf::DisabledStore}};
	for (const Empty& e : empties)
	{
		SCOPED_TRACE(e.store);
		EXPECT_TRUE(e.backend->productIds().empty());
		lang::Ptr<pf::Commerce> none = new pf::Commerce(&recorder, e.backend, dialogs.ptr());
		none->listAvailableItems(&recorder);
		// Both stores report the same failure as a listing with no valid identifiers: status 2,
		// error 5.
		EXPECT_EQ(poll(*none), (Reports{Report{"", 2, 5}}));
		EXPECT_TRUE(none->getItems().empty());
	}
}

// A store file that does not load is set aside before the next purchase
// writes the queue, beside an older copy set aside before, so the products,
// their outcomes and a paid but undelivered purchase are kept; the log says
// where. An empty one holds nothing to set aside, and is written over.
TEST_F(CommerceTest, ADamagedStoreFileIsSetAsideBeforeAPurchaseIsSavedOverIt)
{
	const std::string name = pf::SandboxStore::FILE_NAME;
	appData.write(name, SHOP);
	// The valid text includes one queued purchase, so a set-aside copy has a paid, undelivered
	// purchase to keep.
	lang::Ptr<pf::SandboxStore>(new pf::SandboxStore)->addPayment("coins");
	const std::string valid = appData.read(name);
	// Among the damaged variants is the valid text wrapped in an array, well-formed JSON of the
	// wrong shape.
	for (const pftest::DamagedJson& damaged : pftest::damagedCopies(valid, "[" + valid + "]"))
	{
		SCOPED_TRACE(damaged.kind);
		pftest::damageBesideAnOlderCopy(appData, name, damaged.bytes);
		RecordingListener log;
		lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
		pftest::expectKeptBesideTheOlderCopy(appData, log, name, damaged.bytes);
		// An empty damaged file stays in place until the next write; a non-empty one has been
		// moved aside.
		EXPECT_EQ(damaged.bytes.empty(), appData.exists(name));
		EXPECT_TRUE(store->unfinished().empty());

		store->addPayment("coins");
		EXPECT_TRUE(appData.exists(name));
		// The purchase writes a fresh file over the empty one or in place of the one moved aside;
		// the set-aside copies are checked again afterwards.
		EXPECT_NE(damaged.bytes, appData.read(name));
		pftest::expectKeptBesideTheOlderCopy(appData, log, name, damaged.bytes);
	}
}

// The store file as the program writes it, and as another tool or an
// editor may leave it, loads where it is, with its products and the paid
// purchase not yet delivered: nothing of it is set aside or said.
TEST_F(CommerceTest, AWellFormedStoreFileLoadsWhereItIs)
{
	const std::string name = pf::SandboxStore::FILE_NAME;
	appData.write(name, SHOP);
	lang::Ptr<pf::SandboxStore>(new pf::SandboxStore)->addPayment("coins");
	const std::string valid = appData.read(name);
	// Each well-formed variant must still hold this text from the file.
	for (const pftest::WellFormedJson& copy : pftest::wellFormedCopies(valid, "A bag of coins"))
	{
		SCOPED_TRACE(copy.kind);
		// Set-aside files left by the previous variant are removed, so the check below would see
		// any made by this one.
		testsupport::removeSetAside(appData.path(name));
		appData.write(name, copy.bytes);
		RecordingListener log;
		lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
		pftest::expectLoadedInPlace(appData, log, name, copy.bytes);
		EXPECT_EQ(4u, store->productIds().size());
		EXPECT_EQ(1u, store->unfinished().size());
	}
}

// A damaged store file whose set-aside names are all taken cannot be moved
// aside: no outcome is saved over it.
TEST_F(CommerceTest, ADamagedStoreFileThatCannotBeSetAsideIsNeverSavedOver)
{
	const std::string name = pf::SandboxStore::FILE_NAME;
	// SHOP without its final brace, so it cannot load.
	const std::string damaged = std::string(SHOP).substr(0, std::string(SHOP).rfind('}'));
	testsupport::takeSetAsideNames(appData.path(name));
	lang::Ptr<pf::Commerce> c = open(damaged);
	c->buyItemId("coins", &recorder);
	// With nothing loaded, coins fails with error 3, as the unknown product does in the first
	// table; the restore finishes with nothing, and the file is left byte for byte.
	EXPECT_EQ(poll(*c), (Reports{Report{"coins", 2, 3}}));
	c->restoreItems(&recorder);
	EXPECT_EQ(poll(*c), (Reports{Report{"", 1, 0}}));
	EXPECT_EQ(damaged, appData.read(name));
}

// A disk with no free block: a purchase or restore the queue cannot keep is
// reported failed, saying so, and takes no transaction number; a finished
// transaction the file still holds stays in the queue.
TEST_F(CommerceTest, OutcomesThatDoNotReachTheDiskAreReportedFailed)
{
	// A 64k filesystem; the test is skipped where one cannot be mounted.
	testsupport::SmallDisk disk("size=64k");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	// App data is redirected to the small disk here and pointed back at the fixture's directory at
	// the end.
	io::detail::setAppdataPath(disk.dir());
	const std::string file = disk.path(pf::SandboxStore::FILE_NAME);
	const auto read = [&] { return testsupport::readFile(file); };
	{
		std::ofstream(file, std::ios::binary) << SHOP;
		// Queued while the disk still has room, so the file holds sandbox-1 before the disk is
		// filled.
		lang::Ptr<pf::SandboxStore>(new pf::SandboxStore)->addPayment("coins");
		const std::string before = read();
		ASSERT_TRUE(disk.fill());

		lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
		lang::Ptr<pf::Commerce> c = new pf::Commerce(4, IDS, &recorder, store, dialogs.ptr());
		c->buyItemId("gems", &recorder);
		// The purchase from before arrives first; the new gems purchase fails with error 6 and a
		// dialog, while sandbox-1 stays in the queue, since finishing it could not be saved.
		EXPECT_EQ(poll(*c), (Reports{Report{"coins", 1, 0}, Report{"gems", 2, 6}}));
		ASSERT_EQ(dialogs->dialogs.size(), 1u);
		EXPECT_EQ(dialogs->dialogs[0].title, "The purchase could not be saved.");
		ASSERT_EQ(store->unfinished().size(), 1u);
		EXPECT_EQ(store->unfinished()[0].transactionId, "sandbox-1");

		c->restoreItems(&recorder);
		EXPECT_EQ(poll(*c), (Reports{Report{"", 2, 6}}));
		EXPECT_EQ(dialogs->dialogs.back().title, "The restored purchases could not be saved.");
		// Neither the failed purchase nor the failed restore changed the file.
		EXPECT_EQ(before, read());

		disk.unfill();
		store->addPayment("gems");
		// sandbox-2 shows the failed gems purchase took no transaction number.
		EXPECT_EQ(store->unfinished().back().transactionId, "sandbox-2");
	}
	io::detail::setAppdataPath(appData.dir());
}

// Prices show in whole hundredths: one past 2^53 of them counts as 0, as
// a price that is no number does, instead of a rounding out of range.
TEST_F(CommerceTest, PricesPastWholeHundredthsCountAsZero)
{
	// 90071992547409.92 is 9007199254740992 hundredths, exactly 2^53, and still shows; one
	// hundredth more, values far out of range and a quoted price all show as zero.
	const std::pair<const char*, const char*> cases[] = {
		{"90071992547409.92", "$90,071,992,547,409.92"},
		{"90071992547409.93", "$0.00"},
		{"9.2e16", "$0.00"},
		{"-9.2e16", "$0.00"},
		{"1e308", "$0.00"},
		{"\"0.99\"", "$0.00"},
	};
	const char* ids[] = {"coins"};
	for (const auto& [price, shown] : cases)
	{
		SCOPED_TRACE(price);
		// The price goes into the file as raw JSON text, so the quoted case stays a JSON string.
		lang::Ptr<pf::Commerce> c = open(std::string(R"({"products": [{"id": "coins", "price": )") + price + "}]}", 1, ids);
		c->listAvailableItems(&recorder);
		EXPECT_EQ(poll(*c), (Reports{Report{"", 1, 0}}));
		ASSERT_EQ(c->getItems().size(), 1u);
		EXPECT_EQ(c->getItems()[0]->m_price, shown);
	}
}

TEST(PriceFormatter, Locales)
{
	const char* const nbsp = "\xC2\xA0";
	// The currency picks the symbol and the locale picks separators and placement: JPY under en_US
	// keeps its yen sign, SEK shows its code before the amount under en_US and after it under
	// sv_SE. Amounts round to the currency's digits, 0.995 USD to 1.00 and 119.6 JPY to 120, and
	// an empty locale formats as en_US does.
	const std::tuple<double, const char*, const char*, std::string> cases[] = {
		{0.99, "USD", "en_US", "$0.99"},
		{1234.5, "USD", "en_US", "$1,234.50"},
		{1234567.891, "GBP", "en_GB", "\xC2\xA3" "1,234,567.89"},
		{1.99, "EUR", "de_DE", std::string("1,99") + nbsp + "\xE2\x82\xAC"},
		{1234.5, "EUR", "de_DE", std::string("1.234,50") + nbsp + "\xE2\x82\xAC"},
		{1234.5, "EUR", "fr_FR", std::string("1") + nbsp + "234,50" + nbsp + "\xE2\x82\xAC"},
		{0.99, "EUR", "nl_NL", std::string("\xE2\x82\xAC") + nbsp + "0,99"},
		{4.9, "BRL", "pt_BR", std::string("R$") + nbsp + "4,90"},
		{120, "JPY", "ja_JP", "\xC2\xA5" "120"},
		{119.6, "JPY", "en_US", "\xC2\xA5" "120"},
		{0.995, "USD", "en_US", "$1.00"},
		{0, "USD", "en_US", "$0.00"},
		{2.5, "SEK", "en_US", std::string("SEK") + nbsp + "2.50"},
		{2.5, "SEK", "sv_SE", std::string("2,50") + nbsp + "SEK"},
		{1.5, "USD", "", "$1.50"},
	};
	for (const auto& [price, currency, locale, expected] : cases)
		EXPECT_EQ(pf::PriceFormatter::format(price, currency, locale), expected) << price << " " << currency << " " << locale;
}

} // namespace
