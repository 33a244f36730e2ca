#include <ads/RunLoop.h>

#include <chrono>
#include <utility>

namespace ads
{

namespace
{

class SteadyClock : public RunLoop::Clock
{
public:
	int64_t currentTimeMillis() const override
	{
		return std::chrono::duration_cast<std::chrono::milliseconds>(
			std::chrono::steady_clock::now().time_since_epoch()).count();
	}
};

} // namespace

RunLoop::RunLoop() : RunLoop(new SteadyClock)
{
}

RunLoop::RunLoop(lang::Ptr<Clock> clock) : m_clock(clock), m_lastId(0)
{
}

RunLoop::~RunLoop()
{
}

RunLoop::TaskId RunLoop::schedule(const void* owner, int64_t delayMillis, std::function<void()> task)
{
	Task t;
	t.id = ++m_lastId;
	t.owner = owner;
	t.due = m_clock->currentTimeMillis() + (delayMillis > 0 ? delayMillis : 0);
	t.run = std::move(task);
	m_tasks.push_back(std::move(t));
	return m_lastId;
}

void RunLoop::cancel(TaskId id)
{
	for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
	{
		if (it->id == id)
		{
			m_tasks.erase(it);
			return;
		}
	}
}

void RunLoop::cancelAll(const void* owner)
{
	for (auto it = m_tasks.begin(); it != m_tasks.end();)
	{
		if (it->owner == owner)
			it = m_tasks.erase(it);
		else
			++it;
	}
}

void RunLoop::runDue()
{
	const int64_t now = m_clock->currentTimeMillis();
	// Tasks that the running ones post wait for the next frame, so a task
	// that posts itself again cannot hold the frame up.
	const TaskId last = m_lastId;
	for (;;)
	{
		auto next = m_tasks.end();
		for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
		{
			if (it->id > last || it->due > now)
				continue;
			if (next == m_tasks.end() || it->due < next->due || (it->due == next->due && it->id < next->id))
				next = it;
		}
		if (next == m_tasks.end())
			return;
		// Taken off first: the task may schedule or cancel others, or throw.
		std::function<void()> run = std::move(next->run);
		m_tasks.erase(next);
		run();
	}
}

} // ads
