#ifndef LANG_FUNC1_H
#define LANG_FUNC1_H

#include <lang/FuncBase.h>

namespace lang
{

/**
 * Binds an object and one of its member functions that takes no argument.
 * R is the member's result type (ignored), F the member-function pointer
 * type, O the object pointer type.
 */
template <class R, class F, class O>
class Func1 : public FuncBase
{
public:
	Func1(F func, O obj) : m_func(func), m_obj(obj) {}

	void operator()() override { (m_obj->*m_func)(); }

	FuncBase* clone() const override { return new Func1(m_func, m_obj); }

private:
	F m_func;
	O m_obj;
};

} // lang

#endif
