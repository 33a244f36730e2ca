#include <io/detail/Roots.h>
#include <io/detail/RootPath.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace io
{
namespace detail
{

namespace
{

// Function-local so that a stream opened during static initialisation
// still finds the defaults.
std::string& bundleRoot()
{
	static std::string root(".");
	return root;
}

std::string& appdataRoot()
{
	static std::string root(".");
	return root;
}

// The folder holdAppdataFolder holds; -1 for none.
int& appdataFolder()
{
	static int descriptor = -1;
	return descriptor;
}

// Whether a normalised relative name stays below the folder it is joined to:
// no piece may climb above the pieces before it.
bool staysInside(const std::string& name)
{
	if (!name.empty() && name[0] == '/')
		return false;
	int depth = 0;
	size_t start = 0;
	while (start <= name.size())
	{
		size_t end = name.find('/', start);
		if (end == std::string::npos)
			end = name.size();
		std::string piece = name.substr(start, end - start);
		if (piece == "..")
		{
			if (--depth < 0)
				return false;
		}
		else if (!piece.empty() && piece != ".")
		{
			++depth;
		}
		start = end + 1;
	}
	return true;
}

} // namespace

std::string bundlePath()
{
	return bundleRoot();
}

std::string appdataPath()
{
	return appdataRoot();
}

void setBundlePath(const std::string& path)
{
	bundleRoot() = path;
}

void setAppdataPath(const std::string& path)
{
	releaseAppdataFolder();
	appdataRoot() = path;
}

bool holdAppdataFolder(int descriptor)
{
	releaseAppdataFolder();
	const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
	if (copy < 0)
		return false;
	appdataFolder() = copy;
	return true;
}

void releaseAppdataFolder()
{
	if (appdataFolder() >= 0)
		::close(appdataFolder());
	appdataFolder() = -1;
}

int heldAppdataFolder()
{
	if (appdataFolder() < 0)
	{
		errno = 0;
		return -1;
	}
	return ::fcntl(appdataFolder(), F_DUPFD_CLOEXEC, 0);
}

std::string relativeUnderRoot(const std::string& root, const std::string& name)
{
	std::string relative = name;
	if (!relative.empty() && relative[0] == '/')
		relative.erase(0, 1);

	// Names come from scripts and data files. Check the name as the join
	// appends it (the join drops one more leading separator when the root
	// is not empty) and refuse any that would leave the root.
	if (!root.empty() && !relative.empty() && (relative[0] == '/' || relative[0] == '\\'))
		relative.erase(0, 1);
	const std::string normalised = PathName(relative).toString();
	if (!staysInside(normalised))
		throw IOException(lang::Format("Path name {0} leads outside its root folder", name));
	return normalised;
}

std::string pathUnderRoot(const std::string& root, const std::string& name)
{
	relativeUnderRoot(root, name);
	std::string relative = name;
	if (!relative.empty() && relative[0] == '/')
		relative.erase(0, 1);
	return PathName(root, relative).toString();
}

} // detail
} // io
