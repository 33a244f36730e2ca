#ifndef NET_HTTPRESPONSE_H
#define NET_HTTPRESPONSE_H

#include <string>
#include <vector>

namespace net
{

/** The whole answer to one HTTP request, owned by the caller. */
struct HttpResponse
{
	/** HTTP status; 0 when the request failed before a response arrived. */
	int status = 0;

	/** The response's bytes; may hold zeros. */
	std::string body;

	/** Absolute URL of the response, after redirections. */
	std::string url;

	/** One "Name:value" line per header of the final response. */
	std::vector<std::string> headers;

	/**
	 * One line per cookie the process holds for the response URL, seven
	 * tab-separated fields: domain, "TRUE", path, "TRUE"/"FALSE" (secure),
	 * expiry in whole seconds since 1970 (empty for a session cookie),
	 * name, value.
	 */
	std::vector<std::string> cookies;
};

} // net

#endif
