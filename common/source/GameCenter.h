#ifndef GAMECENTER_H
#define GAMECENTER_H

#include <lang/Ptr.h>
#include <pf/GameCenterListener.h>
#include <pf/GameCenterService.h>
#include <pf/linux/GameCenterDelegate_linux.h>
#include <memory>
#include <string>

class GameApp;
class GameCenterBridge;
class GameCenterScreens;
namespace gr
{
class Context;
}

/**
 * The game core's front of the Game Center service: signs the local player
 * in, hears sign-ins and sign-outs, loads leaderboards, achievements and
 * score ranges, posts scores and achievements and shows the leaderboard and
 * achievement screens. It keeps no game state: each answer is handed to
 * the game core's bridge operations (GameCenterBridge: prepareGameCenter,
 * setLeaderboardScores ...), which put it into the scripts' table
 * "gameCenter" and call the scripts.
 *
 * Answers arrive only from checkForCallbacks(), which the application calls
 * once per frame on the main thread; a script error raised by a callback
 * comes out of it as lua::LuaException, and the answers after it wait for
 * the next call.
 *
 * Start-up (the application, after the definition files are loaded into
 * the game's table, see leaderboardsFile and achievementsFile): construct,
 * then startUp(). The game core gets its pointer to this object only at the
 * first sign-in (GameCenterBridge::prepareGameCenter).
 */
class GameCenter :
	public pf::GameCenterListener,
	private pf::GameCenterService::AuthenticationListener
{
public:
	/** Shows error alerts: one button, a title and no message. */
	class Alerts
	{
	public:
		virtual ~Alerts() {}
		virtual void showAlert(const std::string& title, const std::string& cancelButton) = 0;
	};

	/**
	 * Over the default service (on Linux the local one, see
	 * pf::LocalGameCenterService), with the screens that the game draws
	 * itself in context (presenter()) and the platform's alerts over the
	 * game window. The leaderboards and achievements the game defines are
	 * read from the game's "leaderboards" and "achievements" now (an
	 * achievement whose definition holds hidden = true is hidden until
	 * earned).
	 */
	GameCenter(GameApp* app, GameCenterBridge* game, gr::Context* context);

	/**
	 * Over another service (tests); a null service is a platform without
	 * Game Center. alerts and screens are not owned; null shows none.
	 */
	GameCenter(GameApp* app, GameCenterBridge* game, gr::Context* context, lang::Ptr<pf::GameCenterService> service,
		Alerts* alerts = nullptr, pf::GameCenterDelegate::Presenter* screens = nullptr);

	~GameCenter() override;

	GameCenter(const GameCenter&) = delete;
	GameCenter& operator=(const GameCenter&) = delete;

	/**
	 * The glue of this process (the last one constructed and not yet
	 * destroyed), null when there is none: signing in works before the game
	 * core holds its pointer.
	 */
	static GameCenter* instance();

	/** The platform has a Game Center service (on Linux the local one always exists). */
	static bool isGameCenterAvailable();

	/** The definition files of the edition, relative to the scripts folder. */
	static std::string leaderboardsFile(bool liteEdition);
	static std::string achievementsFile(bool liteEdition);

	/**
	 * The application's start-up step: sets the game's "gameCenterSupported"
	 * and, when there is Game Center, starts the quiet sign-in.
	 */
	void startUp();

	/** Delivers the service's answers that are waiting (main thread, once per frame). */
	void checkForCallbacks();

	/** Signs the local player in without alerts (start-up). */
	void firstInit();
	/** Signs the local player in with alerts (the scripts' initGameCenter). */
	void init();
	/** Hands the signed-in player to the game core. */
	void enableGameCenter();
	void loadLeaderboardCategories();
	void loadAchievementMetaData();
	void loadAchievements();
	void postHighscore(const std::string& category, double value);
	void unlockAchievement(const std::string& id, float percent);
	/** All-time global scores: length places from place location (the first is 1). */
	void getLeaderboardScoresForRange(const std::string& category, int location, int length);
	void showLeaderboards();
	void showAchievement();

	/** The screens' delegate; the presenter tells it when the player closes a screen. */
	pf::GameCenterDelegate& screens() { return m_screens; }
	/**
	 * The screens this object draws itself: the application draws them and
	 * hands them input first. Null over a presenter given by a test.
	 */
	GameCenterScreens* presenter() const { return m_ownScreens.get(); }
	bool isShowingLeaderboard() const { return m_showingLeaderboard; }
	bool isShowingAchievements() const { return m_showingAchievements; }

	// The screens' notices (pf::GameCenterListener).
	void gameCenterScreenWillShow() override;
	void gameCenterScreenDismissed() override;

private:
	GameApp* m_app;
	GameCenterBridge* m_game;
	gr::Context* m_context;
	lang::Ptr<pf::GameCenterService> m_service;
	Alerts* m_alerts;
	std::unique_ptr<Alerts> m_defaultAlerts;
	pf::GameCenterDelegate m_screens;
	std::unique_ptr<GameCenterScreens> m_ownScreens;
	bool m_listening = false;
	bool m_showingLeaderboard = false;
	bool m_showingAchievements = false;
	/** Which screen the next gameCenterScreenWillShow is about. */
	bool m_leaderboardNext = false;
	/** Answers check it: one that outlives this object is dropped. */
	std::shared_ptr<int> m_alive;
	static GameCenter* s_instance;

	void authenticationChanged() override;
	void authenticate(bool alertOnFailure);
	/** The error policy: what a failed answer does, and whether it is shown. */
	void showAlert(const pf::GameCenterService::Error& error, bool alert);
	bool signedIn() const;
	/** Shows the leaderboards or the achievements once the service answers; which names it to the scripts. */
	void showScreen(const std::string& which, bool leaderboard);
	/** Hands the game's definitions to the service. */
	void defineLeaderboardsAndAchievements();
	template <class F>
	auto whileAlive(F f);
};

#endif
