#ifndef FRAMEWORK_DISPLAYLINK_H
#define FRAMEWORK_DISPLAYLINK_H

#include <functional>

namespace framework
{

/**
 * Calls its target on every frameInterval-th screen refresh while it runs.
 * The run loop reports each refresh with refresh(); the kinds differ in
 * where refreshes and time come from.
 */
class DisplayLink
{
public:
	DisplayLink();
	virtual ~DisplayLink();

	DisplayLink(const DisplayLink&) = delete;
	DisplayLink& operator=(const DisplayLink&) = delete;

	/** Starts firing; an interval below 1 counts as 1. */
	void start(int frameInterval, std::function<void()> target);
	void invalidate();
	bool isRunning() const { return m_running; }
	int frameInterval() const { return m_interval; }

	/** Seconds on this link's clock; only differences matter. */
	virtual double timestamp() const = 0;
	/** Milliseconds the run loop may wait for events before the next refresh is due. */
	virtual int millisUntilNextRefresh() const = 0;
	/** The screen refreshed: advances the clock and fires the target when due. */
	void refresh();

protected:
	/** Moves the clock to the refresh being reported. */
	virtual void advance() = 0;

private:
	std::function<void()> m_target;
	int m_interval;
	int m_count;
	bool m_running;
};

} // framework

#endif
