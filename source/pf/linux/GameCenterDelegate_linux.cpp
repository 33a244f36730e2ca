/*
 * show() resets the screen, lets the Presenter create it, tells the listener and then presents it;
 * each finish callback dismisses the screen and tells the listener. Only a finished leaderboard
 * writes its category and time scope back, and the next leaderboard starts from them.
 */
#include "GameCenterDelegate_linux.h"

namespace pf
{

GameCenterDelegate::GameCenterDelegate(GameCenterListener* listener, Presenter* presenter) :
	m_listener(listener),
	m_presenter(presenter),
	m_timeScope(DEFAULT_TIME_SCOPE)
{
}

void GameCenterDelegate::show(bool leaderboard)
{
	m_screen = Screen();
	m_screen.leaderboard = leaderboard;
	if (!m_presenter || !m_presenter->create(m_screen))
		return;
	if (m_listener)
		m_listener->gameCenterScreenWillShow();
	if (leaderboard)
	{
		// Set after create(), so the Presenter creates a leaderboard with the default category and
		// time scope.
		m_screen.category = m_category;
		m_screen.timeScope = m_timeScope;
	}
	m_presenter->present(m_screen);
}

void GameCenterDelegate::showLeaderboard()
{
	show(true);
}

void GameCenterDelegate::showAchievements()
{
	show(false);
}

void GameCenterDelegate::leaderboardViewControllerDidFinish(Screen& screen)
{
	if (m_presenter)
		m_presenter->dismiss(screen);
	m_category = screen.category;
	m_timeScope = screen.timeScope;
	if (m_listener)
		m_listener->gameCenterScreenDismissed();
}

void GameCenterDelegate::achievementViewControllerDidFinish(Screen& screen)
{
	if (m_presenter)
		m_presenter->dismiss(screen);
	if (m_listener)
		m_listener->gameCenterScreenDismissed();
}

} // pf
