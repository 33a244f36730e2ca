/*
 * Test listener that registers with lang::log when constructed and unregisters when destroyed. It
 * stores a copy of each delivered event under a mutex, so events can arrive from any thread while
 * tests read them, filter them by tag or clear them between steps.
 */
#ifndef TESTS_LANG_RECORDINGLISTENER_H
#define TESTS_LANG_RECORDINGLISTENER_H

#include <lang/log.h>
#include <mutex>
#include <vector>

// Keeps every record it receives; registered for its own lifetime.
class RecordingListener : public lang::log::Listener
{
public:
	RecordingListener() { lang::log::addListener(this); }
	~RecordingListener() { lang::log::removeListener(this); }

	void onLogEvent(const lang::log::Event& event) override
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_events.push_back(event);
	}

	std::vector<lang::log::Event> events()
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		// Returns a copy, so callers can iterate over it while logging continues.
		return m_events;
	}

	std::vector<lang::log::Event> eventsWithTag(const std::string& tag)
	{
		std::vector<lang::log::Event> result;
		for (const lang::log::Event& e : events())
			if (e.tag == tag)
				result.push_back(e);
		return result;
	}

	void clear()
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_events.clear();
	}

private:
	std::mutex m_mutex;
	std::vector<lang::log::Event> m_events;
};

#endif
