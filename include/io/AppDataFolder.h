#ifndef IO_APPDATAFOLDER_H
#define IO_APPDATAFOLDER_H

#include <cstdint>
#include <string>

namespace io
{

/**
 * Entries of the app-data root other than whole reads and saves (those are
 * io::AppDataInputStream and io::AppDataOutputStream): what is there, moving
 * an entry aside, appending to a log, making folders. Like the streams, none
 * of them follows a link below the root, and names are checked as they are
 * (a name that leads outside the root throws io::IOException).
 */
class AppDataFolder
{
public:
	enum Kind
	{
		/** Nothing by that name. */
		NONE,
		/** A regular file, the only kind the streams read. */
		REGULAR,
		FOLDER,
		/** A link, a FIFO, a device or a socket. */
		OTHER,
		/**
		 * It could not be looked at (no access to a folder on the way, no
		 * descriptor left, an I/O error): there may well be a file.
		 */
		UNKNOWN,
	};

	/** What name is, without following a link; NONE also when a folder on the way is missing. */
	static Kind kindOf(const std::string& name);

	/** The size of the regular file name; -1 when it is none. */
	static int64_t sizeOf(const std::string& name);

	/**
	 * Renames from to to (replacing to when it is no non-empty folder) and
	 * syncs the folder. Throws io::IOException when the rename fails.
	 */
	static void rename(const std::string& from, const std::string& to);

	/** How many set-aside copies a name has room for (see setAside). */
	static const int MAX_SET_ASIDE = 10;

	/** The name of set-aside copy index of name: name.bad for 0, then name.bad.1 and on. */
	static std::string setAsideName(const std::string& name, int index);

	/**
	 * Moves name, which did not load for the reason why, to the first of its
	 * MAX_SET_ASIDE set-aside names (setAsideName) with nothing there, and
	 * syncs the folder; an older copy is never replaced. Logs under logTag
	 * where it went, or why it could not go (the rename failed, or every
	 * name is taken). Nothing written later may replace the only copy of
	 * what it held: when it could not be moved (false), it must not be
	 * written over either (io::KeptFiles keeps that rule).
	 */
	static bool setAside(const std::string& name, const std::string& why, const char* logTag);

	/**
	 * Appends bytes to the regular file name, made when missing (mode 0600),
	 * whole or not at all: when they do not all fit (a full disk, a file
	 * size limit), what did is cut off again. Throws io::IOException when
	 * the bytes were not appended, also for a name that is a link or a FIFO.
	 */
	static void append(const std::string& name, const std::string& bytes);

	/**
	 * Appends line, which ends in a newline, to the text file name as
	 * append does, as a line of its own: when the file does not end in a
	 * newline (its last line was cut short by a crash or a power loss in
	 * the middle of an append, or by hand), a newline goes first, so the
	 * fragment stays a line by itself, as it was, and the new line is whole.
	 */
	static void appendLine(const std::string& name, const std::string& line);

	/** Makes the folders that name lies in, where missing. Throws io::IOException when one cannot be made. */
	static void makeFolders(const std::string& name);

	/**
	 * The folder name itself, opened for reading (close-on-exec) for the
	 * caller to hold and close; made first with mode when missing, as are
	 * the folders it lies in. -1 with errno set when it cannot be opened:
	 * ENOTDIR for a link (never followed), a file or a FIFO, EACCES for a
	 * folder the program may not read.
	 */
	static int openFolder(const std::string& name, unsigned mode);

	/** The full path of name, for messages. */
	static std::string pathOf(const std::string& name);
};

} // io

#endif
