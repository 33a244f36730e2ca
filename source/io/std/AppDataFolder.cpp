/*
 * Carries out the app-data folder's file operations, each through an AppDataEntry built for the
 * call: classify a name, size it, rename, set a damaged file aside, append, and make or open
 * folders. The entry checks the name against the root and opens the folders on the way without
 * following links, so every action here works on the folder holding the name. Renames sync the
 * target's folder, and the source's folder too when the two differ, so the move survives a power
 * loss. Appends go through one helper that writes all the text or cuts the file back.
 */
#include <io/AppDataFolder.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/detail/RootPath.h>
#include <io/detail/Roots.h>
#include <io/std/AppDataEntry.h>
#include <lang/log.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io
{

namespace
{

// ownLine opens for reading as well as writing, because pread must look at the file's last byte.
void appendTo(const std::string& name, const std::string& bytes, bool ownLine)
{
	AppDataEntry entry(name);
	// Without waiting: a FIFO with no reader fails here when only written,
	// and any FIFO is refused below.
	const int descriptor = entry.open((ownLine ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NONBLOCK, 0600);
	if (descriptor < 0)
	{
		const int error = errno;
		throw IOException(lang::Format("Failed to open {0} for appending, with errno {1}", entry.path(), error));
	}
	struct stat info;
	int error = 0;
	if (fstat(descriptor, &info) != 0)
		error = errno;
	else if (!S_ISREG(info.st_mode))
		error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
	// A line cut short keeps its own line; the new one must not run on from it.
	std::string text;
	// For a file "abc" of size 3, pread reads 'c' at offset 2, so the line is written as "\n"
	// followed by the new text.
	if (error == 0 && ownLine && info.st_size > 0)
	{
		char last = '\n';
		if (pread(descriptor, &last, 1, info.st_size - 1) < 0)
			error = errno;
		else if (last != '\n')
			text = "\n";
	}
	text += bytes;
	size_t done = 0;
	// Partial writes are resumed and EINTR is retried. A write of 0 bytes is taken as EIO, so the
	// loop cannot spin.
	while (error == 0 && done < text.size())
	{
		const ssize_t n = ::write(descriptor, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			error = n < 0 ? errno : EIO;
		else
			done += static_cast<size_t>(n);
	}
	// A part of the bytes would run into whatever is appended next.
	if (error != 0 && done > 0 && ftruncate(descriptor, info.st_size) != 0)
	{
		const int cut = errno;
		::close(descriptor);
		throw IOException(lang::Format("Failed to append to {0} (errno {1}), and the {2} bytes written could not be "
			"cut off again (errno {3})", entry.path(), error, std::to_string(done), cut));
	}
	::close(descriptor);
	if (error != 0)
		throw IOException(lang::Format("Failed to append to {0}, with errno {1}", entry.path(), error));
}

// Nothing there, as opposed to a place that could not be looked at.
bool missing(int error)
{
	return error == ENOENT || error == ENOTDIR;
}

} // namespace

AppDataFolder::Kind AppDataFolder::kindOf(const std::string& name)
{
	AppDataEntry entry(name);
	struct stat info;
	// An empty leaf means the name is a folder, so the answer depends only on whether that folder
	// opened.
	if (entry.leaf().empty())
		return entry.folder() >= 0 ? FOLDER : missing(entry.folderError()) ? NONE : UNKNOWN;
	if (!entry.status(info))
		return missing(errno) ? NONE : UNKNOWN;
	if (S_ISREG(info.st_mode))
		return REGULAR;
	return S_ISDIR(info.st_mode) ? FOLDER : OTHER;
}

int64_t AppDataFolder::sizeOf(const std::string& name)
{
	AppDataEntry entry(name);
	struct stat info;
	// Returns -1 for anything that is not a regular file, and also when the name cannot be
	// examined.
	if (!entry.status(info) || !S_ISREG(info.st_mode))
		return -1;
	return static_cast<int64_t>(info.st_size);
}

void AppDataFolder::rename(const std::string& from, const std::string& to)
{
	AppDataEntry source(from);
	AppDataEntry target(to);
	if (!source.renameTo(target))
	{
		const int error = errno;
		throw IOException(lang::Format("Failed to rename {0} to {1}, with errno {2}", source.path(), target.path(),
			error));
	}
	target.syncFolder();
	// When both entries share a parent, the target's sync already covered it.
	if (PathName(source.path()).parent().toString() != std::string(PathName(target.path()).parent().toString()))
		source.syncFolder();
}

std::string AppDataFolder::setAsideName(const std::string& name, int index)
{
	// With name "save", index 0 gives "save.bad" and index 2 gives "save.bad.2".
	return index == 0 ? name + ".bad" : name + ".bad." + std::to_string(index);
}

bool AppDataFolder::setAside(const std::string& name, const std::string& why, const char* logTag)
{
	std::string failure;
	try
	{
		AppDataEntry source(name);
		// Tries the names in index order. A rename without replace never overwrites an older copy:
		// EEXIST moves on to the next name, and any other error ends the search.
		for (int index = 0; index < MAX_SET_ASIDE; ++index)
		{
			const std::string aside = setAsideName(name, index);
			AppDataEntry target(aside);
			// An older copy may hold older progress: the next free name it is.
			if (source.renameTo(target, false))
			{
				target.syncFolder();
				lang::log::log(logTag, __FILE__, __func__, __LINE__, lang::log::WARNING,
					"%s did not load (%s); it is kept as %s", name.c_str(), why.c_str(), target.path().c_str());
				return true;
			}
			const int error = errno;
			if (error != EEXIST)
			{
				failure = lang::Format("Failed to rename {0} to {1}, with errno {2}", source.path(), target.path(),
					error).format();
				break;
			}
		}
		// Still empty here only when every name up to MAX_SET_ASIDE - 1 answered EEXIST.
		if (failure.empty())
			failure = "every name for a copy set aside, " + setAsideName(name, 0) + " to "
				+ setAsideName(name, MAX_SET_ASIDE - 1) + ", is taken";
	}
	catch (const lang::Exception& e)
	{
		failure = e.what();
	}
	lang::log::log(logTag, __FILE__, __func__, __LINE__, lang::log::ERROR,
		"%s did not load (%s) and could not be moved aside, so it is not saved over: %s", name.c_str(), why.c_str(),
		failure.c_str());
	return false;
}

void AppDataFolder::append(const std::string& name, const std::string& bytes)
{
	appendTo(name, bytes, false);
}

void AppDataFolder::appendLine(const std::string& name, const std::string& line)
{
	appendTo(name, line, true);
}

void AppDataFolder::makeFolders(const std::string& name)
{
	AppDataEntry entry(name, true);
	if (entry.folder() < 0)
		throw IOException(lang::Format("Failed to make the folders of {0}, with errno {1}", entry.path(),
			entry.folderError()));
}

int AppDataFolder::openFolder(const std::string& name, unsigned mode)
{
	// makeFolders is true, so folders above the leaf are made when they are missing.
	AppDataEntry entry(name, true);
	const int flags = O_RDONLY | O_DIRECTORY;
	int descriptor = entry.open(flags);
	// Creates the leaf only when it alone is missing and its holding folder is open. In every
	// other case the open's own result stands.
	if (descriptor >= 0 || errno != ENOENT || entry.folder() < 0)
		return descriptor;
	// Made by someone else meanwhile: whatever it is, it is opened as found.
	if (::mkdirat(entry.folder(), entry.leaf().c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
		return -1;
	return entry.open(flags);
}

std::string AppDataFolder::pathOf(const std::string& name)
{
	// Only joins and checks the name; nothing is opened.
	return detail::pathUnderRoot(detail::appdataPath(), name);
}

} // io
