#ifndef TESTS_COMMON_FAKEGAMECENTERSERVICE_H
#define TESTS_COMMON_FAKEGAMECENTERSERVICE_H

// A Game Center service whose answers the test gives: every request is
// recorded as a line and its completion kept until the test answers it.

#include <pf/GameCenterService.h>
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>

namespace coretest
{

class FakeGameCenterService : public pf::GameCenterService
{
public:
	typedef pf::GameCenterService::Error Error;

	bool localPlayer = true;
	bool authenticated = false;
	std::string playerID = "G:1001";
	std::string alias = "Ann";

	/** "authenticate", "categories", "descriptions", "achievements", "score <category> <value>",
	 * "achievement <id> <percent>", "scores <category> <location> <length> <player scope> <time scope>". */
	std::vector<std::string> requests;
	std::vector<Category> definedCategories;
	std::vector<AchievementDescription> definedAchievements;

	std::deque<Completion> authentications;
	std::deque<CategoriesCompletion> categoryLoads;
	std::deque<DescriptionsCompletion> descriptionLoads;
	std::deque<AchievementsCompletion> achievementLoads;
	std::deque<Completion> scoreReports;
	std::deque<Completion> achievementReports;
	std::deque<ScoresCompletion> scoreLoads;

	static Error error(int code, const std::string& description = "It failed.", const char* domain = ERROR_DOMAIN)
	{
		Error e;
		e.domain = domain;
		e.code = code;
		e.description = description;
		return e;
	}

	/** Changes the sign-in state; the listeners hear it at the next dispatch. */
	void setSignedIn(bool signedIn)
	{
		authenticated = signedIn;
		postAuthenticationChange();
	}

	bool hasLocalPlayer() const override { return localPlayer; }
	bool isAuthenticated() const override { return authenticated; }
	std::string getPlayerID() const override { return playerID; }
	std::string getAlias() const override { return alias; }

	void authenticate(Completion completion) override
	{
		requests.push_back("authenticate");
		authentications.push_back(completion);
	}
	void loadCategories(CategoriesCompletion completion) override
	{
		requests.push_back("categories");
		categoryLoads.push_back(completion);
	}
	void loadAchievementDescriptions(DescriptionsCompletion completion) override
	{
		requests.push_back("descriptions");
		descriptionLoads.push_back(completion);
	}
	void loadAchievements(AchievementsCompletion completion) override
	{
		requests.push_back("achievements");
		achievementLoads.push_back(completion);
	}
	void reportScore(const std::string& category, int64_t value, Completion completion) override
	{
		requests.push_back("score " + category + " " + std::to_string(value));
		scoreReports.push_back(completion);
	}
	void reportAchievement(const std::string& id, double percent, Completion completion) override
	{
		requests.push_back("achievement " + id + " " + std::to_string(percent));
		achievementReports.push_back(completion);
	}
	void loadScores(const ScoreRequest& r, ScoresCompletion completion) override
	{
		requests.push_back("scores " + r.category + " " + std::to_string(r.location) + " " +
			std::to_string(r.length) + " " + std::to_string(r.playerScope) + " " + std::to_string(r.timeScope));
		scoreLoads.push_back(completion);
	}
	void setDefinitions(const std::vector<Category>& categories,
		const std::vector<AchievementDescription>& achievements) override
	{
		definedCategories = categories;
		definedAchievements = achievements;
	}

	/** The oldest waiting completion of that kind, taken off its list. */
	template <class C>
	static C next(std::deque<C>& waiting)
	{
		EXPECT_FALSE(waiting.empty()) << "no request waits for this answer";
		if (waiting.empty())
			return C([](auto&&...) {});
		C c = waiting.front();
		waiting.pop_front();
		return c;
	}

	/** Forgets the requests recorded so far. */
	std::vector<std::string> takeRequests()
	{
		std::vector<std::string> taken;
		taken.swap(requests);
		return taken;
	}
};

} // coretest

#endif
