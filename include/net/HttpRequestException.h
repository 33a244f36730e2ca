#ifndef NET_HTTPREQUESTEXCEPTION_H
#define NET_HTTPREQUESTEXCEPTION_H

#include <lang/Exception.h>

namespace net
{

/** An HTTP request failed in transport; the message is the error text. */
class HttpRequestException : public lang::Exception
{
public:
	HttpRequestException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // net

#endif
