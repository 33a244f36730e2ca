#ifndef GR_GRAPHICSEXCEPTION_H
#define GR_GRAPHICSEXCEPTION_H

#include <lang/Exception.h>

namespace gr
{

/** Failed creation, unsupported formats and malformed effects. */
class GraphicsException : public lang::Exception
{
public:
	GraphicsException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // gr

#endif
