#ifndef IO_IOEXCEPTION_H
#define IO_IOEXCEPTION_H

#include <lang/Exception.h>

namespace io
{

/** File, stream, path and archive failures. */
class IOException : public lang::Exception
{
public:
	IOException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // io

#endif
