#ifndef NETWORKWORKER_H
#define NETWORKWORKER_H

#include <lang/Functor.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <condition_variable>
#include <deque>
#include <mutex>

/**
 * One background thread that runs the jobs given to it one after the other,
 * in the order given. Posting never waits for a job to finish, so the frame
 * that starts a download never waits for the network; a job posted while
 * another one runs waits its turn.
 *
 * Jobs run on the worker thread and must not touch Lua or graphics; an
 * exception that escapes a job is dropped and the next job runs.
 */
class NetworkWorker
{
public:
	NetworkWorker();
	/** Stops as stop() does. */
	~NetworkWorker();

	/**
	 * Queues the job; the thread starts with the first one. Throws
	 * lang::Exception when the thread cannot be created (the job is
	 * dropped). Ignored once stopped.
	 */
	void post(const lang::Functor& job);

	/**
	 * Drops the jobs not started yet and waits for the running one to end:
	 * cancel its transfer first. Later posts are ignored.
	 */
	void stop();

private:
	std::mutex m_lock;
	std::condition_variable m_wake;
	std::deque<lang::Functor> m_jobs;
	bool m_stopping = false;
	/** Joins on destruction; only the owner's thread sets or clears it. */
	lang::Ptr<lang::Thread> m_thread;

	void run();

	NetworkWorker(const NetworkWorker&) = delete;
	NetworkWorker& operator=(const NetworkWorker&) = delete;
};

#endif
