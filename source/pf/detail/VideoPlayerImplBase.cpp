/*
 * Holds the playlist and listener announcements shared by every platform. setSource replaces the
 * playlist and resets the index, and playStart plays from the first item. The platform calls the
 * announce methods as a movie progresses. announceVideoEnded moves to the next item, or, when play
 * fails or nothing is left, closes and announces the end of the playlist. Looping wraps to the
 * start instead of ending.
 */
#include "VideoPlayerImplBase.h"

#include <lang/Ptr.h>

namespace pf
{

VideoPlayerImplBase::VideoPlayerImplBase(VideoPlayer* owner) :
	m_owner(owner),
	m_index(0),
	m_looping(false)
{
}

VideoPlayerImplBase::~VideoPlayerImplBase()
{
}

template <class F>
void VideoPlayerImplBase::tell(F f)
{
	// A detached player tells nobody.
	if (!m_owner)
		return;
	// A listener may come or go, or release the player, while one is told.
	lang::Ptr<VideoPlayerImplBase> self(this);
	// The loop walks a copy but checks the live set and the owner before each call, because a
	// listener may detach the player.
	const std::set<VideoPlayerListener*> listeners = m_listeners;
	for (VideoPlayerListener* listener : listeners)
		if (m_owner && m_listeners.count(listener))
			f(*listener);
}

VideoPlayerPlayListItem VideoPlayerImplBase::currentItem() const
{
	// Past the last item, or before any source is set, this gives a default item.
	if (m_index >= 0 && m_index < static_cast<int>(m_playlist.size()))
		return m_playlist[static_cast<size_t>(m_index)];
	return VideoPlayerPlayListItem();
}

bool VideoPlayerImplBase::playStart()
{
	// Playback always restarts from the first item.
	m_index = 0;
	return playTheNextPlayListItemIfAvailable();
}

void VideoPlayerImplBase::announceVideoPreparing(const std::string&)
{
	// The path argument is unused; listeners get the current item.
	const VideoPlayerPlayListItem item = currentItem();
	tell([&](VideoPlayerListener& l) { l.onVideoPreparing(*m_owner, item); });
}

void VideoPlayerImplBase::announceVideoStarted()
{
	const VideoPlayerPlayListItem item = currentItem();
	tell([&](VideoPlayerListener& l) { l.onVideoStarted(*m_owner, item); });
}

void VideoPlayerImplBase::announceVideoEnded(VideoPlayerListener::PlaybackEndReason reason, float position,
	float duration)
{
	// Keeps this object alive if a listener releases the player, because the index still has to
	// advance afterwards.
	lang::Ptr<VideoPlayerImplBase> self(this);
	const VideoPlayerPlayListItem item = currentItem();
	tell([&](VideoPlayerListener& l) { l.onVideoEnded(*m_owner, item, reason, position, duration); });
	// The index moves only after the listeners have heard, so they receive the item that ended.
	++m_index;
	// A failed play of the next item also ends the playlist.
	if (!playTheNextPlayListItemIfAvailable())
		announceVideoPlaylistEnded();
}

void VideoPlayerImplBase::announceVideoPlaylistEnded()
{
	lang::Ptr<VideoPlayerImplBase> self(this);
	// The player is closed before the listeners hear. The copy keeps their argument fixed even if
	// a listener sets a new source.
	close();
	const std::vector<VideoPlayerPlayListItem> playlist = m_playlist;
	tell([&](VideoPlayerListener& l) { l.onVideoPlaylistEnded(*m_owner, playlist); });
}

void VideoPlayerImplBase::announceVideoCancelled()
{
	tell([&](VideoPlayerListener& l) { l.onVideoCancelled(*m_owner); });
}

void VideoPlayerImplBase::setLooping(bool looping)
{
	m_looping = looping;
}

void VideoPlayerImplBase::addListener(VideoPlayerListener* listener)
{
	if (listener)
		m_listeners.insert(listener);
}

void VideoPlayerImplBase::removeListener(VideoPlayerListener* listener)
{
	if (listener)
		m_listeners.erase(listener);
}

void VideoPlayerImplBase::setFullscreen()
{
}

void VideoPlayerImplBase::setSize(int, int, int, int)
{
}

void VideoPlayerImplBase::setSource(const std::string& path)
{
	// A bare path plays as a USER_CONTROL item.
	setSource(VideoPlayerPlayListItem(path, VideoPlayerPlayListItem::USER_CONTROL));
}

void VideoPlayerImplBase::setSource(const VideoPlayerPlayListItem& item)
{
	m_index = 0;
	m_playlist.assign(1, item);
}

void VideoPlayerImplBase::setSource(const std::vector<VideoPlayerPlayListItem>& playlist)
{
	m_index = 0;
	m_playlist = playlist;
}

bool VideoPlayerImplBase::isPlayListEnded()
{
	// An empty playlist counts as ended at once, even when looping, since the wrap resets to index
	// 0, which is still not below size 0.
	return m_index >= static_cast<int>(m_playlist.size());
}

bool VideoPlayerImplBase::playTheNextPlayListItemIfAvailable()
{
	if (m_looping && isPlayListEnded())
		m_index = 0;
	if (isPlayListEnded())
		return false;
	const VideoPlayerPlayListItem item = m_playlist[static_cast<size_t>(m_index)];
	// Only USER_CONTROL items give the player controls.
	return play(item.path, item.type == VideoPlayerPlayListItem::USER_CONTROL);
}

} // pf
