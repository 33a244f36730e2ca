// HTTP over the libcurl easy interface, run on the calling thread.

#include "../HttpRequestImpl.h"
#include "ResponseHeaders_linux.h"
#include <net/HttpRequestException.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace net
{

namespace
{

struct FreeCookieList
{
	void operator()(struct curl_slist* list) const { curl_slist_free_all(list); }
};

/** The store's cookies as CURLINFO_COOKIELIST lists them. */
typedef std::unique_ptr<struct curl_slist, FreeCookieList> CookieList;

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
		// A handle of its own: libcurl refuses cookies to a handle that has
		// taken 50 from its answer.
		m_trimmer = curl_easy_init();
		if (m_trimmer)
			curl_easy_setopt(m_trimmer, CURLOPT_SHARE, m_share);
	}

	CURLSH* handle() const { return m_share; }

	/**
	 * Drops the oldest cookies past what one request to a host sends
	 * (HttpRequest::MAX_COOKIES_PER_HOST and MAX_COOKIE_BYTES_PER_HOST) and
	 * past HttpRequest::MAX_COOKIES in all; called after each answer that set
	 * cookies. libcurl bounds only the cookies of one answer, leaves out of a
	 * request those past its own bounds, newest or not, and every cookie it
	 * holds costs each later request time. Gives the cookies left, since
	 * listing them costs libcurl time that grows with the square of their
	 * number.
	 */
	CookieList trim();

private:
	CURLSH* m_share;
	std::mutex m_locks[CURL_LOCK_DATA_LAST];
	// libcurl does not tell a cookie's age: the store's cookies at the last
	// trim, each with the count of cookies seen before it.
	std::mutex m_trimLock;
	CURL* m_trimmer;
	uint64_t m_seen = 0;
	std::unordered_map<std::string, uint64_t> m_ages;

	static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
	{
		static_cast<CookieShare*>(user)->m_locks[data].lock();
	}

	static void unlock(CURL*, curl_lock_data data, void* user)
	{
		static_cast<CookieShare*>(user)->m_locks[data].unlock();
	}
};

CookieList CookieShare::trim()
{
	struct Cookie
	{
		uint64_t age;
		std::string domain;
		bool wide; // also for the hosts under its domain
		size_t bytes; // "name=value; " as a Cookie line has it
		std::string key;
		std::string expired; // the line that replaces it by an expired cookie
		const struct curl_slist* item;
	};

	std::lock_guard<std::mutex> trimming(m_trimLock);
	struct curl_slist* list = nullptr;
	if (!m_trimmer || curl_easy_getinfo(m_trimmer, CURLINFO_COOKIELIST, &list) != CURLE_OK)
		return CookieList();
	CookieList store(list);
	const curl_off_t now = static_cast<curl_off_t>(std::time(nullptr));
	std::vector<Cookie> cookies;
	std::unordered_map<std::string, uint64_t> ages;
	// libcurl keeps the cookies of a domain in the order they came, and
	// refuses tabs in names and values.
	for (struct curl_slist* item = list; item; item = item->next)
	{
		const std::vector<std::string> f = ResponseHeaders::cookieFields(item->data);
		if (f.empty())
			continue;
		const curl_off_t expiry = std::strtoll(f[4].c_str(), nullptr, 10);
		if (expiry != 0 && expiry < now)
			continue; // gone for every request already
		std::string domain = f[0];
		if (domain.compare(0, 10, "#HttpOnly_") == 0)
			domain.erase(0, 10);
		if (!domain.empty() && domain[0] == '.')
			domain.erase(0, 1);
		for (char& c : domain)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		// A cookie is its domain, whether subdomains get it, its path and its name.
		std::string key = domain + "\t" + f[1] + "\t" + f[2] + "\t" + f[5];
		auto known = m_ages.find(key);
		const uint64_t age = known != m_ages.end() ? known->second : ++m_seen;
		if (!ages.emplace(key, age).second)
			continue;
		cookies.push_back({age, std::move(domain), f[1] == "TRUE", f[5].size() + 1 + f[6].size() + 2, std::move(key),
			f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\t1\t" + f[5] + "\t", item});
	}

	// A request to a host carries the cookies of its own domain and the wide
	// ones of the domains above it, whatever their paths and security: each
	// domain of the store is such a host, and a host the store has no domain of
	// gets a part of what the nearest domain above it gets. For each domain,
	// the domains at or under it: a wide cookie counts for all of them.
	std::unordered_map<std::string, size_t> hosts;
	for (const Cookie& cookie : cookies)
		hosts.emplace(cookie.domain, hosts.size());
	std::unordered_map<std::string, std::vector<size_t>> reachedBy;
	for (const auto& host : hosts)
	{
		for (size_t at = 0; at != std::string::npos;)
		{
			const std::string above = host.first.substr(at);
			if (hosts.count(above))
				reachedBy[above].push_back(host.second);
			at = host.first.find('.', at);
			if (at != std::string::npos)
				++at;
		}
	}

	// The newest first: each is kept while every host it goes to has room in
	// one request and the store has room.
	std::sort(cookies.begin(), cookies.end(), [](const Cookie& a, const Cookie& b) { return a.age > b.age; });
	std::vector<int> count(hosts.size(), 0);
	std::vector<size_t> bytes(hosts.size(), 0);
	std::unordered_set<const struct curl_slist*> dropped;
	int kept = 0;
	std::vector<size_t> own(1);
	for (const Cookie& cookie : cookies)
	{
		own[0] = hosts[cookie.domain];
		const std::vector<size_t>& to = cookie.wide ? reachedBy[cookie.domain] : own;
		// The last cookie of a line has no "; " after it.
		auto fits = [&](size_t host) {
			return count[host] < HttpRequest::MAX_COOKIES_PER_HOST &&
				bytes[host] + cookie.bytes - 2 <= static_cast<size_t>(HttpRequest::MAX_COOKIE_BYTES_PER_HOST);
		};
		if (kept < HttpRequest::MAX_COOKIES && std::all_of(to.begin(), to.end(), fits))
		{
			++kept;
			for (size_t host : to)
			{
				++count[host];
				bytes[host] += cookie.bytes;
			}
			continue;
		}
		// An expired cookie of the same name, domain and path takes its place,
		// and libcurl drops it before the next cookie is stored or sent.
		curl_easy_setopt(m_trimmer, CURLOPT_COOKIELIST, cookie.expired.c_str());
		ages.erase(cookie.key);
		dropped.insert(cookie.item);
	}
	m_ages.swap(ages);

	struct curl_slist* left = store.release();
	for (struct curl_slist** link = &left; *link;)
	{
		struct curl_slist* item = *link;
		if (dropped.count(item))
		{
			*link = item->next;
			item->next = nullptr;
			curl_slist_free_all(item);
		}
		else
		{
			link = &item->next;
		}
	}
	return CookieList(left);
}

CookieShare& cookieShare()
{
	// Never destroyed: detached worker threads may still transfer while the
	// process exits.
	static CookieShare* share = new CookieShare;
	return *share;
}

struct Transfer
{
	std::string body;
	ResponseHeaders headers;
	size_t maxBody = 0;
	bool bodyTooLarge = false;
	const std::atomic<bool>* cancel = nullptr;
	bool cancelled = false;
	CookieShare* cookies = nullptr;
	bool setsCookies = false; // an answer set cookies since the last trim
	CookieList store; // the cookies left by the last trim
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
	std::string line(data, bytes);
	if (!t->setsCookies && line.size() > 11 && ::strncasecmp(line.c_str(), "Set-Cookie:", 11) == 0)
		t->setsCookies = true;
	// libcurl has stored an answer's cookies before its empty line comes: the
	// store is trimmed before the request a redirection makes.
	if (t->setsCookies && (line == "\r\n" || line == "\n"))
	{
		t->store = t->cookies->trim();
		t->setsCookies = false;
	}
	t->headers.addLine(line);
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
	CookieShare& cookies = cookieShare();
	EasyHandle easy;
	CURL* curl = easy.get();
	if (!curl)
		fail("Unable to create a URL Connection");

	Transfer transfer;
	transfer.maxBody = static_cast<size_t>(m_bodyLimit > 0 ? m_bodyLimit : HttpRequest::maxBodySize());
	transfer.cancel = m_cancel;
	transfer.cookies = &cookies;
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
	curl_easy_setopt(curl, CURLOPT_SHARE, cookies.handle());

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
	// Also after a failure: an answer cut short may have set cookies.
	if (transfer.setsCookies)
		transfer.store = cookies.trim();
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
	response.cookies = transfer.store ? ResponseHeaders::cookiesFor(transfer.store.get(), response.url)
							 : ResponseHeaders::cookiesFor(curl, response.url);
	return response;
}

} // net
