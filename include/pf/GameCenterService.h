#ifndef PF_GAMECENTERSERVICE_H
#define PF_GAMECENTERSERVICE_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pf
{

/**
 * The Game Center service: the local player's sign-in, leaderboards and
 * achievements. Every request answers later, through its completion, and
 * sign-in changes reach the authentication listeners the same way: nothing
 * is delivered except from dispatch(), which the game calls on the main
 * thread (once per frame), so completions may call into the scripts.
 *
 * There is no platform service on Linux: the default service is a local
 * one whose player is the user of this machine and whose leaderboards and
 * achievements live in a file in the app-data root (see
 * LocalGameCenterService). Main thread only.
 */
class GameCenterService : public lang::Object
{
public:
	/** The domain of the service's own errors. */
	static const char* const ERROR_DOMAIN;

	/** Codes of ERROR_DOMAIN, as the platform service numbers them. */
	enum ErrorCode
	{
		ERROR_UNKNOWN = 1,
		ERROR_CANCELLED = 2,
		ERROR_COMMUNICATIONS_FAILURE = 3,
		ERROR_NOT_AUTHENTICATED = 6,
		ERROR_AUTHENTICATION_IN_PROGRESS = 7,
		ERROR_NOT_SUPPORTED = 16,
		ERROR_INVALID_PARAMETER = 17,
	};

	/** Whose and which scores a leaderboard request asks for (the game asks for no others). */
	static const int PLAYER_SCOPE_GLOBAL = 0;
	static const int TIME_SCOPE_ALL_TIME = 2;

	struct Error
	{
		std::string domain;
		int code = 0;
		std::string description;
	};

	/** A leaderboard, as the game defines it. */
	struct Category
	{
		std::string identifier;
		std::string title;
	};

	struct AchievementDescription
	{
		std::string identifier;
		std::string title;
		std::string achievedDescription;
		/** Not shown to the player before it is earned. */
		bool hidden = false;
	};

	/** The local player's progress on one achievement. */
	struct Achievement
	{
		std::string identifier;
		bool completed = false;
		double percentComplete = 0;
		bool hidden = false;
	};

	struct Score
	{
		std::string playerID;
		int64_t value = 0;
		/** The place on the leaderboard; the first place is 1. */
		int rank = 0;
	};

	/** length places from place location (the first place is 1) of one category. */
	struct ScoreRequest
	{
		int playerScope = PLAYER_SCOPE_GLOBAL;
		int timeScope = TIME_SCOPE_ALL_TIME;
		int location = 1;
		int length = 1;
		std::string category;
	};

	/** Hears that the local player signed in or out. */
	class AuthenticationListener
	{
	public:
		virtual ~AuthenticationListener() {}
		virtual void authenticationChanged() = 0;
	};

	// A null list pointer is an absent list, which is not the same as an
	// empty one; error is null on success.
	typedef std::function<void(const Error* error)> Completion;
	/** The identifiers and their titles, same order and count. */
	typedef std::function<void(const std::vector<std::string>& categories, const std::vector<std::string>& titles,
		const Error* error)> CategoriesCompletion;
	typedef std::function<void(const std::vector<AchievementDescription>* descriptions, const Error* error)>
		DescriptionsCompletion;
	typedef std::function<void(const std::vector<Achievement>* achievements, const Error* error)>
		AchievementsCompletion;
	/** maxRange is the number of places the leaderboard has; localPlayerScore is null when the player has none. */
	typedef std::function<void(const std::vector<Score>* scores, int maxRange, const Score* localPlayerScore,
		const Error* error)> ScoresCompletion;

	/** The local service over the app-data root. */
	static lang::Ptr<GameCenterService> createDefault();

	~GameCenterService() override;

	virtual bool hasLocalPlayer() const = 0;
	virtual bool isAuthenticated() const = 0;
	virtual std::string getPlayerID() const = 0;
	/** The player's display name. */
	virtual std::string getAlias() const = 0;

	/** Signs the local player in; a change of the sign-in state reaches the listeners too. */
	virtual void authenticate(Completion completion) = 0;
	virtual void loadCategories(CategoriesCompletion completion) = 0;
	virtual void loadAchievementDescriptions(DescriptionsCompletion completion) = 0;
	/** The local player's progress. */
	virtual void loadAchievements(AchievementsCompletion completion) = 0;
	virtual void reportScore(const std::string& category, int64_t value, Completion completion) = 0;
	virtual void reportAchievement(const std::string& identifier, double percentComplete, Completion completion) = 0;
	virtual void loadScores(const ScoreRequest& request, ScoresCompletion completion) = 0;

	/**
	 * The game's leaderboards and achievements, for a service that does not
	 * know them on its own; others ignore them.
	 */
	virtual void setDefinitions(const std::vector<Category>& categories,
		const std::vector<AchievementDescription>& achievements);

	/** Adds a listener unless it is already there; not owned. */
	void addAuthenticationListener(AuthenticationListener* listener);
	void removeAuthenticationListener(AuthenticationListener* listener);

	/**
	 * Delivers what was waiting when it was called, in the order it came up;
	 * what comes up meanwhile waits for the next call. Should a completion
	 * throw, the rest waits for the next call too.
	 */
	void dispatch();

	/** Completions and notices waiting for dispatch(). */
	int pendingCount() const { return static_cast<int>(m_posted.size()); }

protected:
	/** Queues work for dispatch(). */
	void post(std::function<void()> work);

	/** Queues telling the listeners (those listening when it is delivered). */
	void postAuthenticationChange();

private:
	std::vector<AuthenticationListener*> m_listeners;
	std::deque<std::function<void()>> m_posted;
};

} // pf

#endif
