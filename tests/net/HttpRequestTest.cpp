#include "support/BoundedWait.h"
#include "support/Gate.h"
#include "support/LoopbackServer.h"
#include "net/HttpRequestImpl.h"

#include <net/HttpFileInputStream.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using nettest::LoopbackServer;
using nettest::Reply;
using nettest::Request;

namespace
{

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasHeaderNamed(const std::vector<std::string>& lines, const std::string& name)
{
	for (const std::string& line : lines)
		if (line.compare(0, name.size() + 1, name + ":") == 0)
			return true;
	return false;
}

Reply text(int status, const std::string& reason, const std::string& body)
{
	Reply r;
	r.status = status;
	r.reason = reason;
	r.headers.push_back("Content-Type: text/plain");
	r.body = body;
	return r;
}

// The routes the tests below use.
Reply route(const Request& req)
{
	const std::string& t = req.target;
	if (t == "/hello")
	{
		Reply r = text(200, "OK", "hello, world");
		r.headers.push_back("X-Custom:   spaced value  ");
		return r;
	}
	if (t == "/missing")
		return text(404, "Not Found", "no such page");
	if (t == "/broken")
		return text(500, "Internal Server Error", "it broke");
	if (t == "/empty")
		return text(200, "OK", "");
	if (t == "/redirect")
	{
		Reply r = text(302, "Found", "moved");
		r.headers.push_back("Location: /final");
		r.headers.push_back("X-Hop: 1");
		return r;
	}
	if (t == "/final")
	{
		Reply r = text(200, "OK", "arrived");
		r.headers.push_back("X-Final: yes");
		return r;
	}
	if (t.compare(0, 10, "/redirect?") == 0)
	{
		// /redirect?<location>
		Reply r = text(302, "Found", "");
		r.headers.push_back("Location: " + t.substr(10));
		return r;
	}
	if (t == "/cookies/set")
	{
		Reply r = text(200, "OK", "set");
		r.headers.push_back("Set-Cookie: session=abc; Path=/cookies");
		r.headers.push_back("Set-Cookie: kept=xyz; Path=/cookies; Expires=Wed, 21 Oct 2037 07:28:00 GMT");
		r.headers.push_back("Set-Cookie: other=1; Path=/elsewhere");
		r.headers.push_back("Set-Cookie: private=2; Path=/cookies; Secure");
		return r;
	}
	if (t == "/cookies/echo" || t.compare(0, 14, "/cookies/echo?") == 0)
		return text(200, "OK", req.header("Cookie"));
	if (t.compare(0, 6, "/give/") == 0)
	{
		// /give/<tag>/<count>/<value bytes>[/wide][?next=<target>]: the cookies
		// it was sent, and <count> new ones, <tag>_00 ..., for the host or
		// (wide) for the host and every host under it; with next, a
		// redirection there, which may be a /give/ with a next of its own.
		const size_t next = t.find("?next=");
		std::vector<std::string> part;
		for (size_t at = 6; at <= std::min(next, t.size());)
		{
			const size_t end = std::min(t.find('/', at), std::min(next, t.size()));
			part.push_back(t.substr(at, end - at));
			at = end + 1;
		}
		Reply r = next == std::string::npos ? text(200, "OK", req.header("Cookie")) : text(302, "Found", "");
		if (next != std::string::npos)
			r.headers.push_back("Location: " + t.substr(next + 6));
		std::string attributes = "; Path=/";
		if (part.size() > 3 && part[3] == "wide")
		{
			const std::string host = req.header("Host");
			attributes += "; Domain=" + host.substr(0, host.rfind(':'));
		}
		const std::string value(std::stoul(part.at(2)), 'v');
		for (int k = 0; k < std::stoi(part.at(1)); ++k)
			r.headers.push_back("Set-Cookie: " + part[0] + (k < 10 ? "_0" : "_") + std::to_string(k) + "=" + value +
				attributes);
		return r;
	}
	if (t.compare(0, 7, "/flood/") == 0)
	{
		// /flood/<n>: the cookies it was sent, and 50 new ones, c<n>_0 ... c<n>_49
		const std::string n = t.substr(7);
		Reply r = text(200, "OK", req.header("Cookie"));
		for (int k = 0; k < 50; ++k)
			r.headers.push_back("Set-Cookie: c" + n + "_" + std::to_string(k) + "=" + n + "; Path=/");
		return r;
	}
	if (t.compare(0, 10, "/parallel/") == 0)
	{
		const std::string n = t.substr(10);
		Reply r = text(200, "OK", "body " + n);
		r.headers.push_back("Set-Cookie: p" + n + "=" + n + "; Path=/parallel");
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		return r;
	}
	if (t == "/echo")
		return text(200, "OK", req.method + " " + req.header("Content-Type") + " " + req.body);
	if (t.compare(0, 6, "/size/") == 0)
	{
		// /size/<bytes>[/chunked]
		size_t slash = t.find('/', 6);
		Reply r = text(200, "OK", std::string(std::stoul(t.substr(6, slash)), 'x'));
		r.chunked = slash != std::string::npos;
		return r;
	}
	return text(404, "Not Found", "");
}

class HttpRequestTest : public ::testing::Test
{
protected:
	LoopbackServer server{route};

	void TearDown() override { net::HttpRequest::setMaxBodySize(net::HttpRequest::DEFAULT_MAX_BODY_SIZE); }
};

TEST_F(HttpRequestTest, OkResponseCarriesBodyHeadersAndUrl)
{
	net::HttpRequest request;
	net::HttpResponse r = request.get(server.url("/hello"));
	EXPECT_EQ(200, r.status);
	EXPECT_EQ("hello, world", r.body);
	EXPECT_EQ(server.url("/hello"), r.url);
	EXPECT_TRUE(contains(r.headers, "Content-Type:text/plain"));
	EXPECT_TRUE(contains(r.headers, "X-Custom:spaced value"));
	EXPECT_TRUE(contains(r.headers, "Content-Length:12"));
	EXPECT_TRUE(r.cookies.empty());
}

TEST_F(HttpRequestTest, ErrorStatusesAreResponsesNotFailures)
{
	struct Case
	{
		const char* path;
		int status;
		const char* body;
	} cases[] = {
		{"/missing", 404, "no such page"},
		{"/broken", 500, "it broke"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.path);
		net::HttpRequest request;
		net::HttpResponse r = request.get(server.url(c.path));
		EXPECT_EQ(c.status, r.status);
		EXPECT_EQ(c.body, r.body);
	}
}

TEST_F(HttpRequestTest, RefusedConnectionThrows)
{
	nettest::RefusingPort refusing;
	const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/x";
	net::HttpRequest request;
	try
	{
		request.get(url);
		FAIL() << "no exception";
	}
	catch (const net::HttpRequestException& e)
	{
		EXPECT_NE(std::string(), e.what());
	}
	EXPECT_THROW(net::HttpFileInputStream stream(url), net::HttpRequestException);
}

TEST_F(HttpRequestTest, RedirectReportsFinalUrlAndOnlyFinalHeaders)
{
	net::HttpRequest request;
	net::HttpResponse r = request.get(server.url("/redirect"));
	EXPECT_EQ(200, r.status);
	EXPECT_EQ("arrived", r.body);
	EXPECT_EQ(server.url("/final"), r.url);
	EXPECT_TRUE(contains(r.headers, "X-Final:yes"));
	EXPECT_FALSE(hasHeaderNamed(r.headers, "X-Hop"));
	EXPECT_FALSE(hasHeaderNamed(r.headers, "Location"));

	net::HttpFileInputStream stream(server.url("/redirect"));
	EXPECT_EQ(server.url("/redirect"), stream.toString());
	char buf[16] = {};
	ASSERT_EQ(7, stream.read(buf, sizeof(buf)));
	EXPECT_EQ("arrived", std::string(buf, 7));
}

TEST_F(HttpRequestTest, OnlyWebSchemesAreFetchedAlsoAfterRedirects)
{
	// Other schemes aim at the loopback server's port: had any of them been
	// tried, the server would have seen a connection.
	const std::string port = std::to_string(server.port());
	const std::string others[] = {
		"ftp://127.0.0.1:" + port + "/x",
		"dict://127.0.0.1:" + port + "/x",
		"gopher://127.0.0.1:" + port + "/x",
		"telnet://127.0.0.1:" + port,
	};
	for (const std::string& url : others)
	{
		SCOPED_TRACE(url);
		net::HttpRequest request;
		EXPECT_THROW(request.get(url), net::HttpRequestException);
		EXPECT_EQ(0, server.connectionCount());
		EXPECT_THROW(request.get(server.url("/redirect?" + url)), net::HttpRequestException);
		EXPECT_EQ(1, server.connectionCount());
		server.resetCounts();
	}

	const std::string files[] = {"file:///etc/hostname", server.url("/redirect?file:///etc/hostname")};
	for (const std::string& url : files)
	{
		SCOPED_TRACE(url);
		net::HttpRequest request;
		EXPECT_THROW(request.get(url), net::HttpRequestException);
	}
}

TEST(HttpRequestErrorTest, ErrorTextBecomesTheMessageVerbatim)
{
	struct Case
	{
		std::string text;
		std::string message;
	} cases[] = {
		{"Unexpected {0} in {reply}\\", "Unexpected {0} in {reply}\\"},
		{"ends with {", "ends with {"},
		{"", "An error occured"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		try
		{
			net::HttpRequest::Impl::fail(c.text);
		}
		catch (const net::HttpRequestException& e)
		{
			EXPECT_EQ(c.message, e.what());
		}
	}
}

TEST_F(HttpRequestTest, BodyOverTheLimitIsRefused)
{
	net::HttpRequest::setMaxBodySize(1000);
	struct Case
	{
		const char* path;
		bool fits;
	} cases[] = {
		{"/size/1000", true},
		{"/size/1000/chunked", true},
		{"/size/1001", false},           // announced by Content-Length
		{"/size/5000/chunked", false},   // only seen while receiving
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.path);
		net::HttpRequest request;
		if (c.fits)
			EXPECT_EQ(1000u, request.get(server.url(c.path)).body.size());
		else
			EXPECT_THROW(request.get(server.url(c.path)), net::HttpRequestException);
	}
}

TEST_F(HttpRequestTest, RequestsOwnBodyLimitReplacesTheProcessWideOne)
{
	net::HttpRequest::setMaxBodySize(1000);
	net::HttpRequest larger;
	larger.setBodyLimit(3000);
	EXPECT_EQ(3000u, larger.get(server.url("/size/3000")).body.size());
	EXPECT_THROW(larger.get(server.url("/size/3001/chunked")), net::HttpRequestException);

	net::HttpRequest smaller;
	smaller.setBodyLimit(10);
	EXPECT_THROW(smaller.get(server.url("/size/11")), net::HttpRequestException);
	smaller.setBodyLimit(0); // back to the process-wide limit
	EXPECT_EQ(1000u, smaller.get(server.url("/size/1000")).body.size());
}

TEST(HttpRequestCancelTest, CancelStopsAStalledTransfer)
{
	testsupport::Gate stalled;
	LoopbackServer server([&](const Request&) {
		stalled.wait();
		return text(200, "OK", "too late");
	});
	std::atomic<bool> cancel(false);
	net::HttpRequest request;
	request.setCancelFlag(&cancel);

	typedef std::chrono::steady_clock Clock;
	Clock::time_point cancelledAt;
	std::atomic<bool> reached(false);
	std::thread canceller([&] {
		// Late enough that the request waits for the answer; a request that
		// never reaches the server is cancelled all the same, later.
		reached = testsupport::waitUntil([&] { return server.requestCount() > 0; }, std::chrono::seconds(30),
			std::chrono::milliseconds(5));
		cancelledAt = Clock::now();
		cancel = true;
	});
	std::string error;
	try
	{
		request.get(server.url("/stall"));
	}
	catch (const net::HttpRequestException& e)
	{
		error = e.what();
	}
	const Clock::time_point returnedAt = Clock::now();
	canceller.join();
	stalled.open();
	ASSERT_TRUE(reached) << "the request did not reach the server within 30 s (" << error << ")";

	EXPECT_EQ("Cancelled", error);
	const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - cancelledAt).count();
	std::cout << "cancelled transfer returned after " << millis << " ms\n";
	// Only against hanging, however busy the machine (the figure above is the
	// measurement): a transfer that is not cancelled waits 30 s for the stalled answer.
	EXPECT_LT(millis, 20000);

	// A cancelled flag refuses further requests without a connection.
	server.resetCounts();
	EXPECT_THROW(request.get(server.url("/stall")), net::HttpRequestException);
	EXPECT_EQ(0, server.connectionCount());
}

TEST_F(HttpRequestTest, CookiesAreKeptInMemoryAndListedForTheUrl)
{
	net::HttpRequest request;
	net::HttpResponse r = request.get(server.url("/cookies/set"));

	struct tm expiry = {};
	expiry.tm_year = 2037 - 1900;
	expiry.tm_mon = 9;
	expiry.tm_mday = 21;
	expiry.tm_hour = 7;
	expiry.tm_min = 28;
	std::vector<std::string> cookies = r.cookies;
	std::sort(cookies.begin(), cookies.end());
	std::vector<std::string> expected = {
		"127.0.0.1\tTRUE\t/cookies\tFALSE\t" + std::to_string(timegm(&expiry)) + "\tkept\txyz",
		"127.0.0.1\tTRUE\t/cookies\tFALSE\t\tsession\tabc",
	};
	// The secure cookie is not listed for a plain http URL.
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, cookies);

	// The store is shared: a second request sends them back.
	net::HttpRequest again;
	std::string sent = again.get(server.url("/cookies/echo")).body;
	EXPECT_NE(std::string::npos, sent.find("session=abc")) << sent;
	EXPECT_NE(std::string::npos, sent.find("kept=xyz")) << sent;
	EXPECT_EQ(std::string::npos, sent.find("other=1")) << sent;
}

// --- a server that sets cookies without end ---

/** The cookies' names of net::HttpResponse::cookies. */
std::set<std::string> namesListed(const std::vector<std::string>& lines)
{
	std::set<std::string> names;
	for (const std::string& line : lines)
	{
		size_t field = 0;
		for (int tab = 0; tab < 5 && field != std::string::npos; ++tab)
			field = line.find('\t', field + 1);
		if (field != std::string::npos)
			names.insert(line.substr(field + 1, line.find('\t', field + 1) - field - 1));
	}
	return names;
}

/** The cookies' names of a "Cookie" header, "a=1; b=2". */
std::set<std::string> namesSent(const std::string& header)
{
	std::set<std::string> names;
	for (size_t at = 0; at < header.size();)
	{
		size_t end = header.find("; ", at);
		if (end == std::string::npos)
			end = header.size();
		names.insert(header.substr(at, header.find('=', at) - at));
		at = end + 2;
	}
	return names;
}

/**
 * The loopback server under a host name that no request has used yet in
 * this process (libcurl takes every name under "localhost" for the
 * loopback): the process's one cookie store holds nothing of it.
 */
std::string freshOrigin(const LoopbackServer& server, const std::string& stem)
{
	static std::atomic<int> made{0};
	return "http://" + stem + std::to_string(++made) + ".localhost:" + std::to_string(server.port());
}

/** The cookies /flood/<n> sets, in the order it sets them. */
std::vector<std::string> floodCookies(int n)
{
	std::vector<std::string> names;
	for (int k = 0; k < 50; ++k)
		names.push_back("c" + std::to_string(n) + "_" + std::to_string(k));
	return names;
}

TEST_F(HttpRequestTest, CookieFloodKeepsTheNewestCookiesOfTheDomain)
{
	const std::string host = freshOrigin(server, "flood");
	std::vector<std::string> offered;
	std::set<std::string> kept;
	for (int n = 0; n < 12; ++n)
	{
		SCOPED_TRACE(n);
		net::HttpRequest request;
		const net::HttpResponse r = request.get(host + "/flood/" + std::to_string(n));
		ASSERT_EQ(200, r.status);
		// The request carried cookies that were kept, and only such.
		const std::set<std::string> sent = namesSent(r.body);
		EXPECT_EQ(n == 0, sent.empty());
		EXPECT_TRUE(std::includes(kept.begin(), kept.end(), sent.begin(), sent.end())) << r.body;

		for (const std::string& name : floodCookies(n))
			offered.push_back(name);
		const size_t held = std::min<size_t>(offered.size(), net::HttpRequest::MAX_COOKIES_PER_HOST);
		kept = std::set<std::string>(offered.end() - static_cast<long>(held), offered.end());
		EXPECT_EQ(kept, namesListed(r.cookies));
	}
	net::HttpRequest again;
	const std::set<std::string> sent = namesSent(again.get(host + "/cookies/echo").body);
	EXPECT_FALSE(sent.empty());
	EXPECT_TRUE(std::includes(kept.begin(), kept.end(), sent.begin(), sent.end()));
}

TEST_F(HttpRequestTest, CookieFloodOverManyDomainsKeepsTheNewestCookiesInAll)
{
	// Each domain gets four answers' cookies, past its own bound; all of them
	// together are past the store's by more than the few other tests leave.
	const int domains = net::HttpRequest::MAX_COOKIES / net::HttpRequest::MAX_COOKIES_PER_HOST + 3;
	std::vector<std::string> hosts;
	std::vector<std::pair<std::string, std::string>> heldByDomains; // host and name, oldest first
	for (int d = 0; d < domains; ++d)
	{
		hosts.push_back(freshOrigin(server, "many"));
		std::vector<std::string> offered;
		for (int n = d * 4; n < d * 4 + 4; ++n)
		{
			net::HttpRequest request;
			ASSERT_EQ(200, request.get(hosts.back() + "/flood/" + std::to_string(n)).status);
			for (const std::string& name : floodCookies(n))
				offered.push_back(name);
		}
		for (size_t i = offered.size() - net::HttpRequest::MAX_COOKIES_PER_HOST; i < offered.size(); ++i)
			heldByDomains.emplace_back(hosts.back(), offered[i]);
	}
	ASSERT_GT(heldByDomains.size(), size_t(net::HttpRequest::MAX_COOKIES));

	std::map<std::string, std::set<std::string>> expected;
	for (size_t i = heldByDomains.size() - net::HttpRequest::MAX_COOKIES; i < heldByDomains.size(); ++i)
		expected[heldByDomains[i].first].insert(heldByDomains[i].second);
	for (const std::string& host : hosts)
	{
		SCOPED_TRACE(host);
		net::HttpRequest request;
		EXPECT_EQ(expected[host], namesListed(request.get(host + "/cookies/echo").cookies));
	}
}

/** Cookies of one answer of /give/. */
struct Give
{
	std::string tag;
	int count;
	int valueBytes;
	bool wide; // for the host and every host under it

	std::string target() const
	{
		return "/give/" + tag + "/" + std::to_string(count) + "/" + std::to_string(valueBytes) + (wide ? "/wide" : "");
	}

	std::vector<std::string> names() const
	{
		std::vector<std::string> names;
		for (int k = 0; k < count; ++k)
			names.push_back(tag + (k < 10 ? "_0" : "_") + std::to_string(k));
		return names;
	}
};

/** One request to the site (host 0) or a host under it (1); each give but the last redirects to the next. */
struct Visit
{
	int host;
	std::vector<Give> gives;
};

/** Answers of 50 cookies each, to one request each, tagged <stem>0, <stem>1, ... */
std::vector<Visit> answers(int host, const std::string& stem, int count, int valueBytes, bool wide = false)
{
	std::vector<Visit> visits;
	for (int n = 0; n < count; ++n)
		visits.push_back({host, {{stem + std::to_string(n), 50, valueBytes, wide}}});
	return visits;
}

/** The last n of the names, or all when fewer. */
std::set<std::string> newest(const std::vector<std::string>& names, size_t n)
{
	return std::set<std::string>(names.end() - static_cast<long>(std::min(n, names.size())), names.end());
}

/** A fresh session cookie, s_00, after the visits. */
std::vector<Visit> thenSession(std::vector<Visit> visits, int host)
{
	visits.push_back({host, {{"s", 1, 5, false}}});
	return visits;
}

TEST_F(HttpRequestTest, AfterACookieFloodARequestSendsEveryCookieKeptTheNewestFirst)
{
	struct Case
	{
		const char* what;
		std::vector<Visit> visits;
		size_t checkUrlBytes; // of the request that checks what is sent; 0: a short one
		std::vector<std::pair<int, size_t>> kept; // a host and how many cookies it keeps
	};
	// Pairs are counted as the Cookie line has them: "c0_00=v" is 7 bytes,
	// "s_00=vvvvv" 10, and "; " stands between two.
	std::vector<Visit> chain = {{0, {}}};
	for (const Visit& visit : thenSession(answers(0, "c", 4, 1), 0))
		chain[0].gives.push_back(visit.gives[0]);
	std::vector<Visit> twoLevels = answers(0, "w", 3, 1, true);
	for (const Visit& visit : thenSession(answers(1, "h", 2, 1), 1))
		twoLevels.push_back(visit);
	const Case cases[] = {
		// libcurl sends no more than 150 cookies in one request.
		{"four answers of 50, then a session cookie", thenSession(answers(0, "c", 4, 1), 0), 0, {{0, 150}}},
		// "l0_00=" and 64 bytes: 70 each, 72 with "; "; 10 + 83 * 72 = 5986.
		{"64-byte values", thenSession(answers(0, "l", 4, 64), 0), 0, {{0, 84}}},
		{"64-byte values, a 2000-byte URL", thenSession(answers(0, "l", 4, 64), 0), 2000, {{0, 84}}},
		// libcurl takes cookies of up to 4096 bytes; "b0_00=" and 4000: 10 + 2 + 4006.
		{"4000-byte values", thenSession(answers(0, "b", 4, 4000), 0), 0, {{0, 2}}},
		// One request whose answers redirect: each hop sends what the store keeps.
		{"four redirections of 50, then a session cookie", chain, 0, {{0, 150}}},
		// The host under the site gets the site's cookies too; the site then
		// keeps only w2_01 ... w2_49, the newest the host under it had room for.
		{"the site's cookies and its host's", twoLevels, 0, {{1, 150}, {0, 49}}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const std::string site = freshOrigin(server, "sent");
		const std::string origins[] = {site, "http://under." + site.substr(7)};
		std::vector<std::string> offered[2]; // the cookies each host gets, oldest first
		for (const Visit& visit : c.visits)
		{
			std::vector<std::string> before;
			std::string target;
			for (size_t i = visit.gives.size(); i-- > 0;)
				target = visit.gives[i].target() + (target.empty() ? "" : "?next=" + target);
			for (const Give& give : visit.gives)
			{
				before = offered[visit.host];
				for (int host = 0; host < 2; ++host)
				{
					if (host == visit.host || (give.wide && visit.host == 0))
						for (const std::string& name : give.names())
							offered[host].push_back(name);
				}
			}
			net::HttpRequest request;
			const net::HttpResponse r = request.get(origins[visit.host] + target);
			ASSERT_EQ(200, r.status);
			// The last hop's request carried the newest cookies offered before it.
			const std::set<std::string> sent = namesSent(r.body);
			EXPECT_EQ(newest(before, sent.size()), sent) << target;
			if (!before.empty())
			{
				EXPECT_EQ(1u, sent.count(before.back())) << target;
			}
		}

		for (const auto& kept : c.kept)
		{
			const int host = kept.first;
			std::string url = origins[host] + "/cookies/echo?";
			if (c.checkUrlBytes > url.size())
				url.append(c.checkUrlBytes - url.size(), 'q');
			net::HttpRequest request;
			const net::HttpResponse r = request.get(url);
			const std::set<std::string> listed = namesListed(r.cookies);
			const std::set<std::string> sent = namesSent(r.body);
			std::vector<std::string> leftOut;
			for (const std::string& name : offered[host])
				if (listed.count(name) && !sent.count(name))
					leftOut.push_back(name);
			std::cout << c.what << ", host " << host << ": " << offered[host].size() << " offered, " << listed.size()
					  << " kept, " << sent.size() << " sent, " << r.body.size() + std::string("Cookie: ").size()
					  << "-byte Cookie line";
			if (!leftOut.empty())
				std::cout << "; left out " << leftOut.size() << ": " << leftOut.front() << " ... " << leftOut.back();
			std::cout << "\n";

			EXPECT_EQ(listed, sent) << "host " << host;
			EXPECT_EQ(newest(offered[host], kept.second), sent) << "host " << host;
		}
	}
}

TEST_F(HttpRequestTest, PostSendsTheBody)
{
	lang::Ptr<net::HttpRequest::Impl> impl = new net::HttpRequest::Impl;
	const std::string body("a=1&b\0c", 7);
	net::HttpResponse r = impl->executeRequest(server.url("/echo"), body, false);
	EXPECT_EQ("POST application/x-www-form-urlencoded " + body, r.body);
	EXPECT_EQ("GET  ", impl->executeRequest(server.url("/echo"), body, true).body);
}

TEST_F(HttpRequestTest, FileStreamReadsTheBodyFromMemory)
{
	net::HttpFileInputStream empty(server.url("/empty"));
	EXPECT_EQ(0, empty.available());

	net::HttpFileInputStream stream(server.url("/hello"));
	EXPECT_EQ(12, stream.available());
	EXPECT_EQ(7, stream.skip(7));
	char buf[8] = {};
	ASSERT_EQ(5, stream.read(buf, sizeof(buf)));
	EXPECT_EQ("world", std::string(buf, 5));
	EXPECT_TRUE(stream.seek(-5, io::InputStream::SEEKMODE_END));
	EXPECT_EQ(5, stream.available());
	EXPECT_EQ(server.url("/hello"), stream.toString());
}

TEST_F(HttpRequestTest, ParallelRequestsEachGetTheirOwnAnswer)
{
	const int count = 8;
	std::vector<net::HttpResponse> responses(count);
	std::vector<std::string> errors(count);
	std::vector<std::thread> threads;
	for (int i = 0; i < count; ++i)
	{
		threads.emplace_back([&, i] {
			try
			{
				net::HttpRequest request;
				responses[i] = request.get(server.url("/parallel/" + std::to_string(i)));
			}
			catch (const std::exception& e)
			{
				errors[i] = e.what();
			}
		});
	}
	for (std::thread& t : threads)
		t.join();

	for (int i = 0; i < count; ++i)
	{
		SCOPED_TRACE(i);
		const std::string n = std::to_string(i);
		EXPECT_EQ("", errors[i]);
		EXPECT_EQ(200, responses[i].status);
		EXPECT_EQ("body " + n, responses[i].body);
		EXPECT_TRUE(contains(responses[i].cookies, "127.0.0.1\tTRUE\t/parallel\tFALSE\t\tp" + n + "\t" + n));
	}
}

} // namespace
