#ifndef LANG_FUNC2_H
#define LANG_FUNC2_H

#include <lang/FuncBase.h>

namespace lang
{

/**
 * Binds an object, one of its member functions taking one argument by
 * const reference, and a private copy of that argument. R is the member's
 * result type (ignored), F the member-function pointer type, O the object
 * pointer type and A the stored argument type.
 */
template <class R, class F, class O, class A>
class Func2 : public FuncBase
{
public:
	Func2(F func, O obj, const A& arg) : m_func(func), m_obj(obj), m_arg(arg) {}

	void operator()() override { (m_obj->*m_func)(m_arg); }

	FuncBase* clone() const override { return new Func2(m_func, m_obj, m_arg); }

private:
	F m_func;
	O m_obj;
	A m_arg;
};

} // lang

#endif
