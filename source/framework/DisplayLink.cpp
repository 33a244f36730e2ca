/*
 * Counts the refreshes the run loop reports and, while running, fires the stored target on every
 * interval-th one, after the subclass has moved its clock.
 */
#include "DisplayLink.h"

namespace framework
{

DisplayLink::DisplayLink() : m_interval(1), m_count(0), m_running(false)
{
}

DisplayLink::~DisplayLink()
{
}

void DisplayLink::start(int frameInterval, std::function<void()> target)
{
	m_target = std::move(target);
	m_interval = frameInterval < 1 ? 1 : frameInterval;
	m_count = 0;
	m_running = true;
}

void DisplayLink::invalidate()
{
	m_running = false;
	m_target = nullptr;
}

void DisplayLink::refresh()
{
	advance();
	if (!m_running)
		return;
	// With interval 2, the first refresh makes the count 1 and returns, and the second makes it 2
	// and fires.
	if (++m_count < m_interval)
		return;
	m_count = 0;
	// The target may invalidate this link; keep the callable alive meanwhile.
	std::function<void()> target = m_target;
	target();
}

} // framework
