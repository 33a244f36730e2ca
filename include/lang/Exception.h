#ifndef LANG_EXCEPTION_H
#define LANG_EXCEPTION_H

#include <lang/Throwable.h>

namespace lang
{

/** General failure; the class that callers catch. */
class Exception : public Throwable
{
public:
	Exception() {}
	Exception(const Format& msg) : Throwable(msg) {}
};

} // lang

#endif
