/*
 * Scoped locking: a Lock locks on creation and unlocks on destruction, ignoring null; the base
 * object's lock does nothing and reports read-write.
 */
#include <gr/ContextObject.h>

namespace gr
{

ContextObject::Lock::Lock(ContextObject* object, LockType type) : m_object(object)
{
	if (m_object)
		m_object->lock(type);
}

ContextObject::Lock::~Lock()
{
	if (m_object)
		m_object->unlock();
}

ContextObject::~ContextObject()
{
}

void ContextObject::lock(LockType /*type*/)
{
}

void ContextObject::unlock()
{
}

ContextObject::LockType ContextObject::locked() const
{
	return LOCK_READWRITE;
}

} // gr
