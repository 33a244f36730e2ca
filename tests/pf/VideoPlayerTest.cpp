/*
 * Tests the Linux video player against short Ogg files made once per suite in a temporary bundle.
 * Recorder and FakeOS push into one shared Log, so each test compares the whole order of
 * announcements and frame-loop restarts as a single vector. Nothing moves on its own: pumpUntil
 * calls VideoPlayer::pollAll every 5 ms until a condition holds or the hang bound passes, and the
 * tests read the outcome from the log afterwards. SetUp points the bundle root and the players' OS
 * interface at the fixture's objects, and TearDown clears the interface.
 */
#include "TempBundle.h"
#include "TestVideos.h"
#include "support/BoundedWait.h"
#include "support/NullOS.h"

#include <pf/VideoPlayer.h>
#include <pf/detail/BundleFileUri.h>
#include <pf/linux/VideoPlayerImpl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

typedef std::vector<std::string> Log;
typedef pf::VideoPlayerPlayListItem Item;

/** Writes every announcement (and the frame loop's restarts) into one log. */
class Recorder : public pf::VideoPlayerListener
{
public:
	explicit Recorder(Log& log) : m_log(log) {}

	std::function<void()> onPlaylistEnded;
	float lastPosition = -1;
	float lastDuration = -1;
	int lastType = -1;

	void onVideoPreparing(pf::VideoPlayer&, Item item) override { m_log.push_back("preparing " + item.path); lastType = item.type; }
	void onVideoStarted(pf::VideoPlayer&, Item item) override { m_log.push_back("started " + item.path); }
	void onVideoCancelled(pf::VideoPlayer&) override { m_log.push_back("cancelled"); }
	void onVideoEnded(pf::VideoPlayer&, Item item, PlaybackEndReason reason, float position, float duration) override
	{
		// The reason is written as its number, which the expected logs match, e.g. "ended a.ogg 0"
		// after a whole play and "ended missing.ogg 6" for an item that cannot play.
		m_log.push_back("ended " + item.path + " " + std::to_string(reason));
		lastPosition = position;
		lastDuration = duration;
	}
	void onVideoPlaylistEnded(pf::VideoPlayer&, std::vector<Item> playlist) override
	{
		// The size is that of the whole list, so "playlist ended 5" counts the items that failed
		// as well.
		m_log.push_back("playlist ended " + std::to_string(playlist.size()));
		// The hook runs after the entry is logged, so a listener that releases the player here
		// still leaves this entry in the log.
		if (onPlaylistEnded)
			onPlaylistEnded();
	}

private:
	Log& m_log;
};

class FakeOS : public testsupport::NullOS
{
public:
	explicit FakeOS(Log& log) : m_log(log) {}

	void startUpdate() override { m_log.push_back("startUpdate"); }
	void stopUpdate() override { m_log.push_back("stopUpdate"); }

private:
	Log& m_log;
};

class VideoPlayerTest : public ::testing::Test
{
protected:
	// One bundle for the whole suite: a.ogg with sound and b.ogg with the ball pattern and no
	// sound, each 3 frames at 10 frames a second, which is the 0.3 s duration checked below.
	static pftest::TempBundle* bundle;

	static void SetUpTestSuite()
	{
		bundle = new pftest::TempBundle;
		ASSERT_TRUE(pftest::makeTestVideo(bundle->path("a.ogg"), 3));
		ASSERT_TRUE(pftest::makeTestVideo(bundle->path("b.ogg"), 3, "ball", false));
	}

	static void TearDownTestSuite()
	{
		delete bundle;
		bundle = nullptr;
	}

	// Declared before recorder and os, which keep references to it, so it is built before them and
	// destroyed after them.
	Log log;
	Recorder recorder{log};
	FakeOS os{log};
	lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;

	void SetUp() override
	{
		// Relative sources such as "a.ogg" are looked up under this root.
		io::detail::setBundlePath(bundle->dir());
		pf::VideoPlayer::setOSInterface(&os);
		player->addListener(&recorder);
	}

	void TearDown() override { pf::VideoPlayer::setOSInterface(nullptr); }

	/** Gives the players their frames until done() or the time for a hang passed. */
	static bool pumpUntil(const std::function<bool()>& done)
	{
		const auto deadline = std::chrono::steady_clock::now() + testsupport::HANG_BOUND;
		while (!done())
		{
			// done() is tried before the deadline, so a condition already true returns true
			// without a single poll.
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			pf::VideoPlayer::pollAll();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	bool pumpUntilLogged(const std::string& entry)
	{
		// Compares whole entries, so "started a.ogg" does not match "started ./sub/../b.ogg".
		return pumpUntil([&] { return std::find(log.begin(), log.end(), entry) != log.end(); });
	}

	static void pumpFor(int millis)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
		// Always runs for the full time; the result is dropped because the condition is only the
		// clock.
		pumpUntil([&] { return std::chrono::steady_clock::now() > end; });
	}

	void playList(const std::vector<Item>& items)
	{
		// The implementation's setSource takes a list of items, where the public one takes a
		// single name.
		player->impl().setSource(items);
		player->play();
		player->show();
	}
};

pftest::TempBundle* VideoPlayerTest::bundle = nullptr;

TEST_F(VideoPlayerTest, OneFileShowsControlsAndEndsThePlaylist)
{
	// The recorder is added again and a null listener too; the log below still holds each
	// announcement once.
	player->addListener(&recorder);
	player->addListener(nullptr);
	player->setSource("a.ogg");
	player->play();
	player->show();
	ASSERT_TRUE(pumpUntilLogged("startUpdate")) << ::testing::PrintToString(log);
	// startUpdate comes only after the end of the playlist, last of all.
	EXPECT_EQ(log, (Log{"preparing a.ogg", "started a.ogg", "ended a.ogg 0", "playlist ended 1", "startUpdate"}));
	// The type was recorded in onVideoPreparing; a single name set through setSource plays as
	// USER_CONTROL.
	EXPECT_EQ(recorder.lastType, Item::USER_CONTROL);
	EXPECT_NEAR(recorder.lastDuration, 0.3f, 0.05f);
	// At a whole play's end the position reported is the duration, within 0.05 s.
	EXPECT_NEAR(recorder.lastPosition, recorder.lastDuration, 0.05f);
	EXPECT_EQ(player->impl().delegate(), nullptr) << "the player is removed at the end";
}

TEST_F(VideoPlayerTest, TwoItemPlaylistPlaysBothInOrder)
{
	playList({Item("a.ogg", 0), Item("b.ogg", 2)});
	ASSERT_TRUE(pumpUntilLogged("startUpdate")) << ::testing::PrintToString(log);
	EXPECT_EQ(log, (Log{"preparing a.ogg", "started a.ogg", "ended a.ogg 0", "preparing b.ogg", "started b.ogg",
		"ended b.ogg 0", "playlist ended 2", "startUpdate"}));
}

TEST_F(VideoPlayerTest, UnplayableItemsEndWithAnErrorAndPlayGoesOn)
{
	std::FILE* f = std::fopen(bundle->path("broken.ogg").c_str(), "w");
	std::fputs("not a movie", f);
	std::fclose(f);
	// A missing file, a file that is no movie and a name climbing above the root each end with
	// reason 6 without being started, and play goes on to the next; "./sub/../b.ogg" stays under
	// the root once its dots are resolved, so it plays although no sub folder exists.
	playList({Item("a.ogg", 0), Item("missing.ogg", 0), Item("broken.ogg", 0), Item("../b.ogg", 0),
		Item("./sub/../b.ogg", 0)});
	ASSERT_TRUE(pumpUntilLogged("startUpdate")) << ::testing::PrintToString(log);
	EXPECT_EQ(log, (Log{"preparing a.ogg", "started a.ogg", "ended a.ogg 0",
		"preparing missing.ogg", "ended missing.ogg 6",
		"preparing broken.ogg", "ended broken.ogg 6",
		"preparing ../b.ogg", "ended ../b.ogg 6",
		"preparing ./sub/../b.ogg", "started ./sub/../b.ogg", "ended ./sub/../b.ogg 0",
		"playlist ended 5", "startUpdate"}));
}

TEST_F(VideoPlayerTest, CloseButtonAnnouncesOnlyTheCancel)
{
	playList({Item("a.ogg", 0), Item("b.ogg", 0)});
	ASSERT_TRUE(pumpUntilLogged("started a.ogg"));
	player->impl().closeButtonClicked();
	// Time for any late end or playlist announcement to show up, of which none comes.
	pumpFor(600);
	EXPECT_EQ(log, (Log{"preparing a.ogg", "started a.ogg", "cancelled", "startUpdate"}));
	ASSERT_NE(player->impl().delegate(), nullptr) << "the player stays after a cancel";
	// The delegate stays but holds no movie, and play() below starts the list again from its first
	// item.
	EXPECT_FALSE(player->impl().delegate()->hasMovie());

	// And it plays again.
	log.clear();
	player->play();
	ASSERT_TRUE(pumpUntilLogged("started a.ogg"));
}

TEST_F(VideoPlayerTest, LoopingNeverEndsThePlaylist)
{
	// With looping set, each end of b.ogg is followed by a new start, never by the playlist's end
	// or a restart of the frame loop.
	player->impl().setLooping(true);
	playList({Item("b.ogg", 0)});
	ASSERT_TRUE(pumpUntil([&] { return std::count(log.begin(), log.end(), "ended b.ogg 0") == 3; }))
		<< ::testing::PrintToString(log);
	EXPECT_EQ(std::count(log.begin(), log.end(), "started b.ogg"), 3);
	EXPECT_EQ(std::count(log.begin(), log.end(), "playlist ended 1"), 0);
	EXPECT_EQ(std::count(log.begin(), log.end(), "startUpdate"), 0) << "the loop stays stopped while the video loops";

	// Only the close button ends it.
	player->impl().closeButtonClicked();
	// Checked with no pumping, so the close button restarts the frame loop within the call itself.
	EXPECT_EQ(log.back(), "startUpdate");
}

TEST_F(VideoPlayerTest, ListenerMayReleaseThePlayerWhenThePlaylistEnds)
{
	// Releases the player from inside its own playlist announcement; the 100 ms after show that
	// nothing, not even startUpdate, follows that entry.
	recorder.onPlaylistEnded = [&] { player.reset(); };
	playList({Item("b.ogg", 0)});
	ASSERT_TRUE(pumpUntil([&] { return !player; }));
	pumpFor(100);
	EXPECT_EQ(log.back(), "playlist ended 1") << "a released player restarts nothing";
}

TEST_F(VideoPlayerTest, ReleasedPlayerStopsWithoutAnnouncements)
{
	playList({Item("a.ogg", 0)});
	ASSERT_TRUE(pumpUntilLogged("started a.ogg"));
	player.reset();
	pumpFor(500);
	// Releasing a player mid-play announces nothing: no cancel, no end and no restart of the frame
	// loop.
	EXPECT_EQ(log, (Log{"preparing a.ogg", "started a.ogg"}));
}

TEST_F(VideoPlayerTest, HidingTwiceHidesOnce)
{
	// show() with no source already makes the delegate.
	player->show();
	pf::VideoPlayerDelegate* delegate = player->impl().delegate();
	ASSERT_NE(delegate, nullptr);
	EXPECT_FALSE(delegate->isHidden());
	player->impl().hide();
	player->impl().hide();
	EXPECT_TRUE(delegate->isHidden());
	EXPECT_EQ(delegate->hideCount(), 1);
	// No game window exists in this fixture, so the delegate is not windowed, unlike in
	// VideoWindowTest.
	EXPECT_FALSE(delegate->isWindowed());
}

TEST(BundleFileUri, NamesStayUnderTheRoot)
{
	// A leading slash stays under the root, a trailing slash on the root is not doubled, dots are
	// resolved by name alone, spaces, "#" and "?" are percent-encoded and UTF-8 is encoded byte by
	// byte; a name that climbs above the root, an empty name or one that resolves to the root
	// itself fails.
	const std::tuple<const char*, const char*, const char*> cases[] = {
		{"intro.ogv", "/data/app", "file:///data/app/intro.ogv"},
		{"/video/intro.ogv", "/data/app/", "file:///data/app/video/intro.ogv"},
		{"video/./x/../intro.ogv", "/data/app", "file:///data/app/video/intro.ogv"},
		{"my movie #1?.ogv", "/data/app", "file:///data/app/my%20movie%20%231%3F.ogv"},
		{"caf\xC3\xA9.ogv", "/data", "file:///data/caf%C3%A9.ogv"},
		{"../secret.ogv", "/data/app", ""},
		{"video/../../secret.ogv", "/data/app", ""},
		{"/../etc/passwd", "/data/app", ""},
		{"", "/data/app", ""},
		{"video/..", "/data/app", ""},
	};
	for (const auto& [name, root, expected] : cases)
	{
		// Starts non-empty, so the check below shows that a failed resolve empties the result.
		std::string uri = "stale";
		// An empty expected string means resolve must return false.
		EXPECT_EQ(pf::BundleFileUri::resolve(name, root, uri), *expected != 0) << name;
		EXPECT_EQ(uri, expected) << name;
	}
	std::string uri;
	ASSERT_TRUE(pf::BundleFileUri::resolve("a.ogv", "relative/root", uri));
	EXPECT_EQ(uri.rfind("file:///", 0), 0u) << "a relative root is made absolute: " << uri;
	// Only the prefix and the tail are checked, since the absolute form depends on the working
	// directory.
	EXPECT_NE(uri.find("/relative/root/a.ogv"), std::string::npos) << uri;
}

} // namespace
