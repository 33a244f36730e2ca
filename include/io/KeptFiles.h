#ifndef IO_KEPTFILES_H
#define IO_KEPTFILES_H

#include <map>
#include <string>

namespace io
{

/**
 * The files of the app-data root that did not load and must stay as they
 * are, and the one rule that decides it. A file the program reads and later
 * saves over may be the only copy of what it held. When its content does
 * not load, it is set aside (io::AppDataFolder::setAside) before anything is
 * saved in its place, unless it is empty and holds nothing. When it cannot
 * be set aside, or cannot be read at all for a reason other than its content
 * (no access, an I/O error, no descriptor left), it stays where it is: it is
 * kept here, and every save over it is refused while this object lives.
 *
 * Files are known by their full path, so another data root starts clean.
 * Not thread-safe: an owner shared by threads guards it.
 */
class KeptFiles
{
public:
	enum Outcome
	{
		/** There is nothing by that name. */
		MISSING,
		/** Moved aside: a save may go where it was. */
		SET_ASIDE,
		/** An empty file, which holds nothing to keep: a save may replace it. */
		EMPTY,
		/** It stays as it is, and saves over it are refused. */
		KEPT,
	};

	/**
	 * name was read and did not load for the reason why (its text, its
	 * size), or its place holds no regular file (a link, a FIFO, a folder).
	 * Logged under logTag.
	 */
	Outcome damaged(const std::string& name, const std::string& why, const char* logTag);

	/**
	 * Reading name failed for the reason why (an exception's text, which may
	 * be empty). Nothing there: MISSING. Something other than a regular file
	 * in its place: as damaged(). A regular file, or a place that cannot be
	 * looked at: KEPT, and logged under logTag. Throws io::IOException for a
	 * name that leads outside the root.
	 */
	Outcome unreadable(const std::string& name, const std::string& why, const char* logTag);

	/** Whether name is kept. */
	bool keeps(const std::string& name) const;

	/**
	 * Whether name is kept; when it is, logs under logTag that refused (such
	 * as "Saving settings.lua refused") and why.
	 */
	bool refuses(const std::string& name, const std::string& refused, const char* logTag) const;

private:
	/** Why each file is kept, by full path. */
	std::map<std::string, std::string> m_kept;

	Outcome keep(const std::string& name, const std::string& why);
};

} // io

#endif
