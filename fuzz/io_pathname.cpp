// Path names from arbitrary text: one path, or a folder and a name split at
// the first NUL byte. A path may be refused as too long (io::IOException);
// any other outcome must keep the promises of io::PathName. The same text as
// a name under a stream root (what scripts and data files name) either is
// refused or stays inside the root.
#include "io/detail/RootPath.h"
#include <io/IOException.h>
#include <io/PathName.h>

#include <filesystem>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void check(const io::PathName& path)
{
	const std::string whole = path.toString();
	if (std::string(path.drive()) + path.directory() + path.basename() + path.extension() != whole)
		std::abort();
	if (path.filename() != std::string(path.basename()) + path.extension())
		std::abort();
	if (whole.find('\\') != std::string::npos || std::strchr(path.basename(), '/') != nullptr ||
		std::strchr(path.extension(), '/') != nullptr)
		std::abort();
	// Normalising a normalised path changes nothing.
	if (io::PathName(whole).toString() != whole)
		std::abort();
	// The parent is shorter, so it always fits.
	const io::PathName parent = path.parent();
	if (std::strlen(parent.toString()) >= whole.size() && !whole.empty())
		std::abort();
	const io::PathName copy(path);
	if (whole != copy.toString())
		std::abort();
}

// The name joined to the root, read the way the system reads it, is the
// root or below it.
void checkUnderRoot(const std::string& root, const std::string& name)
{
	std::string joined;
	try
	{
		joined = io::detail::pathUnderRoot(root, name);
	}
	catch (const io::IOException&)
	{
		return;
	}
	const std::string normal = std::filesystem::path(joined).lexically_normal().string();
	if (root == ".")
	{
		if (normal == ".." || normal.compare(0, 3, "../") == 0 || (!normal.empty() && normal[0] == '/'))
			std::abort();
	}
	else if (normal != root && normal.compare(0, root.size() + 1, root + "/") != 0)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	const size_t cut = bytes.find('\0');
	try
	{
		if (cut == std::string::npos)
			check(io::PathName(bytes));
		else
			check(io::PathName(bytes.substr(0, cut), bytes.substr(cut + 1)));
	}
	catch (const io::IOException&)
	{
	}
	const std::string name = bytes.substr(0, cut);
	checkUnderRoot(".", name);
	checkUnderRoot("/bundle/root", name);
	return 0;
}
