#ifndef ADS_RUNLOOP_H
#define ADS_RUNLOOP_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace ads
{

/**
 * The ad layer's share of the main loop: tasks and timers that run when the
 * application calls runDue once per frame, so ad events reach the game at a
 * known point of the frame and never from inside another call. Main thread
 * only.
 */
class RunLoop : public lang::Object
{
public:
	/** Where "now" comes from; tests pass a clock they move themselves. */
	class Clock : public lang::Object
	{
	public:
		/** Milliseconds on a clock that never goes back; only differences matter. */
		virtual int64_t currentTimeMillis() const = 0;
	};

	typedef int64_t TaskId;

	/** Over the monotonic clock of the system. */
	RunLoop();
	explicit RunLoop(lang::Ptr<Clock> clock);
	~RunLoop() override;

	/**
	 * Runs task once, on the first runDue at least delayMillis from now (a
	 * task posted from inside runDue waits for the next one). The owner
	 * tag lets an object cancel all of its tasks at once. Ids are never 0.
	 */
	TaskId schedule(const void* owner, int64_t delayMillis, std::function<void()> task);

	/** Forgets a task that has not run yet; unknown ids are ignored. */
	void cancel(TaskId id);

	/** Forgets every task of the owner (called before the owner goes away). */
	void cancelAll(const void* owner);

	/**
	 * Runs the due tasks, earliest first (in scheduling order when equally
	 * due). A task is taken off before it runs; when it throws, the
	 * exception passes and the other due tasks wait for the next call.
	 */
	void runDue();

	/** Tasks waiting, due or not. */
	int pending() const { return static_cast<int>(m_tasks.size()); }

	int64_t now() const { return m_clock->currentTimeMillis(); }

private:
	struct Task
	{
		TaskId id;
		const void* owner;
		int64_t due;
		std::function<void()> run;
	};

	lang::Ptr<Clock> m_clock;
	std::vector<Task> m_tasks;
	TaskId m_lastId;
};

} // ads

#endif
