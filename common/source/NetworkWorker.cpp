/*
 * Runs posted jobs one at a time on a thread that starts with the first post. post appends under
 * the mutex and signals, run waits for a job or for stop, and stop sets the flag, drops pending
 * jobs and releases the thread.
 */
#include "NetworkWorker.h"
#include <lang/Func1.h>

NetworkWorker::NetworkWorker()
{
}

NetworkWorker::~NetworkWorker()
{
	stop();
}

void NetworkWorker::post(const lang::Functor& job)
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		if (m_stopping)
			return;
	}
	// The thread is created outside the lock, which holds because only the owner's thread calls
	// post and stop.
	if (!m_thread)
		m_thread = new lang::Thread(
			lang::Functor(new lang::Func1<void, void (NetworkWorker::*)(), NetworkWorker*>(&NetworkWorker::run, this)),
			true);
	std::lock_guard<std::mutex> lock(m_lock);
	m_jobs.push_back(job);
	m_wake.notify_one();
}

void NetworkWorker::stop()
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_stopping = true;
		m_jobs.clear();
		m_wake.notify_one();
	}
	// Releasing the thread joins it.
	m_thread = nullptr;
}

void NetworkWorker::run()
{
	for (;;)
	{
		lang::Functor job(nullptr);
		{
			std::unique_lock<std::mutex> lock(m_lock);
			m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
			// Stopping wins over any queued job.
			if (m_stopping)
				return;
			// The job is copied out, so it runs without the lock and post can proceed meanwhile.
			job = m_jobs.front();
			m_jobs.pop_front();
		}
		try
		{
			job();
		}
		catch (...)
		{
			// One failed job must not end the worker and strand the jobs after it.
		}
	}
}
