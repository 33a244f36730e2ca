#include <pf/GameCenterService.h>

#include <algorithm>

namespace pf
{

const char* const GameCenterService::ERROR_DOMAIN = "GameCenterErrorDomain";

GameCenterService::~GameCenterService()
{
}

void GameCenterService::setDefinitions(const std::vector<Category>&, const std::vector<AchievementDescription>&)
{
}

void GameCenterService::addAuthenticationListener(AuthenticationListener* listener)
{
	if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
		m_listeners.push_back(listener);
}

void GameCenterService::removeAuthenticationListener(AuthenticationListener* listener)
{
	m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void GameCenterService::dispatch()
{
	for (size_t waiting = m_posted.size(); waiting > 0 && !m_posted.empty(); --waiting)
	{
		// Off the queue before it runs: a completion that throws is not run twice.
		std::function<void()> work = std::move(m_posted.front());
		m_posted.pop_front();
		work();
	}
}

void GameCenterService::post(std::function<void()> work)
{
	m_posted.push_back(std::move(work));
}

void GameCenterService::postAuthenticationChange()
{
	post([this]() {
		// A listener may stop listening, or start, when it hears the change.
		std::vector<AuthenticationListener*> listeners = m_listeners;
		for (AuthenticationListener* listener : listeners)
			if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
				listener->authenticationChanged();
	});
}

} // pf
