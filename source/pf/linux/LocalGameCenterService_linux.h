#ifndef PF_LINUX_LOCALGAMECENTERSERVICE_H
#define PF_LINUX_LOCALGAMECENTERSERVICE_H

#include <pf/AppSettings.h>
#include <pf/GameCenterService.h>
#include <io/KeptFiles.h>

#include <map>

struct cJSON;

namespace pf
{

/**
 * Game Center on this machine alone. Its one local player is signed in
 * unless the user setting SIGNED_IN_SETTING (pf::AppSettings) is false,
 * which authenticate() reads each time. Leaderboards and achievements are
 * those the game defines (setDefinitions), an achievement's progress
 * hidden as its description is; each leaderboard keeps the best
 * score of each player, each achievement the highest progress reported, in
 * STORE_NAME in the app-data root:
 *
 *   { "scores": { category: { playerID: value, ... }, ... },
 *     "achievements": { playerID: { identifier: percentComplete, ... }, ... } }
 *
 * A store that does not read back as that shape is moved aside as
 * io::KeptFiles says (to STORE_NAME + ".bad", or the next free name after
 * it) and the service starts empty. Every change is written at once, replacing the file in one step;
 * a report whose change could not be written fails and changes nothing.
 */
class LocalGameCenterService : public GameCenterService
{
public:
	static const char* const STORE_NAME;
	static const char* const SIGNED_IN_SETTING;

	LocalGameCenterService(const std::string& playerID, const std::string& alias);

	bool hasLocalPlayer() const override;
	bool isAuthenticated() const override;
	std::string getPlayerID() const override;
	std::string getAlias() const override;
	void authenticate(Completion completion) override;
	void loadCategories(CategoriesCompletion completion) override;
	void loadAchievementDescriptions(DescriptionsCompletion completion) override;
	void loadAchievements(AchievementsCompletion completion) override;
	void reportScore(const std::string& category, int64_t value, Completion completion) override;
	void reportAchievement(const std::string& identifier, double percentComplete, Completion completion) override;
	void loadScores(const ScoreRequest& request, ScoresCompletion completion) override;
	void setDefinitions(const std::vector<Category>& categories,
		const std::vector<AchievementDescription>& achievements) override;

private:
	/** Best score by player, by category. */
	typedef std::map<std::string, std::map<std::string, int64_t>> Scores;
	/** Progress by achievement, by player. */
	typedef std::map<std::string, std::map<std::string, double>> Progress;

	std::string m_playerID;
	std::string m_alias;
	bool m_authenticated;
	lang::Ptr<AppSettings> m_settings;
	std::vector<Category> m_categories;
	std::vector<AchievementDescription> m_descriptions;
	Scores m_scores;
	Progress m_progress;
	// A store that did not load and stays where it is: nothing is saved over it.
	io::KeptFiles m_kept;

	void load();
	static bool parse(const cJSON* root, Scores& scores, Progress& progress);
	bool save(const Scores& scores, const Progress& progress) const;
	static Error error(int code, const std::string& description);
	static Error notSignedIn();
	/** Posts the completion, with the failure unless its code is 0. */
	void postOutcome(const Completion& completion, const Error& failure);
};

} // pf

#endif
