#include "CaptureFile_linux.h"
#include <io/IOException.h>
#include <lang/Format.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framework
{

namespace
{

// The system's words for an error, and its number.
std::string because(int error)
{
	return lang::Format(": {0} (errno {1})", std::strerror(error), error).format();
}

// The name by which the kernel reaches again what a descriptor holds.
std::string reopened(int descriptor)
{
	return "/proc/self/fd/" + std::to_string(descriptor);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a capture to the file named name gives its new file until it
// takes the file's place: <name>.<pid>-<attempt>.tmp.
std::string newName(const std::string& name, int attempt)
{
	return name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

bool isNewNameOf(const std::string& candidate, const std::string& name)
{
	if (candidate.size() <= name.size() || candidate.compare(0, name.size(), name) != 0 || candidate[name.size()] != '.')
		return false;
	size_t at = name.size() + 1;
	const auto number = [&]() {
		const size_t start = at;
		while (at < candidate.size() && candidate[at] >= '0' && candidate[at] <= '9')
			++at;
		return at > start;
	};
	if (!number() || at >= candidate.size() || candidate[at++] != '-' || !number())
		return false;
	return candidate.compare(at, std::string::npos, ".tmp") == 0;
}

// A capture killed before its new file took the file's place leaves it
// beside, under its new name; nothing else would ever remove it. A copy
// holds its new file locked from before it has a name until it is in
// place, so one that can be locked belongs to no running copy.
void removeLeftovers(int folder, const std::string& name)
{
	const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (listing < 0)
		return;
	DIR* entries = ::fdopendir(listing);
	if (!entries)
	{
		::close(listing);
		return;
	}
	while (const dirent* entry = ::readdir(entries))
	{
		const std::string candidate = entry->d_name;
		struct stat named;
		if (!isNewNameOf(candidate, name) ||
			::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
			continue;
		// Without waiting: a FIFO put there in between must not hold the capture.
		const int descriptor =
			::openat(folder, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (descriptor < 0)
			continue;
		struct stat held;
		if (::fstat(descriptor, &held) == 0 && sameFile(held, named) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
			::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
			::unlinkat(folder, candidate.c_str(), 0);
		::close(descriptor);
	}
	::closedir(entries);
}

} // namespace

void CaptureFile::check(const std::string& path)
{
	struct stat info;
	if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
		throw io::IOException(lang::Format("Cannot capture to {0}: not a regular file", path));
}

void CaptureFile::write(const std::string& path, const std::vector<uint8_t>& bytes)
{
	int reached = -1;
	int folder = -1;
	int temporary = -1;
	// The reached file's place, and its state before the capture.
	std::string folderPath;
	std::string name;
	struct stat file = {};
	// Whether the capture made the file (through a link to a file not yet
	// there) and whether one was there before it.
	bool made = false;
	bool older = false;
	// The new file's name once it has one.
	std::string temporaryName;
	const auto giveUp = [&](const std::string& reason) {
		if (!temporaryName.empty())
			::unlinkat(folder, temporaryName.c_str(), 0);
		if (temporary >= 0)
			::close(temporary);
		struct stat now;
		if (made && folder >= 0 && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
			S_ISREG(now.st_mode) && sameFile(now, file) && now.st_size == 0)
			::unlinkat(folder, name.c_str(), 0);
		if (folder >= 0)
			::close(folder);
		if (reached >= 0)
			::close(reached);
		throw io::IOException(lang::Format("{0}; {1}", reason,
			older ? "the older file there is kept" : "no file is left there"));
	};

	// The file as the kernel reaches it, by its rules for links
	// (fs.protected_symlinks among them): a link is never read here.
	reached = ::open(path.c_str(), O_PATH | O_CLOEXEC);
	if (reached < 0 && errno == ENOENT)
	{
		struct stat link;
		if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
		{
			// A link to a file not yet there: the file is made, as an open
			// for writing makes it, and the link stays a link.
			reached = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
			if (reached < 0)
				return giveUp("Failed to make the file the link " + path + " names" + because(errno));
			made = true;
		}
		else
			errno = ENOENT;
	}
	if (reached < 0 && errno != ENOENT)
	{
		const std::string reason = "Failed to open " + path + because(errno);
		struct stat there;
		older = ::lstat(path.c_str(), &there) == 0;
		return giveUp(reason);
	}

	if (reached >= 0)
	{
		if (::fstat(reached, &file) != 0)
			return giveUp("Failed to open " + path + because(errno));
		older = !made;
		// Checked again here: the path may have changed since the start,
		// and a rename over a device would replace the device.
		if (!S_ISREG(file.st_mode))
		{
			made = false;
			return giveUp(lang::Format("Cannot capture to {0}: not a regular file", path).format());
		}
		// Replaced only where it could be written into, as by an open for
		// writing (a file the runner may only read is not).
		if (!made)
		{
			const int writable = ::open(reopened(reached).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
			if (writable < 0)
				return giveUp("Failed to open " + path + " for writing" + because(errno));
			::close(writable);
		}
		// Where the kernel found it: the new file goes beside it, so that
		// it can take its place in one rename.
		char found[PATH_MAX];
		const ssize_t length = ::readlink(reopened(reached).c_str(), found, sizeof found);
		if (length <= 0 || size_t(length) >= sizeof found || found[0] != '/')
			return giveUp("Failed to find the folder of " + path + because(length < 0 ? errno : ENAMETOOLONG));
		const std::string at(found, size_t(length));
		const size_t slash = at.rfind('/');
		folderPath = slash == 0 ? "/" : at.substr(0, slash);
		name = at.substr(slash + 1);
	}
	else
	{
		const size_t slash = path.rfind('/');
		folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
		name = slash == std::string::npos ? path : path.substr(slash + 1);
		if (name.empty() || name == "." || name == "..")
			return giveUp("Failed to open " + path + because(EISDIR));
	}
	folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return giveUp("Failed to open the folder " + folderPath + " of " + path + because(errno));
	struct stat named;
	if (reached >= 0 &&
		(::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, file)))
		return giveUp("Failed to capture to " + path + ": the file left its folder " + folderPath + " meanwhile");

	removeLeftovers(folder, name);

	// The new file has no name while it is written (where the file system
	// allows): a capture killed on the way leaves nothing. It is made for
	// the runner alone until it has the older file's mode.
	const mode_t mode = reached >= 0 ? 0600 : 0666;
	temporary = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
	if (temporary >= 0)
		::flock(temporary, LOCK_EX | LOCK_NB);
	else if (errno == EOPNOTSUPP || errno == EISDIR)
	{
		for (int attempt = 0; temporary < 0 && attempt < 100; ++attempt)
		{
			const std::string candidate = newName(name, attempt);
			temporary = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
			if (temporary < 0)
			{
				if (errno != EEXIST)
					break;
				continue;
			}
			// Another capture may have taken it for a leftover between its
			// making and the lock; then it is no longer this one's. A file
			// system without locks has no leftovers removed either.
			struct stat held;
			if ((::flock(temporary, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || ::fstat(temporary, &held) != 0 ||
				::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(held, named))
			{
				::close(temporary);
				temporary = -1;
				errno = EEXIST;
				continue;
			}
			temporaryName = candidate;
		}
	}
	if (temporary < 0)
		return giveUp("Failed to make a new file for " + path + " in its folder " + folderPath + because(errno));

	for (size_t done = 0; done < bytes.size();)
	{
		const ssize_t written = ::write(temporary, bytes.data() + done, bytes.size() - done);
		if (written > 0)
			done += static_cast<size_t>(written);
		else if (written == 0)
			return giveUp("Failed to write " + path + because(EIO));
		else if (errno != EINTR)
			return giveUp("Failed to write " + path + because(errno));
	}
	if (reached >= 0)
	{
		// The older file's owner and group where the runner may give them
		// (root; a group of the runner's), then its mode, which a change of
		// owner would have cleared of its set-id bits.
		if (::fchown(temporary, file.st_uid, file.st_gid) != 0)
			(void)::fchown(temporary, uid_t(-1), file.st_gid);
		if (::fchmod(temporary, file.st_mode & 07777) != 0)
			return giveUp("Failed to give the new file of " + path + " the older one's mode" + because(errno));
	}
	// Synced before it takes the older file's place, which it then does
	// whole; the descriptor, and with it the lock, is held until then.
	if (::fsync(temporary) != 0)
		return giveUp("Failed to write " + path + because(errno));
	for (int attempt = 0; temporaryName.empty() && attempt < 100; ++attempt)
	{
		const std::string candidate = newName(name, attempt);
		if (::linkat(AT_FDCWD, reopened(temporary).c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
			temporaryName = candidate;
		else if (errno != EEXIST)
			break;
	}
	if (temporaryName.empty())
		return giveUp("Failed to make a new file for " + path + " in its folder " + folderPath + because(errno));
	if (::renameat(folder, temporaryName.c_str(), folder, name.c_str()) != 0)
		return giveUp("Failed to put the new file in the place of " + path + " in its folder " + folderPath +
			because(errno));
	::close(temporary);
	::close(folder);
	if (reached >= 0)
		::close(reached);
}

} // framework
