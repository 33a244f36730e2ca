#ifndef RATINGPROMPT_H
#define RATINGPROMPT_H

/**
 * The rating prompt's memory: how often the game was launched, kept in
 * FILE_NAME in the app-data root, so that a prompt can wait until the
 * player knows the game. Main thread only.
 */
class RatingPrompt
{
public:
	static const char* const FILE_NAME;

	/**
	 * Counts one launch. A missing file counts from 0, and so does one that
	 * holds no count (it does not parse, or is no regular file): that one is
	 * first moved aside as io::KeptFiles says. When it cannot be, or the file
	 * cannot be read at all, it stays and the launch is not counted. A file
	 * that cannot be written is logged.
	 */
	static void appLaunched();

	/** The launches counted so far. */
	static int launchCount();
};

#endif
