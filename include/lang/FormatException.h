#ifndef LANG_FORMATEXCEPTION_H
#define LANG_FORMATEXCEPTION_H

#include <lang/Exception.h>

namespace lang
{

/** A message template could not be formatted. */
class FormatException : public Exception
{
public:
	FormatException(const Format& msg) : Exception(msg) {}
};

} // lang

#endif
