#ifndef IO_STD_APPDATAENTRY_H
#define IO_STD_APPDATAENTRY_H

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace io
{

/**
 * A name under the app-data root, reached without following a link below
 * the root: the folders between the root and the name are opened one at a
 * time with O_NOFOLLOW, and the name itself is opened, renamed or examined
 * relative to the folder that holds it. A link that someone put into the
 * root therefore never leads a read, a save or a rename out of it. The root
 * is the folder the program holds (io::detail::holdAppdataFolder), wherever
 * it has been moved since; without a hold, the one its path names, followed
 * as given: the player chose it.
 *
 * Names are checked as io::detail::pathUnderRoot checks them.
 */
class AppDataEntry
{
public:
	/**
	 * Opens the folder holding name. With makeFolders, missing folders below
	 * the root are made. Throws io::IOException only for a name that leads
	 * outside the root; any other failure is kept in folderError().
	 */
	explicit AppDataEntry(const std::string& name, bool makeFolders = false);
	~AppDataEntry();

	AppDataEntry(const AppDataEntry&) = delete;
	AppDataEntry& operator=(const AppDataEntry&) = delete;

	/** The full normalised path, for messages. */
	const std::string& path() const { return m_path; }

	/** The last piece of the name; empty when the name denotes a folder ("", "/", "sub/"). */
	const std::string& leaf() const { return m_leaf; }

	/** The holding folder's descriptor; -1 when it could not be opened. */
	int folder() const { return m_folder; }

	/** errno of opening the holding folder; 0 when it is open. */
	int folderError() const { return m_folderError; }

	/**
	 * openat of the name with O_NOFOLLOW and O_CLOEXEC added: a descriptor,
	 * or -1 with errno set (ELOOP for a link, EISDIR for a name that
	 * denotes a folder).
	 */
	int open(int flags, mode_t mode = 0) const;

	/** fstatat without following a link; false with errno set on failure. */
	bool status(struct stat& out) const;

	/**
	 * Renames this entry to to, both relative to their folders; false with
	 * errno set. Without replace, an entry already there is left alone and
	 * the rename fails with EEXIST.
	 */
	bool renameTo(const AppDataEntry& to, bool replace = true) const;

	/** Removes this entry when it is no folder; false with errno set. */
	bool remove() const;

	/**
	 * fsync of the holding folder, so that a rename in it survives a power
	 * loss; false with errno set. A folder the program may not read cannot be
	 * synced by it, and counts as synced.
	 */
	bool syncFolder() const;

private:
	std::string m_path;
	std::string m_leaf;
	int m_folder;
	int m_folderError;

	bool usable() const;
};

} // io

#endif
