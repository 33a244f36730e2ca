#ifndef LANG_PTR_H
#define LANG_PTR_H

#include <lang/Object.h>
#include <cstddef>

namespace lang
{

/** Stops the program: an empty lang::Ptr was dereferenced. */
[[noreturn]] void nullPointerDereferenced(const char* expression);

/**
 * Intrusive shared pointer over a lang::Object. Copying takes a reference,
 * releasing the last one deletes the object through its virtual destructor.
 */
template <class T>
class Ptr
{
public:
	Ptr() : m_ptr(nullptr) {}
	Ptr(std::nullptr_t) : m_ptr(nullptr) {}

	Ptr(T* p) : m_ptr(p) { take(m_ptr); }

	Ptr(const Ptr& other) : m_ptr(other.m_ptr) { take(m_ptr); }

	template <class U>
	Ptr(const Ptr<U>& other) : m_ptr(other.ptr()) { take(m_ptr); }

	Ptr(Ptr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }

	~Ptr() { drop(m_ptr); }

	// The new reference is taken before the old one goes, so assigning an
	// object to a pointer that already holds it is safe.
	Ptr& operator=(T* p)
	{
		take(p);
		T* old = m_ptr;
		m_ptr = p;
		drop(old);
		return *this;
	}

	Ptr& operator=(const Ptr& other) { return *this = other.m_ptr; }

	template <class U>
	Ptr& operator=(const Ptr<U>& other) { return *this = other.ptr(); }

	Ptr& operator=(Ptr&& other) noexcept
	{
		if (this != &other)
		{
			T* old = m_ptr;
			m_ptr = other.m_ptr;
			other.m_ptr = nullptr;
			drop(old);
		}
		return *this;
	}

	/** Releases the reference and leaves the pointer empty. */
	void reset()
	{
		T* old = m_ptr;
		m_ptr = nullptr;
		drop(old);
	}

	T* ptr() const { return m_ptr; }

	T* operator->() const
	{
		if (!m_ptr)
			nullPointerDereferenced("m_ptr");
		return m_ptr;
	}

	T& operator*() const
	{
		if (!m_ptr)
			nullPointerDereferenced("m_ptr");
		return *m_ptr;
	}

	operator T*() const { return m_ptr; }

	explicit operator bool() const { return m_ptr != nullptr; }
	bool operator!() const { return m_ptr == nullptr; }

private:
	T* m_ptr;

	static void take(T* p)
	{
		if (p)
			static_cast<const Object*>(p)->addReference();
	}

	static void drop(T* p)
	{
		if (p)
			static_cast<const Object*>(p)->releaseReference();
	}
};

} // lang

#endif
