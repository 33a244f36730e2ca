#include <framework/null/ManualDisplayLink.h>
#include <gtest/gtest.h>

namespace
{

TEST(DisplayLink, FiresEveryIntervalRefreshesWhileRunning)
{
	framework::ManualDisplayLink link;
	int fired = 0;
	link.refresh();
	link.start(2, [&]() { ++fired; });
	for (int i = 0; i < 6; ++i)
		link.refresh();
	EXPECT_EQ(fired, 3);
	link.invalidate();
	link.refresh();
	EXPECT_EQ(fired, 3);
	EXPECT_EQ(link.refreshes(), 8);
}

TEST(DisplayLink, TargetMayStopTheLinkFromInside)
{
	framework::ManualDisplayLink link;
	int fired = 0;
	link.start(1, [&]() {
		++fired;
		link.invalidate();
	});
	link.refresh();
	link.refresh();
	EXPECT_EQ(fired, 1);
	EXPECT_FALSE(link.isRunning());
}

TEST(DisplayLink, VirtualClockStepsExactlyOneSixtieth)
{
	framework::ManualDisplayLink link;
	double last = link.timestamp();
	for (int i = 0; i < 1000; ++i)
	{
		link.refresh();
		EXPECT_EQ(float(link.timestamp() - last), float(1.0 / 60.0)) << "refresh " << i;
		last = link.timestamp();
	}
}

// While frames run nothing is waited for; once the link is stopped the
// refreshes come at a screen's pace, and the virtual clock stays exact.
TEST(DisplayLink, VirtualClockWaitsForRealTimeOnlyWhileStopped)
{
	framework::ManualDisplayLink link;
	link.start(1, []() {});
	link.refresh();
	EXPECT_EQ(link.millisUntilNextRefresh(), 0);

	link.invalidate();
	bool waited = false;
	// Asked right after a refresh; a few tries in case the test was descheduled for a whole refresh.
	for (int attempt = 0; attempt < 5 && !waited; ++attempt)
	{
		link.refresh();
		const int wait = link.millisUntilNextRefresh();
		EXPECT_LE(wait, 17);
		waited = wait > 0;
	}
	EXPECT_TRUE(waited);
	EXPECT_EQ(float(link.timestamp()), float(double(link.refreshes()) / 60.0));
}

} // namespace
