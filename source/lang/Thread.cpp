/*
 * Starts a pthread that runs its own copy of a functor and, when the Thread object goes away,
 * joins or detaches it as chosen at construction; priority queries and changes act on that
 * pthread.
 */
#include <lang/Thread.h>
#include <lang/Exception.h>
#include <lang/ThreadInterruptedException.h>
#include "SleepSlices.h"
#include <cxxabi.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace lang
{

namespace
{

void* run(void* arg)
{
	// The running thread owns the body; it is freed however the body ends,
	// cancellation included.
	std::unique_ptr<FuncBase> func(static_cast<FuncBase*>(arg));
	// Every exception other than cancellation's unwind ends the thread quietly; nothing reaches
	// the creator.
	try
	{
		if (func)
			(*func)();
	}
	catch (abi::__forced_unwind&)
	{
		// Thread cancellation unwinds with this; it must propagate.
		throw;
	}
	catch (ThreadInterruptedException&)
	{
	}
	catch (...)
	{
	}
	return nullptr;
}

} // namespace

Thread::Thread(const Functor& func, bool join) : m_thread(), m_hasThread(false), m_join(join)
{
	// The thread gets its own clone, so the caller's functor may go away at once; an empty functor
	// gives a thread that does nothing.
	FuncBase* body = func.get() ? func.get()->clone() : nullptr;
	if (pthread_create(&m_thread, nullptr, run, body) != 0)
	{
		delete body;
		throw Exception(Format("Creating thread failed"));
	}
	m_hasThread = true;
}

Thread::~Thread()
{
	if (!m_hasThread)
		return;
	if (m_join)
		pthread_join(m_thread, nullptr);
	else
		pthread_detach(m_thread);
	m_hasThread = false;
}

int Thread::priority() const
{
	if (!m_hasThread)
		return 0;
	int policy = 0;
	sched_param param = sched_param();
	if (pthread_getschedparam(m_thread, &policy, &param) != 0)
		return 0;
	return param.sched_priority;
}

bool Thread::setPriority(int priority)
{
	if (!m_hasThread)
		return false;
	int policy = 0;
	sched_param param = sched_param();
	// The current policy is read and kept, so only the priority changes.
	if (pthread_getschedparam(m_thread, &policy, &param) != 0)
		return false;
	param.sched_priority = priority;
	return pthread_setschedparam(m_thread, policy, &param) == 0;
}

void Thread::sleep(unsigned int millis)
{
	detail::sleepInSlices(millis, [](uint32_t micros) { usleep(micros); });
}

void Thread::yield()
{
	sched_yield();
}

} // lang
