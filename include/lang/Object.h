#ifndef LANG_OBJECT_H
#define LANG_OBJECT_H

#include <atomic>
#include <cstdint>

namespace lang
{

template <class T> class Ptr;

/**
 * Root of every shared engine object: an intrusive reference count that
 * lang::Ptr maintains.
 *
 * The count is atomic because a few objects (the audio feeder's mixer and
 * clips) are referenced from two threads; increments are relaxed and the
 * decrement is acquire/release so the deleting thread sees every write
 * made through the other references.
 */
class Object
{
public:
	Object() : m_refs(0) {}

	// The count belongs to the object: a copy starts unreferenced.
	Object(const Object&) : m_refs(0) {}

	// Assignment copies no count either; the target keeps its own.
	Object& operator=(const Object&) { return *this; }

	virtual ~Object() {}

	/** Number of lang::Ptr instances that currently refer to this object. */
	int32_t referenceCount() const { return m_refs.load(std::memory_order_relaxed); }

private:
	template <class T> friend class Ptr;

	void addReference() const { m_refs.fetch_add(1, std::memory_order_relaxed); }

	// Deletes the object when the last reference goes.
	void releaseReference() const
	{
		if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
			delete this;
	}

	mutable std::atomic<int32_t> m_refs;
};

} // lang

#endif
