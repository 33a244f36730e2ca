/*
 * Keeps the observer list and a queue of posted outcomes, and delivers outcomes only from
 * dispatch. post appends to the queue. removeObserver drops the observer and blanks the outcomes
 * aimed at it alone. dispatch swaps the queue out, then hands each outcome to its one target, or
 * to every observer still registered at the moment of delivery.
 */
#include "StoreBackend.h"

#include <algorithm>

namespace pf
{

void StoreBackend::addObserver(Observer* observer)
{
	// Null and duplicate observers are ignored, so each observer is told once per outcome.
	if (observer && !observing(observer))
		m_observers.push_back(observer);
}

void StoreBackend::removeObserver(Observer* observer)
{
	m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
	for (Posted& p : m_posted)
		if (p.only == observer)
			p.outcome = nullptr;
}

std::vector<std::string> StoreBackend::productIds() const
{
	return {};
}

bool StoreBackend::observing(Observer* observer) const
{
	return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void StoreBackend::post(Outcome outcome, Observer* only)
{
	m_posted.push_back(Posted{std::move(outcome), only});
}

void StoreBackend::dispatch()
{
	// An observer may post, add or remove observers while it is being told.
	std::vector<Posted> posted;
	// Outcomes posted during this dispatch wait for the next one.
	posted.swap(m_posted);
	for (const Posted& p : posted)
	{
		if (!p.outcome)
			continue;
		if (p.only)
		{
			// An outcome aimed at an observer that is no longer registered is dropped.
			if (observing(p.only))
				p.outcome(*p.only);
			continue;
		}
		// Copied so the loop survives changes to m_observers; an observer removed meanwhile is
		// skipped, and one added meanwhile is not told this outcome.
		std::vector<Observer*> observers = m_observers;
		for (Observer* o : observers)
			if (observing(o))
				p.outcome(*o);
	}
}

} // pf
