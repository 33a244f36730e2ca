#include "FakeWebViewBackend.h"
#include "lang/RecordingListener.h"
#include "pf/detail/WebViewImpl.h"
#include "pf/detail/WebViewScripts.h"
#include "pf/linux/LauncherImpl.h"
#include "support/BoundedWait.h"

#include <pf/WebView.h>
#include <pf/WebViewListener.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

using pftest::FakeWebViewBackend;

namespace
{

struct Heard
{
	std::string what;
	std::string text;
	bool ok;
};

// Records every listener call and answers link clicks with `decision`.
class RecordingWebViewListener : public pf::WebViewListener
{
public:
	std::vector<Heard> heard;
	int decision = 1;

	void onWebViewPageLoaded(bool ok, const std::string& title, pf::WebView&) override
	{
		heard.push_back({"loaded", title, ok});
	}
	int onWebViewLinkClicked(const std::string& url, pf::WebView&) override
	{
		heard.push_back({"link", url, true});
		return decision;
	}
	void onWebViewCallFromJavaScript(const std::string& message, pf::WebView&) override
	{
		heard.push_back({"call", message, true});
	}
};

class WebViewTest : public ::testing::Test
{
protected:
	pftest::UseFakeWebViews fakes;
	RecordingListener log;
	RecordingWebViewListener listener;
	lang::Ptr<pf::WebView> view = new pf::WebView(10, 20, 300, 200);
	FakeWebViewBackend& page = *FakeWebViewBackend::last;

	void SetUp() override { view->setListener(&listener); }

	pf::WebViewBackend::Client& client() { return *page.client; }

	// The game loads a page of its own site and the page finishes loading.
	void loadTrustedPage()
	{
		view->loadUrl("https://game.example/menu/index.html");
		client().loadFinished();
		listener.heard.clear();
	}

	bool sendFromPage(const std::string& token, const std::string& message)
	{
		return client().decideNavigation("js-call:" + token + ":" + message, false);
	}

	size_t calls() const
	{
		size_t n = 0;
		for (const Heard& h : listener.heard)
			n += h.what == "call";
		return n;
	}

	int warningsAbout(const std::string& text)
	{
		int n = 0;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
			n += e.message.find(text) != std::string::npos;
		return n;
	}
};

TEST(WebViewScriptsTest, TextsPutIntoPages)
{
	const std::string ns =
		"if (typeof(Quarvel) == 'undefined') { Quarvel = {}; };\n"
		"if (typeof(Quarvel.Platform) == 'undefined') { Quarvel.Platform = {}; };\n"
		"if (typeof(Quarvel.Platform.WebView) == 'undefined') { Quarvel.Platform.WebView = {}; };\n"
		"Quarvel.Platform.WebView.version = 1;\n"
		"Quarvel.Platform.WebView.show = function() { callWebViewFunction('Quarvel.Platform.WebView.show');};\n"
		"Quarvel.Platform.WebView.hide = function() { callWebViewFunction('Quarvel.Platform.WebView.hide');};\n";
	EXPECT_EQ(ns, pf::assembleInjectionCode("Quarvel.Platform.WebView", {"show", "hide"}, 1));

	EXPECT_EQ("function callWebViewFunction(functionName) {  var iframe = document.createElement('IFRAME');"
			  "  iframe.setAttribute('src', 'wv-call:0a1b:' + functionName);"
			  "  document.documentElement.appendChild(iframe);  iframe.parentNode.removeChild(iframe);"
			  "  iframe = null;};" + ns,
		pf::WebViewScripts::nativeInterface("0a1b"));

	EXPECT_EQ("function callNativeFunction(message) {  var iframe = document.createElement('IFRAME');"
			  "  iframe.setAttribute('src', 'js-call:0a1b:' + message);"
			  "  document.documentElement.appendChild(iframe);  iframe.parentNode.removeChild(iframe);"
			  "  iframe = null;};",
		pf::WebViewScripts::callNative("0a1b"));

	EXPECT_EQ("function asyncExec() {x = 2;}setTimeout(asyncExec, 0);", pf::WebViewScripts::asyncWrapper("x = 2;"));
}

TEST(WebViewPathsTest, BundlePathSplitsAtLastSlashAndLastDot)
{
	struct Case
	{
		const char* path;
		bool ok;
		const char* folder;
		const char* name;
		const char* extension;
	};
	const Case cases[] = {
		{"web/page.html", true, "web", "page", "html"},
		{"web.v2/help/page.min.html", true, "web.v2/help", "page.min", "html"},
		{"/page.html", true, "", "page", "html"},
		{"page.html", false, "", "", ""},
		{"web/page", false, "", "", ""},
		{"web.d/page", false, "", "", ""},
		{"web/.html", false, "", "", ""},
		{"web/page.", false, "", "", ""},
		{"../secret/page.html", false, "", "", ""},
		{"web/../../page.html", false, "", "", ""},
		{"web/..", false, "", "", ""},
	};
	for (const Case& c : cases)
	{
		std::string folder, name, extension;
		EXPECT_EQ(c.ok, pf::WebViewImpl::splitBundlePath(c.path, folder, name, extension)) << c.path;
		if (c.ok)
		{
			EXPECT_EQ(c.folder, folder) << c.path;
			EXPECT_EQ(c.name, name) << c.path;
			EXPECT_EQ(c.extension, extension) << c.path;
		}
	}
}

TEST(WebViewPathsTest, UnescapeAndOrigins)
{
	EXPECT_EQ("f('a b', \"c\")", pf::WebViewImpl::unescape("f(%27a%20b%27,%20%22c%22)"));
	EXPECT_EQ("100%", pf::WebViewImpl::unescape("100%"));
	EXPECT_EQ("%zz%4", pf::WebViewImpl::unescape("%zz%4"));
	EXPECT_EQ("\xc3\xa9", pf::WebViewImpl::unescape("%C3%A9"));

	EXPECT_EQ("https://game.example", pf::WebViewImpl::originOf("HTTPS://Game.Example:443/a?b#c"));
	EXPECT_EQ("http://game.example:8080", pf::WebViewImpl::originOf("http://user@game.example:8080/"));
	EXPECT_EQ("http://game.example", pf::WebViewImpl::originOf("http://game.example"));
	EXPECT_EQ("", pf::WebViewImpl::originOf("about:blank"));
	EXPECT_EQ("", pf::WebViewImpl::originOf("js-call:x"));
}

TEST_F(WebViewTest, NavigationDecisions)
{
	struct Case
	{
		const char* url;
		bool linkClicked;
		int decision;
		bool allowed;
		bool asked;
	};
	const Case cases[] = {
		{"https://game.example/next", false, 0, true, false},
		{"https://game.example/next", true, 0, false, true},
		{"https://game.example/next", true, 1, true, true},
		{"https://game.example/next", true, 7, true, true},
		{"https://game.example/next", true, -3, true, true},
		{"wv-call:Quarvel.Platform.WebView.show", true, 1, false, false},
		{"wv-call:Quarvel.Platform.WebView.other", false, 1, false, false},
		{"js-call:f()", false, 1, false, false},
	};
	for (const Case& c : cases)
	{
		listener.heard.clear();
		listener.decision = c.decision;
		EXPECT_EQ(c.allowed, client().decideNavigation(c.url, c.linkClicked)) << c.url << " " << c.decision;
		EXPECT_EQ(c.asked, !listener.heard.empty() && listener.heard[0].what == "link") << c.url;
	}

	// Without a listener every link loads.
	pf::WebView lone(0, 0, 10, 10);
	EXPECT_TRUE(FakeWebViewBackend::last->client->decideNavigation("https://x.example/", true));
}

TEST_F(WebViewTest, SystemBrowserOnlyThroughTheLaunchersSafePath)
{
	char pattern[] = "/tmp/quarry-webview-launch-XXXXXX";
	ASSERT_NE(nullptr, ::mkdtemp(pattern));
	const std::string dir = pattern;
	const std::string opener = dir + "/opener";
	std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << dir << "/opened'\n";
	::chmod(opener.c_str(), 0755);
	lang::Ptr<pf::Launcher> launcher = new pf::Launcher(new pf::Launcher::Impl(opener, "false"));

	// The impl is reachable through the view; the launcher replaces the desktop's.
	view->impl().setLauncher(launcher);
	listener.decision = pf::WebViewListener::LOAD_PAGE_INTO_EXTERNAL_BROWSER;
	EXPECT_FALSE(client().decideNavigation("https://shop.example/item?id=1", true));
	EXPECT_FALSE(client().decideNavigation("file:///etc/passwd", true));
	EXPECT_FALSE(client().decideNavigation("javascript:alert(1)", true));

	// The opener is not waited for: its work shows when it is done.
	auto opened = [&] {
		std::ifstream in(dir + "/opened");
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	};
	EXPECT_TRUE(testsupport::waitUntil([&] { return !opened().empty(); }, testsupport::HANG_BOUND));
	EXPECT_EQ("https://shop.example/item?id=1\n", opened());
	EXPECT_EQ(2, warningsAbout("The system browser did not open"));
	std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(WebViewTest, PageCallsReachTheListenerUnescaped)
{
	loadTrustedPage();
	const std::string token = view->impl().token();
	ASSERT_EQ(32u, token.size());
	EXPECT_NE(std::string::npos, page.evaluated.at(0).find("'js-call:" + token + ":' + message"));

	EXPECT_FALSE(sendFromPage(token, "Bridge.f(%27it%27s%20here%27,%202)"));
	ASSERT_EQ(1u, listener.heard.size());
	EXPECT_EQ("call", listener.heard[0].what);
	EXPECT_EQ("Bridge.f('it's here', 2)", listener.heard[0].text);

	// Each new document gets a new token; the old one is dead.
	page.commit();
	client().loadFinished();
	EXPECT_NE(token, view->impl().token());
	listener.heard.clear();
	EXPECT_FALSE(sendFromPage(token, "f()"));
	EXPECT_TRUE(listener.heard.empty());
}

// Once the game asks for another page, nothing the page shown sends reaches
// it: not the calls it made before the ask that the page engine still hands
// over, nor the ones it makes until the next page takes its place. The log
// tells it once, naming the page left, and counts the rest.
TEST_F(WebViewTest, CallsOfThePageTheGameLeftNeverReachIt)
{
	loadTrustedPage();
	const std::string token = view->impl().token();
	struct Ask
	{
		const char* what;
		std::function<void()> ask;
	};
	const Ask asks[] = {
		{"another page", [&] { view->loadUrl("https://game.example/menu/next.html"); }},
		{"the same page again", [&] { view->reload(); }},
		// The page engine names the page asked for from the ask on.
		{"a page of another site", [&] { view->loadUrl("https://other.example/start.html"); }},
	};
	for (const Ask& a : asks)
	{
		SCOPED_TRACE(a.what);
		page.commitsAtOnce = true;
		loadTrustedPage();
		const std::string old = view->impl().token();
		ASSERT_FALSE(old.empty());
		page.commitsAtOnce = false;
		a.ask();
		for (int i = 0; i < 5; ++i)
			EXPECT_FALSE(sendFromPage(old, "Old.call(" + std::to_string(i) + ")"));
		EXPECT_EQ(0u, calls());
		// The next page takes its place, with a token of its own.
		page.commitPending();
		EXPECT_FALSE(sendFromPage(old, "Old.call()"));
		EXPECT_FALSE(sendFromPage(view->impl().token(), "New.call()"));
		ASSERT_EQ(1u, calls());
		EXPECT_EQ("New.call()", listener.heard.back().text);
		listener.heard.clear();
	}
	EXPECT_NE(token, view->impl().token());
	// Once; the rest are counted, and the count told as the view goes.
	EXPECT_EQ(1, warningsAbout("Dropped a call from JavaScript of the page the game left"));
	EXPECT_EQ(1, warningsAbout("Dropped a call from JavaScript of the page the game left for another "
							   "(https://game.example)"));
	view.reset();
	EXPECT_EQ(1, warningsAbout("Dropped 14 more calls from JavaScript of https://game.example, a page the game left"));
}

// A page's process may send the game only so much: past the bound its
// process is ended (which gives back what the page engine kept of it), the
// game hears of a page that did not load, the log says why once, and what
// it sends after is dropped. The count starts again with the next process,
// whatever ended the one before.
TEST_F(WebViewTest, APageThatSendsPastItsBoundIsEnded)
{
	loadTrustedPage();
	const std::string token = view->impl().token();
	const int bound = pf::WebViewImpl::PAGE_ACTION_BOUND;
	for (int i = 0; i < bound; ++i)
		sendFromPage(token, "f()");
	EXPECT_EQ(static_cast<size_t>(bound), calls());
	EXPECT_EQ(0, page.endedPages);
	listener.heard.clear();
	// Frames and navigations of the page count too.
	client().framePlaced("https://ads.example");
	EXPECT_EQ(1, page.endedPages);
	ASSERT_EQ(1u, listener.heard.size());
	EXPECT_EQ("loaded", listener.heard[0].what);
	EXPECT_FALSE(listener.heard[0].ok);
	EXPECT_EQ(1, warningsAbout("sent the game more than " + std::to_string(bound)));
	listener.heard.clear();
	for (int i = 0; i < 100; ++i)
		EXPECT_FALSE(sendFromPage(token, "f()"));
	EXPECT_EQ(0u, calls());
	EXPECT_EQ(1, page.endedPages);
	// The next page, in a new process, may send as much again.
	loadTrustedPage();
	for (int i = 0; i < bound; ++i)
		sendFromPage(view->impl().token(), "f()");
	EXPECT_EQ(static_cast<size_t>(bound), calls());
	EXPECT_EQ(1, page.endedPages);
	// Its process ends otherwise (a crash, a memory bound): the new one
	// starts afresh too.
	client().processEnded();
	loadTrustedPage();
	for (int i = 0; i < bound; ++i)
		sendFromPage(view->impl().token(), "f()");
	EXPECT_EQ(static_cast<size_t>(bound), calls());
	EXPECT_EQ(1, page.endedPages);
}

// The game hears once how each load ended, however many ways the page
// engine tells it (a load that failed as its network process went, then
// that process's end). A page that loaded and is lost afterwards is told
// as not loaded, once; a load the page starts itself is told as any. Each
// request of the game's is told once, also one the page engine dropped
// for a newer one before it started it: as a load cancelled by a newer
// one, before the end of the load that dropped it.
TEST_F(WebViewTest, EachLoadIsReportedOnce)
{
	struct RestoreBound
	{
		int previous;
		~RestoreBound() { pf::WebViewImpl::setPageActionBound(previous); }
	} restore{pf::WebViewImpl::setPageActionBound(10)};
	struct Case
	{
		const char* what;
		// 'r' the game asks for a page, 's' a load starts and its document
		// takes the frame (the game's request, or one the page started
		// itself), 'p' a load starts and nothing more of it is told yet;
		// then 'f' it finished, 'x' it failed or its process was lost, 'c'
		// it was cancelled by a newer load, 'z' it was stopped as a refused
		// navigation is, 'l' the page was lost or given up on with all it
		// had not started, 'b' the page sent past its bound.
		const char* told;
		// '+' a page loaded, '-' a page not loaded.
		const char* heard;
	};
	const Case cases[] = {
		{"finished", "rsf", "+"},
		{"failed, then its process lost", "rsxx", "-"},
		{"failed, then its page sent past its bound", "rsxb", "-"},
		{"finished, then its process lost", "rsfx", "+-"},
		{"finished, then its process lost twice", "rsfxx", "+-"},
		{"finished, then its page sent past its bound and its process ended", "rsfbx", "+-"},
		{"cancelled by a load of the page's own, which finished", "rscsf", "++"},
		{"failed, then a load of the page's own that failed", "rsxsx", "--"},
		// Several requests before the page engine starts one: it starts the
		// last, and drops the others unseen.
		{"three requests, the last finished", "rrrsf", "+++"},
		{"three requests, the last failed", "rrrsx", "++-"},
		{"three requests, the last cancelled by a fourth", "rrrsrcsf", "++++"},
		{"three requests, the last cancelled by a load of the page's own", "rrrscsf", "++++"},
		{"three requests, none started, the page lost", "rrrl", "++-"},
		{"three requests, none started, the page sent past its bound", "rrrb", "++-"},
		{"a request under way, two more, the page lost", "rsrrl", "++-"},
		{"a request under way, two more, its page lost after it finished", "rsrrfl", "++-"},
		{"a request under way, two more after it finished", "rsfrrsf", "+++"},
		// The page engine had started the first request before the others
		// came, and told it after them: they cancel or stop it.
		{"two requests, the first stopped by the second", "rrpzsf", "++"},
		{"three requests, the first cancelled by the others", "rrrpcsf", "+++"},
		{"a load of the page's own cancelled by two requests", "rsfsrrcsf", "++++"},
	};
	page.commitsAtOnce = false;
	for (const Case& c : cases)
	{
		listener.heard.clear();
		for (const char* t = c.told; *t != '\0'; ++t)
			switch (*t)
			{
			case 'r':
				view->loadUrl("https://game.example/menu/index.html");
				break;
			case 's':
				page.commitPending();
				break;
			case 'p':
				client().loadStarted();
				break;
			case 'f':
				client().loadFinished();
				break;
			case 'x':
				client().loadFailed(pf::WebViewBackend::LOAD_FAILED);
				break;
			case 'c':
				client().loadFailed(pf::WebViewBackend::LOAD_CANCELLED);
				break;
			case 'z':
				client().loadFailed(pf::WebViewBackend::LOAD_REFUSED);
				break;
			case 'l':
				client().loadFailed(pf::WebViewBackend::LOAD_ABANDONED);
				break;
			case 'b':
				for (int i = 0; i <= pf::WebViewImpl::pageActionBound(); ++i)
					sendFromPage(view->impl().token(), "f()");
				break;
			}
		std::string heard;
		for (const Heard& h : listener.heard)
			if (h.what == "loaded")
				heard += h.ok ? '+' : '-';
		EXPECT_EQ(c.heard, heard) << c.what;
	}
}

// Only the page the game loaded may call: not a frame that lacks the token,
// not a page of another origin reached by a redirect or a link.
TEST_F(WebViewTest, CallsFromPagesTheGameDidNotLoadAreRefused)
{
	loadTrustedPage();
	const std::string token = view->impl().token();

	struct Case
	{
		const char* what;
		std::string url;
	};
	const Case forged[] = {
		{"no token", "js-call:Bridge.f(1)"},
		{"empty token", "js-call::Bridge.f(1)"},
		{"guessed token", "js-call:" + std::string(32, '0') + ":Bridge.f(1)"},
		{"token without separator", "js-call:" + token + "Bridge.f(1)"},
		{"token prefix", "js-call:" + token.substr(0, 31) + ":Bridge.f(1)"},
	};
	for (const Case& c : forged)
		EXPECT_FALSE(client().decideNavigation(c.url, false)) << c.what;
	EXPECT_EQ(0u, calls());

	// A redirect to another origin: the token of the old page is no good.
	page.uri = "https://ads.example/landing";
	EXPECT_FALSE(sendFromPage(token, "Bridge.f(1)"));
	// That page's document gets a bridge whose token is taken nowhere.
	page.commit();
	client().loadFinished();
	EXPECT_EQ("", view->impl().token());
	EXPECT_FALSE(sendFromPage(page.bridgeTokenOf(page.evaluated.back()), "Bridge.f(1)"));
	EXPECT_FALSE(sendFromPage("", "Bridge.f(1)"));
	// Nor is it taken once the game's own page is loading again.
	page.uri = "https://game.example/menu/index.html";
	EXPECT_FALSE(sendFromPage(page.bridgeTokenOf(page.evaluated.back()), "Bridge.f(1)"));
	EXPECT_EQ(0u, calls());
	EXPECT_EQ(9, view->impl().refusedCalls());

	// Back on the game's own origin (another page of it) calls work again.
	page.uri = "https://game.example:443/menu/other.html";
	page.commit();
	client().loadFinished();
	EXPECT_FALSE(sendFromPage(view->impl().token(), "Bridge.f(1)"));
	EXPECT_EQ(1u, calls());
}

TEST_F(WebViewTest, BundlePagesLoadWithTheirOwnUrlAsBase)
{
	pftest::ScratchBundle bundle;
	bundle.write("web v1/help.page.html", "<html><title>Help</title></html>");

	view->loadLocalUrl("web v1/help.page.html");
	EXPECT_EQ("<html><title>Help</title></html>", page.html);
	EXPECT_EQ("file://" + bundle.dir() + "/web%20v1/help.page.html", page.baseUri);

	// A bundle page may call; one outside the bundle may not.
	client().loadFinished();
	EXPECT_EQ(32u, view->impl().token().size());
	page.uri = "file:///etc/hosts.html";
	page.commit();
	client().loadFinished();
	EXPECT_EQ("", view->impl().token());

	// Missing files, and paths that leave the bundle, load nothing and report nothing.
	bundle.write("secret.html", "secret");
	page.html.clear();
	listener.heard.clear();
	for (const char* path : {"web v1/missing.html", "web v1/../secret.html", "../x/secret.html", "help.html"})
	{
		view->loadLocalUrl(path);
		EXPECT_EQ("", page.html) << path;
	}
	EXPECT_TRUE(listener.heard.empty());
}

TEST_F(WebViewTest, LoadResultsReachTheListener)
{
	struct Case
	{
		const char* what;
		bool bridged; // whether the page engine put the bridge into the new document
		int failure; // -1 for a finished load
		bool reported;
		bool ok;
		const char* title;
	};
	const Case cases[] = {
		{"finished", true, -1, true, true, "Page title"},
		{"finished without the bridge", false, -1, true, false, ""},
		{"cancelled by a newer load", true, pf::WebViewBackend::LOAD_CANCELLED, true, true, "Page title"},
		{"network failure", true, pf::WebViewBackend::LOAD_FAILED, true, false, ""},
		{"refused navigation", true, pf::WebViewBackend::LOAD_REFUSED, false, false, ""},
	};
	for (const Case& c : cases)
	{
		page.placesBridge = c.bridged;
		page.commit();
		listener.heard.clear();
		if (c.failure < 0)
			client().loadFinished();
		else
			client().loadFailed(static_cast<pf::WebViewBackend::Failure>(c.failure));
		ASSERT_EQ(c.reported ? 1u : 0u, listener.heard.size()) << c.what;
		if (c.reported)
		{
			EXPECT_EQ("loaded", listener.heard[0].what);
			EXPECT_EQ(c.ok, listener.heard[0].ok) << c.what;
			EXPECT_EQ(c.title, listener.heard[0].text) << c.what;
		}
	}
	// Nothing waits for the page when it loads: the bridge went in before
	// its scripts, and the title is the one the page engine tells.
	EXPECT_TRUE(page.waitedFor.empty());

	// The bridge of a document that came before the newer script reached
	// the page engine still counts: the document it replaced is gone.
	page.placesBridge = true;
	loadTrustedPage();
	const std::string token = view->impl().token();
	ASSERT_EQ(32u, token.size());
	client().loadStarted();
	client().loadCommitted();
	client().bridgePlaced(token, page.uri);
	EXPECT_EQ(token, view->impl().token());
	listener.heard.clear();
	client().loadFinished();
	EXPECT_TRUE(listener.heard.at(0).ok);
	// A token never given is no bridge: the new document has none, and the
	// old document's token went with it.
	client().loadStarted();
	client().loadCommitted();
	client().bridgePlaced(std::string(32, '0'), page.uri);
	EXPECT_EQ("", view->impl().token());
	listener.heard.clear();
	client().loadFinished();
	EXPECT_FALSE(listener.heard.at(0).ok);

	// A page without a title reports an empty one.
	page.hasTitle = false;
	page.commit();
	listener.heard.clear();
	client().loadFinished();
	EXPECT_EQ("", listener.heard.at(0).text);
}

TEST_F(WebViewTest, ListenerScriptsAndRequestsReachThePage)
{
	RecordingWebViewListener other;
	view->setListener(nullptr);
	EXPECT_EQ(&listener, view->getListener());
	view->setListener(&other);
	EXPECT_EQ(&other, view->getListener());
	EXPECT_EQ(view.ptr(), other.getWebView());

	page.values["1+1"] = "2";
	EXPECT_EQ("2", view->executeJavaScript("1+1"));
	EXPECT_EQ("", view->executeJavaScript("undefined"));
	view->asyncExecuteJavaScript("go()");
	EXPECT_EQ(std::vector<std::string>{"function asyncExec() {go()}setTimeout(asyncExec, 0);"}, page.evaluatedAsync);

	view->loadUrl("https://game.example/");
	view->reload();
	EXPECT_EQ(std::vector<std::string>{"https://game.example/"}, page.uris);
	EXPECT_EQ(1, page.reloads);
	EXPECT_EQ(10, page.x);
	EXPECT_EQ(200, page.height);
}

TEST_F(WebViewTest, ShowFadesInAndHideIsImmediate)
{
	EXPECT_EQ(0.0f, page.opacity);
	view->show();
	view->impl().tick(100.0);
	EXPECT_FLOAT_EQ(0.0f, page.opacity);
	view->impl().tick(100.25);
	EXPECT_FLOAT_EQ(0.5f, page.opacity);
	view->impl().tick(100.5);
	EXPECT_FLOAT_EQ(1.0f, page.opacity);
	view->impl().tick(101.0);
	EXPECT_FLOAT_EQ(1.0f, page.opacity);

	// The page hides and shows itself through its namespace functions.
	loadTrustedPage();
	const std::string token = view->impl().token();
	client().decideNavigation("wv-call:" + token + ":Quarvel.Platform.WebView.hide", false);
	EXPECT_EQ(0.0f, page.opacity);
	EXPECT_EQ(0.0f, view->impl().alpha());
	client().decideNavigation("wv-call:" + token + ":Quarvel.Platform.WebView.show", false);
	view->impl().tick(200.0);
	view->impl().tick(200.1);
	EXPECT_NEAR(0.2f, page.opacity, 1e-4);
	// A show while fading in starts from where the fade is.
	view->show();
	view->impl().tick(300.0);
	view->impl().tick(300.25);
	EXPECT_NEAR(0.6f, page.opacity, 1e-4);
	EXPECT_GT(page.polls, 0);
}

// The page's own show and hide take the same token as its calls to the
// listener: a frame or a page the game did not load cannot hide the view.
TEST_F(WebViewTest, ShowAndHideFromThePageNeedItsToken)
{
	loadTrustedPage();
	const std::string token = view->impl().token();
	EXPECT_NE(std::string::npos, page.evaluated.at(0).find("'wv-call:" + token + ":' + functionName"));
	view->show();
	view->impl().tick(10.0);
	view->impl().tick(11.0);
	ASSERT_EQ(1.0f, page.opacity);

	const std::string hide = "Quarvel.Platform.WebView.hide";
	const std::string forged[] = {
		"wv-call:" + hide,
		"wv-call::" + hide,
		"wv-call:" + std::string(32, '0') + ":" + hide,
		"wv-call:" + token + hide,
		"wv-call:" + token.substr(0, 31) + ":" + hide,
	};
	for (const std::string& url : forged)
	{
		EXPECT_FALSE(client().decideNavigation(url, false)) << url;
		EXPECT_EQ(1.0f, page.opacity) << url;
	}
	EXPECT_EQ(5, view->impl().refusedCalls());

	// The token of a page that is no longer shown is dead, even for the
	// page that comes after it.
	page.uri = "https://ads.example/landing";
	page.commit();
	client().loadFinished();
	EXPECT_FALSE(client().decideNavigation("wv-call:" + token + ":" + hide, false));
	EXPECT_FALSE(client().decideNavigation("wv-call::" + hide, false));
	EXPECT_EQ(1.0f, page.opacity);

	// With its token the game's page hides its view, which needs no listener for it.
	pf::WebView lone(0, 0, 10, 10);
	FakeWebViewBackend& lonePage = *FakeWebViewBackend::last;
	lone.loadUrl("https://game.example/");
	lonePage.client->loadFinished();
	lone.show();
	lone.impl().tick(0.0);
	lone.impl().tick(1.0);
	EXPECT_FALSE(lonePage.client->decideNavigation("wv-call:" + lone.impl().token() + ":" + hide, false));
	EXPECT_EQ(0.0f, lonePage.opacity);
}

// A page that sends refused calls in a loop does not fill the log: each
// caller is named once, then its calls are counted, and the count is
// logged now and then and when the view goes.
TEST_F(WebViewTest, RefusedCallsAreLoggedOnceThenCounted)
{
	const double PERIOD = pf::WebViewImpl::REFUSAL_REPORT_SECONDS;
	auto flood = [&](int n) {
		for (int i = 0; i < n; ++i)
			sendFromPage(std::string(32, '0'), "Bridge.f(1)");
	};
	auto counts = [&] {
		std::vector<std::string> lines;
		for (const lang::log::Event& e : log.eventsWithTag("WebView"))
			if (e.message.find("more calls from JavaScript") != std::string::npos)
				lines.push_back(e.message);
		return lines;
	};
	loadTrustedPage();
	view->impl().tick(100.0);
	flood(4200);
	EXPECT_EQ(1, warningsAbout("Refused a call from JavaScript: the page or frame was not loaded by the game "
							   "(https://game.example)"));
	EXPECT_TRUE(counts().empty());

	// The count comes once the period is over, and only for calls refused since.
	view->impl().tick(100.0 + PERIOD / 2);
	EXPECT_TRUE(counts().empty());
	view->impl().tick(100.0 + PERIOD);
	EXPECT_EQ(std::vector<std::string>{"Refused 4199 more calls from JavaScript of https://game.example"}, counts());
	view->impl().tick(100.0 + 2 * PERIOD);
	EXPECT_EQ(1u, counts().size());

	// Another caller is named on its own; what is left is told when the view goes.
	page.uri = "data:text/html,<script>forged()</script>";
	flood(3);
	page.uri = "https://game.example/menu/index.html";
	flood(2);
	EXPECT_EQ(1, warningsAbout("(data:)"));
	EXPECT_EQ(2, warningsAbout("Refused a call from JavaScript"));
	view = nullptr;
	EXPECT_EQ(3u, counts().size());
	EXPECT_EQ(1, warningsAbout("Refused 2 more calls from JavaScript of data:"));
	EXPECT_EQ(1, warningsAbout("Refused 2 more calls from JavaScript of https://game.example"));
	EXPECT_EQ(5, warningsAbout("Refused"));
}

// A call longer than the bridge's bound is refused unread, also from the
// game's own page with its token; one of the bound's length is taken. The
// page engine does not tell which frame made a call: a refusal names the
// page and the frames in its document, which go with it.
TEST_F(WebViewTest, LongCallsAreRefusedAndRefusalsNameTheFrames)
{
	loadTrustedPage();
	const std::string token = view->impl().token();
	const size_t bound = pf::WebViewScripts::MAX_CALL_BYTES;
	auto callOf = [&](const std::string& prefix, size_t length) {
		const std::string start = prefix + token + ":Bridge.f('";
		return start + std::string(length - start.size() - 2, 'x') + "')";
	};
	struct Case
	{
		const char* what;
		const char* prefix;
		size_t length;
		bool taken;
	};
	const Case cases[] = {
		{"a call of the bound's length", "js-call:", bound, true},
		{"a call a byte longer", "js-call:", bound + 1, false},
		{"a view call a byte longer", "wv-call:", bound + 1, false},
	};
	for (const Case& c : cases)
	{
		listener.heard.clear();
		const int refused = view->impl().refusedCalls();
		EXPECT_FALSE(client().decideNavigation(callOf(c.prefix, c.length), false)) << c.what;
		EXPECT_EQ(c.taken && std::string(c.prefix) == "js-call:" ? 1u : 0u, calls()) << c.what;
		EXPECT_EQ(c.taken ? refused : refused + 1, view->impl().refusedCalls()) << c.what;
	}
	// One the back end refused before copying it counts with them.
	client().oversizedCall();
	EXPECT_EQ(3, view->impl().refusedCalls());
	const std::string tooLong = "Refused a call from JavaScript longer than " + std::to_string(bound) + " bytes";
	EXPECT_EQ(1, warningsAbout(tooLong + ", unread (https://game.example)"));

	client().framePlaced("https://ads.example");
	client().framePlaced("null");
	sendFromPage(std::string(32, '0'), "Bridge.f(1)");
	EXPECT_EQ(1, warningsAbout("(https://game.example or a frame in it of https://ads.example, null)"));
	// A new document has frames of its own; a page with many is told so.
	page.commit();
	client().loadFinished();
	for (int i = 0; i < 9; ++i)
		client().framePlaced("https://f" + std::to_string(i) + ".example");
	sendFromPage(std::string(32, '0'), "Bridge.f(1)");
	EXPECT_EQ(1, warningsAbout(", https://f7.example and others)"));
	page.commit();
	client().loadFinished();
	sendFromPage(std::string(32, '0'), "Bridge.f(1)");
	EXPECT_EQ(1, warningsAbout("not loaded by the game (https://game.example)"));
	view = nullptr;
	EXPECT_EQ(1, warningsAbout("Refused 2 more calls from JavaScript of https://game.example (longer than " +
		std::to_string(bound) + " bytes)"));
	EXPECT_EQ(5, warningsAbout("Refused"));
}

// A listener that drops the last reference to its view inside the callback.
class DroppingListener : public pf::WebViewListener
{
public:
	lang::Ptr<pf::WebView> held;
	bool pageAliveInCallback = false;

	int onWebViewLinkClicked(const std::string&, pf::WebView& view) override
	{
		held.reset();
		pageAliveInCallback = FakeWebViewBackend::last != nullptr;
		view.hide();
		return 0;
	}
};

TEST(WebViewLifetimeTest, ViewDroppedInItsOwnCallbackLivesUntilItReturns)
{
	pftest::UseFakeWebViews fakes;
	DroppingListener listener;
	listener.held = new pf::WebView(0, 0, 100, 100);
	listener.held->setListener(&listener);
	pf::WebViewBackend::Client* client = FakeWebViewBackend::last->client;

	EXPECT_FALSE(client->decideNavigation("https://game.example/", true));
	EXPECT_TRUE(listener.pageAliveInCallback);
	EXPECT_EQ(nullptr, FakeWebViewBackend::last);
}

// A page engine whose turn runs what the test gives it.
class HookedWebViewBackend : public FakeWebViewBackend
{
public:
	std::function<void()> onPoll;

	using FakeWebViewBackend::FakeWebViewBackend;
	void poll() override
	{
		FakeWebViewBackend::poll();
		if (onPoll)
			onPoll();
	}
	static pf::WebViewBackend* make(int x, int y, int width, int height, Client* client)
	{
		return new HookedWebViewBackend(x, y, width, height, client);
	}
};

TEST(WebViewLifetimeTest, ViewDroppedWhileAnotherPageRunsIsNotTickedAgain)
{
	const pf::WebViewBackend::Factory previous = pf::WebViewBackend::setFactory(&HookedWebViewBackend::make);
	RecordingWebViewListener listener;
	lang::Ptr<pf::WebView> first = new pf::WebView(0, 0, 100, 100);
	HookedWebViewBackend* firstPage = static_cast<HookedWebViewBackend*>(FakeWebViewBackend::last);
	lang::Ptr<pf::WebView> second = new pf::WebView(0, 0, 100, 100);
	HookedWebViewBackend* secondPage = static_cast<HookedWebViewBackend*>(FakeWebViewBackend::last);
	second->setListener(&listener);
	firstPage->onPoll = [&]() { second.reset(); };
	secondPage->onPoll = [secondPage]() { secondPage->client->loadFinished(); };

	pf::WebView::pollAll();
	EXPECT_TRUE(listener.heard.empty());
	EXPECT_EQ(nullptr, second.ptr());
	pf::WebViewBackend::setFactory(previous);
}

TEST(WebViewSupportTest, HeadlessRunsHaveNoWebView)
{
	if (std::getenv("DISPLAY") != nullptr)
		GTEST_SKIP() << "a display is set";
	EXPECT_FALSE(pf::WebView::isSupported());
	// A view still works as an object that shows nothing.
	pf::WebView view(0, 0, 10, 10);
	view.loadUrl("https://game.example/");
	view.show();
	pf::WebView::pollAll();
	EXPECT_EQ("", view.executeJavaScript("1+1"));

	pftest::UseFakeWebViews fakes;
	EXPECT_TRUE(pf::WebView::isSupported());
}

} // namespace
