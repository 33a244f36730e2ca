#include "DamagedJson.h"
#include "TempAppData.h"
#include "support/FileText.h"
#include "support/SmallDisk.h"

#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsListener.h>

#include <gtest/gtest.h>

#include <cJSON.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> Names;

const int64_t START = 1700000000000LL;

class VirtualClock : public pf::LocalNotifications::Clock
{
public:
	int64_t now = START;
	int64_t currentTimeMillis() const override { return now; }
};

class Recorder : public pf::LocalNotificationsListener
{
public:
	Names heard;
	void notificationReceived(const std::string& eventName) override { heard.push_back(eventName); }
};

class LocalNotificationsTest : public ::testing::Test
{
protected:
	pftest::TempAppData appData;
	lang::Ptr<VirtualClock> clock = new VirtualClock;
	Recorder recorder;

	lang::Ptr<pf::LocalNotifications> create()
	{
		lang::Ptr<pf::LocalNotifications> n = new pf::LocalNotifications(clock.ptr());
		n->addListener(&recorder);
		return n;
	}

	// Moves the clock to START + seconds and polls.
	Names pollAt(pf::LocalNotifications& n, double seconds)
	{
		clock->now = START + static_cast<int64_t>(std::llround(seconds * 1000));
		recorder.heard.clear();
		n.checkForNotifications();
		return recorder.heard;
	}
};

TEST_F(LocalNotificationsTest, DeliversOnceWhenDueEarliestFirst)
{
	lang::Ptr<pf::LocalNotifications> n = create();
	EXPECT_TRUE(n->addNotificationAfter("late", 30, "Come back"));
	EXPECT_TRUE(n->addNotificationAfter("early", 10, "Lives refilled"));
	EXPECT_TRUE(n->addNotificationAfter("now", -5, "Overdue"));

	EXPECT_EQ(Names{"now"}, pollAt(*n, 0));
	EXPECT_EQ(Names{}, pollAt(*n, 9.999));
	EXPECT_EQ(Names{"early"}, pollAt(*n, 10));
	EXPECT_EQ(Names{}, pollAt(*n, 10));
	EXPECT_EQ(Names{}, pollAt(*n, 29));

	EXPECT_TRUE(n->addNotificationAfter("again", 1, "")); // scheduled from START + 29 s
	EXPECT_EQ((Names{"late", "again"}), pollAt(*n, 40));
}

TEST_F(LocalNotificationsTest, UserSwitchDecidesWhetherAnythingIsScheduled)
{
	pf::AppSettings settings;
	struct Case
	{
		int setting; // -1 absent, else the stored boolean
		bool schedules;
	} cases[] = {{-1, true}, {1, true}, {0, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.setting);
		clock->now = START;
		if (c.setting >= 0)
		{
			ASSERT_TRUE(settings.setBoolean("notifications", c.setting == 1));
		}
		lang::Ptr<pf::LocalNotifications> n = create();
		EXPECT_EQ(c.schedules, n->addNotificationAfter("event", 5, "text"));
		EXPECT_EQ(c.schedules ? Names{"event"} : Names{}, pollAt(*n, 100));
	}
}

TEST_F(LocalNotificationsTest, SameNameTwiceLeavesOnlyTheLaterOne)
{
	lang::Ptr<pf::LocalNotifications> n = create();
	EXPECT_TRUE(n->addNotificationAfter("daily", 10, "first"));
	EXPECT_TRUE(n->addNotificationAfter("daily", 20, "second"));
	EXPECT_EQ(Names{}, pollAt(*n, 15));
	EXPECT_EQ(Names{"daily"}, pollAt(*n, 25));
	EXPECT_EQ(Names{}, pollAt(*n, 100));
}

TEST_F(LocalNotificationsTest, RemovalCancelsOneOrAll)
{
	lang::Ptr<pf::LocalNotifications> n = create();
	EXPECT_FALSE(n->removeNotification("never"));
	n->addNotificationAfter("a", 10, "");
	n->addNotificationAfter("b", 10, "");
	n->addNotificationAfter("c", 10, "");
	EXPECT_TRUE(n->removeNotification("b"));
	EXPECT_FALSE(n->removeNotification("b"));
	EXPECT_EQ((Names{"a", "c"}), pollAt(*n, 10));

	n->addNotificationAfter("d", 10, "");
	n->removeAllNotifications();
	EXPECT_EQ(Names{}, pollAt(*n, 100));
	EXPECT_EQ(Names{}, pollAt(*create(), 100));
}

TEST_F(LocalNotificationsTest, NonNumericDelayIsNotScheduled)
{
	lang::Ptr<pf::LocalNotifications> n = create();
	EXPECT_FALSE(n->addNotificationAfter("nan", std::numeric_limits<float>::quiet_NaN(), ""));
	EXPECT_FALSE(n->addNotificationAfter("inf", std::numeric_limits<float>::infinity(), ""));
	EXPECT_EQ(Names{}, pollAt(*n, 1e6));
}

TEST_F(LocalNotificationsTest, FarFutureDelaysStayInTheFuture)
{
	// Delays whose fire date in milliseconds does not fit 64 bits used to
	// wrap round into the past and fire on the next check.
	const float delays[] = {1e30f, std::numeric_limits<float>::max(), 1e13f};
	lang::Ptr<pf::LocalNotifications> n = create();
	for (float delay : delays)
	{
		SCOPED_TRACE(delay);
		EXPECT_TRUE(n->addNotificationAfter("far", delay, "Much later"));
		EXPECT_EQ(Names{}, pollAt(*n, 0));
		EXPECT_EQ(Names{}, pollAt(*n, 1e9)); // some 32 years on
		EXPECT_EQ(Names{}, pollAt(*create(), 1e9)) << "nor after a restart";
	}
	EXPECT_TRUE(create()->removeNotification("far")) << "still scheduled";

	// The far past is the past: due at once, like any negative delay.
	EXPECT_TRUE(n->addNotificationAfter("overdue", -1e30f, ""));
	EXPECT_EQ(Names{"overdue"}, pollAt(*n, 0));
}

TEST_F(LocalNotificationsTest, ScheduleSurvivesARestart)
{
	ASSERT_TRUE(pf::AppSettings().setBoolean("notificationsSound", true));
	{
		lang::Ptr<pf::LocalNotifications> first = create();
		first->addNotificationAfter("soon", 60, "Soon");
		// Written escaped, control characters read back as any text.
		first->addNotificationAfter("later", 120, "Later\n\t\x01");
	}

	// The stored schedule keeps the text and the sound choice.
	cJSON* stored = cJSON_Parse(appData.read(pf::LocalNotifications::STORE_NAME).c_str());
	ASSERT_TRUE(cJSON_IsArray(stored));
	ASSERT_EQ(2, cJSON_GetArraySize(stored));
	cJSON* soon = cJSON_GetArrayItem(stored, 0);
	EXPECT_STREQ("soon", cJSON_GetObjectItem(soon, "eventName")->valuestring);
	EXPECT_STREQ("Soon", cJSON_GetObjectItem(soon, "alertBody")->valuestring);
	EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(soon, "sound")));
	cJSON_Delete(stored);

	EXPECT_EQ(Names{"soon"}, pollAt(*create(), 61));
	// What was delivered is gone from the file; the rest is still there.
	EXPECT_EQ(Names{"later"}, pollAt(*create(), 200));
	EXPECT_EQ(Names{}, pollAt(*create(), 300));
}

TEST_F(LocalNotificationsTest, StoredEntryWithoutEventNameIsNeverDeliveredOrMatched)
{
	appData.write(pf::LocalNotifications::STORE_NAME,
		"[{\"fireDate\":" + std::to_string(START) + ",\"alertBody\":\"anonymous\"},"
		"{\"eventName\":\"named\",\"fireDate\":" + std::to_string(START) + "},"
		"{\"eventName\":\"no date\"}]");
	lang::Ptr<pf::LocalNotifications> n = create();
	EXPECT_FALSE(n->removeNotification(""));
	EXPECT_EQ(Names{"named"}, pollAt(*n, 0));
	EXPECT_EQ(Names{}, pollAt(*create(), 10));
}

// Dates no 64-bit millisecond count holds are no dates: such an entry
// neither fires at once nor ever.
TEST_F(LocalNotificationsTest, StoredFireDateOutOfRangeIsSkipped)
{
	for (const char* date : {"1e300", "-1e300", "9.3e18", "-9.3e18", "1e999"})
	{
		appData.write(pf::LocalNotifications::STORE_NAME,
			std::string("[{\"eventName\":\"odd\",\"fireDate\":") + date + "},"
			"{\"eventName\":\"named\",\"fireDate\":" + std::to_string(START) + "}]");
		lang::Ptr<pf::LocalNotifications> n = create();
		EXPECT_EQ(Names{"named"}, pollAt(*n, 0)) << date;
		EXPECT_FALSE(n->removeNotification("odd")) << date;
	}
}

// A schedule that does not load is set aside before anything can be saved
// over it, beside an older copy set aside before, and the log says where;
// the schedule starts empty. An empty one holds nothing to set aside, and
// is written over.
TEST_F(LocalNotificationsTest, ADamagedScheduleIsSetAsideBeforeAnythingIsSavedOverIt)
{
	const std::string name = pf::LocalNotifications::STORE_NAME;
	{
		lang::Ptr<pf::LocalNotifications> n = create();
		ASSERT_TRUE(n->addNotificationAfter("earlier", 60, "Earlier"));
		ASSERT_TRUE(n->addNotificationAfter("later", 120, "Later"));
	}
	const std::string valid = appData.read(name);
	for (const pftest::DamagedJson& damaged : pftest::damagedCopies(valid, "{\"eventName\": \"earlier\"}"))
	{
		SCOPED_TRACE(damaged.kind);
		clock->now = START;
		pftest::damageBesideAnOlderCopy(appData, name, damaged.bytes);
		RecordingListener log;
		lang::Ptr<pf::LocalNotifications> n = create();
		pftest::expectKeptBesideTheOlderCopy(appData, log, name, damaged.bytes);
		EXPECT_EQ(damaged.bytes.empty(), appData.exists(name));

		EXPECT_TRUE(n->addNotificationAfter("fresh", 1, ""));
		pftest::expectKeptBesideTheOlderCopy(appData, log, name, damaged.bytes);
		EXPECT_EQ(Names{"fresh"}, pollAt(*create(), 200)) << "the new file holds only what came after";
	}
}

// The schedule as the program writes it, and as another tool or an editor
// may leave it, loads where it is: nothing of it is set aside or said.
TEST_F(LocalNotificationsTest, AWellFormedScheduleLoadsWhereItIs)
{
	const std::string name = pf::LocalNotifications::STORE_NAME;
	{
		lang::Ptr<pf::LocalNotifications> n = create();
		ASSERT_TRUE(n->addNotificationAfter("earlier", 60, "Earlier"));
		ASSERT_TRUE(n->addNotificationAfter("later", 120, "Later"));
	}
	const std::string valid = appData.read(name);
	for (const pftest::WellFormedJson& copy : pftest::wellFormedCopies(valid, "Earlier"))
	{
		SCOPED_TRACE(copy.kind);
		testsupport::removeSetAside(appData.path(name));
		appData.write(name, copy.bytes);
		RecordingListener log;
		lang::Ptr<pf::LocalNotifications> n = create();
		pftest::expectLoadedInPlace(appData, log, name, copy.bytes);
		EXPECT_EQ((Names{"earlier", "later"}), pollAt(*n, 200));
	}
}

// A damaged schedule whose set-aside names are all taken cannot be moved
// aside: it is the only copy of what it held, and nothing is saved over it.
TEST_F(LocalNotificationsTest, ADamagedScheduleThatCannotBeSetAsideIsNeverSavedOver)
{
	const std::string name = pf::LocalNotifications::STORE_NAME;
	const std::string damaged = "[{\"eventName\": \"earlier\", \"fireDate\": " + std::to_string(START) + "}";
	appData.write(name, damaged);
	testsupport::takeSetAsideNames(appData.path(name));
	lang::Ptr<pf::LocalNotifications> n = create();
	EXPECT_FALSE(n->addNotificationAfter("fresh", 1, ""));
	EXPECT_FALSE(n->removeNotification("fresh"));
	n->removeAllNotifications();
	EXPECT_EQ(Names{}, pollAt(*n, 200));
	EXPECT_EQ(damaged, appData.read(name));
}

// A disk with no free block: a change that cannot be saved is not made,
// and the game hears so, so what it was told is what a restart finds (a
// cancel of them all is the exception, below).
// What falls due meanwhile is told once while the game runs; the file
// keeps it, to be told again after a restart.
TEST_F(LocalNotificationsTest, ChangesThatDoNotReachTheDiskFailAndChangeNothing)
{
	testsupport::SmallDisk disk("size=64k");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	io::detail::setAppdataPath(disk.dir());
	const std::string file = disk.path(pf::LocalNotifications::STORE_NAME);
	{
		lang::Ptr<pf::LocalNotifications> n = create();
		ASSERT_TRUE(n->addNotificationAfter("a", 10, "A"));
		ASSERT_TRUE(n->addNotificationAfter("b", 20, "B"));
		const std::string before = testsupport::readFile(file);
		ASSERT_TRUE(disk.fill());
		EXPECT_FALSE(n->addNotificationAfter("c", 5, "C"));
		EXPECT_FALSE(n->addNotificationAfter("a", 30, "A again"));
		EXPECT_FALSE(n->removeNotification("b"));
		EXPECT_EQ(before, testsupport::readFile(file));
		EXPECT_EQ((Names{"a", "b"}), pollAt(*n, 25));
		EXPECT_EQ(Names{}, pollAt(*n, 100));
		EXPECT_EQ(before, testsupport::readFile(file));
		disk.unfill();
	}
	EXPECT_EQ((Names{"a", "b"}), pollAt(*create(), 25));
	io::detail::setAppdataPath(appData.dir());
}

// A disk with no free block: a cancel of every notification holds at once,
// so nothing the game cancelled is delivered, and the log says that the
// file could not be saved. The next change that is saved takes the cancel
// to the file too: a restart finds only what came after it.
TEST_F(LocalNotificationsTest, ACancelThatCannotBeSavedHoldsAndIsSavedWithTheNextChange)
{
	testsupport::SmallDisk disk("size=64k");
	if (!disk.mounted())
		GTEST_SKIP() << disk.whyNot();
	io::detail::setAppdataPath(disk.dir());
	const std::string file = disk.path(pf::LocalNotifications::STORE_NAME);
	{
		lang::Ptr<pf::LocalNotifications> n = create();
		ASSERT_TRUE(n->addNotificationAfter("a", 10, "A"));
		ASSERT_TRUE(n->addNotificationAfter("b", 20, "B"));
		const std::string before = testsupport::readFile(file);
		ASSERT_TRUE(disk.fill());
		RecordingListener log;
		n->removeAllNotifications();
		EXPECT_EQ(before, testsupport::readFile(file));
		size_t told = 0;
		for (const lang::log::Event& e : log.events())
			told += e.priority == lang::log::WARNING && e.message.find("Notifications cancelled, but "
				+ std::string(pf::LocalNotifications::STORE_NAME) + " could not be saved") == 0;
		EXPECT_EQ(1u, told);
		EXPECT_EQ(Names{}, pollAt(*n, 25));
		EXPECT_FALSE(n->addNotificationAfter("c", 5, "C"));
		EXPECT_EQ(Names{}, pollAt(*n, 100));

		disk.unfill();
		EXPECT_TRUE(n->addNotificationAfter("d", 10, "D"));
	}
	EXPECT_EQ(Names{"d"}, pollAt(*create(), 200));
	io::detail::setAppdataPath(appData.dir());
}

class Remover : public pf::LocalNotificationsListener
{
public:
	pf::LocalNotifications* notifications = nullptr;
	pf::LocalNotificationsListener* victim = nullptr;
	int told = 0;
	void notificationReceived(const std::string&) override
	{
		++told;
		notifications->removeListener(victim);
	}
};

TEST_F(LocalNotificationsTest, ListenersAreToldOnceAndNeverAfterRemovalOrDestruction)
{
	lang::Ptr<pf::LocalNotifications> n = create();
	n->addListener(&recorder); // a second time

	Recorder removed;
	n->addListener(&removed);
	n->removeListener(&removed);

	Remover remover;
	Recorder removedWhileDelivering;
	remover.notifications = n.ptr();
	remover.victim = &removedWhileDelivering;
	n->addListener(&remover);
	n->addListener(&removedWhileDelivering);

	{
		Recorder destroyed;
		n->addListener(&destroyed);
	}

	n->addNotificationAfter("event", 1, "");
	EXPECT_EQ(Names{"event"}, pollAt(*n, 1));
	EXPECT_EQ(Names{}, removed.heard);
	EXPECT_EQ(1, remover.told);
	EXPECT_EQ(Names{}, removedWhileDelivering.heard);

	// Every instance shares the one list.
	lang::Ptr<pf::LocalNotifications> other = new pf::LocalNotifications(clock.ptr());
	other->addNotificationAfter("elsewhere", 1, "");
	EXPECT_EQ(Names{"elsewhere"}, pollAt(*other, 2));
	n->removeListener(&remover);
}

} // namespace
