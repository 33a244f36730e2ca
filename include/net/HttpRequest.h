#ifndef NET_HTTPREQUEST_H
#define NET_HTTPREQUEST_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <net/HttpResponse.h>
#include <atomic>
#include <cstdint>
#include <string>

namespace net
{

/**
 * Blocking HTTP on the calling thread. Only http and https are spoken,
 * redirections included, with certificate checks on; cookies live in one
 * in-memory store shared by the whole process and never reach the disk.
 * Any thread may use its own request; the call returns once the whole
 * response is in memory.
 */
class HttpRequest : private lang::Object
{
public:
	class Impl;

	/** Bodies larger than this are refused unless the limit is changed. */
	static constexpr int64_t DEFAULT_MAX_BODY_SIZE = 4 * 1024 * 1024;

	/**
	 * The cookie store keeps only cookies that libcurl sends. Of the cookies
	 * a request to one host carries (those of its domain and the domain-wide
	 * ones of the domains above it, whatever their paths), it keeps at most
	 * MAX_COOKIES_PER_HOST, libcurl's bound on the cookies of one request,
	 * taking at most MAX_COOKIE_BYTES_PER_HOST as the Cookie line has them
	 * ("name=value", "; " between two); and MAX_COOKIES in all. Past any, the
	 * oldest go (a cookie set again keeps its age), so a request sends the
	 * newest. libcurl ends the Cookie line before the request reaches 8190
	 * bytes, its first line and the Host header included: the line's bytes
	 * leave room for a URL of 2,000 bytes (1,800 through a proxy for plain
	 * HTTP, which is sent the whole URL). The store keeps fewer in all than a
	 * browser, as every answer lists the whole store for the response's
	 * cookies, at a cost that grows with the square of its size (about 2 ms
	 * at 1000, 18 ms at 3000). A server that sets cookies without end neither
	 * fills the memory nor slows every later request.
	 */
	static constexpr int MAX_COOKIES_PER_HOST = 150;
	static constexpr int MAX_COOKIE_BYTES_PER_HOST = 6000;
	static constexpr int MAX_COOKIES = 1000;

	HttpRequest();
	~HttpRequest() override;

	/**
	 * GET of the URL. HTTP error statuses (404, 500, ...) come back as
	 * responses with their body; a transport failure, a refused scheme or a
	 * body over the limit throws net::HttpRequestException.
	 */
	HttpResponse get(const std::string& url);

	/** Process-wide limit on the bytes of one response body. */
	static void setMaxBodySize(int64_t bytes);
	static int64_t maxBodySize();

	/**
	 * This request's own limit on the bytes of a response body, used in
	 * place of the process-wide one; 0 (the start value) or less goes back
	 * to the process-wide one.
	 */
	void setBodyLimit(int64_t bytes);

	/**
	 * Once the flag turns true (from any thread), a transfer of this request
	 * stops at libcurl's next progress check (at least once a second, also
	 * while nothing arrives) and get throws net::HttpRequestException
	 * "Cancelled"; a request started while it is true fails at once. The flag must outlive the request; null (the start
	 * value) means no cancelling.
	 */
	void setCancelFlag(const std::atomic<bool>* cancel);

private:
	lang::Ptr<Impl> m_impl;

	HttpRequest(const HttpRequest&) = delete;
	HttpRequest& operator=(const HttpRequest&) = delete;
};

} // net

#endif
