#include <io/std/AppDataEntry.h>
#include <io/detail/RootPath.h>
#include <io/detail/Roots.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

namespace
{

const int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The next folder down, never through a link; made first when allowed and missing.
int openFolder(int parent, const std::string& piece, bool make)
{
	int fd = ::openat(parent, piece.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
	if (fd < 0 && errno == ENOENT && make)
	{
		if (::mkdirat(parent, piece.c_str(), 0777) != 0 && errno != EEXIST)
			return -1;
		fd = ::openat(parent, piece.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
	}
	return fd;
}

// The root: the folder the program holds when it holds one, else the one at
// the path. That one is opened for nothing but the names in it, which needs
// no leave to read it: in a root the player may write and enter but not list,
// a missing name is missing, not the root unreadable.
int openRoot(const std::string& root)
{
	const int held = detail::heldAppdataFolder();
	if (held >= 0 || errno != 0)
		return held;
	return ::open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

AppDataEntry::AppDataEntry(const std::string& name, bool makeFolders) :
	m_path(detail::pathUnderRoot(detail::appdataPath(), name)),
	m_folder(-1),
	m_folderError(0)
{
	const std::string root = detail::appdataPath();
	const std::string relative = detail::relativeUnderRoot(root, name);

	int folder = openRoot(root);
	size_t start = 0;
	while (folder >= 0)
	{
		const size_t slash = relative.find('/', start);
		if (slash == std::string::npos)
		{
			m_leaf = relative.substr(start);
			break;
		}
		const std::string piece = relative.substr(start, slash - start);
		start = slash + 1;
		// The normalised name has no "..", and "." or an empty piece stay here.
		if (piece.empty() || piece == ".")
			continue;
		const int next = openFolder(folder, piece, makeFolders);
		const int error = errno;
		::close(folder);
		folder = next;
		errno = error;
	}
	if (folder < 0)
		m_folderError = errno;
	m_folder = folder;
}

AppDataEntry::~AppDataEntry()
{
	if (m_folder >= 0)
		::close(m_folder);
}

bool AppDataEntry::usable() const
{
	if (m_folder < 0)
	{
		errno = m_folderError;
		return false;
	}
	if (m_leaf.empty() || m_leaf == ".")
	{
		errno = EISDIR;
		return false;
	}
	return true;
}

int AppDataEntry::open(int flags, mode_t mode) const
{
	if (!usable())
		return -1;
	return ::openat(m_folder, m_leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool AppDataEntry::status(struct stat& out) const
{
	return usable() && ::fstatat(m_folder, m_leaf.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
}

bool AppDataEntry::renameTo(const AppDataEntry& to, bool replace) const
{
	if (!usable() || !to.usable())
		return false;
	if (replace)
		return ::renameat(m_folder, m_leaf.c_str(), to.m_folder, to.m_leaf.c_str()) == 0;
	if (::renameat2(m_folder, m_leaf.c_str(), to.m_folder, to.m_leaf.c_str(), RENAME_NOREPLACE) == 0)
		return true;
	if (errno != EINVAL)
		return false;
	// A file system without the flag (NFS, some FUSE ones): a look first.
	// The data root belongs to one running program, so nothing else puts an
	// entry there in between.
	struct stat info;
	if (to.status(info))
	{
		errno = EEXIST;
		return false;
	}
	if (errno != ENOENT)
		return false;
	return ::renameat(m_folder, m_leaf.c_str(), to.m_folder, to.m_leaf.c_str()) == 0;
}

bool AppDataEntry::remove() const
{
	return usable() && ::unlinkat(m_folder, m_leaf.c_str(), 0) == 0;
}

bool AppDataEntry::syncFolder() const
{
	if (m_folder < 0)
	{
		errno = m_folderError;
		return false;
	}
	if (::fsync(m_folder) == 0)
		return true;
	if (errno != EBADF)
		return false;
	// A root reached by its path is open for its names only, and fsync wants
	// the folder open for reading. One the player may not read cannot be
	// synced by the game at all; the rename in it stands all the same.
	const int readable = ::openat(m_folder, ".", FOLDER_FLAGS);
	if (readable < 0)
		return errno == EACCES;
	const bool synced = ::fsync(readable) == 0;
	const int error = errno;
	::close(readable);
	errno = error;
	return synced;
}

} // io
