#ifndef LANG_MUTEX_H
#define LANG_MUTEX_H

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace lang
{

/**
 * Recursive mutex. Copies share one underlying mutex, which is destroyed
 * with the last copy.
 */
class Mutex
{
public:
	class MutexImpl;

	Mutex();
	Mutex(const Mutex& other);
	Mutex& operator=(const Mutex& other);
	~Mutex();

	void lock();
	void unlock();

private:
	Ptr<MutexImpl> m_impl;
};

} // lang

#endif
