#include <lang/Thread.h>
#include <lang/Exception.h>
#include <lang/ThreadInterruptedException.h>
#include "SleepSlices.h"
#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace lang
{

namespace
{

// Owned by the running thread, which deletes it when the body returns.
struct Cell
{
	FuncBase* func;
};

void* run(void* arg)
{
	Cell* cell = static_cast<Cell*>(arg);
	try
	{
		if (cell->func)
			(*cell->func)();
	}
	catch (abi::__forced_unwind&)
	{
		// Thread cancellation unwinds with this; it must propagate.
		delete cell->func;
		delete cell;
		throw;
	}
	catch (ThreadInterruptedException&)
	{
	}
	catch (...)
	{
	}
	delete cell->func;
	delete cell;
	return nullptr;
}

} // namespace

Thread::Thread(const Functor& func, bool join) : m_thread(), m_hasThread(false), m_join(join)
{
	Cell* cell = new Cell;
	cell->func = func.get() ? func.get()->clone() : nullptr;
	if (pthread_create(&m_thread, nullptr, run, cell) != 0)
	{
		delete cell->func;
		delete cell;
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
