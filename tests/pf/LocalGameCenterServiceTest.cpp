// The local Game Center service: delivery on dispatch, the sign-in setting,
// leaderboards and achievements, and the store file.

#include "TempAppData.h"
#include "support/SetAsideCopies.h"
#include "support/SmallDisk.h"
#include <pf/AppSettings.h>
#include <pf/linux/LocalGameCenterService_linux.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace
{

// Checks the local Game Center service: requests only queue their completions, and dispatch()
// delivers them in order; the signed-in app setting decides whether authentication succeeds;
// leaderboards keep each player's best score and achievements the highest progress; the JSON store
// file survives restarts, damaged copies are set aside, and writes that fail are answered with
// ERROR_COMMUNICATIONS_FAILURE. The fixture builds services with fixed definitions and a shared
// listener. Each helper issues one request, dispatches once and turns the answer into an Answer
// that a test can compare as text or error code.
typedef pf::GameCenterService Service;

// Counts authenticationChanged calls, so a test can check how many sign-in state changes were
// announced.
struct Recorder : Service::AuthenticationListener
{
	int changes = 0;
	void authenticationChanged() override { ++changes; }
};

// What one answer carried, in a form a test compares.
struct Answer
{
	// Set by take whenever the completion runs, with or without an error, so an undelivered answer
	// stays distinguishable from a successful one.
	bool delivered = false;
	// Stays 0 when the completion had no error, because take copies only a non-null error.
	int errorCode = 0;
	std::string errorDomain;
	std::string text;
};

// appData is fresh for each test. The single listener is attached to every service that create
// builds, so its count accumulates across all services in one test.
class LocalGameCenterServiceTest : public ::testing::Test
{
protected:
	pftest::TempAppData appData;
	Recorder listener;

	// The listener is attached before any request, so the first sign-in is counted. Two
	// leaderboards and two achievements are defined, in the order the loads later list them.
	lang::Ptr<pf::LocalGameCenterService> create(const std::string& player = "G:me")
	{
		lang::Ptr<pf::LocalGameCenterService> service = new pf::LocalGameCenterService(player, "Me");
		service->addAuthenticationListener(&listener);
		service->setDefinitions({{"best", "Best"}, {"fast", "Fastest"}},
			{{"first", "First", "Done first"}, {"all", "All", "Done all"}});
		return service;
	}

	static void take(Answer& answer, const Service::Error* error)
	{
		answer.delivered = true;
		if (error)
		{
			answer.errorCode = error->code;
			answer.errorDomain = error->domain;
		}
	}

	// One dispatch suffices because the request is queued before it. The lambda refers to the
	// local answer, so the helper relies on that dispatch delivering the completion before it
	// returns.
	static Answer authenticate(Service& service)
	{
		Answer answer;
		service.authenticate([&answer](const Service::Error* e) { take(answer, e); });
		service.dispatch();
		return answer;
	}

	static Answer reportScore(Service& service, const std::string& category, int64_t value)
	{
		Answer answer;
		service.reportScore(category, value, [&answer](const Service::Error* e) { take(answer, e); });
		service.dispatch();
		return answer;
	}

	static Answer reportAchievement(Service& service, const std::string& id, double percent)
	{
		Answer answer;
		service.reportAchievement(id, percent, [&answer](const Service::Error* e) { take(answer, e); });
		service.dispatch();
		return answer;
	}

	/** "player:value@rank ... | max N | mine player:value@rank", or the error code. */
	static Answer loadScores(Service& service, const std::string& category, int location, int length)
	{
		Answer answer;
		Service::ScoreRequest request;
		request.category = category;
		request.location = location;
		request.length = length;
		service.loadScores(request, [&answer](const std::vector<Service::Score>* scores, int maxRange,
										const Service::Score* mine, const Service::Error* e) {
			take(answer, e);
			// A null list is written as "none". For an out-of-range request such as location 4 of
			// 3, the tests expect "none", which shows the service passes null rather than an empty
			// list.
			if (!scores)
				answer.text = "none";
			else
				for (const Service::Score& s : *scores)
					answer.text += (answer.text.empty() ? "" : " ") + s.playerID + ":" + std::to_string(s.value) +
						"@" + std::to_string(s.rank);
			answer.text += " | max " + std::to_string(maxRange) + " | mine " +
				(mine ? mine->playerID + ":" + std::to_string(mine->value) + "@" + std::to_string(mine->rank)
					  : "none");
		});
		service.dispatch();
		return answer;
	}

	/** "id:percent:completed ..." or "none". */
	static Answer loadAchievements(Service& service)
	{
		Answer answer;
		service.loadAchievements([&answer](const std::vector<Service::Achievement>* list, const Service::Error* e) {
			take(answer, e);
			if (!list)
				answer.text = "none";
			else
				for (const Service::Achievement& a : *list)
				{
					char percent[32];
					// %g prints 100 as "100" and 12.5 as "12.5", so whole percentages show no
					// decimals in the expected strings.
					std::snprintf(percent, sizeof(percent), "%g", a.percentComplete);
					answer.text += (answer.text.empty() ? "" : " ") + a.identifier + ":" + percent +
						(a.completed ? ":done" : "");
				}
		});
		service.dispatch();
		return answer;
	}
};

// A dispatch delivers only what was queued when it began. The loadCategories asked from inside a
// completion is held for the second dispatch.
TEST_F(LocalGameCenterServiceTest, AnswersArriveOnlyFromDispatchInOrder)
{
	lang::Ptr<pf::LocalGameCenterService> service = create();
	std::vector<std::string> order;
	service->authenticate([&](const Service::Error*) {
		order.push_back("authenticated");
		// Asked during a dispatch: waits for the next one.
		service->loadCategories([&](const std::vector<std::string>&, const std::vector<std::string>&,
									const Service::Error*) { order.push_back("categories"); });
	});
	service->reportScore("best", 5, [&](const Service::Error*) { order.push_back("reported"); });
	EXPECT_TRUE(order.empty());
	EXPECT_EQ(0, listener.changes);
	EXPECT_EQ(3, service->pendingCount());

	service->dispatch();
	EXPECT_EQ((std::vector<std::string>{"authenticated", "reported"}), order);
	// The sign-in notice comes during the first dispatch and only once, even though nothing was
	// heard before it.
	EXPECT_EQ(1, listener.changes);
	service->dispatch();
	EXPECT_EQ((std::vector<std::string>{"authenticated", "reported", "categories"}), order);
}

// An exception from a completion leaves dispatch() at once. The later completion stays queued for
// the next dispatch, and the one that threw is not retried.
TEST_F(LocalGameCenterServiceTest, AThrowingCompletionLeavesTheRestForTheNextDispatch)
{
	lang::Ptr<pf::LocalGameCenterService> service = create();
	int delivered = 0;
	service->authenticate([&](const Service::Error*) { throw std::runtime_error("script error"); });
	service->authenticate([&](const Service::Error*) { ++delivered; });
	EXPECT_THROW(service->dispatch(), std::runtime_error);
	EXPECT_EQ(0, delivered);
	service->dispatch();
	EXPECT_EQ(1, delivered);
	service->dispatch();
	EXPECT_EQ(1, delivered) << "nothing runs twice";
}

// The setting is written through a separate AppSettings object, and each later authenticate reads
// it afresh.
TEST_F(LocalGameCenterServiceTest, TheSettingDecidesTheSignIn)
{
	lang::Ptr<pf::LocalGameCenterService> service = create();
	EXPECT_TRUE(service->hasLocalPlayer());
	EXPECT_FALSE(service->isAuthenticated());

	Answer first = authenticate(*service);
	EXPECT_TRUE(first.delivered);
	EXPECT_EQ(0, first.errorCode);
	EXPECT_TRUE(service->isAuthenticated());
	EXPECT_EQ(1, listener.changes);
	EXPECT_EQ("G:me", service->getPlayerID());
	EXPECT_EQ("Me", service->getAlias());

	// Signing in again while already signed in keeps the state the same, so the listener is not
	// called.
	authenticate(*service);
	EXPECT_EQ(1, listener.changes) << "no change, no notice";

	lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
	ASSERT_TRUE(settings->setBoolean(pf::LocalGameCenterService::SIGNED_IN_SETTING, false));
	// Going from signed in to refused is a state change, which raises the listener count to 2.
	Answer signedOut = authenticate(*service);
	EXPECT_EQ(Service::ERROR_NOT_AUTHENTICATED, signedOut.errorCode);
	EXPECT_EQ(Service::ERROR_DOMAIN, signedOut.errorDomain);
	EXPECT_FALSE(service->isAuthenticated());
	EXPECT_EQ(2, listener.changes);

	// Signed out from the start: refused, and nothing changed.
	lang::Ptr<pf::LocalGameCenterService> later = create();
	// This service was never signed in, so refusing it changes nothing and the count stays at 2.
	EXPECT_EQ(Service::ERROR_NOT_AUTHENTICATED, authenticate(*later).errorCode);
	EXPECT_EQ(2, listener.changes);

	settings->setBoolean(pf::LocalGameCenterService::SIGNED_IN_SETTING, true);
	// Removed before authenticating, so the following successful sign-in is not counted.
	later->removeAuthenticationListener(&listener);
	EXPECT_EQ(0, authenticate(*later).errorCode);
	EXPECT_TRUE(later->isAuthenticated());
	EXPECT_EQ(2, listener.changes) << "a removed listener hears nothing";
}

// Without an authenticate, all six kinds of request are refused with ERROR_NOT_AUTHENTICATED.
// Nothing is written, so the store file is never created.
TEST_F(LocalGameCenterServiceTest, EveryRequestNeedsTheSignIn)
{
	lang::Ptr<pf::LocalGameCenterService> service = create();
	std::vector<int> codes;
	auto code = [&codes](const Service::Error* e) { codes.push_back(e ? e->code : 0); };
	service->loadCategories([&](const std::vector<std::string>&, const std::vector<std::string>&,
								const Service::Error* e) { code(e); });
	service->loadAchievementDescriptions([&](const std::vector<Service::AchievementDescription>* d,
											 const Service::Error* e) {
		EXPECT_EQ(nullptr, d);
		code(e);
	});
	service->loadAchievements([&](const std::vector<Service::Achievement>*, const Service::Error* e) { code(e); });
	service->reportScore("best", 1, code);
	service->reportAchievement("first", 100, code);
	// The request's values do not matter here, because it is refused for lack of sign-in.
	service->loadScores(Service::ScoreRequest{0, 2, 1, 1, "best"},
		[&](const std::vector<Service::Score>*, int, const Service::Score*, const Service::Error* e) { code(e); });
	service->dispatch();
	EXPECT_EQ(std::vector<int>(6, Service::ERROR_NOT_AUTHENTICATED), codes);
	EXPECT_FALSE(appData.exists(pf::LocalGameCenterService::STORE_NAME));
}

// Categories come back as two parallel vectors of ids and titles, in definition order.
TEST_F(LocalGameCenterServiceTest, DefinitionsAreWhatTheLoadsList)
{
	lang::Ptr<pf::LocalGameCenterService> service = create();
	authenticate(*service);
	std::vector<std::string> ids, titles;
	std::vector<Service::AchievementDescription> descriptions;
	service->loadCategories([&](const std::vector<std::string>& i, const std::vector<std::string>& t,
								const Service::Error*) {
		ids = i;
		titles = t;
	});
	service->loadAchievementDescriptions(
		[&](const std::vector<Service::AchievementDescription>* d, const Service::Error*) { descriptions = *d; });
	service->dispatch();
	EXPECT_EQ((std::vector<std::string>{"best", "fast"}), ids);
	EXPECT_EQ((std::vector<std::string>{"Best", "Fastest"}), titles);
	ASSERT_EQ(2u, descriptions.size());
	EXPECT_EQ("all", descriptions[1].identifier);
	EXPECT_EQ("Done all", descriptions[1].achievedDescription);
}

TEST_F(LocalGameCenterServiceTest, LeaderboardsKeepEachPlayersBestScore)
{
	// Another player's best, as an earlier installation left it.
	appData.write(pf::LocalGameCenterService::STORE_NAME,
		R"({"scores": {"best": {"G:other": 500, "G:third": 100}}})");
	// The store is read when the service is created, so the preloaded scores are already present.
	lang::Ptr<pf::LocalGameCenterService> service = create();
	authenticate(*service);

	// A defined leaderboard with no scores gives no list and a max of 0.
	EXPECT_EQ("none | max 0 | mine none", loadScores(*service, "fast", 1, 1).text);
	// max is the number of players with a score, here 2, even though only the first rank is asked
	// for.
	EXPECT_EQ("G:other:500@1 | max 2 | mine none", loadScores(*service, "best", 1, 1).text);

	EXPECT_EQ(0, reportScore(*service, "best", 300).errorCode);
	// The lower report succeeds but does not replace the best: the table below still ranks G:me at
	// 300.
	EXPECT_EQ(0, reportScore(*service, "best", 200).errorCode) << "a lower score is accepted";
	// location is the 1-based rank of the first entry and length is how many to return. A start
	// past the last rank gives no list, and INT_MAX values must not overflow. mine is filled
	// whatever the range.
	const struct
	{
		int location;
		int length;
		const char* expected;
	} ranges[] = {
		{1, 10, "G:other:500@1 G:me:300@2 G:third:100@3 | max 3 | mine G:me:300@2"},
		{2, 1, "G:me:300@2 | max 3 | mine G:me:300@2"},
		{3, 2147483647, "G:third:100@3 | max 3 | mine G:me:300@2"},
		{4, 1, "none | max 3 | mine G:me:300@2"},
		{2147483647, 2147483647, "none | max 3 | mine G:me:300@2"},
	};
	for (const auto& r : ranges)
		EXPECT_EQ(r.expected, loadScores(*service, "best", r.location, r.length).text)
			<< r.location << " " << r.length;

	// A value beyond 32 bits is stored as int64 and, being the largest, takes rank 1.
	EXPECT_EQ(0, reportScore(*service, "best", 9000000000LL).errorCode);
	EXPECT_EQ("G:me:9000000000@1 | max 3 | mine G:me:9000000000@1", loadScores(*service, "best", 1, 1).text);

	// A location or length of zero or below is refused with ERROR_INVALID_PARAMETER.
	for (int bad : {0, -1})
	{
		EXPECT_EQ(Service::ERROR_INVALID_PARAMETER, loadScores(*service, "best", bad, 1).errorCode);
		EXPECT_EQ(Service::ERROR_INVALID_PARAMETER, loadScores(*service, "best", 1, bad).errorCode);
	}
	EXPECT_EQ(Service::ERROR_INVALID_PARAMETER, reportScore(*service, "", 1).errorCode);
}

TEST_F(LocalGameCenterServiceTest, AchievementsKeepTheHighestProgress)
{
	lang::Ptr<pf::LocalGameCenterService> service = create();
	authenticate(*service);
	Answer none = loadAchievements(*service);
	EXPECT_TRUE(none.delivered);
	EXPECT_EQ(0, none.errorCode);
	EXPECT_EQ("none", none.text) << "no progress is no list and no error";

	// 30 does not lower 50. 250 is clamped to 100 and marked done, and NaN is stored as 0. The
	// list comes back sorted by identifier, not in report order, and includes "odd", which has no
	// definition.
	reportAchievement(*service, "first", 50);
	reportAchievement(*service, "first", 30);
	reportAchievement(*service, "all", 250);
	reportAchievement(*service, "odd", std::nan(""));
	EXPECT_EQ("all:100:done first:50 odd:0", loadAchievements(*service).text);
	EXPECT_EQ(Service::ERROR_INVALID_PARAMETER, reportAchievement(*service, "", 100).errorCode);

	// Another player on the same store has none of it.
	lang::Ptr<pf::LocalGameCenterService> other = create("G:other");
	authenticate(*other);
	EXPECT_EQ("none", loadAchievements(*other).text);
}

// Leaving the block destroys the first service. No ".tmp" file may remain after its writes.
TEST_F(LocalGameCenterServiceTest, TheStoreSurvivesARestartAndReadsWhatOtherToolsWrite)
{
	{
		lang::Ptr<pf::LocalGameCenterService> service = create();
		authenticate(*service);
		reportScore(*service, "best", 1234);
		// A non-ASCII category must round-trip through the file unchanged.
		reportScore(*service, "naïve ✓", -5);
		reportAchievement(*service, "first", 100);
	}
	EXPECT_FALSE(appData.exists(std::string(pf::LocalGameCenterService::STORE_NAME) + ".tmp"));
	lang::Ptr<pf::LocalGameCenterService> service = create();
	authenticate(*service);
	EXPECT_EQ("G:me:1234@1 | max 1 | mine G:me:1234@1", loadScores(*service, "best", 1, 1).text);
	EXPECT_EQ("G:me:-5@1 | max 1 | mine G:me:-5@1", loadScores(*service, "naïve ✓", 1, 1).text);
	EXPECT_EQ("first:100:done", loadAchievements(*service).text);

	// Compact, exponents, fractions, extra members: still the same store.
	appData.write(pf::LocalGameCenterService::STORE_NAME,
		"{\"version\":3,\"achievements\":{\"G:me\":{\"first\":12.5}},\"scores\":{\"best\":{\"G:me\":1.5e3}}}");
	service = create();
	authenticate(*service);
	EXPECT_EQ("G:me:1500@1 | max 1 | mine G:me:1500@1", loadScores(*service, "best", 1, 1).text);
	EXPECT_EQ("first:12.5", loadAchievements(*service).text);
	EXPECT_FALSE(appData.exists(std::string(pf::LocalGameCenterService::STORE_NAME) + ".bad"));
}

TEST_F(LocalGameCenterServiceTest, ADamagedStoreIsKeptAsideAndTheServiceStartsEmpty)
{
	const std::string name = pf::LocalGameCenterService::STORE_NAME;
	// Each entry is invalid in a different way: empty, not JSON, wrong top-level or member types,
	// a missing closing brace, stray bytes, and trailing text after a complete object.
	const char* const damaged[] = {
		"",
		"not json",
		"[]",
		"{\"scores\": []}",
		"{\"scores\": {\"best\": 5}}",
		"{\"scores\": {\"best\": {\"G:me\": \"1234\"}}}",
		"{\"achievements\": {\"G:me\": {\"first\": true}}}",
		"{\"achievements\": {\"G:me\": [100]}}",
		"{\"scores\": {\"best\": {\"G:me\": 1234}}",
		"\xff\xfe{\0}",
		"{\"scores\": {\"best\": {\"G:me\": 1234}}, \"achievements\": {}}, not json",
	};
	for (const char* bytes : damaged)
	{
		SCOPED_TRACE(bytes);
		// Clears the set-aside copies left by the previous entry. The existing ".bad" then makes
		// the damaged file go to ".bad.1", which shows an older copy is never overwritten.
		testsupport::removeSetAside(appData.path(name));
		appData.write(name + ".bad", "an older copy");
		appData.write(name, bytes);
		lang::Ptr<pf::LocalGameCenterService> service = create();
		// The older copy stays; an empty store holds nothing to set aside.
		const bool empty = *bytes == 0;
		EXPECT_EQ(empty, appData.exists(name));
		EXPECT_EQ("an older copy", appData.read(name + ".bad"));
		// The damaged bytes must reach ".bad.1" unchanged.
		EXPECT_EQ(empty ? "" : bytes, appData.read(name + ".bad.1"));
		EXPECT_EQ(!empty, appData.exists(name + ".bad.1"));
		authenticate(*service);
		// After setting the store aside, the service starts with no scores and no achievements.
		EXPECT_EQ("none | max 0 | mine none", loadScores(*service, "best", 1, 1).text);
		EXPECT_EQ("none", loadAchievements(*service).text);

		// The next change starts a new store and leaves the damaged one be.
		EXPECT_EQ(0, reportScore(*service, "best", 3).errorCode);
		EXPECT_TRUE(appData.exists(name));
		EXPECT_EQ("an older copy", appData.read(name + ".bad"));
		EXPECT_EQ(empty ? "" : bytes, appData.read(name + ".bad.1"));
		// Removes the new store so the next entry starts from only its damaged bytes.
		std::filesystem::remove(appData.path(name));
	}
}

TEST_F(LocalGameCenterServiceTest, AChangeThatCannotBeWrittenFailsAndChangesNothing)
{
	const std::string name = pf::LocalGameCenterService::STORE_NAME;
	lang::Ptr<pf::LocalGameCenterService> service = create();
	authenticate(*service);
	reportScore(*service, "best", 10);
	const std::string before = appData.read(name);

	// The replacement is written beside the store first; here it cannot be.
	std::filesystem::create_directory(appData.path(name + ".tmp"));
	EXPECT_EQ(Service::ERROR_COMMUNICATIONS_FAILURE, reportScore(*service, "best", 20).errorCode);
	EXPECT_EQ(Service::ERROR_COMMUNICATIONS_FAILURE, reportAchievement(*service, "first", 100).errorCode);
	// Both failed changes leave memory untouched: the score stays 10 and no achievement exists.
	// The file also stays byte for byte as it was.
	EXPECT_EQ("G:me:10@1 | max 1 | mine G:me:10@1", loadScores(*service, "best", 1, 1).text);
	EXPECT_EQ("none", loadAchievements(*service).text);
	EXPECT_EQ(before, appData.read(name));

	// Once the obstacle is gone, the same change succeeds, so the failure left no lasting state.
	std::filesystem::remove(appData.path(name + ".tmp"));
	EXPECT_EQ(0, reportScore(*service, "best", 20).errorCode);
	EXPECT_EQ("G:me:20@1 | max 1 | mine G:me:20@1", loadScores(*service, "best", 1, 1).text);
}

// A disk with no free block: the score is not kept, and the answer says
// so, instead of a "succeeded" for a score that is gone after a restart.
TEST_F(LocalGameCenterServiceTest, AScoreThatDoesNotReachTheDiskIsReportedAsFailed)
{
	// Needs a mounted 64k filesystem and skips the test when one cannot be made.
	testsupport::SmallDisk disk("size=64k");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	// Points app data at the small disk, so the service's store lives there until the path is set
	// back at the end.
	io::detail::setAppdataPath(disk.dir());
	{
		lang::Ptr<pf::LocalGameCenterService> service = create();
		authenticate(*service);
		ASSERT_EQ(0, reportScore(*service, "best", 10).errorCode);
		// With no free blocks, the next write cannot reach the disk, and the service must report
		// the failure instead of keeping the change in memory.
		ASSERT_TRUE(disk.fill());
		EXPECT_EQ(Service::ERROR_COMMUNICATIONS_FAILURE, reportScore(*service, "best", 20).errorCode);
		EXPECT_EQ(Service::ERROR_COMMUNICATIONS_FAILURE, reportAchievement(*service, "first", 50).errorCode);
		EXPECT_EQ("G:me:10@1 | max 1 | mine G:me:10@1", loadScores(*service, "best", 1, 1).text);
		EXPECT_EQ("none", loadAchievements(*service).text);
		disk.unfill();
	}
	// A fresh service reads the disk and finds only the score that was written successfully.
	lang::Ptr<pf::LocalGameCenterService> restarted = create();
	authenticate(*restarted);
	EXPECT_EQ("G:me:10@1 | max 1 | mine G:me:10@1", loadScores(*restarted, "best", 1, 1).text);
	io::detail::setAppdataPath(appData.dir());
}

// A damaged store that cannot be moved aside (every set-aside name is
// taken) is the only copy of the scores in it: nothing is saved over it.
TEST_F(LocalGameCenterServiceTest, ADamagedStoreThatCannotBeSetAsideIsNeverSavedOver)
{
	const std::string name = pf::LocalGameCenterService::STORE_NAME;
	const std::string damaged = "{\"scores\": {\"best\": {\"G:me\": 1234}}";
	appData.write(name, damaged);
	// Takes every name the damaged store could be moved to, so setting it aside fails.
	testsupport::takeSetAsideNames(appData.path(name));
	lang::Ptr<pf::LocalGameCenterService> service = create();
	authenticate(*service);
	EXPECT_EQ(Service::ERROR_COMMUNICATIONS_FAILURE, reportScore(*service, "best", 3).errorCode);
	EXPECT_EQ(Service::ERROR_COMMUNICATIONS_FAILURE, reportAchievement(*service, "first", 100).errorCode);
	// The damaged file is never overwritten. Both changes fail instead, and the file stays byte
	// for byte as it was.
	EXPECT_EQ(damaged, appData.read(name));
	// The damaged scores are not loaded either, so the service works from an empty state.
	EXPECT_EQ("none | max 0 | mine none", loadScores(*service, "best", 1, 1).text);
}

TEST_F(LocalGameCenterServiceTest, TheDefaultServiceIsThisMachinesPlayer)
{
	// Two default services on the same machine must report the same player ID.
	lang::Ptr<Service> first = Service::createDefault();
	lang::Ptr<Service> second = Service::createDefault();
	EXPECT_TRUE(first->hasLocalPlayer());
	EXPECT_FALSE(first->isAuthenticated());
	// The default player ID is 18 characters long and starts with "G:". The service starts signed
	// out but has a local player and a non-empty alias.
	EXPECT_EQ(18u, first->getPlayerID().size());
	EXPECT_EQ(0u, first->getPlayerID().find("G:"));
	EXPECT_EQ(first->getPlayerID(), second->getPlayerID());
	EXPECT_FALSE(first->getAlias().empty());
}

} // namespace
