/*
 * Tests the lang::log pipeline. Each call produces one Event with the tag, call site, priority,
 * formatted message and time, and that Event is handed to every registered listener.
 * RecordingListener registers itself for its own lifetime and captures the events. The tests cover
 * messages far past the initial buffer, a format that cannot be filled, listener registration and
 * removal, concurrent callers, and priority names. They also check that creating a Throwable logs
 * exactly one warning, while copying, throwing and catching log nothing.
 */
#include "RecordingListener.h"
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/FormatException.h>
#include <lang/System.h>
#include <lang/Throwable.h>
#include <lang/log.h>
#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{

TEST(LogTest, RecordCarriesCallSiteAndFormattedMessage)
{
	RecordingListener listener;
	const int64_t before = lang::System::currentTimeMillis();
	// ERROR has priority 1 in the PriorityNames table below. The clock readings on both sides
	// bound the record's time.
	lang::log::log("Tag", "file.cpp", "fn", 42, lang::log::ERROR, "%s=%d %.1f\n", "x", 3, 2.5);
	const int64_t after = lang::System::currentTimeMillis();

	std::vector<lang::log::Event> events = listener.events();
	ASSERT_EQ(1u, events.size());
	const lang::log::Event& e = events[0];
	EXPECT_EQ("Tag", e.tag);
	EXPECT_STREQ("file.cpp", e.file);
	EXPECT_STREQ("fn", e.function);
	EXPECT_EQ(42, e.line);
	EXPECT_EQ(1, e.priority);
	EXPECT_EQ("x=3 2.5\n", e.message);
	// One second of slack on each side allows for clock granularity.
	EXPECT_GE(e.time, before - 1000);
	EXPECT_LE(e.time, after + 1000);
}

TEST(LogTest, DebugPrintfDropsOneTrailingLineFeed)
{
	RecordingListener listener;
	// std::time counts whole seconds, which is the unit Debug::printf records are stamped in.
	const int64_t before = std::time(nullptr);
	lang::Debug::printf("x=%d\n", 3);
	// Only one trailing line feed is removed, so "two\n\n" arrives as "two\n".
	lang::Debug::printf("two\n\n");

	std::vector<lang::log::Event> events = listener.events();
	ASSERT_EQ(2u, events.size());
	EXPECT_EQ("x=3", events[0].message);
	EXPECT_EQ("LOG_DEBUG", events[0].tag);
	EXPECT_EQ(4, events[0].priority);
	// The function and line are those recorded inside Debug::printf itself, not at this call site.
	EXPECT_STREQ("printf", events[0].function);
	EXPECT_EQ(11, events[0].line);
	// These records are stamped in whole seconds.
	EXPECT_GE(events[0].time, before);
	EXPECT_LE(events[0].time, before + 5);
	EXPECT_EQ("two\n", events[1].message);
}

// Messages beyond the initial 512-byte buffer are refilled from a fresh
// copy of the arguments: reusing a consumed argument list would garble
// every argument after the long one.
TEST(LogTest, LongMessagesArriveWhole)
{
	RecordingListener listener;
	// These are body lengths around and far past the 512-byte buffer. The arguments that follow
	// the body show whether the refill formatted from intact arguments: a consumed list would
	// garble 1234, "tail" and 255.
	for (size_t length : {511u, 512u, 513u, 3000u, 70000u})
	{
		listener.clear();
		const std::string body(length, 'm');
		// %x renders 255u as "ff".
		lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "%s|%d|%s|%x", body.c_str(), 1234,
			"tail", 255u);
		// Debug::printf drops the "\n", so the expected message ends at "end".
		lang::Debug::printf("%s|%d|%s\n", body.c_str(), -5, "end");

		std::vector<lang::log::Event> events = listener.events();
		ASSERT_EQ(2u, events.size());
		EXPECT_EQ(body + "|1234|tail|ff", events[0].message) << length;
		EXPECT_EQ(body + "|-5|end", events[1].message) << length;
	}
	// After the big one, short messages still come out right.
	listener.clear();
	lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "short %d", 7);
	EXPECT_EQ("short 7", listener.events().at(0).message);
}

TEST(LogTest, UnfillableFormatStillReachesListeners)
{
	RecordingListener listener;
	// A wide character the C locale cannot encode makes vsnprintf fail for
	// every buffer size; the growth must stop.
	const wchar_t wide[] = {0x100, 0};
	lang::log::log("T", __FILE__, "f", 1, lang::log::WARNING, "%ls", wide);
	lang::log::log("T", __FILE__, "f", 1, lang::log::WARNING, "after %d", 1);

	std::vector<lang::log::Event> events = listener.events();
	// The unfillable record still counts as an event, but its message is not checked.
	ASSERT_EQ(2u, events.size());
	// The next call formats normally, so the failed growth left nothing behind.
	EXPECT_EQ("after 1", events[1].message);
}

TEST(LogTest, ListenerRegistration)
{
	RecordingListener second;
	{
		// first is registered only inside this block, and second for the whole test.
		RecordingListener first;
		// The constructor already registered first, so this second add must not double its
		// deliveries.
		lang::log::addListener(&first);  // already in: changes nothing
		lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "one");
		EXPECT_EQ(1u, first.events().size());
		EXPECT_EQ(1u, second.events().size());
	}
	// first's destructor removed it, so only second hears "two".
	lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "two");
	EXPECT_EQ(2u, second.events().size());

	// Removing the last listener tears the registry down; a new one starts afresh.
	lang::log::removeListener(&second);
	// With no listener registered, this record reaches nobody. second ends with one, two and
	// three.
	lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "lost");
	lang::log::addListener(&second);
	lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "three");
	std::vector<lang::log::Event> events = second.events();
	ASSERT_EQ(3u, events.size());
	EXPECT_EQ("three", events[2].message);
}

TEST(LogTest, AddedTwiceRemovedOnceLeavesNoListener)
{
	RecordingListener probe;
	// The constructor registered probe, so this removal starts the sequence with no listener.
	lang::log::removeListener(&probe);
	lang::log::addListener(&probe);
	// The duplicate add changes nothing, so the single removal below leaves probe unregistered.
	lang::log::addListener(&probe);
	lang::log::removeListener(&probe);
	lang::log::log("T", __FILE__, "f", 1, lang::log::INFO, "nobody hears this");
	EXPECT_TRUE(probe.events().empty());
	lang::log::addListener(&probe);  // balance the destructor's removal
}

TEST(LogTest, ConcurrentCallersGetTheirOwnMessages)
{
	RecordingListener listener;
	auto worker = [](int id) {
		// Every message is longer than 512 bytes (the pad is 600 to 900 characters), so each
		// concurrent call goes through buffer growth.
		const std::string pad(600 + id * 100, static_cast<char>('a' + id));
		for (int i = 0; i < 200; ++i)
			lang::log::log("T", __FILE__, "f", id, lang::log::INFO, "%d:%s:%d", id, pad.c_str(), i);
	};
	std::vector<std::thread> threads;
	for (int id = 0; id < 4; ++id)
		threads.emplace_back(worker, id);
	for (std::thread& t : threads)
		t.join();

	std::vector<lang::log::Event> events = listener.events();
	ASSERT_EQ(800u, events.size());
	std::vector<int> next(4, 0);
	for (const lang::log::Event& e : events)
	{
		// The line argument carries the producing thread's id, so each record can be checked
		// against that thread's pad.
		const int id = e.line;
		const std::string pad(600 + id * 100, static_cast<char>('a' + id));
		// next[id] counts how many records of that thread have been seen. Each thread logs
		// sequentially, so its records must arrive in loop order with intact text.
		EXPECT_EQ(std::to_string(id) + ":" + pad + ":" + std::to_string(next[id]), e.message);
		++next[id];
	}
}

TEST(LogTest, PriorityNames)
{
	// Values 0 to 5 have names; 6, 7 and -1 lie outside that range and map to "UNKNOWN".
	const struct
	{
		int priority;
		const char* name;
	} cases[] = {
		{0, "AUDIT"}, {1, "ERROR"}, {2, "WARNING"}, {3, "INFO"}, {4, "DEBUG"},
		{5, "VERBOSE"}, {6, "UNKNOWN"}, {7, "UNKNOWN"}, {-1, "UNKNOWN"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(c.name, lang::log::priorityToString(c.priority)) << c.priority;
}

TEST(ThrowableTest, CreationLogsOneWarning)
{
	RecordingListener listener;
	// Creating the Throwable logs one WARNING with tag and function "Throwable", and the message
	// quotes the formatted text.
	lang::Throwable t(lang::Format("Bad {0}", "x"));
	EXPECT_STREQ("Bad x", t.what());

	std::vector<lang::log::Event> events = listener.events();
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ("Throwable", events[0].tag);
	EXPECT_EQ(lang::log::WARNING, events[0].priority);
	EXPECT_EQ("Created Throwable( \"Bad x\" )", events[0].message);
	EXPECT_STREQ("Throwable", events[0].function);
	EXPECT_EQ(25, events[0].line);

	// Copying, throwing and catching log nothing more.
	try
	{
		// Creating this Exception adds the second record. The copy in the handler adds none, so
		// the count stays at 2.
		throw lang::Exception(lang::Format("again {0}", 2));
	}
	catch (const lang::Exception& e)
	{
		lang::Exception copy(e);
		EXPECT_STREQ("again 2", copy.what());
		// getMessage keeps the unformatted pattern, while what() returns the formatted text.
		EXPECT_EQ("again {0}", copy.getMessage().pattern());
	}
	EXPECT_EQ(2u, listener.events().size());
}

TEST(ThrowableTest, WithoutMessageIsEmptyAndSilent)
{
	RecordingListener listener;
	lang::Exception e;
	EXPECT_STREQ("", e.what());
	EXPECT_EQ("", e.getMessage().format());
	// A default Exception and showExceptionDialog both log nothing.
	e.showExceptionDialog();
	EXPECT_TRUE(listener.events().empty());
}

TEST(ThrowableTest, MalformedMessageLogsOnlyTheFormatFailure)
{
	RecordingListener listener;
	try
	{
		// Formatting "broken {x" throws FormatException before the Exception exists, so only that
		// FormatException's creation is logged. The '{' is at index 7, so the search for '}'
		// starts at 8.
		throw lang::Exception(lang::Format("broken {x"));
	}
	catch (const lang::FormatException& e)
	{
		EXPECT_STREQ("Failed to format \"broken {x\", '}' not found after 8", e.what());
	}
	std::vector<lang::log::Event> events = listener.events();
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ("Created Throwable( \"Failed to format \"broken {x\", '}' not found after 8\" )",
		events[0].message);
}

} // namespace
