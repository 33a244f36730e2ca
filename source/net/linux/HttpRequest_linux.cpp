// HTTP over the libcurl easy interface, run on the calling thread.

#include "../HttpRequestImpl.h"
#include <net/HttpRequestException.h>

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
	std::vector<std::string> headers;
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

std::string trim(const std::string& s)
{
	size_t b = 0, e = s.size();
	while (b < e && (s[b] == ' ' || s[b] == '\t'))
		++b;
	while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
		--e;
	return s.substr(b, e - b);
}

// libcurl hands over the header lines of every response on the way
// (redirections, "100 Continue"); a status line starts a new response, so
// only the last one's headers remain.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
	Transfer* t = static_cast<Transfer*>(user);
	size_t bytes = size * count;
	std::string line(data, bytes);
	if (line.compare(0, 5, "HTTP/") == 0)
	{
		t->headers.clear();
		return bytes;
	}
	if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
	{
		// Folded continuation of the previous header.
		std::string more = trim(line);
		if (!t->headers.empty() && !more.empty())
			t->headers.back() += " " + more;
		return bytes;
	}
	size_t colon = line.find(':');
	if (colon == std::string::npos)
		return bytes; // the blank line that ends a block
	t->headers.push_back(line.substr(0, colon) + ":" + trim(line.substr(colon + 1)));
	return bytes;
}

std::string lower(std::string s)
{
	for (char& c : s)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

std::vector<std::string> splitTabs(const std::string& s)
{
	std::vector<std::string> parts;
	size_t start = 0;
	for (;;)
	{
		size_t tab = s.find('\t', start);
		parts.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
		if (tab == std::string::npos)
			return parts;
		start = tab + 1;
	}
}

struct UrlParts
{
	std::string scheme;
	std::string host;
	std::string path;
};

bool parseUrl(const std::string& url, UrlParts& parts)
{
	CURLU* u = curl_url();
	if (!u)
		return false;
	bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
	const CURLUPart which[] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PATH};
	std::string* into[] = {&parts.scheme, &parts.host, &parts.path};
	for (int i = 0; ok && i < 3; ++i)
	{
		char* text = nullptr;
		ok = curl_url_get(u, which[i], &text, 0) == CURLUE_OK;
		if (ok)
			*into[i] = text;
		curl_free(text);
	}
	curl_url_cleanup(u);
	parts.scheme = lower(parts.scheme);
	parts.host = lower(parts.host);
	if (parts.path.empty())
		parts.path = "/";
	return ok;
}

bool domainMatches(const std::string& host, std::string domain, bool tailmatch)
{
	domain = lower(domain);
	if (!tailmatch)
		return host == domain;
	if (!domain.empty() && domain[0] == '.')
		domain.erase(0, 1);
	if (host == domain)
		return true;
	return host.size() > domain.size() &&
		host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
		host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& path, const std::string& cookiePath)
{
	if (path.compare(0, cookiePath.size(), cookiePath) != 0)
		return false;
	return path.size() == cookiePath.size() || (!cookiePath.empty() && cookiePath.back() == '/') ||
		path[cookiePath.size()] == '/';
}

// The store's cookies that a request to url would carry, as seven-field lines.
std::vector<std::string> cookiesFor(CURL* curl, const std::string& url)
{
	std::vector<std::string> lines;
	UrlParts target;
	struct curl_slist* list = nullptr;
	if (!parseUrl(url, target) || curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK)
		return lines;

	const std::string httpOnly = "#HttpOnly_";
	const double now = static_cast<double>(std::time(nullptr));
	for (struct curl_slist* item = list; item; item = item->next)
	{
		// domain, tailmatch, path, secure, expiry, name, value
		std::vector<std::string> f = splitTabs(item->data);
		if (f.size() < 7)
			continue;
		if (f[0].compare(0, httpOnly.size(), httpOnly) == 0)
			f[0].erase(0, httpOnly.size());
		const bool secure = f[3] == "TRUE";
		const double expiry = std::strtod(f[4].c_str(), nullptr);
		if (!domainMatches(target.host, f[0], f[1] == "TRUE") || !pathMatches(target.path, f[2]) ||
			(secure && target.scheme != "https") || (expiry != 0 && expiry < now))
			continue;

		std::string expiryText;
		if (expiry != 0)
		{
			char buf[32];
			std::snprintf(buf, sizeof(buf), "%.0f", expiry);
			expiryText = buf;
		}
		std::string value = f[6];
		for (size_t i = 7; i < f.size(); ++i)
			value += "\t" + f[i];
		lines.push_back(f[0] + "\tTRUE\t" + f[2] + "\t" + (secure ? "TRUE" : "FALSE") + "\t" +
			expiryText + "\t" + f[5] + "\t" + value);
	}
	curl_slist_free_all(list);
	return lines;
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
	response.headers.swap(transfer.headers);
	response.cookies = cookiesFor(curl, response.url);
	return response;
}

} // net
