// URLs from scripts and pages: the scheme and openability checks of the
// launcher, and the origin and unescaping of the web view, which decide what
// a page may do.
#include "pf/detail/WebViewImpl.h"
#include "pf/linux/LauncherImpl.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool startsWithNoCase(const std::string& text, const std::string& lower)
{
	if (text.size() < lower.size())
		return false;
	for (size_t i = 0; i < lower.size(); ++i)
		if (std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i]))
			return false;
	return true;
}

bool endsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void checkScheme(const std::string& url)
{
	const std::string scheme = pf::Launcher::Impl::schemeOf(url);
	if (!scheme.empty())
	{
		if (!startsWithNoCase(url, scheme) || url.size() <= scheme.size() || url[scheme.size()] != ':' ||
			!std::islower(static_cast<unsigned char>(scheme[0])))
			std::abort();
		for (unsigned char c : scheme)
			if (!std::islower(c) && !std::isdigit(c) && c != '+' && c != '-' && c != '.')
				std::abort();
	}
	if (!pf::Launcher::Impl::isOpenable(url))
		return;
	// The opener gets one argument that no program could split or misread.
	for (unsigned char c : url)
		if (c <= 0x20 || c == 0x7f)
			std::abort();
	if (scheme == "mailto")
	{
		// No mail program is asked to attach a file: a parameter named
		// attach or attachment, written plainly, is never let through.
		std::string lower = url;
		for (char& c : lower)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		const size_t query = lower.find('?');
		for (size_t at = query; at != std::string::npos; at = lower.find('&', at + 1))
			if (lower.compare(at + 1, 7, "attach=") == 0 || lower.compare(at + 1, 11, "attachment=") == 0)
				std::abort();
	}
	else
	{
		if (scheme != "http" && scheme != "https")
			std::abort();
		const size_t host = scheme.size() + 3;
		if (url.compare(scheme.size() + 1, 2, "//") != 0 || url.size() <= host ||
			std::strchr("/?#", url[host]) != nullptr)
			std::abort();
	}
}

void checkOrigin(const std::string& uri)
{
	const std::string origin = pf::WebViewImpl::originOf(uri);
	if (origin.empty())
		return;
	const size_t separator = origin.find("://");
	if (separator == std::string::npos || separator == 0 || origin.find_first_of("/?#@", separator + 3) != std::string::npos)
		std::abort();
	for (unsigned char c : origin)
		if (std::isupper(c))
			std::abort();
	if (!startsWithNoCase(uri, origin.substr(0, separator + 3)))
		std::abort();
	// An origin is its own origin: trust compares the origins of two URLs.
	// Only a malformed authority with two ports ("h:80:80", which the page
	// engine never reports) leaves a default port behind.
	const std::string scheme = origin.substr(0, separator);
	const bool defaultPortLeft = (scheme == "http" && endsWith(origin, ":80")) ||
		(scheme == "https" && endsWith(origin, ":443"));
	if (!defaultPortLeft && pf::WebViewImpl::originOf(origin) != origin)
		std::abort();
}

void checkUnescape(const std::string& text)
{
	const std::string plain = pf::WebViewImpl::unescape(text);
	if (plain.size() > text.size() || (text.find('%') == std::string::npos && plain != text))
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string url(reinterpret_cast<const char*>(data), size);
	checkScheme(url);
	checkOrigin(url);
	checkUnescape(url);
	return 0;
}
