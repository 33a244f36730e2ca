/*
 * Tests intrusive reference counting. Every lang::Object carries a count, each Ptr holding it adds
 * one, and releasing the last Ptr deletes the object exactly once. Tracked bumps a test-owned
 * counter in its destructor, so an early, double or missing delete shows up as a wrong value. The
 * tests cover copy, move, reset, self-assignment, null handling and Derived-to-base conversion,
 * all sharing the one count in the object. They also check that copying an Object does not copy
 * its count, and that the count survives two threads copying and releasing Ptrs at once.
 */
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace
{

// Counts its own destructions so that double deletes and leaks show.
class Tracked : public lang::Object
{
public:
	// deletions points to a counter owned by the test, which must outlive the object.
	explicit Tracked(int* deletions) : m_deletions(deletions) {}
	~Tracked() override { ++*m_deletions; }

private:
	int* m_deletions;
};

class Derived : public Tracked
{
public:
	using Tracked::Tracked;
};

TEST(PtrTest, LastReleaseDeletesExactlyOnce)
{
	int deletions = 0;
	Tracked* raw = new Tracked(&deletions);
	// A newly created object has count 0 until a Ptr takes it.
	EXPECT_EQ(0, raw->referenceCount());
	{
		lang::Ptr<Tracked> a(raw);
		EXPECT_EQ(1, raw->referenceCount());
		{
			lang::Ptr<Tracked> b(a);
			EXPECT_EQ(2, raw->referenceCount());
		}
		EXPECT_EQ(1, raw->referenceCount());
		EXPECT_EQ(0, deletions);
	}
	EXPECT_EQ(1, deletions);
}

TEST(PtrTest, ResetAndReassignReleaseTheOldTarget)
{
	int deletions = 0;
	lang::Ptr<Tracked> p(new Tracked(&deletions));
	// Assigning a raw pointer releases the old target. That target had only this reference, so it
	// is deleted, and the new one starts at 1.
	p = new Tracked(&deletions);
	EXPECT_EQ(1, deletions);
	EXPECT_EQ(1, p->referenceCount());
	p.reset();
	EXPECT_EQ(2, deletions);
	EXPECT_FALSE(p);
	EXPECT_EQ(nullptr, p.ptr());
}

TEST(PtrTest, SelfAssignmentKeepsObjectAlive)
{
	int deletions = 0;
	lang::Ptr<Tracked> p(new Tracked(&deletions));
	lang::Ptr<Tracked>& alias = p;
	// If the old reference were released before the new one was taken, the count would reach 0 and
	// delete the object. It must stay at 1.
	p = alias;
	EXPECT_EQ(0, deletions);
	EXPECT_EQ(1, p->referenceCount());
	// Assigning the raw pointer already held must also leave the count at 1.
	p = p.ptr();
	EXPECT_EQ(0, deletions);
	EXPECT_EQ(1, p->referenceCount());
}

TEST(PtrTest, NullPointersCopyAssignAndDestroy)
{
	lang::Ptr<Tracked> a;
	lang::Ptr<Tracked> b(a);
	lang::Ptr<Tracked> c = nullptr;
	c = a;
	c = nullptr;
	a.reset();
	EXPECT_FALSE(a);
	EXPECT_TRUE(!b);
	EXPECT_EQ(nullptr, c.ptr());
}

TEST(PtrTest, MoveTransfersWithoutCounting)
{
	int deletions = 0;
	lang::Ptr<Tracked> a(new Tracked(&deletions));
	// The move leaves the count at 1, so no extra reference stays behind from the transfer.
	lang::Ptr<Tracked> b(std::move(a));
	EXPECT_EQ(1, b->referenceCount());
	lang::Ptr<Tracked> c;
	c = std::move(b);
	EXPECT_EQ(1, c->referenceCount());
	c.reset();
	EXPECT_EQ(1, deletions);
}

TEST(PtrTest, DerivedConvertsToBaseSharingTheCount)
{
	int deletions = 0;
	lang::Ptr<Derived> d(new Derived(&deletions));
	lang::Ptr<Tracked> base(d);
	lang::Ptr<lang::Object> root;
	root = base;
	// The Derived, Tracked and Object pointers share the one count of 3. The object is deleted
	// only when the last of the three is reset.
	EXPECT_EQ(3, d->referenceCount());
	d.reset();
	base.reset();
	EXPECT_EQ(0, deletions);
	root.reset();
	EXPECT_EQ(1, deletions);
}

TEST(PtrTest, DereferencingEmptyPointerStops)
{
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	lang::Ptr<Tracked> p;
	// Dereferencing a null Ptr must end the process, with output matching "m_ptr".
	EXPECT_DEATH(p->referenceCount(), "m_ptr");
}

TEST(ObjectTest, CopiesStartUnreferenced)
{
	int deletions = 0;
	lang::Ptr<Tracked> holders[5];
	Tracked* source = new Tracked(&deletions);
	for (lang::Ptr<Tracked>& h : holders)
		h = source;
	ASSERT_EQ(5, source->referenceCount());

	// Copying an Object does not copy its count. The copy starts at 0 and the source keeps its 5
	// holders.
	Tracked copy(*source);
	EXPECT_EQ(0, copy.referenceCount());

	Tracked assigned(&deletions);
	// Assignment leaves both counts as they were: the target stays at 0 and the source at 5.
	assigned = *source;
	EXPECT_EQ(0, assigned.referenceCount());
	EXPECT_EQ(5, source->referenceCount());
}

// Two threads copying and releasing references to one object: the count
// must come back to exactly one owner, with no early or missing delete.
TEST(ObjectTest, CountSurvivesConcurrentReferences)
{
	int deletions = 0;
	lang::Ptr<Tracked> shared(new Tracked(&deletions));
	std::atomic<int> ready(0);
	auto churn = [&shared, &ready] {
		// Start together so that the two loops really overlap.
		++ready;
		while (ready < 2)
			std::this_thread::yield();
		// Each thread runs a million copy-and-release pairs. Unsynchronised counting would very
		// likely drift away from 1 in that many.
		for (int i = 0; i < 1000000; ++i)
		{
			lang::Ptr<Tracked> copy(shared);
			// Keeps the compiler from folding the increment into the release.
			std::atomic_signal_fence(std::memory_order_seq_cst);
		}
	};
	std::thread t1(churn);
	std::thread t2(churn);
	t1.join();
	t2.join();
	// Both loops released every copy, so only shared's reference remains and nothing was deleted
	// early.
	EXPECT_EQ(1, shared->referenceCount());
	EXPECT_EQ(0, deletions);
	shared.reset();
	EXPECT_EQ(1, deletions);
}

} // namespace
