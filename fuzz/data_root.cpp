// The services' own JSON files in the app-data root, from the fuzzer's bytes:
// the first byte chooses the file, the rest is its content. Each service
// reads it, works on it as the game does, writes it back and reads that
// again:
//   0  localnotifications.json  what fell due is told once, and not again
//                               after a restart;
//   1  gamecenter.json          a score reported and read back is kept;
//   2  appsettings.json         a switch set reads back as set;
//   3  ratingprompt.json        a launch counts one more;
//   4  sandbox_store.json       products listed, bought, restored, finished.
#include "RatingPrompt.h"
#include "ScratchFiles.h"
#include "pf/linux/LocalGameCenterService_linux.h"
#include "pf/store/SandboxStore.h"
#include <io/detail/Roots.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsListener.h>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A fixed instant in milliseconds reported by every FixedClock, so what falls due depends only on
// the stored file and not on when the run happens.
const int64_t NOW = 1700000000000LL;

class FixedClock : public pf::LocalNotifications::Clock
{
public:
	int64_t currentTimeMillis() const override { return NOW; }
};

// Counts the notifications delivered to it; notifications() clears told before the second instance
// checks, so any count after that is a second telling.
class Counter : public pf::LocalNotificationsListener
{
public:
	int told = 0;
	void notificationReceived(const std::string&) override { ++told; }
};

class Shopper : public pf::StoreBackend::Observer
{
public:
	// Must be set before the store can report transactions, since updatedTransactions calls
	// finishTransaction through it; sandboxStore sets it right after making the store.
	pf::StoreBackend* store = nullptr;
	void updatedTransactions(const std::vector<pf::StoreTransaction>& transactions) override
	{
		// Told, so done with: every outcome, also one left over as purchasing.
		for (const pf::StoreTransaction& t : transactions)
			store->finishTransaction(t.transactionId);
	}
	void restoreFinished() override {}
	void restoreFailed(int, const std::string&) override {}
	void productsReceived(const std::vector<pf::StoreProduct>&, const std::vector<std::string>&) override {}
	void productsFailed(int, const std::string&) override {}
};

const std::string& appData()
{
	// In memory where there is a tmpfs: every save is synced to the disk.
	static const std::string folder = [] {
		// Uses /dev/shm only when access finds it writable, and /tmp otherwise.
		const std::string made = fuzzsupport::scratchFolder(::access("/dev/shm", W_OK) == 0
				? "/dev/shm/quarry-fuzz-appdata-XXXXXX"
				: "/tmp/quarry-fuzz-appdata-XXXXXX");
		io::detail::setAppdataPath(made);
		return made;
	}();
	return folder;
}

void notifications()
{
	// Made and added as a listener only on the first call, then kept on the heap for every later
	// run, so all runs share one listener.
	static Counter* counter = [] {
		Counter* made = new Counter;
		pf::LocalNotifications::addListener(made);
		return made;
	}();
	// One clock for both instances, so the restart sees the same NOW.
	lang::Ptr<FixedClock> clock = new FixedClock;
	{
		// The inner scope ends the first instance before the second is made, as a restart would;
		// its check may deliver what the fuzzed file says is due.
		lang::Ptr<pf::LocalNotifications> n = new pf::LocalNotifications(clock.ptr());
		n->checkForNotifications();
		n->addNotificationAfter("fuzz", 60.f, "later");
		n->removeNotification("fuzz");
	}
	counter->told = 0;
	lang::Ptr<pf::LocalNotifications> again = new pf::LocalNotifications(clock.ptr());
	again->checkForNotifications();
	if (counter->told != 0)
		std::abort();
	again->removeAllNotifications();
}

void gameCenter()
{
	const std::vector<pf::GameCenterService::Category> categories = {{"best", "Best"}};
	const std::vector<pf::GameCenterService::AchievementDescription> achievements = {{"first", "First", "Done"}};
	bool reported = false;
	{
		// Scoped so the first service is gone before the second reads the file; reported becomes
		// true only if the score callback gets no error.
		lang::Ptr<pf::LocalGameCenterService> service = new pf::LocalGameCenterService("G:fuzz", "Fuzz");
		service->setDefinitions(categories, achievements);
		service->authenticate([](const pf::GameCenterService::Error*) {});
		service->reportScore("best", 5, [&](const pf::GameCenterService::Error* e) { reported = !e; });
		service->reportAchievement("first", 50, [](const pf::GameCenterService::Error*) {});
		service->loadAchievements([](const std::vector<pf::GameCenterService::Achievement>*,
									  const pf::GameCenterService::Error*) {});
		service->dispatch();
	}
	lang::Ptr<pf::LocalGameCenterService> service = new pf::LocalGameCenterService("G:fuzz", "Fuzz");
	service->setDefinitions(categories, achievements);
	service->authenticate([](const pf::GameCenterService::Error*) {});
	pf::GameCenterService::ScoreRequest request;
	request.category = "best";
	request.length = 10;
	int64_t best = -1;
	// best stays -1 when no own score comes back.
	service->loadScores(request, [&](const std::vector<pf::GameCenterService::Score>*, int, const pf::GameCenterService::Score* own,
									 const pf::GameCenterService::Error*) { best = own ? own->value : -1; });
	service->dispatch();
	// A reported 5 must read back as at least 5: a file already holding 9 gives best 9 and passes,
	// while losing the score gives -1 and aborts.
	if (reported && best < 5)
		std::abort();
}

void settings()
{
	lang::Ptr<pf::AppSettings> s = new pf::AppSettings;
	// A key that is not stored as a boolean must read as false.
	for (const char* key : {"notifications", "gameCenterSignedIn", "fuzz"})
		if (!s->isBoolean(key) && s->getBoolean(key))
			std::abort();
	// Only a set that reports success must read back as set.
	if (s->setBoolean("fuzz", true) && (!s->isBoolean("fuzz") || !s->getBoolean("fuzz")))
		std::abort();
	if (s->setBoolean("notifications", false) && s->getBoolean("notifications"))
		std::abort();
}

void ratingPrompt()
{
	const int before = RatingPrompt::launchCount();
	if (before < 0)
		std::abort();
	RatingPrompt::appLaunched();
	// Saturates at the top: before 3 expects 4, and before INT_MAX expects INT_MAX again.
	if (RatingPrompt::launchCount() != (before < INT_MAX ? before + 1 : before))
		std::abort();
}

void sandboxStore()
{
	{
		Shopper shopper;
		lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
		shopper.store = store.ptr();
		store->addObserver(&shopper);
		const std::vector<std::string> ids = store->productIds();
		store->canMakePayments();
		store->requestProducts(ids, &shopper);
		// At most four listed products are bought, plus one id the store does not list.
		for (size_t i = 0; i < ids.size() && i < 4; ++i)
			store->addPayment(ids[i]);
		store->addPayment("not-listed");
		store->restoreCompletedTransactions();
		store->dispatch();
		store->dispatch();
		store->removeObserver(&shopper);
		// Shopper finishes every transaction it is told of, so none may be left, and a fresh store
		// reading the written file must find none either.
		if (!store->unfinished().empty())
			std::abort();
	}
	lang::Ptr<pf::SandboxStore> again = new pf::SandboxStore;
	if (!again->unfinished().empty())
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	// Indexed by kind, so this order must match the cases of the switch below.
	static const char* const files[] = {pf::LocalNotifications::STORE_NAME, pf::LocalGameCenterService::STORE_NAME,
		pf::AppSettings::FILE_NAME, RatingPrompt::FILE_NAME, pf::SandboxStore::FILE_NAME};
	// For example, a first byte of 7 gives 2 (appsettings.json), and 4 or 9 both give the sandbox
	// store through the default case.
	const int kind = data[0] % 5;
	const std::string& folder = appData();
	// Each file and its .bad companion are removed, so files written back by earlier runs cannot
	// reach this one and only the chosen file exists.
	for (const char* file : files)
	{
		std::remove((folder + "/" + file).c_str());
		std::remove((folder + "/" + file + ".bad").c_str());
	}
	fuzzsupport::writeFile(folder + "/" + files[kind], data + 1, size - 1);
	switch (kind)
	{
	case 0: notifications(); break;
	case 1: gameCenter(); break;
	case 2: settings(); break;
	case 3: ratingPrompt(); break;
	default: sandboxStore(); break;
	}
	return 0;
}
