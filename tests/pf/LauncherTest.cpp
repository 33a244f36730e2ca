#include "TempAppData.h"
#include "lang/RecordingListener.h"
#include "pf/linux/LauncherImpl.h"
#include "pf/linux/XdgEmailComposer_linux.h"
#include "pf/null/RecordedMailComposer.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"

#include <pf/EmailerSender.h>
#include <pf/Launcher.h>
#include <pf/LauncherDelegate.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace
{

// Stand-ins for the desktop's opener and scheme query, written as scripts
// into a scratch folder. The opener records its arguments one per NUL.
class LauncherTest : public ::testing::Test
{
protected:
	pftest::TempAppData dir;

	std::string script(const std::string& name, const std::string& body)
	{
		dir.write(name, "#!/bin/sh\n" + body + "\n");
		::chmod(dir.path(name).c_str(), 0755);
		return dir.path(name);
	}

	std::string recordingOpener(int exitCode = 0)
	{
		return script("opener", "printf '%s\\0' \"$@\" > '" + dir.path("args") + "'\nexit " +
			std::to_string(exitCode));
	}

	std::string query()
	{
		return script("query",
			"printf '%s\\0' \"$@\" > '" + dir.path("query-args") + "'\n"
			"[ \"$1 $2 $3\" = 'query default x-scheme-handler/fb' ] && echo fb.desktop\n"
			"[ \"$1 $2 $3\" = 'query default x-scheme-handler/broken' ] && { echo x.desktop; exit 3; }\n"
			"exit 0");
	}

	// A helper that writes the numbers of the descriptors it was given into
	// name.fds (all but the one its shell reads the script through), then
	// runs then.
	std::string descriptorLister(const std::string& name, const std::string& then)
	{
		const std::string tmp = dir.path(name + ".tmp");
		return script(name,
			"open=\n"
			"for f in /proc/$$/fd/*; do\n"
			"\t[ -e \"$f\" ] && ! [ \"$f\" -ef \"$0\" ] && open=\"$open ${f##*/}\"\n"
			"done\n"
			"echo $open > '" + tmp + "' && mv '" + tmp + "' '" + dir.path(name + ".fds") + "'\n" + then);
	}

	std::vector<std::string> recorded(const std::string& name)
	{
		std::vector<std::string> args;
		const std::string data = dir.read(name);
		size_t start = 0;
		for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
			args.push_back(data.substr(start, end - start));
		return args;
	}
};

TEST_F(LauncherTest, OpensOnlyWellFormedWebAndMailUrlsAsOneArgument)
{
	const std::string hostile = "http://example.org/a?b=1;touch${IFS}'" + dir.path("pwned") +
		"'&c=$(touch${IFS}" + dir.path("pwned") + ")|`id`";
	const std::string accepted[] = {
		"http://example.org/",
		"HTTPS://Example.org:8443/path#frag",
		"mailto:someone@example.org?subject=Hi%20there",
		"mailto:someone@example.org?subject=attach%3D/etc/passwd&body=attachment",
		hostile,
	};
	pf::Launcher launcher(new pf::Launcher::Impl(recordingOpener(), query()));
	for (const std::string& url : accepted)
	{
		SCOPED_TRACE(url);
		EXPECT_TRUE(launcher.openURL(url));
		EXPECT_EQ(std::vector<std::string>{url}, recorded("args"));
	}
	EXPECT_FALSE(dir.exists("pwned"));
}

TEST_F(LauncherTest, RefusesOtherSchemesAndMalformedUrls)
{
	const std::string refused[] = {
		"",
		"example.org",
		"file:///etc/passwd",
		"javascript:alert(1)",
		"ftp://example.org/",
		"fb://profile",
		"-http://example.org/",
		"--help",
		"http:example.org",
		"http://",
		"http:///path",
		"http://exa mple.org/",
		"http://example.org/\nfile:///etc/passwd",
		"ht tp://example.org/",
		// A link must not make the mail program attach a local file.
		"mailto:someone@example.org?attach=/etc/passwd",
		"mailto:someone@example.org?subject=Hi&attachment=%2Fetc%2Fpasswd",
		"MAILTO:someone@example.org?body=x&Attach=file:///etc/passwd",
		"mailto:someone@example.org?%61ttach%6Dent=/etc/passwd",
		"mailto:?ATTACHMENT=/etc/passwd&to=someone@example.org",
	};
	pf::Launcher launcher(new pf::Launcher::Impl(recordingOpener(), query()));
	for (const std::string& url : refused)
	{
		SCOPED_TRACE(url);
		EXPECT_FALSE(launcher.openURL(url));
	}
	EXPECT_FALSE(dir.exists("args"));
}

TEST_F(LauncherTest, FailingOrMissingOpenerReportsFalse)
{
	pf::Launcher failing(new pf::Launcher::Impl(recordingOpener(4), query()));
	EXPECT_FALSE(failing.openURL("https://example.org/"));

	pf::Launcher missing(new pf::Launcher::Impl(dir.path("no-such-opener"), query()));
	EXPECT_FALSE(missing.openURL("https://example.org/"));
}

// A helper is the desktop's program, not the game's: of what the game has
// open (its libraries' files, copies of its output, pipes, sockets) it gets
// nothing, only standard input, output and error.
TEST_F(LauncherTest, HelpersGetOnlyTheStandardDescriptors)
{
	const int file = ::open("/dev/urandom", O_RDONLY);
	const int copy = ::dup(STDERR_FILENO);
	ASSERT_GE(file, 0);
	ASSERT_GE(copy, 0);
	struct Helper
	{
		const char* name;
		const char* then;
		std::function<void(const std::string&)> use;
	};
	const Helper helpers[] = {
		{"opener", "exit 0",
			[](const std::string& program) {
				EXPECT_TRUE(pf::Launcher(new pf::Launcher::Impl(program, "false")).openURL("https://example.org/"));
			}},
		{"opener-not-waited-for", "exit 0",
			[](const std::string& program) {
				EXPECT_TRUE(pf::Launcher(new pf::Launcher::Impl(program, "false"))
								.openURLWithoutWaiting("https://example.org/"));
			}},
		{"query", "echo fb.desktop",
			[](const std::string& program) {
				EXPECT_TRUE(pf::Launcher(new pf::Launcher::Impl("false", program)).canOpenProgram("fb://"));
			}},
		{"composer", "exit 0",
			[](const std::string& program) {
				lang::Ptr<pf::EmailerSender> sender = new pf::EmailerSender(new pf::XdgEmailComposer(program));
				sender->sendEmail("friend@example.org", "Hi", "Body");
			}},
	};
	for (const Helper& helper : helpers)
	{
		SCOPED_TRACE(helper.name);
		const std::string fds = dir.path(std::string(helper.name) + ".fds");
		helper.use(descriptorLister(helper.name, helper.then));
		ASSERT_TRUE(testsupport::waitUntil([&] { return dir.exists(std::string(helper.name) + ".fds"); },
			testsupport::HANG_BOUND));
		EXPECT_EQ("0 1 2\n", testsupport::readFile(fds));
	}
	::close(file);
	::close(copy);
}

TEST_F(LauncherTest, CanOpenProgramAsksTheSchemeQuery)
{
	pf::Launcher launcher(new pf::Launcher::Impl(recordingOpener(), query()));
	EXPECT_TRUE(launcher.canOpenProgram("fb://"));
	EXPECT_EQ((std::vector<std::string>{"query", "default", "x-scheme-handler/fb"}), recorded("query-args"));
	EXPECT_TRUE(launcher.canOpenProgram("FB://profile/1"));
	EXPECT_FALSE(launcher.canOpenProgram("twitter://"));
	EXPECT_FALSE(launcher.canOpenProgram("broken://")); // answered, but the query failed
	EXPECT_FALSE(dir.exists("args"));                    // nothing was opened

	dir.write("query-args", "");
	const std::string invalid[] = {"", "://", "fb", "f;b://", "$(id)://", "-x://", "1fb://"};
	for (const std::string& url : invalid)
	{
		SCOPED_TRACE(url);
		EXPECT_FALSE(launcher.canOpenProgram(url));
	}
	EXPECT_EQ("", dir.read("query-args")); // never asked

	pf::Launcher missing(new pf::Launcher::Impl(recordingOpener(), dir.path("no-such-query")));
	EXPECT_FALSE(missing.canOpenProgram("fb://"));
}

class MailResults : public pf::LauncherDelegate
{
public:
	std::vector<int> results;
	void onMailComposerFinished(int result) override { results.push_back(result); }
};

// The delegate hears 0 for an error, 1 for a sent mail and 2 for anything
// else, whatever the composer.
TEST(EmailerSender, TellsTheDelegateHowTheComposerWasLeft)
{
	struct Case
	{
		pf::EmailerSender::ComposeResult result;
		bool error;
		int told;
	};
	const Case cases[] = {
		{pf::EmailerSender::COMPOSE_SENT, false, pf::LauncherDelegate::MAIL_SENT},
		{pf::EmailerSender::COMPOSE_CANCELLED, false, pf::LauncherDelegate::MAIL_NOT_SENT},
		{pf::EmailerSender::COMPOSE_SAVED, false, pf::LauncherDelegate::MAIL_NOT_SENT},
		{pf::EmailerSender::COMPOSE_FAILED, false, pf::LauncherDelegate::MAIL_NOT_SENT},
		{pf::EmailerSender::COMPOSE_FAILED, true, pf::LauncherDelegate::MAIL_ERROR},
		{pf::EmailerSender::COMPOSE_SENT, true, pf::LauncherDelegate::MAIL_ERROR},
	};
	lang::Ptr<pf::RecordedMailComposer> composer = new pf::RecordedMailComposer;
	lang::Ptr<pf::EmailerSender> sender = new pf::EmailerSender(composer.ptr());
	MailResults delegate;
	sender->setDelegate(&delegate);
	for (const Case& c : cases)
	{
		composer->result = c.result;
		composer->error = c.error;
		sender->sendEmail("friend@example.org", "Hi", "<b>Play</b>");
		ASSERT_FALSE(delegate.results.empty());
		EXPECT_EQ(delegate.results.back(), c.told) << c.result << " " << c.error;
	}
	EXPECT_EQ(delegate.results.size(), std::size(cases));
	ASSERT_EQ(composer->mails.size(), std::size(cases));
	EXPECT_EQ(composer->mails[0].recipient, "friend@example.org");
	EXPECT_EQ(composer->mails[0].subject, "Hi");
	EXPECT_EQ(composer->mails[0].body, "<b>Play</b>");

	// Without a delegate nobody is told.
	sender->setDelegate(nullptr);
	sender->sendEmail("friend@example.org", "Hi", "");
	EXPECT_EQ(delegate.results.size(), std::size(cases));
}

// xdg-email gets the mail as separate arguments; a stand-in records them.
class XdgEmailTest : public LauncherTest
{
protected:
	MailResults delegate;

	int send(const std::string& program, const std::string& recipient, const std::string& subject,
		const std::string& body, int waitMillis = pf::XdgEmailComposer::WAIT_MILLIS)
	{
		lang::Ptr<pf::EmailerSender> sender = new pf::EmailerSender(new pf::XdgEmailComposer(program, waitMillis));
		sender->setDelegate(&delegate);
		const size_t before = delegate.results.size();
		sender->sendEmail(recipient, subject, body);
		EXPECT_EQ(delegate.results.size(), before + 1) << "told exactly once";
		return delegate.results.empty() ? -1 : delegate.results.back();
	}
};

TEST_F(XdgEmailTest, MailGoesToTheProgramAsArgumentsNeverThroughAShell)
{
	const std::string hostile = "$(touch " + dir.path("pwned") + ");`id`\n--attach /etc/passwd";
	// The program took the mail; whether the player sends it is not known.
	EXPECT_EQ(pf::LauncherDelegate::MAIL_NOT_SENT,
		send(recordingOpener(), "a.b+c@mail.example.org", hostile, "<p>" + hostile));
	EXPECT_EQ((std::vector<std::string>{"--utf8", "--subject", hostile, "--body", "<p>" + hostile,
				  "a.b+c@mail.example.org"}),
		recorded("args"));
	EXPECT_FALSE(dir.exists("pwned"));

	// Empty texts are left out: the program refuses empty option values.
	EXPECT_EQ(pf::LauncherDelegate::MAIL_NOT_SENT, send(recordingOpener(), "", "", ""));
	EXPECT_EQ(std::vector<std::string>{"--utf8"}, recorded("args"));
}

TEST_F(XdgEmailTest, RecipientsThatAreNoPlainAddressAreRefusedUnrun)
{
	const std::string refused[] = {
		"mailto:a@example.org?attach=/etc/passwd",
		"--attach=/etc/passwd@x",
		"-a@example.org",
		"a@-example.org",
		"a@example.org?attach=/etc/passwd",
		"a b@example.org",
		"a@example.org b@example.org",
		"a@example.org,b@example.org",
		"a@b@example.org",
		"a@",
		"@example.org",
		"nobody",
		"a@example.org\n",
		"\"a\"@example.org",
		"a@[127.0.0.1]",
	};
	for (const std::string& recipient : refused)
	{
		SCOPED_TRACE(recipient);
		EXPECT_EQ(pf::LauncherDelegate::MAIL_ERROR, send(recordingOpener(), recipient, "Hi", "Body"));
	}
	EXPECT_FALSE(dir.exists("args"));

	const std::string accepted[] = {
		"friend@example.org",
		"o'hara+games@sub.example.co.uk",
		"j\xc3\xb6rg@b\xc3\xbc" "cher.example",
	};
	for (const std::string& recipient : accepted)
		EXPECT_TRUE(pf::XdgEmailComposer::isRecipient(recipient)) << recipient;
}

TEST_F(XdgEmailTest, FailingMissingOrLingeringProgram)
{
	EXPECT_EQ(pf::LauncherDelegate::MAIL_ERROR, send(recordingOpener(3), "friend@example.org", "Hi", "Body"));
	EXPECT_EQ(pf::LauncherDelegate::MAIL_ERROR, send(dir.path("no-such-program"), "friend@example.org", "Hi", "Body"));
	// A program that stays with the mail program has handed the mail on.
	const std::string lingering = script("lingering", "exec sleep 2");
	EXPECT_EQ(pf::LauncherDelegate::MAIL_NOT_SENT, send(lingering, "friend@example.org", "Hi", "Body", 100));
}

// The real xdg-email builds the mailto URL that the desktop's mail program
// gets; its hook, found in PATH, receives it instead of a mail program.
TEST_F(XdgEmailTest, RealXdgEmailEncodesTheMailIntoOneUrl)
{
	if (std::system("command -v xdg-email >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "xdg-email is not installed";
	script("xdg-email-hook.sh", "printf '%s' \"$1\" > '" + dir.path("url") + "'");
	struct Case
	{
		std::string recipient, subject, body, url;
	};
	const Case cases[] = {
		{"friend@example.org", "Hi & bye?attach=/etc/passwd", "Line 1\nL\xc3\xaf 2",
			"mailto:friend@example.org?subject=Hi%20%26%20bye%3Fattach%3D/etc/passwd&body=Line%201%0D%0AL%C3%AF%202"},
		// Characters an address may hold stay inside the address.
		{"a?attach=/etc/passwd&cc=x@example.org", "", "", "mailto:a%3Fattach%3D/etc/passwd%26cc%3Dx@example.org"},
		{"", "Hi", "", "mailto:?subject=Hi"},
	};
	const char* oldPath = std::getenv("PATH");
	const std::string saved = oldPath ? oldPath : "";
	setenv("PATH", (dir.dir() + ":" + saved).c_str(), 1);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.recipient);
		EXPECT_EQ(pf::LauncherDelegate::MAIL_NOT_SENT, send("xdg-email", c.recipient, c.subject, c.body));
		EXPECT_EQ(c.url, dir.read("url"));
	}
	setenv("PATH", saved.c_str(), 1);
}

// Runs a disabled test of this program as a child process, with extra in
// its environment; "" when it passed, else what it said. A child that
// skipped says "[  SKIPPED ]" in skipped.
std::string runChildTest(const std::string& test, const std::vector<std::string>& extra, const std::string& output,
	std::string& skipped)
{
	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; ++e)
		env.push_back(*e);
	env.insert(env.end(), extra.begin(), extra.end());
	testsupport::ChildProcess child = testsupport::ChildProcess::startTest(test, env, output);
	if (!child.running())
		return test + " did not start";
	int status = 0;
	if (!child.wait(testsupport::HANG_BOUND, &status))
		return test + " did not end\n" + testsupport::readFile(output);
	const std::string said = testsupport::readFile(output);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return test + ": " + testsupport::describeStatus(status) + "\n" + said;
	if (said.find("[  SKIPPED ]") != std::string::npos)
		skipped = said;
	return std::string();
}

// A helper nobody waits for is collected on a thread, which must be there
// before the helper starts: started after it, a thread the system refuses
// would leave the helper unreaped. Run as a user whose processes are at
// their limit (RLIMIT_NPROC), with no process or thread to spare, or one
// (which the helper or the thread takes), the opener not waited for and the
// mail composer, whose wait is over before it ends, both answer false, say
// why in the log and throw nothing, and no helper of the game is left.
TEST(LauncherLimitTest, NoHelperIsLeftUncollectedWhenNoThreadCanStart)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "a user of the test's own, at its process limit, needs root to switch to";
	pftest::TempAppData scratch;
	for (const char* helper : {"opener", "composer"})
		for (const char* spare : {"0", "1"})
		{
			SCOPED_TRACE(std::string(helper) + ", spare " + spare);
			std::string skipped;
			EXPECT_EQ("", runChildTest("LauncherLimitChild.DISABLED_StartsAHelper",
							  {std::string("QUARRY_LIMIT_HELPER=") + helper, std::string("QUARRY_LIMIT_SPARE=") + spare},
							  scratch.path(std::string(helper) + spare + ".log"), skipped));
			if (!skipped.empty())
				GTEST_SKIP() << skipped;
		}
}

bool threadStarts()
{
	pthread_t thread;
	if (pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
		return false;
	pthread_join(thread, nullptr);
	return true;
}

TEST(LauncherLimitChild, DISABLED_StartsAHelper)
{
	const char* helper = std::getenv("QUARRY_LIMIT_HELPER");
	const char* spare = std::getenv("QUARRY_LIMIT_SPARE");
	if (!helper || !spare)
		GTEST_SKIP() << "run by LauncherLimitTest";
	pftest::TempAppData dir;
	// It would stay well past the wait.
	dir.write("helper", "#!/bin/sh\nexec sleep 60\n");
	ASSERT_EQ(0, ::chmod(dir.path("helper").c_str(), 0755));
	ASSERT_EQ(0, ::chmod(dir.dir().c_str(), 0755));
	long threads = 0;
	const std::string status = testsupport::readFile("/proc/self/status");
	const size_t at = status.find("\nThreads:");
	ASSERT_NE(std::string::npos, at);
	threads = std::atol(status.c_str() + at + 9);
	ASSERT_GT(threads, 0);

	// A user no other process has: this process's threads are all it runs.
	// The saved root lets the test clean up after.
	const uid_t user = 61000 + static_cast<uid_t>(getpid() % 1000);
	if (setgroups(0, nullptr) != 0 || setresgid(user, user, 0) != 0 || setresuid(user, user, 0) != 0)
		GTEST_SKIP() << "cannot switch to uid " << user;
	rlimit old;
	ASSERT_EQ(0, getrlimit(RLIMIT_NPROC, &old));
	const rlim_t limit = static_cast<rlim_t>(threads + std::atol(spare));
	rlimit lowered = {limit, old.rlim_max};
	bool arranged = limit <= old.rlim_max && setrlimit(RLIMIT_NPROC, &lowered) == 0;
	arranged = arranged && (std::atol(spare) > 0 || !threadStarts());

	RecordingListener log;
	bool answered = true;
	if (arranged)
	{
		if (std::string(helper) == "opener")
			EXPECT_NO_THROW(answered = pf::Launcher(new pf::Launcher::Impl(dir.path("helper"), "false"))
											 .openURLWithoutWaiting("https://example.org/"));
		else
			EXPECT_NO_THROW({
				MailResults results;
				lang::Ptr<pf::EmailerSender> sender =
					new pf::EmailerSender(new pf::XdgEmailComposer(dir.path("helper"), 100));
				sender->setDelegate(&results);
				sender->sendEmail("friend@example.org", "Hi", "Body");
				answered = results.results != std::vector<int>{pf::LauncherDelegate::MAIL_ERROR};
			});
	}
	setrlimit(RLIMIT_NPROC, &old);
	ASSERT_EQ(0, setresuid(0, 0, 0));
	ASSERT_EQ(0, setresgid(0, 0, 0));
	if (!arranged)
		GTEST_SKIP() << "the process limit of uid " << user << " cannot be set to " << limit;

	EXPECT_FALSE(answered);
	size_t warnings = 0;
	for (const lang::log::Event& e : log.events())
		warnings += e.tag == "pf" && e.priority == lang::log::WARNING;
	EXPECT_GE(warnings, 1u) << "the log says nothing";
	int ended = 0;
	const pid_t left = ::waitpid(-1, &ended, WNOHANG);
	const int error = errno;
	EXPECT_EQ(-1, left) << "a helper is left, " << (left > 0 ? "unreaped" : "running");
	EXPECT_EQ(ECHILD, error);
}

} // namespace
