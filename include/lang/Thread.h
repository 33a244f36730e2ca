#ifndef LANG_THREAD_H
#define LANG_THREAD_H

#include <lang/Object.h>
#include <lang/Functor.h>
#include <pthread.h>

namespace lang
{

/**
 * Runs a copy of a functor on a new thread that starts at once. Destroying
 * the object joins the thread (join flag set) or detaches it (flag clear).
 * Exceptions that escape the body end the thread quietly.
 */
class Thread : public Object
{
public:
	/** Throws lang::Exception "Creating thread failed" when no thread can be started. */
	Thread(const Functor& func, bool join);
	~Thread() override;

	/** The thread's scheduling priority; 0 without a thread. */
	int priority() const;

	/**
	 * Sets the scheduling priority within the thread's current policy.
	 * Returns false when the system refuses it (Linux's normal policy only
	 * accepts 0) or there is no thread; callers may ignore the result.
	 */
	bool setPriority(int priority);

	/** Suspends the calling thread for the given milliseconds. */
	static void sleep(unsigned int millis);

	/** Gives up the processor once. */
	static void yield();

private:
	Thread(const Thread&) = delete;
	Thread& operator=(const Thread&) = delete;

	pthread_t m_thread;
	bool m_hasThread;
	bool m_join;
};

} // lang

#endif
