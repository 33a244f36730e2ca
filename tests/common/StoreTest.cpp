// The store bridge: the scripts' purchases, listings and restores over the
// sandbox store, and the purchase tables.

#include "GameLuaFixture.h"
#include <pf/null/RecordedDialogs.h>
#include <pf/store/SandboxStore.h>

namespace coretest
{
namespace
{

typedef std::vector<std::string> Calls;

const char* const SHOP = R"({
  "products": [
    {"id": "coins", "title": "Coins", "description": "A bag of coins", "price": 0.99, "currency": "USD", "locale": "en_US"},
    {"id": "gems", "title": "Gems", "description": "A pile of gems", "price": 1.99, "currency": "USD", "locale": "en_US"}
  ],
  "purchases": {"gems": {"outcome": "failed", "error": 0, "message": "Cannot connect"}},
  "restore": ["coins", "gems"]
})";

class StoreTest : public GameLuaFixture
{
protected:
	// The sandbox's dialogs are kept as recorded dialogs and handed to each store front-end that
	// openStore builds.
	lang::Ptr<pf::RecordedDialogs> dialogs = new pf::RecordedDialogs;
	// Set by openStore, which replaces it on each call; frame() always polls the store last
	// opened.
	lang::Ptr<pf::Commerce> store;

	void SetUp() override
	{
		GameLuaFixture::SetUp();
		// Every test starts over the SHOP file: two products, a gems purchase that is set to fail,
		// and a restore of both items.
		openStore(SHOP);
		// Defines a recorder named onPayment up front, so requests can name that callback without
		// the test defining it first.
		defineRecorder("onPayment");
	}

	/** The game's store front-end over a sandbox store with that file. */
	void openStore(const std::string& file)
	{
		// The file is written before the sandbox store is made, so the new store sees these
		// products and outcomes.
		appData.write(pf::SandboxStore::FILE_NAME, file);
		// The game's own commerce is replaced, so any later request from the scripts goes through
		// this sandbox store.
		store = new pf::Commerce(game.get(), new pf::SandboxStore, dialogs.ptr());
		game->setCommerce(store);
	}

	/** What the frame does for the store. */
	void frame() { store->checkForCallback(); }
};

TEST_F(StoreTest, OutcomesReachTheScriptsCallback)
{
	struct Row
	{
		const char* request;
		Calls atOnce;
		Calls afterFrame;
	};
	// Each row pairs a request with the callback calls it makes at once and those made by the next
	// frame. Only an empty id fails at once (",2,5"). Every other outcome waits for the frame,
	// including a product the store does not list ("boat,2,3") and the gems purchase that SHOP
	// sets to fail. A restore reports each restored item with status 3, then an entry with an
	// empty id.
	const Row rows[] = {
		{"iapRestoreItems('onPayment')", {}, {"coins,3,0", "gems,3,0", ",1,0"}},
		{"iapBuyItem('', 'onPayment')", {",2,5"}, {}},
		{"iapBuyItem('coins', 'onPayment')", {}, {"coins,1,0"}},
		{"iapBuyItem('gems', 'onPayment')", {}, {"gems,2,6"}},
		{"iapBuyItem('boat', 'onPayment')", {}, {"boat,2,3"}},
		{"iapInitItemPurchase('onPayment')", {}, {",1,0"}},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.request);
		// Redefining the recorder empties its log, so each check sees only the calls made since.
		defineRecorder("onPayment");
		run(row.request);
		EXPECT_EQ(row.atOnce, recorded("onPayment"));
		defineRecorder("onPayment");
		frame();
		EXPECT_EQ(row.afterFrame, recorded("onPayment"));
	}
}

TEST_F(StoreTest, EachRequestNamesTheCallbackOfItsOutcomes)
{
	defineRecorder("onRestore");
	defineRecorder("onBuy");
	run("iapRestoreItems('onRestore')");
	frame();
	run("iapBuyItem('coins', 'onBuy')");
	frame();
	EXPECT_EQ((Calls{"coins,3,0", "gems,3,0", ",1,0"}), recorded("onRestore"));
	EXPECT_EQ((Calls{"coins,1,0"}), recorded("onBuy"));

	// A callback may ask for the next thing itself; the outcomes waiting go to the name it set.
	defineRecorder("onRestore");
	defineRecorder("onBuy");
	// This callback counts its calls and, from inside the first one, starts a purchase that names
	// onBuy.
	run("function onFirst(id) onFirst_seen = (onFirst_seen or 0) + 1 iapBuyItem('coins', 'onBuy') end");
	run("iapRestoreItems('onFirst')");
	// The first frame delivers the first restored item (coins) to onFirst, which switches the name
	// to onBuy. The remaining restore outcomes then go to onBuy, and so does the coin purchase on
	// the second frame.
	frame();
	frame();
	EXPECT_EQ("1", eval("onFirst_seen"));
	EXPECT_EQ((Calls{"gems,3,0", ",1,0", "coins,1,0"}), recorded("onBuy"));
}

TEST_F(StoreTest, OutcomeWithoutCallbackNameReachesNoScriptAndABadNameRaises)
{
	// A purchase left unfinished by an earlier run arrives before any request.
	lang::Ptr<pf::SandboxStore>(new pf::SandboxStore)->addPayment("coins");
	openStore(SHOP);
	run("g_heard = 0 function onAnything() g_heard = g_heard + 1 end");
	frame();
	// g_heard stays 0: an outcome with no callback name calls no script function, not even one the
	// scripts defined.
	EXPECT_EQ("0", eval("g_heard"));

	// An empty id is refused during the request, so the missing callback raises inside the script
	// call itself.
	EXPECT_NE("no exception", errorOf("iapBuyItem('', 'noSuchFunction')"));
	run("iapBuyItem('coins', 'noSuchFunction')");
	// For a real id the callback is looked up only when the frame delivers the outcome, so the
	// error surfaces from frame().
	EXPECT_THROW(frame(), lua::LuaException);
}

TEST_F(StoreTest, ItemsOfTheListing)
{
	EXPECT_EQ("0", eval("iapGetItemCount()"));
	// Before any listing there are no items, and the lookup returns an empty table instead of
	// failing.
	EXPECT_EQ("nil", eval("_G.next(iapGetItemAt(0))"));
	run("iapInitItemPurchase('onPayment')");
	frame();
	EXPECT_EQ((Calls{",1,0"}), recorded("onPayment"));
	EXPECT_EQ("2", eval("iapGetItemCount()"));

	// describe prints a table's keys in sorted order as key=value pairs, so whole items compare as
	// single strings.
	run("function describe(t) local keys = {} for k in _G.pairs(t) do keys[#keys + 1] = k end _G.table.sort(keys)"
		" local parts = {} for i, k in _G.ipairs(keys) do parts[i] = k .. '=' .. _G.tostring(t[k]) end"
		" return _G.table.concat(parts, ' ') end");
	const std::string gems = "description=A pile of gems id=gems name=Gems price=$1.99 quantity=0 type=1";
	const std::string coins = "description=A bag of coins id=coins name=Coins price=$0.99 quantity=0 type=1";
	// Indexes are truncated toward zero (1.7 gives 1, -0.5 gives 0), and NaN from 0/0 reads as
	// item 0. Indexes past either end (2, -1, 1e30) give an empty table.
	const std::pair<const char*, std::string> items[] = {
		{"1.7", gems}, {"1", gems}, {"0", coins}, {"-0.5", coins}, {"0/0", coins}, {"2", ""}, {"-1", ""}, {"1e30", ""},
	};
	for (const auto& [index, expected] : items)
		EXPECT_EQ(expected, eval(std::string("describe(iapGetItemAt(") + index + "))")) << index;

	// 1.9 truncates to item 1. The out-of-range indexes leave both items untouched, which the
	// check on item 0 shows.
	run("iapSetItemDescription(1.9, 'Shiny') iapSetItemDescription(2, 'Nothing') iapSetItemDescription(-1, 'Nothing')");
	EXPECT_EQ("Shiny", eval("iapGetItemAt(1).description"));
	EXPECT_EQ("A bag of coins", eval("iapGetItemAt(0).description"));

	// A purchase raises the quantity of its item.
	run("iapBuyItem('coins', 'onPayment')");
	frame();
	EXPECT_EQ("1", eval("iapGetItemAt(0).quantity"));
	// The next listing rebuilds the items: the description is the store's again.
	run("iapInitItemPurchase('onPayment')");
	frame();
	EXPECT_EQ("A pile of gems", eval("iapGetItemAt(1).description"));
}

TEST_F(StoreTest, PaymentsAllowedAsTheStoreSays)
{
	EXPECT_EQ("true", eval("iapIsAllowed()"));
	// A store that reports it cannot make payments; the flag is read per store, so this reopen
	// changes the answer.
	openStore(R"({"canMakePayments": false, "products": [{"id": "coins"}]})");
	EXPECT_EQ("false", eval("iapIsAllowed()"));
	run("iapBuyItem('coins', 'onPayment')");
	// The purchase is refused during the request itself (",2,4"), not on a later frame.
	EXPECT_EQ((Calls{",2,4"}), recorded("onPayment"));
	// The scripts' g_iapEnabled is not changed by the refusal.
	EXPECT_EQ("true", eval("g_iapEnabled"));
}

TEST_F(StoreTest, PurchaseTablesSurviveARestart)
{
	// Only some device models load the purchase tables; the loop at the end checks models that
	// load none.
	run("deviceModel = 'ipad'");
	game->loadPurchases();
	EXPECT_EQ("table", eval("_G.type(g_gamePurchasesTable)"));
	EXPECT_EQ("table", eval("_G.type(g_zorbitPurchasesTable)"));
	EXPECT_EQ("table", eval("_G.type(g_episodePurchasesTable)"));
	// The callback marks each successful purchase with a non-empty id in the game's purchase
	// table.
	run("function onPayment(id, status) if status == 1 and id ~= '' then g_gamePurchasesTable[id] = true end end");
	run("iapBuyItem('coins', 'onPayment')");
	frame();
	run("g_episodePurchasesTable.episode2 = 'unlocked'");

	game.reset();
	// A new game over the same app data, standing in for a restart of the program.
	createGame();
	run("deviceModel = 'ipad'");
	game->loadPurchases();
	EXPECT_EQ("true", eval("g_gamePurchasesTable.coins"));
	EXPECT_EQ("unlocked", eval("g_episodePurchasesTable.episode2"));

	// Desktop models, and a game without a device model, load none.
	for (const char* model : {"'osx'", "'windows'", "nil"})
	{
		SCOPED_TRACE(model);
		game.reset();
		createGame();
		run(std::string("deviceModel = ") + model);
		game->loadPurchases();
		EXPECT_EQ("nil", eval("g_gamePurchasesTable"));
	}
}

TEST_F(StoreTest, TheGamesOwnStoreIsTheSandboxOnlyWhereTheBuildChoosesIt)
{
	// The sandbox file is present, yet the game made next picks its own store, and the build flag
	// decides which one that is.
	appData.write(pf::SandboxStore::FILE_NAME, SHOP);
	game.reset();
	createGame();
	defineRecorder("onPayment");
	run("iapBuyItem('coins', 'onPayment')");
#if QUARRY_SANDBOX_STORE_BUILT
	EXPECT_EQ("true", eval("iapIsAllowed()"));
	// With the sandbox built in, the purchase behaves as in the other tests and waits for a frame.
	EXPECT_EQ((Calls{}), recorded("onPayment")) << "the purchase waits for the frame";
#else
	// No free purchases in a shipped build: every one is refused as not allowed.
	EXPECT_EQ("false", eval("iapIsAllowed()"));
	// Without it, the game's store refuses the purchase at once, with the same outcome as a store
	// that cannot make payments.
	EXPECT_EQ((Calls{",2,4"}), recorded("onPayment"));
#endif
}

} // namespace
} // coretest
