/*
 * Forwards requests to the Impl, where a GET runs synchronously on the calling thread. A request
 * uses its own body limit if it has one, or else a process-wide atomic default.
 */
#include <net/HttpRequest.h>
#include "HttpRequestImpl.h"

#include <atomic>
#include <climits>

namespace net
{

namespace
{
// Atomic because any thread may set or read the process-wide limit while others transfer.
std::atomic<int64_t> s_maxBodySize(HttpRequest::DEFAULT_MAX_BODY_SIZE);
}

HttpRequest::HttpRequest() : m_impl(new Impl)
{
}

HttpRequest::~HttpRequest()
{
}

HttpResponse HttpRequest::get(const std::string& url)
{
	return m_impl->executeRequest(url, std::string(), true);
}

void HttpRequest::setMaxBodySize(int64_t bytes)
{
	// The body ends up in an io::InputStream, which counts in int.
	if (bytes < 0)
		bytes = 0;
	if (bytes > INT_MAX)
		bytes = INT_MAX;
	s_maxBodySize.store(bytes);
}

int64_t HttpRequest::maxBodySize()
{
	return s_maxBodySize.load();
}

void HttpRequest::setBodyLimit(int64_t bytes)
{
	if (bytes > INT_MAX)
		bytes = INT_MAX;
	// Zero or less clears the request's own limit, so the transfer falls back to maxBodySize();
	// for example, 5000000000 is first clamped to INT_MAX.
	m_impl->m_bodyLimit = bytes > 0 ? bytes : 0;
}

void HttpRequest::setCancelFlag(const std::atomic<bool>* cancel)
{
	// Only the pointer is kept, so the flag must outlive every transfer this request runs.
	m_impl->m_cancel = cancel;
}

HttpResponse HttpRequest::Impl::executeRequest(const std::string& url, const std::string& body,
	bool isGet)
{
	return executeRequestSynchronously(url, body, isGet);
}

} // net
