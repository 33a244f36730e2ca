#ifndef NET_HTTPREQUESTIMPL_H
#define NET_HTTPREQUESTIMPL_H

#include <lang/Object.h>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace net
{

/** The platform half of net::HttpRequest. */
class HttpRequest::Impl : public lang::Object
{
public:
	/** Used when m_timeoutMillis is not above 0. */
	static constexpr int DEFAULT_TIMEOUT_MILLIS = 60000;

	Impl();
	~Impl() override;

	/** POST of body when isGet is false. Throws net::HttpRequestException on failure. */
	HttpResponse executeRequest(const std::string& url, const std::string& body, bool isGet);

	/**
	 * Throws net::HttpRequestException with the error text as its message
	 * ("An error occured" for none). The text comes from the network stack
	 * and may hold braces, so it is an argument of the message, never its
	 * template.
	 */
	[[noreturn]] static void fail(const std::string& errorText);

	/** The request's own body limit; 0 for the process-wide one. */
	int64_t m_bodyLimit = 0;
	/** Stops the transfer once true; may be null. */
	const std::atomic<bool>* m_cancel = nullptr;

private:
	// Neither is changed by any operation of the request; both are applied
	// to every request all the same.
	float m_timeoutMillis;
	std::map<std::string, std::string> m_headers;

	HttpResponse executeRequestSynchronously(const std::string& url, const std::string& body,
		bool isGet);
};

} // net

#endif
