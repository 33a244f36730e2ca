/*
 * Wraps a recursive pthread mutex: the thread that holds it may lock it again and must unlock once
 * per lock. Copies and assignments share the MutexImpl they were given, so they all lock one and
 * the same mutex.
 */
#include <lang/Mutex.h>
#include <pthread.h>

namespace lang
{

class Mutex::MutexImpl : public Object
{
public:
	MutexImpl()
	{
		pthread_mutexattr_t attr;
		pthread_mutexattr_init(&attr);
		pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
		pthread_mutex_init(&m_mutex, &attr);
		pthread_mutexattr_destroy(&attr);
	}

	~MutexImpl() override { pthread_mutex_destroy(&m_mutex); }

	pthread_mutex_t m_mutex;

private:
	MutexImpl(const MutexImpl&) = delete;
	MutexImpl& operator=(const MutexImpl&) = delete;
};

Mutex::Mutex() : m_impl(new MutexImpl)
{
}

Mutex::Mutex(const Mutex& other) : m_impl(other.m_impl)
{
}

Mutex& Mutex::operator=(const Mutex& other)
{
	m_impl = other.m_impl;
	return *this;
}

Mutex::~Mutex()
{
}

void Mutex::lock()
{
	pthread_mutex_lock(&m_impl->m_mutex);
}

void Mutex::unlock()
{
	pthread_mutex_unlock(&m_impl->m_mutex);
}

} // lang
