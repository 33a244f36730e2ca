#ifndef PF_VIDEOPLAYER_H
#define PF_VIDEOPLAYER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/VideoPlayerListener.h>
#include <string>

namespace framework
{
class OSInterface;
}

namespace pf
{

/**
 * Plays a playlist of movies full screen over the game and tells its
 * listeners when each is prepared, started and ended, when the playlist
 * ended and when the user cancelled. Movies are files under the bundle
 * root. They draw into the game window when there is one on an X server,
 * and nowhere otherwise.
 *
 * Playback needs a turn on every refresh of the shell's run loop, also
 * while the game has stopped its frame loop for the video: the shell calls
 * pollAll(). When a playlist ends or is cancelled, the frame loop restarts
 * through the OS interface the shell registered. Main thread only.
 */
class VideoPlayer : public lang::Object
{
public:
	class VideoPlayerImpl;

	VideoPlayer();
	~VideoPlayer() override;

	void addListener(VideoPlayerListener* listener);
	/** The playlist becomes that one file, with the user's controls. */
	void setSource(const std::string& path);
	/** Plays the playlist from its first item. */
	void play();
	void show();

	/** The platform half, with the rest of the playlist operations. */
	VideoPlayerImpl& impl() { return *m_impl; }

	/** Lets every player handle what its movie did since the last call. */
	static void pollAll();

	/** The OS interface whose frame loop a finished playlist restarts; null for none. */
	static void setOSInterface(framework::OSInterface* os);

private:
	lang::Ptr<VideoPlayerImpl> m_impl;
};

} // pf

#endif
