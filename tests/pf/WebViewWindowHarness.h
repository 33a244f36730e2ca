#ifndef TESTS_PF_WEBVIEWWINDOWHARNESS_H
#define TESTS_PF_WEBVIEWWINDOWHARNESS_H

// What the tests of the WebKitGTK view share: the frame loop's part, run by
// the test, with the longest gap between two turns; what a case cost; the
// page engine's processes and their memory; a click of the player's; a
// test run in a child process.

#include "TempAppData.h"
#include "lang/RecordingListener.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/ResidentMemory.h"

#include <pf/WebView.h>
#include <pf/WebViewListener.h>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pftest
{

inline double secondsNow()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The page engine's processes that this process started and that still
// run, of the program whose name starts so (the kernel keeps 15 characters
// of it: "WebKitWebProces", "WebKitNetworkPr").
inline std::set<pid_t> engineProcesses(const std::string& program)
{
	std::set<pid_t> pids;
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored))
	{
		const std::string name = entry.path().filename().string();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::ifstream in(entry.path() / "stat");
		std::string stat;
		std::getline(in, stat);
		const size_t open = stat.find('(');
		const size_t close = stat.rfind(')');
		if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size())
			continue;
		std::istringstream rest(stat.substr(close + 2));
		char state = 0;
		pid_t parent = 0;
		rest >> state >> parent;
		if (parent == ::getpid() && state != 'Z' && stat.compare(open + 1, program.size(), program) == 0)
			pids.insert(static_cast<pid_t>(std::stol(name)));
	}
	return pids;
}

// The web processes that this process started and that still run.
inline std::set<pid_t> webProcesses()
{
	return engineProcesses("WebKitWebProces");
}

// Every load the view reports, and every message of the page.
struct LoadListener : pf::WebViewListener
{
	struct Load
	{
		bool ok;
		std::string title;
	};
	std::vector<Load> loads;
	std::vector<double> loadTimes;
	std::vector<std::string> messages;

	void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView&) override
	{
		loads.push_back({ok, title});
		loadTimes.push_back(secondsNow());
	}
	void onWebViewCallFromJavaScript(const std::string& message, pf::WebView&) override
	{
		messages.push_back(message);
	}
	int count(const std::string& message) const
	{
		int n = 0;
		for (const std::string& m : messages)
			n += m == message;
		return n;
	}
};

// The longest a turn of the frame loop may take in a test where the page
// keeps the view busy. Far above what a turn takes on a machine busy with
// other work (2 s seen under the sanitizers beside other tests), and below
// what the pages of these tests used to hold a frame.
inline constexpr double FRAME_BOUND_SECONDS = 3.5;

// A turn of the frame loop that never comes back (a modal loop of the page
// engine) would hang the test for good: past this the test process ends,
// failing, and says where it was.
inline constexpr double TURN_HANG_SECONDS = 60;
inline std::atomic<double> s_turnStarted(-1);

inline void watchTurns()
{
	static std::once_flag started;
	std::call_once(started, [] {
		static char message[128];
		std::snprintf(message, sizeof(message),
			"\nWebViewWindowTest: a turn of the frame loop has not come back for %g s; the test ends\n",
			TURN_HANG_SECONDS);
		std::thread([] {
			for (;;)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(200));
				const double since = s_turnStarted.load();
				if (since >= 0 && secondsNow() - since > TURN_HANG_SECONDS)
				{
					if (::write(2, message, std::strlen(message)) < 0)
						std::_Exit(2);
					std::_Exit(1);
				}
			}
		}).detach();
	});
}

// Runs the frame loop's part until done() or the time is up; the
// longest time from one turn to the next in *longestGap, the last turn's
// (the one that got done) included.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = testsupport::HANG_BOUND.count(),
	double* longestGap = nullptr)
{
	watchTurns();
	const double end = secondsNow() + seconds;
	double last = secondsNow();
	for (;;)
	{
		// The turn that brought what was waited for counts too.
		const bool finished = done();
		const double now = secondsNow();
		if (longestGap != nullptr && now - last > *longestGap)
			*longestGap = now - last;
		last = now;
		if (finished)
			return true;
		if (now > end)
			return false;
		s_turnStarted = now;
		pf::WebView::pollAll();
		s_turnStarted = -1;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

inline void pumpFor(double seconds)
{
	pumpUntil([] { return false; }, seconds);
}

// What the views logged, but for a request sent on to a new process: on a
// loaded machine a new process may take longer than that bound to start,
// and the request loads in the next one all the same.
inline std::vector<std::string> viewLines(RecordingListener& log)
{
	std::vector<std::string> lines;
	for (const lang::log::Event& e : log.eventsWithTag("WebView"))
		if (e.message.find("did not take the game's request") == std::string::npos)
			lines.push_back(e.message);
	return lines;
}

class WebViewWindowTest : public ::testing::Test
{
protected:
	RecordingListener log;
	// What the pages keep goes to a root of the test's own.
	pftest::TempAppData appData;
	// The display is the test's own: the tests after it see the one from before.
	bool hadDisplay = false;
	std::string oldDisplay;

	void SetUp() override
	{
		if (const char* old = std::getenv("DISPLAY"))
		{
			hadDisplay = true;
			oldDisplay = old;
		}
		const char* display = std::getenv("QUARRY_TEST_DISPLAY");
		if (display == nullptr || *display == '\0')
			GTEST_SKIP() << "QUARRY_TEST_DISPLAY is not set";
		::setenv("DISPLAY", display, 1);
		ASSERT_TRUE(pf::WebView::isSupported());
	}

	void TearDown() override
	{
		if (hadDisplay)
			::setenv("DISPLAY", oldDisplay.c_str(), 1);
		else
			::unsetenv("DISPLAY");
	}

	// The refused calls the log tells: a line for the first of a caller, a
	// count for the ones after it.
	int refusals()
	{
		int n = 0;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
		{
			int more = 0;
			if (e.message.find("Refused a call from JavaScript") != std::string::npos)
				++n;
			else if (std::sscanf(e.message.c_str(), "Refused %d more calls from JavaScript", &more) == 1)
				n += more;
		}
		return n;
	}
};

// Seconds of CPU a process spent, from its stat line; 0 when it is gone.
inline double cpuSecondsOf(pid_t pid)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string stat;
	std::getline(in, stat);
	const size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return 0;
	// After the name: state, then 10 fields before utime and stime.
	std::istringstream rest(stat.substr(close + 2));
	std::string field;
	for (int i = 0; i < 11; ++i)
		rest >> field;
	unsigned long long user = 0, system = 0;
	rest >> user >> system;
	return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

inline double ownCpuSeconds()
{
	rusage usage = {};
	::getrusage(RUSAGE_SELF, &usage);
	auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
	return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What a case cost: this process's CPU and peak memory, and the peak memory
// and CPU of the web processes that came with it; printed for the record,
// never asserted. Read before the view goes, while its process runs.
class Cost
{
public:
	Cost() : m_before(webProcesses()), m_cpu(ownCpuSeconds()) { testsupport::resetResidentPeak(); }

	std::string describe(double longestGap) const
	{
		size_t webPeak = 0;
		double webCpu = 0;
		for (pid_t pid : webProcesses())
			if (m_before.count(pid) == 0)
			{
				webPeak = std::max(webPeak, testsupport::statusBytes("VmHWM", pid));
				webCpu += cpuSecondsOf(pid);
			}
		std::ostringstream text;
		text.precision(3);
		text << "longest frame " << longestGap << " s, CPU " << ownCpuSeconds() - m_cpu << " s, peak "
			 << (testsupport::residentPeakBytes() >> 20) << " MiB; web process: peak " << (webPeak >> 20)
			 << " MiB, CPU " << webCpu << " s";
		return text.str();
	}

private:
	std::set<pid_t> m_before;
	double m_cpu;
};

// A "Name:  N kB" line of /proc/PID/status, in MB; -1 when it cannot be read.
inline long statusMegabytes(pid_t pid, const char* name)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	const std::string prefix = std::string(name) + ":";
	for (std::string line; std::getline(status, line);)
		if (line.compare(0, prefix.size(), prefix) == 0)
			return std::stol(line.substr(prefix.size())) / 1024;
	return -1;
}

// A process's own memory: resident less the files it maps (the
// libraries), plus what is swapped out; MB, -1 when it cannot be read.
inline long ownMegabytes(pid_t pid)
{
	const long anon = statusMegabytes(pid, "RssAnon");
	if (anon < 0)
		return -1;
	return anon + std::max(0L, statusMegabytes(pid, "RssShmem")) + std::max(0L, statusMegabytes(pid, "VmSwap"));
}

// Watches this process's web processes from a thread of its own, so that
// the frame loop's turns are the view's alone: the highest peak one reached
// (VmHWM, libraries included), the most memory of its own one held, its
// processor time, and a kill of any whose own memory passes the bound.
class WebProcessMemoryWatch
{
public:
	explicit WebProcessMemoryWatch(long boundMegabytes) :
		m_bound(boundMegabytes), m_stop(false), m_peak(0), m_ownPeak(0), m_killed(false),
		m_thread([this] { run(); })
	{
	}

	~WebProcessMemoryWatch()
	{
		m_stop = true;
		m_thread.join();
	}

	/** The processor time of the watch itself, which is no part of the view's. */
	double ownCpuSeconds() const { return m_ownCpu; }

	long peakMegabytes() const { return m_peak; }
	long ownPeakMegabytes() const { return m_ownPeak; }
	bool killed() const { return m_killed; }
	/** When it killed a process (secondsNow()); 0 before. */
	double killedAt() const { return m_killedAt; }

	/** The processor time of the web processes seen, as last read. */
	double cpuSeconds()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		double sum = 0;
		for (const auto& process : m_cpu)
			sum += process.second;
		return sum;
	}

private:
	const long m_bound;
	std::atomic<bool> m_stop;
	std::atomic<long> m_peak;
	std::atomic<long> m_ownPeak;
	std::atomic<bool> m_killed;
	std::atomic<double> m_ownCpu{0};
	std::atomic<double> m_killedAt{0};
	std::mutex m_lock;
	std::map<pid_t, double> m_cpu;
	std::thread m_thread;

	void run()
	{
		std::set<pid_t> pids;
		for (int turn = 0; !m_stop; ++turn)
		{
			// A walk of /proc costs far more than a reading: one in ten turns.
			if (turn % 10 == 0)
				pids = webProcesses();
			for (pid_t pid : pids)
			{
				m_peak = std::max(m_peak.load(), statusMegabytes(pid, "VmHWM"));
				const long own = ownMegabytes(pid);
				m_ownPeak = std::max(m_ownPeak.load(), own);
				{
					std::lock_guard<std::mutex> lock(m_lock);
					m_cpu[pid] = std::max(m_cpu[pid], cpuSecondsOf(pid));
				}
				if (own > m_bound)
				{
					// The descriptor holds the process while it is checked again.
					const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
					if (fd >= 0 && ownMegabytes(pid) > m_bound && webProcesses().count(pid) > 0 &&
						::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0)
					{
						m_killedAt = secondsNow();
						m_killed = true;
					}
					if (fd >= 0)
						::close(fd);
				}
			}
			timespec cpu{};
			::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
			m_ownCpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}
};

// A click of the player's at (x, y) of the page shown: a press and a
// release of the first button, as GTK hands them to the page engine.
inline bool clickShownPage(int x, int y)
{
	GtkWidget* page = nullptr;
	GList* windows = gtk_window_list_toplevels();
	for (GList* w = windows; w != nullptr; w = w->next)
	{
		GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
		if (child != nullptr && gtk_widget_get_mapped(child) &&
			std::string(G_OBJECT_TYPE_NAME(child)) == "WebKitWebView")
			page = child;
	}
	g_list_free(windows);
	if (page == nullptr)
		return false;
	GdkWindow* window = gtk_widget_get_window(page);
	GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
	for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
	{
		GdkEvent* event = gdk_event_new(type);
		event->button.window = GDK_WINDOW(g_object_ref(window));
		event->button.time = GDK_CURRENT_TIME;
		event->button.x = x;
		event->button.y = y;
		event->button.button = 1;
		gdk_event_set_device(event, pointer);
		gtk_main_do_event(event);
		gdk_event_free(event);
	}
	return true;
}

// Runs a disabled test of this program as a child process, with the
// environment less HOME and XDG_*, plus extra; its output into the file
// output, printed when it fails or does not end within bound.
inline void runChildTest(const std::string& test, const std::vector<std::string>& extra, const std::string& output,
	std::chrono::seconds bound = testsupport::HANG_BOUND)
{
	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; ++e)
		if (std::string(*e).rfind("HOME=", 0) != 0 && std::string(*e).rfind("XDG_", 0) != 0)
			env.push_back(*e);
	env.insert(env.end(), extra.begin(), extra.end());
	testsupport::ChildProcess child = testsupport::ChildProcess::startTest(test, env, output);
	ASSERT_TRUE(child.running()) << test;
	int status = 0;
	const bool ended = child.wait(bound, &status);
	std::ifstream in(output);
	std::stringstream text;
	text << in.rdbuf();
	ASSERT_TRUE(ended) << test << " did not end\n" << text.str();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< test << ": " << testsupport::describeStatus(status) << "\n" << text.str();
}

} // pftest

#endif
