/*
 * Checks the run loop that carries the ads code's deferred work, and the ad screen that stacks ad
 * views over the game. RunLoop tasks run from runDue by due time, where the due time comes from a
 * manual clock plus the delay. Tasks can be cancelled by id or by owner, including from within
 * another task. AdScreen is driven with TestView, a view with a fixed frame that logs each draw
 * and touch, to check the stacking order, the render state and how touches are routed.
 */
#include "FakeAdService.h"

#include <ads/AdScreen.h>
#include <ads/RunLoop.h>

#include "gr/FakeContext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

class RunLoopTest : public ::testing::Test
{
protected:
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	lang::Ptr<ads::RunLoop> loop = new ads::RunLoop(clock);
	std::vector<std::string> ran;

	// Schedules a task that records `name` once it runs. A non-null `owner` groups it for
	// cancelAll, and the returned id is used with cancel.
	ads::RunLoop::TaskId add(const std::string& name, int64_t delay, const void* owner = nullptr)
	{
		return loop->schedule(owner, delay, [this, name] { ran.push_back(name); });
	}
};

TEST_F(RunLoopTest, RunsDueTasksEarliestFirstAndEquallyDueOnesInOrder)
{
	add("late", 300);
	add("first", 0);
	add("early", 100);
	add("second", 0);
	add("negative", -50);
	loop->runDue();
	// Delays 0 and -50 are due at once. "negative" runs after the two zero-delay tasks, in the
	// order they were posted, not before them.
	EXPECT_EQ((std::vector<std::string>{"first", "second", "negative"}), ran);
	clock->now += 299;
	loop->runDue();
	EXPECT_EQ("early", ran.back());
	// At 299 ms the 100 ms task has run and only the 300 ms one is left.
	EXPECT_EQ(1, loop->pending());
	clock->now += 1;
	loop->runDue();
	EXPECT_EQ("late", ran.back());
	EXPECT_EQ(0, loop->pending());
}

TEST_F(RunLoopTest, ATaskPostedWhileRunningWaitsForTheNextRun)
{
	loop->schedule(nullptr, 0, [this] {
		ran.push_back("outer");
		add("inner", 0);
	});
	loop->runDue();
	// The inner task is due at once, yet the runDue that was running when it was posted does not
	// run it; the next call does.
	EXPECT_EQ(std::vector<std::string>{"outer"}, ran);
	loop->runDue();
	EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), ran);
}

TEST_F(RunLoopTest, CancelledTasksNeverRunEvenWhenCancelledByAnEarlierTask)
{
	int owner = 0;
	const ads::RunLoop::TaskId doomed = add("doomed", 10);
	add("owned1", 0, &owner);
	add("owned2", 50, &owner);
	add("kept", 0);
	loop->cancel(doomed);
	// An id that was never returned is ignored.
	loop->cancel(12345);
	loop->cancelAll(&owner);
	ads::RunLoop::TaskId victim = 0;
	// Scheduled before the victim, so it runs first in the same runDue and cancels the victim.
	// `victim` is captured by reference because its id is assigned only on the next line.
	loop->schedule(nullptr, 0, [this, &victim] { loop->cancel(victim); });
	victim = add("victim", 0);
	clock->now += 100;
	loop->runDue();
	EXPECT_EQ(std::vector<std::string>{"kept"}, ran);
	EXPECT_EQ(0, loop->pending());
}

TEST_F(RunLoopTest, AThrowingTaskLeavesTheOthersForTheNextRun)
{
	loop->schedule(nullptr, 0, [] { throw std::runtime_error("script error"); });
	add("after", 0);
	EXPECT_THROW(loop->runDue(), std::runtime_error);
	// The exception leaves runDue, and the task that did not run stays queued.
	EXPECT_EQ(1, loop->pending());
	loop->runDue();
	EXPECT_EQ(std::vector<std::string>{"after"}, ran);
}

// A view of a fixed frame that writes down draws and touches.
class TestView : public ads::AdScreen::View
{
public:
	// `takes` is what touch returns, so a view can be told to decline every touch.
	TestView(const std::string& name, gr::Rect frame, std::vector<std::string>& log, bool takes = true) :
		m_name(name), m_frame(frame), m_log(log), m_takes(takes)
	{
	}
	gr::Rect frame() const override { return m_frame; }
	void draw(gr::Context* context) override
	{
		// Drawn in plain screen pixels, whatever the game left in the state.
		const gr::RenderState2D& state = context->getRenderState2D();
		// The suffix is added unless scale, translation and alpha are at identity, so the log
		// shows which state the view was drawn in.
		m_log.push_back("draw " + m_name + (state.scale[0] == 1.0f && state.translation[0] == 0.0f &&
			state.alphaFactor == 1.0f ? "" : " in the game's state"));
	}
	bool touch(int x, int y) override
	{
		m_log.push_back("touch " + m_name + " " + std::to_string(x) + "," + std::to_string(y));
		return m_takes;
	}

private:
	std::string m_name;
	gr::Rect m_frame;
	std::vector<std::string>& m_log;
	bool m_takes;
};

TEST(AdScreenTest, DrawsBottomFirstInScreenPixelsAndGivesTouchesToTheTopmostView)
{
	std::vector<std::string> log;
	ads::AdScreen screen;
	TestView banner("banner", gr::Rect(704, 0, 1024, 50), log);
	TestView full("full", gr::Rect(0, 0, 1024, 768), log, false);
	screen.add(&banner);
	screen.add(&full);
	// Adding a view already present keeps its place, so "full" stays above "banner".
	screen.add(&banner); // already shown: stays below

	grtest::FakeContext context;
	gr::RenderState2D game;
	game.scale[0] = 2.0f;
	game.translation[0] = -300.0f;
	game.alphaFactor = 0.5f;
	context.getRenderState2D() = game;
	screen.draw(&context);
	EXPECT_EQ((std::vector<std::string>{"draw banner", "draw full"}), log);
	// The views drew with identity values, and the game's scale, translation and alpha are
	// restored afterwards.
	EXPECT_EQ(2.0f, context.getRenderState2D().scale[0]);
	EXPECT_EQ(-300.0f, context.getRenderState2D().translation[0]);
	EXPECT_EQ(0.5f, context.getRenderState2D().alphaFactor);

	log.clear();
	// Only the topmost view that contains the point is asked: "full" declines, and "banner" is not
	// offered the touch, as the log shows.
	EXPECT_FALSE(screen.touch(800, 10)); // the full-screen view is on top and declines
	screen.remove(&full);
	EXPECT_TRUE(screen.touch(800, 10));
	// (800, 50) lies below the banner's rows 0..49, so no view is asked and the touch is not
	// taken.
	EXPECT_FALSE(screen.touch(800, 50));
	EXPECT_EQ((std::vector<std::string>{"touch full 800,10", "touch banner 800,10"}), log);
	screen.remove(&banner);
	EXPECT_TRUE(screen.empty());
}

} // namespace
