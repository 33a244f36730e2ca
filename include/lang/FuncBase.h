#ifndef LANG_FUNCBASE_H
#define LANG_FUNCBASE_H

namespace lang
{

/** A bound call that can copy itself; lang::Thread runs its own copy. */
class FuncBase
{
public:
	virtual void operator()() = 0;

	/** A new heap copy of the same concrete functor, owned by the caller. */
	virtual FuncBase* clone() const = 0;

	virtual ~FuncBase() {}
};

} // lang

#endif
