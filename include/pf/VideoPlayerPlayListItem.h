#ifndef PF_VIDEOPLAYERPLAYLISTITEM_H
#define PF_VIDEOPLAYERPLAYLISTITEM_H

#include <string>

namespace pf
{

/** One movie of a playlist. */
struct VideoPlayerPlayListItem
{
	/** The type that lets the user control playback. */
	enum { USER_CONTROL = 2 };

	VideoPlayerPlayListItem() : type(0) {}
	VideoPlayerPlayListItem(const std::string& path, int type) : path(path), type(type) {}

	/** A file name under the bundle root. */
	std::string path;
	int type;
};

} // pf

#endif
