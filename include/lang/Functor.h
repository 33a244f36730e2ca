#ifndef LANG_FUNCTOR_H
#define LANG_FUNCTOR_H

#include <lang/FuncBase.h>

namespace lang
{

/** Owns one heap lang::FuncBase; copies hold clones of it. */
class Functor
{
public:
	/** Takes ownership of a functor allocated with new. */
	explicit Functor(FuncBase* func) : m_func(func) {}

	Functor(const Functor& other) : m_func(other.m_func ? other.m_func->clone() : nullptr) {}

	Functor& operator=(const Functor& other)
	{
		if (this != &other)
		{
			FuncBase* copy = other.m_func ? other.m_func->clone() : nullptr;
			delete m_func;
			m_func = copy;
		}
		return *this;
	}

	~Functor() { delete m_func; }

	/** Runs the bound call; nothing happens when there is none. */
	void operator()() const
	{
		if (m_func)
			(*m_func)();
	}

	/** The owned functor (may be null). */
	FuncBase* get() const { return m_func; }

private:
	FuncBase* m_func;
};

} // lang

#endif
