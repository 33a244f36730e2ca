#ifndef NET_LINUX_RESPONSEHEADERS_H
#define NET_LINUX_RESPONSEHEADERS_H

#include <curl/curl.h>
#include <string>
#include <vector>

namespace net
{

/**
 * What a response's header block becomes: one "Name:value" line per header
 * of the last response on the way, and the cookies the store holds for a URL.
 * Both read text that a server sent, through libcurl.
 */
class ResponseHeaders
{
public:
	/**
	 * One line as libcurl hands it over, line end included. A status line
	 * starts a new response (after a redirection or "100 Continue"), a line
	 * that starts with a blank or a tab continues the header before it, and
	 * a line without a colon (the blank line that ends the block) is none.
	 */
	void addLine(const std::string& line);

	/** The lines so far, handed over; none are left. */
	std::vector<std::string> take();

	/**
	 * The cookies of the handle's store that a request to url would carry,
	 * as the seven tab-separated fields of net::HttpResponse::cookies.
	 */
	static std::vector<std::string> cookiesFor(CURL* curl, const std::string& url);

	/** The same from the store's cookies as CURLINFO_COOKIELIST lists them. */
	static std::vector<std::string> cookiesFor(const struct curl_slist* store, const std::string& url);

	/**
	 * The seven fields of a cookie as CURLINFO_COOKIELIST lists it: domain
	 * (as listed, "#HttpOnly_" first where so), tailmatch, path, secure,
	 * expiry, name and value; none when the line has fewer.
	 */
	static std::vector<std::string> cookieFields(const std::string& line);

private:
	std::vector<std::string> m_lines;
};

} // net

#endif
