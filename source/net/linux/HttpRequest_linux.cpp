// HTTP over the libcurl easy interface, run on the calling thread.

#include "../HttpRequestImpl.h"
#include "ResponseHeaders_linux.h"
#include <net/HttpRequestException.h>

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace net
{

namespace
{

// One cookie store for the whole process, as the platform's shared cookie
// storage is; libcurl calls these locks from whichever thread transfers.
class CookieShare
{
public:
	CookieShare()
	{
		curl_global_init(CURL_GLOBAL_DEFAULT);
		m_share = curl_share_init();
		curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CookieShare::lock);
		curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CookieShare::unlock);
		curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
		curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
	}

	CURLSH* handle() const { return m_share; }

private:
	CURLSH* m_share;
	std::mutex m_locks[CURL_LOCK_DATA_LAST];

	static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
	{
		static_cast<CookieShare*>(user)->m_locks[data].lock();
	}

	static void unlock(CURL*, curl_lock_data data, void* user)
	{
		static_cast<CookieShare*>(user)->m_locks[data].unlock();
	}
};

CURLSH* cookieShare()
{
	// Never destroyed: detached worker threads may still transfer while the
	// process exits.
	static CookieShare* share = new CookieShare;
	return share->handle();
}

struct Transfer
{
	std::string body;
	ResponseHeaders headers;
	size_t maxBody = 0;
	bool bodyTooLarge = false;
	const std::atomic<bool>* cancel = nullptr;
	bool cancelled = false;
};

bool cancelRequested(const std::atomic<bool>* cancel)
{
	return cancel && cancel->load(std::memory_order_acquire);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	Transfer* t = static_cast<Transfer*>(user);
	if (cancelRequested(t->cancel))
	{
		t->cancelled = true;
		return 1; // anything but 0 aborts the transfer
	}
	return 0;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
	Transfer* t = static_cast<Transfer*>(user);
	size_t bytes = size * count;
	if (bytes > t->maxBody - t->body.size())
	{
		t->bodyTooLarge = true;
		return 0; // anything short of bytes aborts the transfer
	}
	t->body.append(data, bytes);
	return bytes;
}

// libcurl hands over the header lines of every response on the way.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
	Transfer* t = static_cast<Transfer*>(user);
	size_t bytes = size * count;
	t->headers.addLine(std::string(data, bytes));
	return bytes;
}

class EasyHandle
{
public:
	EasyHandle() : m_curl(curl_easy_init()), m_headers(nullptr) {}
	~EasyHandle()
	{
		if (m_curl)
			curl_easy_cleanup(m_curl);
		curl_slist_free_all(m_headers);
	}
	CURL* get() const { return m_curl; }
	void addHeader(const std::string& line) { m_headers = curl_slist_append(m_headers, line.c_str()); }
	struct curl_slist* headers() const { return m_headers; }

private:
	CURL* m_curl;
	struct curl_slist* m_headers;
	EasyHandle(const EasyHandle&) = delete;
	EasyHandle& operator=(const EasyHandle&) = delete;
};

} // namespace

void HttpRequest::Impl::fail(const std::string& errorText)
{
	throw HttpRequestException(
		lang::Format("{0}", errorText.empty() ? std::string("An error occured") : errorText));
}

HttpRequest::Impl::Impl() : m_timeoutMillis(0)
{
}

HttpRequest::Impl::~Impl()
{
}

HttpResponse HttpRequest::Impl::executeRequestSynchronously(const std::string& url,
	const std::string& body, bool isGet)
{
	HttpResponse response;
	CURLSH* share = cookieShare();
	EasyHandle easy;
	CURL* curl = easy.get();
	if (!curl)
		fail("Unable to create a URL Connection");

	Transfer transfer;
	transfer.maxBody = static_cast<size_t>(m_bodyLimit > 0 ? m_bodyLimit : HttpRequest::maxBodySize());
	transfer.cancel = m_cancel;
	if (cancelRequested(m_cancel))
		fail("Cancelled");
	char errorText[CURL_ERROR_SIZE] = {0};
	const long timeout = m_timeoutMillis > 0 ? static_cast<long>(m_timeoutMillis) : DEFAULT_TIMEOUT_MILLIS;

	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
	// URLs come from scripts and downloaded documents: nothing but web
	// requests, also after a redirection, and certificates are checked.
	curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
	curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBody));
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
	curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
	curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
	if (m_cancel)
	{
		curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
		curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
		curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
	}
	// An empty cookie file turns the cookie engine on without reading a file;
	// no cookie jar is set, so nothing is ever written to disk.
	curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
	curl_easy_setopt(curl, CURLOPT_SHARE, share);

	if (!isGet)
	{
		curl_easy_setopt(curl, CURLOPT_POST, 1L);
		curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
		curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
	}
	for (const auto& header : m_headers)
		easy.addHeader(header.first + ": " + header.second);
	if (easy.headers())
		curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers());

	CURLcode rc = curl_easy_perform(curl);
	if (rc != CURLE_OK)
	{
		if (transfer.cancelled)
			fail("Cancelled");
		if (transfer.bodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED)
			fail("Response body is larger than the limit of " + std::to_string(transfer.maxBody) + " bytes");
		fail(errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(rc)));
	}

	long status = 0;
	char* effectiveUrl = nullptr;
	curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
	curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
	if (status == 0)
		fail(errorText);

	response.status = static_cast<int>(status);
	response.body.swap(transfer.body);
	response.url = effectiveUrl ? effectiveUrl : url;
	response.headers = transfer.headers.take();
	response.cookies = ResponseHeaders::cookiesFor(curl, response.url);
	return response;
}

} // net
