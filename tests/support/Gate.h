#ifndef TESTS_SUPPORT_GATE_H
#define TESTS_SUPPORT_GATE_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport
{

/**
 * Holds threads (a loopback server's slow answer, say) until the test opens
 * it. A wait gives up after its time-out, so a test that forgets to open the
 * gate is slow, never stuck.
 */
class Gate
{
public:
	void open()
	{
		std::lock_guard<std::mutex> guard(m_lock);
		m_open = true;
		m_changed.notify_all();
	}

	/** True when the gate opened, false when the time ran out. */
	bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(30))
	{
		std::unique_lock<std::mutex> guard(m_lock);
		return m_changed.wait_for(guard, timeout, [this] { return m_open; });
	}

private:
	std::mutex m_lock;
	std::condition_variable m_changed;
	bool m_open = false;
};

} // testsupport

#endif
