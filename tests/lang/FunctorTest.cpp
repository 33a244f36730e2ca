/*
 * Tests the call wrappers: Func1 and Func2 hold a member-function pointer and an object pointer,
 * and Func2 also holds one argument; calling a wrapper runs that method on that object. Functor
 * holds a heap-made wrapper, and each Functor copy or assignment gets its own clone, so copies can
 * be called and destroyed independently.
 */
#include <lang/Func1.h>
#include <lang/Func2.h>
#include <lang/Functor.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

class Worker
{
public:
	void tick() { ++ticks; }
	void take(const std::string& s) { received.push_back(s); }

	int ticks = 0;
	std::vector<std::string> received;
};

typedef lang::Func1<void, void (Worker::*)(), Worker*> Tick;
typedef lang::Func2<void, void (Worker::*)(const std::string&), Worker*, std::string> Take;

TEST(FunctorTest, BoundCallsReachTheObject)
{
	Worker w;
	Tick tick(&Worker::tick, &w);
	tick();
	tick();
	EXPECT_EQ(2, w.ticks);

	lang::Functor f(new Take(&Worker::take, &w, "url"));
	f();
	EXPECT_EQ(std::vector<std::string>{"url"}, w.received);
}

TEST(FunctorTest, CloneKeepsItsOwnArgument)
{
	Worker w;
	std::string arg = "abc";
	std::unique_ptr<Take> source(new Take(&Worker::take, &w, arg));
	// The change must not reach the stored argument, because Take keeps its own string and the
	// clone copies that string.
	arg = "changed";
	std::unique_ptr<lang::FuncBase> copy(source->clone());
	// The source is destroyed before the call, so the clone cannot depend on the source's storage.
	source.reset();
	(*copy)();
	EXPECT_EQ(std::vector<std::string>{"abc"}, w.received);
}

TEST(FunctorTest, CopiedFunctorsAreIndependent)
{
	Worker w;
	lang::Functor a(new Tick(&Worker::tick, &w));
	lang::Functor b(a);
	EXPECT_NE(a.get(), b.get());
	{
		lang::Functor c(new Take(&Worker::take, &w, "x"));
		// c's Take is replaced by a clone of a's Tick. The call below therefore ticks, and
		// received stays empty. Together with a() and b() that makes 3 ticks.
		c = a;
		c();
	}
	a();
	b();
	EXPECT_EQ(3, w.ticks);
	EXPECT_TRUE(w.received.empty());
}

} // namespace
