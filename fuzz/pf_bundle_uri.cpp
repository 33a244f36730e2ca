// Bundle names that scripts hand to the video player and the web view: the
// file:// URI of a name under the bundle root, and the split of a local page
// path. Whatever the name, a URI given out points inside the root and is
// written with unreserved characters and %XX escapes only.
#include "pf/detail/BundleFileUri.h"
#include "pf/detail/WebViewImpl.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

const std::string ROOT = "/bundle root/data";
const std::string ROOT_URI = "file:///bundle%20root/data/";

bool isUriText(const std::string& uri)
{
	for (size_t i = 0; i < uri.size(); ++i)
	{
		const unsigned char c = static_cast<unsigned char>(uri[i]);
		if (c == '%')
		{
			if (i + 2 >= uri.size() || !std::isxdigit(static_cast<unsigned char>(uri[i + 1])) ||
				!std::isxdigit(static_cast<unsigned char>(uri[i + 2])))
				return false;
			i += 2;
		}
		else if (!std::isalnum(c) && std::strchr("-._~/:", c) == nullptr)
			return false;
	}
	return true;
}

// Every piece below the root is a plain name.
bool staysBelowRoot(const std::string& uri)
{
	if (uri.compare(0, ROOT_URI.size(), ROOT_URI) != 0)
		return false;
	const std::string path = pf::WebViewImpl::unescape(uri.substr(ROOT_URI.size()));
	size_t begin = 0;
	while (begin <= path.size())
	{
		const size_t end = std::min(path.find('/', begin), path.size());
		const std::string piece = path.substr(begin, end - begin);
		if (piece.empty() || piece == "." || piece == "..")
			return false;
		begin = end + 1;
	}
	return true;
}

void checkVideoUri(const std::string& name)
{
	std::string uri;
	if (!pf::BundleFileUri::resolve(name, ROOT, uri))
		return;
	if (!isUriText(uri) || !staysBelowRoot(uri))
		std::abort();
}

void checkLocalPage(const std::string& path)
{
	std::string folder, name, extension;
	if (!pf::WebViewImpl::splitBundlePath(path, folder, name, extension))
		return;
	if (folder + "/" + name + "." + extension != path || name.empty() || extension.empty() ||
		name.find('/') != std::string::npos || extension.find_first_of("/.") != std::string::npos)
		std::abort();
	const std::string uri = pf::WebViewImpl::fileUri(ROOT + "/" + path);
	if (!isUriText(uri) || pf::WebViewImpl::unescape(uri.substr(7)) != ROOT + "/" + path)
		std::abort();
	size_t begin = 0;
	while (begin <= folder.size())
	{
		const size_t end = std::min(folder.find('/', begin), folder.size());
		if (folder.compare(begin, end - begin, "..") == 0)
			std::abort();
		begin = end + 1;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string name(reinterpret_cast<const char*>(data), size);
	checkVideoUri(name);
	checkLocalPage(name);
	return 0;
}
