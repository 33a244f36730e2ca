#ifndef PF_LINUX_VIDEOPLAYERIMPL_H
#define PF_LINUX_VIDEOPLAYERIMPL_H

#include "../detail/VideoPlayerImplBase.h"
#include "VideoPlayerDelegate_linux.h"
#include <pf/VideoPlayer.h>
#include <memory>

namespace pf
{

/** The playlist player over one VideoPlayerDelegate, created on first need and dropped by close(). */
class VideoPlayer::VideoPlayerImpl : public VideoPlayerImplBase
{
public:
	explicit VideoPlayerImpl(VideoPlayer* owner);
	~VideoPlayerImpl() override;

	bool play(const std::string& path, bool userControl) override;
	void show() override;
	void hide() override;
	void close() override;

	void announceVideoPlaylistEnded() override;
	void announceVideoCancelled() override;

	/** The close button: stops the movie and announces only the cancel. */
	void closeButtonClicked();

	/** Handles what the movie did since the last call; the frame's turn of this player. */
	void poll();

	VideoPlayerDelegate* delegate() { return m_delegate.get(); }

private:
	std::unique_ptr<VideoPlayerDelegate> m_delegate;

	VideoPlayerDelegate& createDelegate();
	/** The game stopped its frame loop for the video; it runs again now. */
	void restartFrameLoop();
};

} // pf

#endif
