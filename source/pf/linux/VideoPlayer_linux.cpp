/*
 * Connects VideoPlayer to its Linux implementation. Each VideoPlayerImpl enters a process-wide
 * list that pollAll walks, and it owns a VideoPlayerDelegate created on first play or show. poll
 * turns the delegate's events into the base class's announcements. Playlist ends and cancels also
 * restart the game's frame loop through the OS interface given to setOSInterface.
 */
#include "VideoPlayerImpl.h"

#include <framework/OSInterface.h>
#include <lang/Ptr.h>

#include <algorithm>
#include <vector>

namespace pf
{

namespace
{

// Every live player, for the shell's pollAll; main thread only.
std::vector<VideoPlayer::VideoPlayerImpl*>& players()
{
	static std::vector<VideoPlayer::VideoPlayerImpl*> list;
	return list;
}

framework::OSInterface* s_os = nullptr;

} // namespace

VideoPlayer::VideoPlayer() :
	m_impl(new VideoPlayerImpl(this))
{
}

VideoPlayer::~VideoPlayer()
{
	m_impl->detach();
	m_impl->close();
}

void VideoPlayer::addListener(VideoPlayerListener* listener)
{
	m_impl->addListener(listener);
}

void VideoPlayer::setSource(const std::string& path)
{
	m_impl->setSource(path);
}

void VideoPlayer::play()
{
	m_impl->playStart();
}

void VideoPlayer::show()
{
	m_impl->show();
}

void VideoPlayer::pollAll()
{
	// A player told of its movie may create or release players: poll a copy.
	// A released player has already closed its movie, so its poll is empty.
	std::vector<lang::Ptr<VideoPlayerImpl>> live(players().begin(), players().end());
	// The Ptrs in the copy hold each player while its poll runs.
	for (const lang::Ptr<VideoPlayerImpl>& player : live)
		player->poll();
}

void VideoPlayer::setOSInterface(framework::OSInterface* os)
{
	s_os = os;
}

VideoPlayer::VideoPlayerImpl::VideoPlayerImpl(VideoPlayer* owner) :
	VideoPlayerImplBase(owner)
{
	// The constructor adds and the destructor removes, so the list holds only live players.
	players().push_back(this);
}

VideoPlayer::VideoPlayerImpl::~VideoPlayerImpl()
{
	players().erase(std::remove(players().begin(), players().end(), this), players().end());
	m_delegate.reset();
}

VideoPlayerDelegate& VideoPlayer::VideoPlayerImpl::createDelegate()
{
	// The delegate is reused across playlist entries until close drops it.
	if (!m_delegate)
		m_delegate.reset(new VideoPlayerDelegate);
	return *m_delegate;
}

bool VideoPlayer::VideoPlayerImpl::play(const std::string& path, bool userControl)
{
	announceVideoPreparing(path);
	createDelegate().playMovieAtURL(path, userControl);
	// Failures to play come later, through poll, as an end with reason 6.
	return true;
}

void VideoPlayer::VideoPlayerImpl::show()
{
	createDelegate().showThePlayer();
}

void VideoPlayer::VideoPlayerImpl::hide()
{
	// Hiding without a delegate does nothing rather than creating one.
	if (m_delegate)
		m_delegate->hideThePlayer();
}

void VideoPlayer::VideoPlayerImpl::close()
{
	if (!m_delegate)
		return;
	m_delegate->hideThePlayer();
	m_delegate->closePlayer();
	m_delegate.reset();
}

void VideoPlayer::VideoPlayerImpl::closeButtonClicked()
{
	if (!m_delegate)
		return;
	m_delegate->closePlayer();
	announceVideoCancelled();
}

void VideoPlayer::VideoPlayerImpl::announceVideoPlaylistEnded()
{
	// The player is held while listeners run, since a listener may release it.
	lang::Ptr<VideoPlayerImpl> self(this);
	VideoPlayerImplBase::announceVideoPlaylistEnded();
	restartFrameLoop();
}

void VideoPlayer::VideoPlayerImpl::announceVideoCancelled()
{
	lang::Ptr<VideoPlayerImpl> self(this);
	VideoPlayerImplBase::announceVideoCancelled();
	restartFrameLoop();
}

void VideoPlayer::VideoPlayerImpl::restartFrameLoop()
{
	// The frame loop restarts only while an owner remains and an OS interface has been set.
	if (m_owner && s_os)
		s_os->startUpdate();
}

void VideoPlayer::VideoPlayerImpl::poll()
{
	lang::Ptr<VideoPlayerImpl> self(this);
	while (m_delegate)
	{
		const VideoPlayerDelegate::Event e = m_delegate->poll();
		switch (e.kind)
		{
		case VideoPlayerDelegate::Event::STARTED:
			announceVideoStarted();
			// After a start the loop goes on, so an end or close that came with it is handled in
			// the same frame.
			continue;
		case VideoPlayerDelegate::Event::CLOSE:
			closeButtonClicked();
			return;
		case VideoPlayerDelegate::Event::ENDED:
			// The next movie's happenings wait for the next frame, so a
			// playlist of broken files cannot hold the frame up.
			announceVideoEnded(static_cast<VideoPlayerListener::PlaybackEndReason>(e.reason), e.position, e.duration);
			return;
		case VideoPlayerDelegate::Event::NONE:
			return;
		}
	}
}

} // pf
