#ifndef PF_DETAIL_VIDEOPLAYERIMPLBASE_H
#define PF_DETAIL_VIDEOPLAYERIMPLBASE_H

#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerListener.h>
#include <lang/Object.h>
#include <set>
#include <string>
#include <vector>

namespace pf
{

/**
 * The playlist and the announcements, the same on every platform; a
 * platform adds how one movie is played, shown, hidden and closed.
 */
class VideoPlayerImplBase : public lang::Object
{
public:
	explicit VideoPlayerImplBase(VideoPlayer* owner);
	~VideoPlayerImplBase() override;

	/** Plays one movie; true when it was started. */
	virtual bool play(const std::string& path, bool userControl) = 0;
	virtual void show() = 0;
	virtual void hide() = 0;
	virtual void close() = 0;

	virtual bool playStart();

	virtual void announceVideoPreparing(const std::string& path);
	virtual void announceVideoStarted();
	virtual void announceVideoEnded(VideoPlayerListener::PlaybackEndReason reason, float position, float duration);
	virtual void announceVideoPlaylistEnded();
	virtual void announceVideoCancelled();

	virtual void setLooping(bool looping);
	virtual void addListener(VideoPlayerListener* listener);
	virtual void removeListener(VideoPlayerListener* listener);

	/** Playback is always full screen here. */
	virtual void setFullscreen();
	virtual void setSize(int x, int y, int width, int height);

	virtual void setSource(const std::string& path);
	virtual void setSource(const VideoPlayerPlayListItem& item);
	virtual void setSource(const std::vector<VideoPlayerPlayListItem>& playlist);

	virtual bool isPlayListEnded();
	virtual bool playTheNextPlayListItemIfAvailable();

	/** The owner is going away: nobody is told anything any more. */
	void detach() { m_owner = nullptr; }

	const std::vector<VideoPlayerPlayListItem>& playlist() const { return m_playlist; }
	int index() const { return m_index; }

protected:
	VideoPlayer* m_owner;
	std::set<VideoPlayerListener*> m_listeners;
	std::vector<VideoPlayerPlayListItem> m_playlist;
	int m_index;
	bool m_looping;

private:
	VideoPlayerPlayListItem currentItem() const;
	/** Calls f for each listener, in the set's order, that is still listening when its turn comes. */
	template <class F> void tell(F f);
};

} // pf

#endif
