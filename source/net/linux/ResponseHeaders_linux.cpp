/*
 * Turns libcurl's header lines and cookie listings into the forms HttpResponse carries. addLine
 * gathers lines over a whole transfer and take hands them over. cookiesFor keeps each listed
 * cookie whose domain, path, security and expiry fit the URL.
 */
#include "ResponseHeaders_linux.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace net
{

namespace
{

// Strips blanks and tabs at the start, and at the end also CR and LF, so a value loses libcurl's
// line end.
std::string trim(const std::string& s)
{
	size_t b = 0, e = s.size();
	while (b < e && (s[b] == ' ' || s[b] == '\t'))
		++b;
	while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
		--e;
	return s.substr(b, e - b);
}

std::string lower(std::string s)
{
	for (char& c : s)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

// Every tab splits, so "a\t\tb" gives "a", "" and "b"; a string with no tab comes back as one
// part.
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

// False when libcurl cannot parse the URL or lacks one of the three parts; scheme and host come
// back lower-cased and an empty path becomes "/".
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

// With tailmatch, the host must equal the domain or end in "." plus it, ignoring a leading dot:
// "a.b.org" matches ".b.org", but "ab.org" does not.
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
	// The cookie path must be a prefix ending at a slash or at the path's end: "/docs" fits
	// "/docs" and "/docs/a" but not "/docsx".
	return path.size() == cookiePath.size() || (!cookiePath.empty() && cookiePath.back() == '/') ||
		path[cookiePath.size()] == '/';
}

} // namespace

void ResponseHeaders::addLine(const std::string& line)
{
	if (line.compare(0, 5, "HTTP/") == 0)
	{
		m_lines.clear();
		return;
	}
	if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
	{
		// Folded continuation of the previous header.
		std::string more = trim(line);
		if (!m_lines.empty() && !more.empty())
			m_lines.back() += " " + more;
		return;
	}
	size_t colon = line.find(':');
	if (colon == std::string::npos)
		return;
	// The name is kept as sent and the value trimmed, so "Content-Type:  text/html\r\n" is stored
	// as "Content-Type:text/html".
	m_lines.push_back(line.substr(0, colon) + ":" + trim(line.substr(colon + 1)));
}

std::vector<std::string> ResponseHeaders::take()
{
	std::vector<std::string> lines;
	lines.swap(m_lines);
	return lines;
}

std::vector<std::string> ResponseHeaders::cookiesFor(CURL* curl, const std::string& url)
{
	struct curl_slist* list = nullptr;
	if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK)
		return std::vector<std::string>();
	std::vector<std::string> lines = cookiesFor(list, url);
	curl_slist_free_all(list);
	return lines;
}

std::vector<std::string> ResponseHeaders::cookiesFor(const struct curl_slist* store, const std::string& url)
{
	std::vector<std::string> lines;
	UrlParts target;
	if (!parseUrl(url, target))
		return lines;

	const std::string httpOnly = "#HttpOnly_";
	const double now = static_cast<double>(std::time(nullptr));
	for (const struct curl_slist* item = store; item; item = item->next)
	{
		std::vector<std::string> f = cookieFields(item->data);
		if (f.empty())
			continue;
		if (f[0].compare(0, httpOnly.size(), httpOnly) == 0)
			f[0].erase(0, httpOnly.size());
		const bool secure = f[3] == "TRUE";
		// An expiry of 0 marks a session cookie, which is kept whatever the time.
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
		// Tailmatch is always written TRUE, and the expiry is reprinted as a whole number, or left
		// empty for a session cookie.
		lines.push_back(f[0] + "\tTRUE\t" + f[2] + "\t" + (secure ? "TRUE" : "FALSE") + "\t" +
			expiryText + "\t" + f[5] + "\t" + f[6]);
	}
	return lines;
}

std::vector<std::string> ResponseHeaders::cookieFields(const std::string& line)
{
	std::vector<std::string> f = splitTabs(line);
	// Fewer than seven fields give an empty vector, which callers skip; further fields are joined
	// back, so a value "v1\tv2" stays one value.
	if (f.size() < 7)
		return std::vector<std::string>();
	// A tab in the value is the value's.
	for (size_t i = 7; i < f.size(); ++i)
		f[6] += "\t" + f[i];
	f.resize(7);
	return f;
}

} // net
