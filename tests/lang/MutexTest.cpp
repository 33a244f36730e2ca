/*
 * Tests lang::Mutex. It can be locked again by the thread that holds it, it needs one unlock per
 * lock, and every copy locks the same underlying mutex, which outlives the object it was copied
 * from. otherThreadCanLock takes its mutex by value, so each probe also goes through a copy.
 */
#include <lang/Mutex.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Waits up to a few seconds for another thread to take the mutex.
bool otherThreadCanLock(lang::Mutex mutex)
{
	std::atomic<bool> locked(false);
	std::thread t([&] {
		mutex.lock();
		locked = true;
		mutex.unlock();
	});
	// Polls up to 500 times at 10 ms, about five seconds, before giving up.
	for (int i = 0; i < 500 && !locked; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	bool result = locked;
	if (result)
		t.join();
	else
		t.detach();
	return result;
}

TEST(MutexTest, RecursiveLockIsFreeAfterMatchingUnlocks)
{
	lang::Mutex m;
	m.lock();
	m.lock();
	m.unlock();
	m.unlock();
	EXPECT_TRUE(otherThreadCanLock(m));
}

TEST(MutexTest, CopiesGuardTheSameData)
{
	lang::Mutex original;
	long counter = 0;
	auto add = [&counter](lang::Mutex m) {
		for (int i = 0; i < 100000; ++i)
		{
			m.lock();
			++counter;
			m.unlock();
		}
	};
	std::thread t1(add, original);
	// The second thread gets a copy of a copy. The count comes out exactly 200000 only if every
	// copy guards the same data.
	std::thread t2(add, lang::Mutex(original));
	t1.join();
	t2.join();
	EXPECT_EQ(200000, counter);
}

TEST(MutexTest, CopyOutlivesOriginal)
{
	lang::Mutex* original = new lang::Mutex;
	lang::Mutex copy(*original);
	copy.lock();
	// The original is deleted while the copy holds the lock. The copy's unlock must still release
	// the lock for other threads.
	delete original;
	copy.unlock();
	EXPECT_TRUE(otherThreadCanLock(copy));
}

} // namespace
