#ifndef LANG_THREADINTERRUPTEDEXCEPTION_H
#define LANG_THREADINTERRUPTEDEXCEPTION_H

#include <lang/Exception.h>

namespace lang
{

/** Ends a thread body quietly: lang::Thread drops it without a trace. */
class ThreadInterruptedException : public Exception
{
public:
	ThreadInterruptedException(const Format& msg) : Exception(msg) {}
};

} // lang

#endif
