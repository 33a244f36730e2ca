#include "CaptureFile_linux.h"
#include <io/IOException.h>
#include <lang/Format.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace framework
{

namespace
{

// The mark a capture gives its new file while it has no name yet (or as
// soon as it is made, where the file system makes no unnamed files): what
// proves a file beside the capture to be a capture's leftover, which a
// user's file does not have. Only a privileged runner may set the first
// one; the second any runner may, so it proves a file only to its owner.
const char* const PRIVILEGED_MARK = "trusted.quarry.capture";
const char* const OWNERS_MARK = "user.quarry.capture";

// Where the file system makes no unnamed files, the new file has a name
// from its making, before its mark: it is made empty and writable by its
// owner alone, as no file a user keeps is, until it carries the mark and
// is opened to its owner for reading. What a capture killed in between
// left is that, and nothing else is.
constexpr mode_t UNMARKED_MODE = 0200;

// The names a capture to one file gives its new file until it takes the
// file's place: a few, so that captures to the same file at once each have
// one, and what a killed one left is found without reading the folder.
constexpr int NEW_NAMES = 16;

// The system's words for an error, and its number.
std::string because(int error)
{
	return lang::Format(": {0} (errno {1})", std::strerror(error), error).format();
}

// A mode as chmod takes it: 0644, 2775.
std::string octal(mode_t mode)
{
	char text[8];
	std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
	return text;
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

std::string folderOf(const std::string& path)
{
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// FNV-1a: the file's name in a few bytes, so that the new file's name is
// as short for a name of 255 bytes as for one of 5.
uint64_t digest(const std::string& name)
{
	uint64_t hash = 14695981039346656037ull;
	for (const char c : name)
		hash = (hash ^ uint8_t(c)) * 1099511628211ull;
	return hash;
}

// The new file's name number which of a capture to the file named name:
// .capture-<digest of the name>-<which>.tmp
std::string newName(const std::string& name, int which)
{
	char text[64];
	std::snprintf(text, sizeof text, ".capture-%016llx-%d.tmp", static_cast<unsigned long long>(digest(name)), which);
	return text;
}

// The mark's value: the file it stands for (its name's digest) and the file
// that carries it, so that a copy of a marked file is no leftover.
std::string markOf(const std::string& name, const struct stat& carrier)
{
	return newName(name, 0) + ":" + std::to_string(carrier.st_ino);
}

// Marks the new file as a capture's; the mark's name, or null where the
// file system keeps no such mark (what a capture killed there left stays).
const char* mark(int descriptor, const std::string& name)
{
	struct stat info;
	if (::fstat(descriptor, &info) != 0)
		return nullptr;
	const std::string value = markOf(name, info);
	for (const char* const attribute : {PRIVILEGED_MARK, OWNERS_MARK})
		if (::fsetxattr(descriptor, attribute, value.data(), value.size(), 0) == 0)
			return attribute;
	return nullptr;
}

// Whether the file open at descriptor carries the mark of a capture to
// the file named name: the privileged mark, or the owner's on a file of
// the runner's.
bool marked(int descriptor, const std::string& name, const struct stat& info)
{
	const std::string value = markOf(name, info);
	const auto carries = [&](const char* attribute) {
		char found[128];
		const ssize_t length = ::fgetxattr(descriptor, attribute, found, sizeof found);
		return length == ssize_t(value.size()) && value.compare(0, value.size(), found, size_t(length)) == 0;
	};
	return carries(PRIVILEGED_MARK) || (info.st_uid == ::geteuid() && carries(OWNERS_MARK));
}

// Whether no other open file of the file exists, nor a lock or lease on
// it, as this kernel knows: a write lease is given only then. It is held
// until the descriptor is closed; another open in between waits for that.
// A lease broken tells its holder by a signal, SIGIO by default, which
// would end the program: SIGURG, which is ignored unless handled, instead.
bool heldByNoOne(int descriptor)
{
	if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0 || ::fcntl(descriptor, F_SETLEASE, F_WRLCK) != 0)
		return false;
	struct flock lock = {};
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fcntl(descriptor, F_OFD_GETLK, &lock) == 0 &&
		lock.l_type == F_UNLCK;
}

// Whether the file open at descriptor is what a capture to the file named
// name made and was killed before it could mark: the runner's, empty, of
// the mode no file but such a one has.
bool madeUnmarked(const struct stat& info)
{
	return info.st_uid == ::geteuid() && info.st_size == 0 && (info.st_mode & 07777) == UNMARKED_MODE;
}

// A capture killed before its new file took the file's place leaves it
// beside, under its new name; nothing else would ever remove it. It goes
// only where it is proven a capture's (it carries the mark, which is set
// before it has a name, or is what a capture killed before its mark left)
// and has no other name, and nothing holds it: a running copy holds its new
// file open until it is in place. Where the file system gives no leases,
// nothing can be proven free, and nothing goes.
void removeLeftovers(int folder, const std::string& name)
{
	for (int which = 0; which < NEW_NAMES; ++which)
	{
		const std::string candidate = newName(name, which);
		struct stat named;
		if (::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
			named.st_nlink != 1)
			continue;
		// Without waiting: neither on a FIFO put there in between, nor on
		// another's lease. One its owner may only write is opened so, to be
		// looked at: nothing is written.
		const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
		int descriptor = ::openat(folder, candidate.c_str(), O_RDONLY | flags);
		if (descriptor < 0 && errno == EACCES)
			descriptor = ::openat(folder, candidate.c_str(), O_WRONLY | flags);
		if (descriptor < 0)
			continue;
		struct stat held;
		if (::fstat(descriptor, &held) == 0 && sameFile(held, named) && held.st_nlink == 1 &&
			(marked(descriptor, name, held) || madeUnmarked(held)) && heldByNoOne(descriptor) &&
			::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
			::unlinkat(folder, candidate.c_str(), 0);
		::close(descriptor);
	}
}

// The mask of the mode of the files the program makes, as the kernel
// keeps it; read, not set and put back, which would change it for a moment
// for every thread.
mode_t creationMask()
{
	mode_t mask = 022;
	if (FILE* status = std::fopen("/proc/self/status", "re"))
	{
		char line[256];
		unsigned int value = 0;
		while (std::fgets(line, sizeof line, status))
			if (std::sscanf(line, "Umask: %o", &value) == 1)
			{
				mask = mode_t(value & 0777);
				break;
			}
		std::fclose(status);
	}
	return mask;
}

// Reads an extended attribute list or value by one of the calls below,
// which take a buffer and its size and answer the length, -1 on error.
template <typename Read>
bool readAll(Read read, std::vector<char>& into)
{
	// What changes between the size asked and the read is asked again.
	for (int attempt = 0; attempt < 8; ++attempt)
	{
		const ssize_t size = read(nullptr, 0);
		if (size < 0)
			return false;
		into.resize(size_t(size));
		const ssize_t length = read(into.data(), into.size());
		if (length >= 0)
		{
			into.resize(size_t(length));
			return true;
		}
		if (errno != ERANGE)
			return false;
	}
	errno = ERANGE;
	return false;
}

// Where a file keeps the access control list that gives more than its mode.
const char* const ACCESS_ACL = "system.posix_acl_access";

// Takes from the new file the access control list a default one of its
// folder gave it when it was made (0 then, or the errno): the kernel gives
// one to a file made in such a folder, whatever the file replaced had.
int removeAccessAcl(int descriptor)
{
	if (::fgetxattr(descriptor, ACCESS_ACL, nullptr, 0) < 0)
		return errno == ENODATA || errno == EOPNOTSUPP ? 0 : errno;
	return ::fremovexattr(descriptor, ACCESS_ACL) == 0 || errno == ENODATA ? 0 : errno;
}

// Whether the file open at descriptor (O_PATH) has an access control list,
// or may have one as far as can be told.
bool hasAccessAcl(int descriptor)
{
	return ::getxattr(reopened(descriptor).c_str(), ACCESS_ACL, nullptr, 0) >= 0 ||
		(errno != ENODATA && errno != EOPNOTSUPP);
}

// The access the older file gives (its ACL, or none where it has none),
// and the extended attributes it has that the runner may set, given to the
// new file; an empty string, or the reason they cannot be given. The
// security modules' attributes are theirs to set (a write into the file
// drops security.capability).
std::string giveAttributes(int older, int to, const std::string& path)
{
	const std::string source = reopened(older);
	std::vector<char> names;
	if (!readAll([&](char* list, size_t size) { return ::listxattr(source.c_str(), list, size); }, names))
	{
		// A file system without them has none to give, and gave the new
		// file none.
		if (errno == EOPNOTSUPP)
			return std::string();
		return "Failed to read the extended attributes of " + path + because(errno);
	}
	bool acl = false;
	for (size_t at = 0; at < names.size();)
	{
		const std::string attribute(&names[at], ::strnlen(&names[at], names.size() - at));
		at += attribute.size() + 1;
		if (attribute.empty() || attribute == PRIVILEGED_MARK || attribute == OWNERS_MARK ||
			attribute.compare(0, 9, "security.") == 0)
			continue;
		const std::string what = attribute == ACCESS_ACL
			? "access control list (" + attribute + ")"
			: "extended attribute " + attribute;
		std::vector<char> value;
		if (!readAll([&](char* bytes, size_t size) { return ::getxattr(source.c_str(), attribute.c_str(), bytes, size); },
				value))
		{
			// Removed meanwhile.
			if (errno == ENODATA)
				continue;
			return "Failed to read the " + what + " of " + path + because(errno);
		}
		if (::fsetxattr(to, attribute.c_str(), value.data(), value.size(), 0) != 0)
			return "Failed to give the new file of " + path + " the older one's " + what + because(errno);
		acl = acl || attribute == ACCESS_ACL;
	}
	// Without one, the older file gives no one more than its mode does: nor
	// does the new file, whatever its folder's default ACL gave it.
	if (!acl)
		if (const int error = removeAccessAcl(to))
			return "Failed to take from the new file of " + path +
				" the access control list its folder gave it, which the older one has not" + because(error);
	return std::string();
}

// Where a chain of links at path leads, as its text says; for a message.
std::string ledTo(const std::string& path)
{
	std::string at = path;
	for (int hop = 0; hop < 40; ++hop)
	{
		struct stat info;
		char target[PATH_MAX];
		if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
			break;
		const ssize_t length = ::readlink(at.c_str(), target, sizeof target);
		if (length <= 0 || size_t(length) >= sizeof target)
			break;
		const std::string to(target, size_t(length));
		const size_t slash = at.rfind('/');
		at = to[0] == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
	}
	return at;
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
	// there), whether a file was there before it, and whether the path is
	// a link that reached no file.
	bool made = false;
	bool older = false;
	bool link = false;
	// The new file's name once it has one, and its mark.
	std::string temporaryName;
	const char* marker = nullptr;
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
			older ? "the older file there is kept"
			: made ? "the link there is kept and no file is left where it leads"
			: link ? "the link there is kept"
				   : "no file is left there"));
	};

	// The file as the kernel reaches it, by its rules for links
	// (fs.protected_symlinks among them): a link is never followed here.
	reached = ::open(path.c_str(), O_PATH | O_CLOEXEC);
	if (reached < 0 && errno == ENOENT)
	{
		struct stat there;
		if (::lstat(path.c_str(), &there) == 0 && S_ISLNK(there.st_mode))
		{
			// A link to a file not yet there: the file is made, as an open
			// for writing makes it, and the link stays a link.
			link = true;
			reached = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
			if (reached < 0)
			{
				const int error = errno;
				return giveUp("Failed to make the file the link " + path + " names in its folder " +
					folderOf(ledTo(path)) + because(error));
			}
			made = true;
		}
		else
			errno = ENOENT;
	}
	if (reached < 0 && errno != ENOENT)
	{
		const std::string reason = "Failed to open " + path + because(errno);
		// What is there is kept: no file was reached, only a link where
		// the kernel would not go on (a loop, a chain too long, a link it
		// does not follow).
		struct stat there;
		if (::lstat(path.c_str(), &there) == 0)
		{
			link = S_ISLNK(there.st_mode);
			older = !link;
		}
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
		folderPath = folderOf(path);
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
	// the runner alone until it has the older file's access, and marked as
	// a capture's before it has a name, or as soon as it is made. A copy
	// holds it open and locked until it is in place. Made for no older
	// file, an unnamed new file gets what any new file there gets: the
	// folder's default ACL, else the mode less the mask. A named one gets
	// the mode of a new file at the end, from the mask alone: what the
	// folder's default ACL gave it, made with another mode, is taken away.
	const mode_t mode = reached >= 0 ? 0600 : 0666;
	temporary = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
	if (temporary >= 0)
	{
		marker = mark(temporary, name);
		::flock(temporary, LOCK_EX | LOCK_NB);
	}
	else if (errno == EOPNOTSUPP || errno == EISDIR)
	{
		for (int which = 0; temporary < 0 && which < NEW_NAMES; ++which)
		{
			const std::string candidate = newName(name, which);
			temporary =
				::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, UNMARKED_MODE);
			if (temporary < 0)
			{
				if (errno != EEXIST)
					break;
				continue;
			}
			marker = mark(temporary, name);
			::flock(temporary, LOCK_EX | LOCK_NB);
			// Something else may have taken the name meanwhile; then what
			// is there is not this capture's.
			struct stat held;
			if (::fstat(temporary, &held) != 0 || ::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
				!sameFile(held, named))
			{
				::close(temporary);
				temporary = -1;
				marker = nullptr;
				errno = EEXIST;
				continue;
			}
			temporaryName = candidate;
		}
	}
	if (temporary < 0)
		return giveUp("Failed to make a new file for " + path + " in its folder " + folderPath + because(errno));
	// Marked, the named new file is opened to its owner, so that the mark
	// can be read (see UNMARKED_MODE).
	if (!temporaryName.empty() && marker && ::fchmod(temporary, 0600) != 0)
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
		// The older file's owner and group first, so that the access its
		// ACL gives the owning group goes to that group alone; then the
		// ACL and the other attributes; then its mode, which a change of
		// owner would have cleared of its set-id bits, and whose group
		// bits are the ACL's mask, which the ACL set already. A runner
		// other than root may give the new file neither another user nor
		// a group not its own, and a file system may answer the change
		// with success and make none (bindfs -o chown-ignore): what the
		// new file has is read back, and the older file is kept rather
		// than taken from its owner. Its group may be left out only where
		// the older file gives it just what it gives others, has no ACL
		// (whose owning group's entry would meet other people) and is not
		// set-gid (whoever ran it would be given the new file's group):
		// the new file's group, the runner's or a set-gid folder's, then
		// gains nothing, and the members of the older one, now others,
		// lose nothing. Where it gives its group less than others, they
		// would gain.
		const int refusal = ::fchown(temporary, file.st_uid, file.st_gid) == 0 ? 0 : errno;
		struct stat given;
		if (::fstat(temporary, &given) != 0)
			return giveUp("Failed to give the new file of " + path + " the older one's owner" + because(errno));
		// The system's answer where it refused, else what the new file has.
		const auto why = [&](const char* what, unsigned int has) {
			return refusal != 0 ? because(refusal) : std::string(": it has ") + what + " " + std::to_string(has);
		};
		if (given.st_uid != file.st_uid)
			return giveUp(lang::Format("Failed to give the new file of {0} the older one's owner (uid {1})", path,
							  std::to_string(file.st_uid)).format() +
				why("uid", given.st_uid));
		const mode_t group = (file.st_mode >> 3) & 07;
		const mode_t others = file.st_mode & 07;
		if (given.st_gid != file.st_gid && (group != others || (file.st_mode & S_ISGID) != 0 || hasAccessAcl(reached)))
			return giveUp(lang::Format("Failed to give the new file of {0} the older one's group (gid {1})", path,
							  std::to_string(file.st_gid)).format() +
				why("gid", given.st_gid));
		const std::string refused = giveAttributes(reached, temporary, path);
		if (!refused.empty())
			return giveUp(refused);
		// The kernel takes the set-gid bit from a change of mode by a runner
		// not in the file's group, and says nothing: a new file without it
		// has not the older one's mode.
		struct stat kept;
		if (::fchmod(temporary, file.st_mode & 07777) != 0 || ::fstat(temporary, &kept) != 0)
			return giveUp("Failed to give the new file of " + path + " the older one's mode" + because(errno));
		if ((kept.st_mode & 07777) != (file.st_mode & 07777))
			return giveUp(lang::Format("Failed to give the new file of {0} the older one's mode ({1}): it has {2}{3}",
				path, octal(file.st_mode & 07777), octal(kept.st_mode & 07777),
				(file.st_mode & ~kept.st_mode & S_ISGID) != 0
					? lang::Format(", as the set-gid bit stays only for a member of the file's group (gid {0})",
						  std::to_string(kept.st_gid)).format()
					: std::string()).format());
	}
	else if (!temporaryName.empty())
	{
		const int error = removeAccessAcl(temporary);
		if (error != 0 || ::fchmod(temporary, 0666 & ~creationMask()) != 0)
			return giveUp("Failed to give the new file of " + path + " the mode of a new file" +
				because(error != 0 ? error : errno));
	}
	// Synced before it takes the older file's place, which it then does
	// whole; the descriptor, and with it the lock, is held until then.
	if (::fsync(temporary) != 0)
		return giveUp("Failed to write " + path + because(errno));
	for (int which = 0; temporaryName.empty() && which < NEW_NAMES; ++which)
	{
		const std::string candidate = newName(name, which);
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
	// The file in place is no leftover: it keeps no mark, and so a later
	// capture, which gives its attributes to its new file, gives none.
	if (marker)
		::fremovexattr(temporary, marker);
	::close(temporary);
	::close(folder);
	if (reached >= 0)
		::close(reached);
}

} // framework
