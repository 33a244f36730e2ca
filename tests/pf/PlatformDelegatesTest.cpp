/*
 * Tests the Linux location, game center and store delegates, the alert view over recorded dialogs,
 * and the text field delegate driven by a plain text field. Each recorder class turns the
 * callbacks it receives into strings in a log. A test then compares the whole sequence, including
 * order and repeats, against an expected list.
 */
#include <pf/AlertView.h>
#include <pf/AlertViewDelegate.h>
#include <pf/TextFieldDelegate.h>
#include <pf/TextInputObserver.h>
#include <pf/linux/GameCenterDelegate_linux.h>
#include <pf/linux/LocationManager_linux.h>
#include <pf/linux/StoreDelegate_linux.h>
#include <pf/null/PlainTextField.h>
#include <pf/null/RecordedDialogs.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{

typedef std::vector<std::string> Log;

class LocationRecorder : public pf::LocationListener
{
public:
	Log log;
	void locationAccessDenied() override { log.push_back("denied"); }
	void locationUpdated(const pf::LocationCoordinate& c) override
	{
		// std::to_string prints doubles with six decimals, which is why the expected entries read
		// "48.500000".
		log.push_back("updated " + std::to_string(c.latitude) + " " + std::to_string(c.longitude));
	}
	void regionEntered(const pf::LocationRegion& r) override { log.push_back("entered " + std::to_string(r.id)); }
	void regionExited(const pf::LocationRegion& r) override { log.push_back("exited " + std::to_string(r.id)); }
};

// Without any service message, the manager reports no support, a location of 1000 in both
// coordinates, status 0, and no monitored regions even after a request.
TEST(LocationManager, NoFixAndNoRegionsOnThisPlatform)
{
	pf::LocationManager manager;
	EXPECT_FALSE(pf::LocationManager::isSupported());
	EXPECT_TRUE(pf::LocationManager::isGpsAvailable());
	EXPECT_EQ(pf::LocationManager::maxNumOfMonitoredRegions(), 20);
	manager.startUpdating();
	EXPECT_EQ(manager.currentLocation().latitude, 1000.0);
	EXPECT_EQ(manager.currentLocation().longitude, 1000.0);
	EXPECT_EQ(manager.getStatus(), 0);
	pf::LocationRegion region;
	region.id = 4;
	manager.startMonitoringForRegions({region, region});
	EXPECT_EQ(manager.numOfMonitoredRegions(), 0);
	EXPECT_EQ(manager.distanceFilter(), 100.0);
	EXPECT_EQ(manager.desiredAccuracy(), 100.0);
}

TEST(LocationManager, DistanceFilterAndAccuracy)
{
	// Filters below one metre (0.5, 0, -3) become DISTANCE_FILTER_NONE; one metre and above are
	// kept as given.
	const std::tuple<float, double> filters[] = {
		{0.5f, pf::LocationManager::DISTANCE_FILTER_NONE}, {0.f, pf::LocationManager::DISTANCE_FILTER_NONE},
		{-3.f, pf::LocationManager::DISTANCE_FILTER_NONE}, {1.f, 1.0}, {100.f, 100.0},
	};
	pf::LocationManager manager;
	for (const auto& [metres, expected] : filters)
	{
		manager.setDistanceFilter(metres);
		EXPECT_EQ(manager.distanceFilter(), expected) << metres;
	}
	// Level 0 gives 1000 m, level 1 gives 100 m, level 2 gives ACCURACY_BEST, and any other level,
	// including -1 and 3, falls back to 100 m.
	const std::tuple<int, double> levels[] = {
		{0, 1000.0}, {1, 100.0}, {2, pf::LocationManager::ACCURACY_BEST}, {3, 100.0}, {-1, 100.0},
	};
	for (const auto& [level, expected] : levels)
	{
		manager.setAccuracy(level);
		EXPECT_EQ(manager.desiredAccuracy(), expected) << level;
	}
	// The constructor maps its filter and level the same way as the setters.
	pf::LocationManager configured(0.5f, 0, nullptr);
	EXPECT_EQ(configured.distanceFilter(), pf::LocationManager::DISTANCE_FILTER_NONE);
	EXPECT_EQ(configured.desiredAccuracy(), 1000.0);
}

TEST(LocationManager, ServiceMessagesReachTheParentsListeners)
{
	LocationRecorder a;
	LocationRecorder b;
	pf::LocationManager::Parent parent;
	parent.listeners = {&a, &b};
	pf::LocationManager manager(100.f, 1, &parent);
	manager.startUpdating();

	pf::LocationCoordinate here;
	here.latitude = 48.5;
	here.longitude = 9.25;
	manager.didUpdateLocation(&here);
	EXPECT_EQ(manager.getStatus(), 1);
	EXPECT_EQ(manager.currentLocation().latitude, 48.5);
	// A null update clears the location; listeners still hear it, as the 1000, 1000 entry in the
	// expected log.
	manager.didUpdateLocation(nullptr);
	EXPECT_TRUE(manager.currentLocation().isEmpty());

	// Error code 0 only resets the status. Code 1 tells listeners "denied" each time it arrives
	// and stops updating.
	manager.didFailWithError(0, "Location unknown");
	EXPECT_EQ(manager.getStatus(), 0);
	EXPECT_TRUE(manager.isUpdating()) << "only a denial stops the updates";
	manager.didFailWithError(1, "Denied");
	manager.didFailWithError(1, "Denied");
	EXPECT_FALSE(manager.isUpdating());

	pf::LocationManager::CircularRegion region;
	region.identifier = "17";
	region.radius = 250.9;
	manager.didEnterRegion(region);
	manager.didExitRegion(region);

	// The region's radius never reaches the log; only the id parsed from its identifier does.
	const Log expected = {"updated 48.500000 9.250000", "updated 1000.000000 1000.000000", "denied", "denied",
		"entered 17", "exited 17"};
	EXPECT_EQ(a.log, expected);
	EXPECT_EQ(b.log, expected);

	// Without a parent the messages go nowhere.
	pf::LocationManager orphan;
	orphan.didEnterRegion(region);
	orphan.didFailWithError(1, "Denied");
	orphan.didUpdateLocation(&here);
	// Without a parent the status still follows the updates, but no listener's log grows.
	EXPECT_EQ(orphan.getStatus(), 1);
	EXPECT_EQ(a.log.size(), expected.size());
}

TEST(LocationManager, RegionConversion)
{
	pf::LocationRegion region;
	region.id = -42;
	region.centre.latitude = 1.5;
	region.centre.longitude = -2.5;
	region.radius = 300;
	const pf::LocationManager::CircularRegion circle = pf::LocationManager::toCLRegion(region);
	EXPECT_EQ(circle.identifier, "-42");
	EXPECT_EQ(circle.radius, 300.0);

	// The identifier converts back by its leading digits ("12abc" gives 12; "home" and "" give 0).
	// The radius is cut toward zero (99.99 gives 99), a 1e12 radius gives 0, and the centre is
	// carried over unchanged.
	const std::tuple<std::string, double, int, int> back[] = {
		{"-42", 300.0, -42, 300}, {"7", 99.99, 7, 99}, {"12abc", 1.0, 12, 1}, {"home", 5.5, 0, 5}, {"", 1e12, 0, 0},
	};
	for (const auto& [identifier, radius, id, intRadius] : back)
	{
		pf::LocationManager::CircularRegion c = circle;
		c.identifier = identifier;
		c.radius = radius;
		const pf::LocationRegion r = pf::LocationManager::toRegion(c);
		EXPECT_EQ(r.id, id) << identifier;
		EXPECT_EQ(r.radius, intRadius) << radius;
		EXPECT_EQ(r.centre.longitude, -2.5);
	}
}

// Acts as both listener and presenter; clearing canCreate makes create fail, so the test can check
// that nothing is shown.
class ScreenRecorder : public pf::GameCenterListener, public pf::GameCenterDelegate::Presenter
{
public:
	Log log;
	bool canCreate = true;
	void gameCenterScreenWillShow() override { log.push_back("will show"); }
	void gameCenterScreenDismissed() override { log.push_back("dismissed"); }
	bool create(pf::GameCenterDelegate::Screen&) override { return canCreate; }
	void present(pf::GameCenterDelegate::Screen& s) override
	{
		log.push_back(std::string(s.leaderboard ? "leaderboard " : "achievements ") + s.category + " " +
			std::to_string(s.timeScope));
	}
	void dismiss(pf::GameCenterDelegate::Screen&) override { log.push_back("dismiss"); }
};

// The first showLeaderboard has no remembered screen, so it presents an empty category with time
// scope 2 (hence the double space). After the player finishes on "stars" with scope 0, the next
// leaderboard opens there. Each finish logs "dismiss" before "dismissed".
TEST(GameCenterDelegate, LeaderboardRemembersWhatThePlayerLastLookedAt)
{
	ScreenRecorder screens;
	pf::GameCenterDelegate delegate(&screens, &screens);
	delegate.showLeaderboard();
	pf::GameCenterDelegate::Screen shown;
	shown.category = "stars";
	shown.timeScope = 0;
	delegate.leaderboardViewControllerDidFinish(shown);
	delegate.showLeaderboard();
	delegate.showAchievements();
	pf::GameCenterDelegate::Screen achievements;
	achievements.leaderboard = false;
	delegate.achievementViewControllerDidFinish(achievements);
	EXPECT_EQ(screens.log, (Log{"will show", "leaderboard  2", "dismiss", "dismissed", "will show", "leaderboard stars 0",
		"will show", "achievements  2", "dismiss", "dismissed"}));

	screens.log.clear();
	screens.canCreate = false;
	delegate.showLeaderboard();
	// A failed create suppresses even "will show", so listeners hear nothing for a screen that
	// never appears.
	EXPECT_TRUE(screens.log.empty()) << "a screen that cannot be made is not announced";
	// Built with only a listener and no presenter, the delegate shows nothing at all.
	pf::GameCenterDelegate withoutScreens(&screens);
	withoutScreens.showAchievements();
	EXPECT_TRUE(screens.log.empty());
}

class PageRecorder : public pf::StoreListener
{
public:
	Log log;
	void storeNotReachable() override { log.push_back("not reachable"); }
	void storePageShown() override { log.push_back("shown"); }
	void storePageClosed() override { log.push_back("closed"); }
};

// After the first finish reports "closed", the listener is cleared. The second finish and the
// connection failure therefore reach nobody, and listener() returns null.
TEST(StoreDelegate, ListenerIsToldOnceThenForgotten)
{
	PageRecorder page;
	pf::StoreDelegate delegate(&page);
	delegate.presentStoreViewController();
	delegate.productViewControllerDidFinish();
	delegate.productViewControllerDidFinish();
	delegate.failedToConnectToStore();
	EXPECT_EQ(page.log, (Log{"shown", "closed"}));
	EXPECT_EQ(delegate.listener(), nullptr);

	PageRecorder offline;
	delegate.setListener(&offline);
	delegate.failedToConnectToStore();
	delegate.productViewControllerDidFinish();
	// The finish that follows the connection failure adds nothing to this listener's log.
	EXPECT_EQ(offline.log, (Log{"not reachable"}));
}

// The recorded dialog returns the index in answer. The first button is kept as the dialog's
// button, and the rest become otherButtons.
TEST(AlertView, DelegateHearsTheButtonThatClosedTheAlert)
{
	lang::Ptr<pf::RecordedDialogs> dialogs = new pf::RecordedDialogs;
	pf::AlertViewDelegate delegate;
	EXPECT_FALSE(delegate.isDone());

	dialogs->answer = 2;
	EXPECT_EQ(pf::AlertView::show(*dialogs, "Save?", "Unsaved levels", {"Cancel", "Save", "Discard"}, &delegate), 2);
	EXPECT_TRUE(delegate.isDone());
	EXPECT_EQ(delegate.getResult(), 2);
	ASSERT_EQ(dialogs->dialogs.size(), 1u);
	EXPECT_EQ(dialogs->dialogs[0].title, "Save?");
	EXPECT_EQ(dialogs->dialogs[0].message, "Unsaved levels");
	EXPECT_EQ(dialogs->dialogs[0].button, "Cancel");
	EXPECT_EQ(dialogs->dialogs[0].otherButtons, (std::vector<std::string>{"Save", "Discard"}));

	// The one-button error alert, without a delegate; nobody can press a
	// button in a run without a window, so it answers with cancel.
	dialogs->answer = 0;
	EXPECT_EQ(pf::AlertView::show(*dialogs, "The request timed out.", "", {"OK"}), 0);

	// Without a button no alert could be closed: none is shown.
	pf::AlertViewDelegate untouched;
	// An empty button list returns -1 without recording a dialog (the count stays 2) and leaves
	// the delegate unfinished.
	EXPECT_EQ(pf::AlertView::show(*dialogs, "Stuck", "", {}, &untouched), -1);
	EXPECT_FALSE(untouched.isDone());
	EXPECT_EQ(dialogs->dialogs.size(), 2u);
}

class TextRecorder : public pf::TextInputObserver
{
public:
	Log log;
	std::string refuse;
	// Refuses an edit when the last typed unit, as a char, is in refuse.
	bool textInputShouldChange(const std::string& newText, uint16_t lastCharacter) override
	{
		log.push_back("ask " + newText + " " + std::to_string(lastCharacter));
		return refuse.find(static_cast<char>(lastCharacter)) == std::string::npos;
	}
	void textInputChanged(const std::string& newText) override { log.push_back("changed " + newText); }
};

TEST(TextFieldDelegate, ListenerFiltersWhatIsTypedNeverWhatIsDeleted)
{
	pf::TextFieldDelegate delegate;
	pf::PlainTextField field(&delegate);
	delegate.setTextField(&field);
	TextRecorder listener;
	listener.refuse = " !";
	delegate.setObserver(&listener);
	delegate.setString("Ann");
	EXPECT_EQ(delegate.getString(), "Ann");

	struct Case
	{
		size_t location, length;
		std::string replacement;
		bool accepted;
		std::string text;
		Log heard;
	};
	// Location and length count UTF-16 units in the current text. The numbers heard are the last
	// unit typed: 97 'a', 33 '!', 104 'h', 233 'é', and 56832 (0xDE00) for the emoji's low
	// surrogate. For example, {1, 2, ""} on "Hanna" drops "an" and leaves "Hna", and {9, 5, "h"}
	// is clamped to an append.
	const Case cases[] = {
		{3, 0, "a", true, "Anna", {"ask Anna 97", "changed Anna"}},
		{4, 0, "!", false, "Anna", {"ask Anna! 33"}},
		{0, 1, "Ha", true, "Hanna", {"ask Hanna 97", "changed Hanna"}},
		// Deleting: the listener only hears the new text, even when it would
		// refuse the character that goes.
		{1, 2, "", true, "Hna", {"changed Hna"}},
		// Past the end: clamped to the text.
		{9, 5, "h", true, "Hnah", {"ask Hnah 104", "changed Hnah"}},
		// Ranges count UTF-16 code units: é is one, the emoji two; the
		// listener gets the last unit typed, the emoji's low surrogate.
		{4, 0, "\xc3\xa9", true, "Hnah\xc3\xa9", {"ask Hnah\xc3\xa9 233", "changed Hnah\xc3\xa9"}},
		{5, 0, "\xf0\x9f\x98\x80", true, "Hnah\xc3\xa9\xf0\x9f\x98\x80",
			{"ask Hnah\xc3\xa9\xf0\x9f\x98\x80 56832", "changed Hnah\xc3\xa9\xf0\x9f\x98\x80"}},
		{5, 2, "", true, "Hnah\xc3\xa9", {"changed Hnah\xc3\xa9"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		listener.log.clear();
		EXPECT_EQ(field.edit(c.location, c.length, c.replacement), c.accepted);
		EXPECT_EQ(field.text(), c.text);
		EXPECT_EQ(listener.log, c.heard);
	}

	// An edit that splits the emoji's pair leaves U+FFFD for the half that
	// stays, and keeps what was typed.
	const std::string smile = "a\xf0\x9f\x98\x80" "b";
	// In "a😀b" the units are a at 0, the high surrogate at 1, the low at 2 and b at 3. Replacing
	// unit 2 orphans the high half; inserting at 2 separates the halves, so both become U+FFFD.
	EXPECT_EQ(pf::TextFieldDelegate::replaced(smile, 2, 1, "X"), "a\xef\xbf\xbdXb");
	EXPECT_EQ(pf::TextFieldDelegate::replaced(smile, 1, 1, "X"), "aX\xef\xbf\xbd" "b");
	EXPECT_EQ(pf::TextFieldDelegate::replaced(smile, 2, 0, "X"), "a\xef\xbf\xbdX\xef\xbf\xbd" "b");

	// Without a listener every edit goes through.
	listener.log.clear();
	// With the observer cleared, the field applies the edit without asking anyone.
	delegate.setObserver(nullptr);
	EXPECT_TRUE(field.edit(0, 0, "!"));
	EXPECT_EQ(delegate.getString(), "!Hnah\xc3\xa9");
	EXPECT_TRUE(listener.log.empty());

	// Without a field there is no text.
	pf::TextFieldDelegate lone;
	// With no text field attached, the string set is not kept, and getString returns empty.
	lone.setString("lost");
	EXPECT_EQ(lone.getString(), "");
}

} // namespace
