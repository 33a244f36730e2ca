#ifndef PF_VIDEOPLAYERLISTENER_H
#define PF_VIDEOPLAYERLISTENER_H

#include <pf/VideoPlayerPlayListItem.h>
#include <vector>

namespace pf
{

class VideoPlayer;

/**
 * Hears what a video player does; every operation does nothing unless
 * overridden. Items and playlists come as copies. Not deleted through this
 * interface: the player never owns its listeners.
 */
class VideoPlayerListener
{
public:
	enum PlaybackEndReason
	{
		/** The movie played to its end. */
		ENDED = 0,
		/** The user left playback. */
		USER_EXITED = 2,
		/** The movie could not be played. */
		PLAYBACK_ERROR = 6,
	};

	virtual void onVideoPreparing(VideoPlayer& /*player*/, VideoPlayerPlayListItem /*item*/) {}
	virtual void onVideoStarted(VideoPlayer& /*player*/, VideoPlayerPlayListItem /*item*/) {}
	virtual void onVideoCancelled(VideoPlayer& /*player*/) {}
	/** position and duration in seconds. */
	virtual void onVideoEnded(VideoPlayer& /*player*/, VideoPlayerPlayListItem /*item*/, PlaybackEndReason /*reason*/,
		float /*position*/, float /*duration*/) {}
	virtual void onVideoPlaylistEnded(VideoPlayer& /*player*/, std::vector<VideoPlayerPlayListItem> /*playlist*/) {}

protected:
	~VideoPlayerListener() {}
};

} // pf

#endif
