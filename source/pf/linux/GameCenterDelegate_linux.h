#ifndef PF_LINUX_GAMECENTERDELEGATE_H
#define PF_LINUX_GAMECENTERDELEGATE_H

#include <pf/GameCenterListener.h>
#include <string>

namespace pf
{

/**
 * Shows the leaderboard and achievement screens and tells its listener
 * when one comes and goes. The leaderboard shown last time decides the
 * category and time scope of the next one. Linux has no such screens of
 * its own: the game draws them (its Presenter); a delegate without a
 * Presenter shows nothing and tells nobody.
 */
class GameCenterDelegate
{
public:
	/** All time. */
	static const int DEFAULT_TIME_SCOPE = 2;

	/** One screen; the player may change what a leaderboard shows. */
	struct Screen
	{
		bool leaderboard = true;
		std::string category;
		int timeScope = DEFAULT_TIME_SCOPE;
	};

	/** Puts screens over the game and takes them away. */
	class Presenter
	{
	public:
		virtual ~Presenter() {}
		/** False when the screen could not be made. */
		virtual bool create(Screen& screen) = 0;
		virtual void present(Screen& screen) = 0;
		virtual void dismiss(Screen& screen) = 0;
	};

	explicit GameCenterDelegate(GameCenterListener* listener, Presenter* presenter = nullptr);

	/** Not owned; null shows no screens. */
	void setPresenter(Presenter* presenter) { m_presenter = presenter; }

	void showLeaderboard();
	void showAchievements();
	void leaderboardViewControllerDidFinish(Screen& screen);
	void achievementViewControllerDidFinish(Screen& screen);

	const std::string& category() const { return m_category; }
	void setCategory(const std::string& category) { m_category = category; }
	int timeScope() const { return m_timeScope; }
	void setTimeScope(int timeScope) { m_timeScope = timeScope; }

private:
	GameCenterListener* m_listener;
	Presenter* m_presenter;
	std::string m_category;
	int m_timeScope;
	Screen m_screen;

	void show(bool leaderboard);
};

} // pf

#endif
