#ifndef FRAMEWORK_LINUX_DATAROOTLOCK_H
#define FRAMEWORK_LINUX_DATAROOTLOCK_H

#include <string>

namespace framework
{

/**
 * The claim of one running program on its data root: an exclusive flock,
 * held while the object lives. The kernel drops it when the process ends in
 * any way, kill -9 included, so no stale lock is ever left to clean up.
 *
 * The lock is taken on the root folder itself: a file can be left by a run
 * as another user (root's, with mode 0600) or be replaced by a link, and the
 * lock would be lost for every later run, while the folder is the player's
 * as long as the game can save there. So in a root the program can read, a
 * file ".quarry.lock" (earlier versions locked one) is not looked at. A root
 * it may write and enter but not read cannot be opened for flock; that one
 * is locked by the file ".quarry.lock" in it, made when missing and left
 * there afterwards (removing it would let a copy lock a new file while
 * another still holds the old one). A link at that name is not followed.
 * Where the file cannot be opened either, the root is UNAVAILABLE.
 *
 * Each save replaces its file through NAME.tmp, and a save that finds a
 * NAME.tmp takes it for the leftover of a save cut short and removes it. A
 * second program on the same root would so remove the temporary file the
 * first is still writing and make its own, and the first would rename that
 * one, still empty, over the save. Temporary names of their own would not
 * make two programs safe either: each would save its own, older view of the
 * player's progress over the other's. So a root belongs to one program.
 */
class DataRootLock
{
public:
	enum State
	{
		/** This program holds the root. */
		HELD,
		/** Another program holds it. */
		TAKEN,
		/** The root could not be opened or locked; error() says why. */
		UNAVAILABLE,
	};

	/**
	 * Tries to take the root (an existing folder) without waiting. Nothing
	 * is written there unless the root cannot be read (see above), and the
	 * hold is not inherited by child processes.
	 */
	explicit DataRootLock(const std::string& root);
	~DataRootLock();

	DataRootLock(const DataRootLock&) = delete;
	DataRootLock& operator=(const DataRootLock&) = delete;

	State state() const { return m_state; }

	/** errno of the failure when UNAVAILABLE; 0 otherwise. */
	int error() const { return m_error; }

	/**
	 * The held root folder while HELD, -1 otherwise: open for reading, or
	 * for the names in it only (O_PATH) when it cannot be read. The saves
	 * are to go to it, not to whatever folder the path names later.
	 */
	int descriptor() const { return m_descriptor; }

private:
	int m_descriptor;
	/** The lock file when the root is held by one; -1 otherwise. */
	int m_lockFile;
	State m_state;
	int m_error;
};

} // framework

#endif
