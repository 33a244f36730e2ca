/*
 * Tests lang::Thread. A Thread runs a Functor's call on a new thread, and its second constructor
 * argument decides whether destroying the Thread waits for the body or leaves it running. The Job
 * methods serve as bodies: they sleep, spin until released, or throw, and they set done so the
 * test can see that the body ran. The file also covers exceptions escaping a body, priority
 * changes, splitting long sleeps into sub-second slices, and agreement between the System clocks.
 */
#include "RecordingListener.h"
#include "support/BoundedWait.h"
#include <lang/Exception.h>
#include <lang/Func1.h>
#include <lang/Func2.h>
#include <lang/Ptr.h>
#include <lang/System.h>
#include <lang/Thread.h>
#include <lang/ThreadInterruptedException.h>
#include "lang/SleepSlices.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

class Job
{
public:
	// The 50 ms sleep makes a destruction that did not wait find done still false.
	void fetch(const std::string& url)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		fetched = url;
		done = true;
	}

	void waitForRelease()
	{
		while (!release)
			std::this_thread::yield();
		done = true;
	}

	void failWith(const int& kind)
	{
		// done is set before throwing, so the test can see that the body ran.
		done = true;
		switch (kind)
		{
		case 0: throw lang::Exception(lang::Format("body failed"));
		case 1: throw lang::ThreadInterruptedException(lang::Format("interrupted"));
		default: throw std::runtime_error("foreign");
		}
	}

	std::string fetched;
	std::atomic<bool> done{false};
	std::atomic<bool> release{false};
};

typedef lang::Func2<void, void (Job::*)(const std::string&), Job*, std::string> Fetch;
typedef lang::Func2<void, void (Job::*)(const int&), Job*, int> Fail;
typedef lang::Func1<void, void (Job::*)(), Job*> Wait;

TEST(ThreadTest, JoiningThreadWaitsForTheBody)
{
	Job job;
	{
		std::string url = "http://example.invalid/a";
		lang::Functor f(new Fetch(&Job::fetch, &job, url));
		// With true, leaving this block does not return until the body has finished, so done and
		// fetched are already set below.
		lang::Ptr<lang::Thread> t(new lang::Thread(f, true));
		// Clearing url after the start shows that the thread works on its own copy.
		url.clear();
	}
	// The functor and the url are gone; the thread ran its own copy.
	EXPECT_TRUE(job.done);
	EXPECT_EQ("http://example.invalid/a", job.fetched);
}

TEST(ThreadTest, DetachedThreadFinishesOnItsOwn)
{
	Job job;
	{
		// With false, destroying the Thread does not wait, and the body is still spinning on
		// release.
		lang::Ptr<lang::Thread> t(new lang::Thread(lang::Functor(new Wait(&Job::waitForRelease, &job)), false));
	}
	EXPECT_FALSE(job.done);
	job.release = true;
	// waitUntil polls the condition for at most HANG_BOUND.
	EXPECT_TRUE(testsupport::waitUntil([&] { return bool(job.done); }, testsupport::HANG_BOUND));
}

TEST(ThreadTest, EscapingExceptionsEndTheThreadQuietly)
{
	for (int kind : {0, 1, 2})
	{
		RecordingListener listener;
		Job job;
		{
			lang::Ptr<lang::Thread> t(new lang::Thread(lang::Functor(new Fail(&Job::failWith, &job, kind)), true));
		}
		EXPECT_TRUE(job.done) << kind;
		// Only the exception's own creation record; the thread adds nothing.
		EXPECT_EQ(kind == 2 ? 0u : 1u, listener.events().size()) << kind;
	}
}

TEST(ThreadTest, PriorityFollowsWhatTheSystemAccepts)
{
	Job job;
	lang::Ptr<lang::Thread> t(new lang::Thread(lang::Functor(new Wait(&Job::waitForRelease, &job)), true));
	const int initial = t->priority();
	// setPriority reports whether the request was accepted. On refusal the priority must still
	// read as initial.
	for (int wanted : {initial, initial + 5})
	{
		if (t->setPriority(wanted))
		{
			EXPECT_EQ(wanted, t->priority());
		}
		else
		{
			EXPECT_EQ(initial, t->priority());
		}
	}
	// Releasing the body lets the destruction of this joining Thread at the end of the test
	// return.
	job.release = true;
}

TEST(ThreadTest, SleepSlicesStayBelowOneSecond)
{
	// Each slice stays below 1,000,000 µs. 1000 ms becomes 999999 + 1. 2500 ms is 2,500,000 µs,
	// which becomes 999999 + 999999 + 500002. Zero still makes one call of length 0.
	const struct
	{
		unsigned millis;
		std::vector<uint32_t> slices;
	} cases[] = {
		{0, {0}},
		{1, {1000}},
		{999, {999000}},
		{1000, {999999, 1}},
		{2500, {999999, 999999, 500002}},
	};
	for (const auto& c : cases)
	{
		std::vector<uint32_t> slices;
		lang::detail::sleepInSlices(c.millis, [&](uint32_t us) { slices.push_back(us); });
		EXPECT_EQ(c.slices, slices) << c.millis;
	}

	// Past the 32-bit microsecond range the whole time is still slept.
	uint64_t total = 0;
	lang::detail::sleepInSlices(5000000u, [&](uint32_t us) {
		EXPECT_LT(us, 1000000u);
		total += us;
	});
	// 5,000,000 ms is 5e9 µs, more than the 4,294,967,295 a uint32 holds, so the slices are summed
	// in 64 bits.
	EXPECT_EQ(5000000000ull, total);
}

TEST(ThreadTest, SleepLastsAtLeastTheTimeAsked)
{
	const int64_t start = lang::System::currentTimeMicros();
	lang::Thread::sleep(30);
	lang::Thread::yield();
	// 30 ms is 30000 µs.
	EXPECT_GE(lang::System::currentTimeMicros() - start, 30000);
}

TEST(SystemTest, ClocksAgree)
{
	const int64_t before = lang::System::currentTimeMicros();
	const int64_t millis = lang::System::currentTimeMillis();
	const int64_t after = lang::System::currentTimeMicros();
	EXPECT_GE(millis, before / 1000);
	// The millisecond reading, taken between two microsecond readings, must lie between them once
	// they are divided by 1000.
	EXPECT_LE(millis, after / 1000);
	// Seconds since 1970, well after the year 2020.
	EXPECT_GT(millis, 1577836800000LL);
}

} // namespace
