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
	 * The cookie store keeps at most this many cookies of one domain, and
	 * this many in all; past either, the oldest go (a cookie set again keeps
	 * its age). A domain keeps as many as in browsers, so no site misses one;
	 * the store keeps fewer in all than a browser, as every answer lists the
	 * whole store for the response's cookies, at a cost that grows
	 * with the square of its size (about 2 ms at 1000, 18 ms at 3000). A
	 * server that sets cookies without end neither fills the memory nor slows
	 * every later request.
	 */
	static constexpr int MAX_COOKIES_PER_HOST = 180;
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
