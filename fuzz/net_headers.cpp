// What a server's header block becomes, from the fuzzer's bytes: up to the
// first zero byte, header lines as libcurl hands them over one by one; after
// it, a URL on the first line and then cookie lines for a cookie store of
// the request's own ("Set-Cookie:" lines or the store's tab-separated form).
// Headers come out as "Name:value" without line ends, cookies as seven or
// more fields that fit the URL.
#include "net/linux/ResponseHeaders_linux.h"
#include <curl/curl.h>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> lines(const std::string& text)
{
	std::vector<std::string> out;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		end = end == std::string::npos ? text.size() : end + 1;
		out.push_back(text.substr(start, end - start));
		start = end;
	}
	return out;
}

size_t fieldCount(const std::string& line)
{
	size_t count = 1;
	for (char c : line)
		count += c == '\t';
	return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
	if (!initialised)
		std::abort();
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	const size_t cut = bytes.find('\0');

	net::ResponseHeaders headers;
	for (const std::string& line : lines(bytes.substr(0, cut)))
		headers.addLine(line);
	for (const std::string& header : headers.take())
	{
		if (header.find(':') == std::string::npos || header.find('\n') != std::string::npos ||
			header.back() == '\r')
			std::abort();
	}
	if (cut == std::string::npos)
		return 0;

	std::vector<std::string> cookieLines = lines(bytes.substr(cut + 1));
	if (cookieLines.empty())
		return 0;
	std::string url = cookieLines.front();
	while (!url.empty() && (url.back() == '\n' || url.back() == '\r'))
		url.pop_back();
	CURL* curl = curl_easy_init();
	if (!curl)
		std::abort();
	curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
	for (size_t i = 1; i < cookieLines.size(); ++i)
	{
		std::string line = cookieLines[i];
		while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
			line.pop_back();
		// Lines that name the store's commands (ALL, FLUSH ...) are not cookies.
		if (line.find('\t') != std::string::npos || line.compare(0, 11, "Set-Cookie:") == 0)
			curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.c_str());
	}
	std::string scheme = url.substr(0, 6);
	for (char& c : scheme)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	const bool https = scheme == "https:";
	for (const std::string& cookie : net::ResponseHeaders::cookiesFor(curl, url))
	{
		const std::vector<std::string> one = lines(cookie);
		if (one.size() != 1 || fieldCount(cookie) < 7)
			std::abort();
		// The fourth field says whether the cookie is for https only.
		size_t at = 0;
		for (int field = 0; field < 3; ++field)
			at = cookie.find('\t', at) + 1;
		if (cookie.compare(at, 5, "TRUE\t") == 0 && !https)
			std::abort();
	}
	curl_easy_cleanup(curl);
	return 0;
}
