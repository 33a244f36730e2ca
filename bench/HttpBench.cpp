// Requests against a loopback server whose every answer sets 50 new cookies
// (as many as libcurl takes from one answer): how many requests a second the
// worker still makes once the server has offered so many, and what the
// process holds resident; once from one host, once from forty in turn (every
// name under "localhost" is the loopback), which fill the whole store. Beside
// them, requests whose answers set no cookie, with the store as full as the
// flood from forty hosts left it: what every request costs then. The
// cookie store is the process's own, so the runs follow each other in one
// process and each offers more. The server runs in a child process, so that
// its threads count neither in the time nor in the memory.
#include <benchmark/benchmark.h>

#include "support/LoopbackServer.h"
#include "support/ResidentMemory.h"
#include <net/HttpRequest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{

const int COOKIES_PER_ANSWER = 50;

nettest::Reply flood(const nettest::Request& request)
{
	static std::atomic<long> offered{0};
	nettest::Reply r;
	r.body = "ok";
	if (request.target == "/quiet")
		return r;
	const long first = offered.fetch_add(COOKIES_PER_ANSWER);
	for (long i = first; i < first + COOKIES_PER_ANSWER; ++i)
		r.headers.push_back("Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i) + "; Path=/");
	return r;
}

/** The flooding server's port; the server lives as long as this process. */
int floodPort()
{
	static const int port = [] {
		int ports[2];
		if (::pipe(ports) != 0)
			throw std::runtime_error("pipe failed");
		const pid_t child = ::fork();
		if (child < 0)
			throw std::runtime_error("fork failed");
		if (child == 0)
		{
			::prctl(PR_SET_PDEATHSIG, SIGKILL);
			nettest::LoopbackServer server(flood);
			const int port = server.port();
			if (::write(ports[1], &port, sizeof(port)) != sizeof(port))
				::_exit(1);
			for (;;)
				::pause();
		}
		int port = 0;
		if (::read(ports[0], &port, sizeof(port)) != sizeof(port))
			throw std::runtime_error("the server did not start");
		return port;
	}();
	return port;
}

long g_offered = 0;

void fetch(const std::string& host = "127.0.0.1")
{
	net::HttpRequest request;
	request.get("http://" + host + ":" + std::to_string(floodPort()) + "/");
	g_offered += COOKIES_PER_ANSWER;
}

// Arg: the cookies offered before the timed requests.
void BM_CookieFlood(benchmark::State& state)
{
	::setenv("no_proxy", "127.0.0.1,localhost", 1);
	while (g_offered < state.range(0))
		fetch();
	for (auto _ : state)
		fetch();
	state.SetItemsProcessed(state.iterations());
	state.counters["offered"] = static_cast<double>(g_offered);
	state.counters["resident_MiB"] = static_cast<double>(testsupport::residentBytes()) / (1 << 20);
}
BENCHMARK(BM_CookieFlood)->Arg(0)->Arg(3000)->Arg(11000)->Arg(30000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CookieFloodFromManyHosts(benchmark::State& state)
{
	::setenv("no_proxy", "127.0.0.1,localhost", 1);
	int next = 0;
	auto host = [&next] { return "host" + std::to_string(next++ % 40) + ".localhost"; };
	while (g_offered < state.range(0))
		fetch(host());
	for (auto _ : state)
		fetch(host());
	state.SetItemsProcessed(state.iterations());
	state.counters["offered"] = static_cast<double>(g_offered);
	state.counters["resident_MiB"] = static_cast<double>(testsupport::residentBytes()) / (1 << 20);
}
BENCHMARK(BM_CookieFloodFromManyHosts)->Arg(0)->Arg(60000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QuietRequestsAfterTheFlood(benchmark::State& state)
{
	for (auto _ : state)
	{
		net::HttpRequest request;
		request.get("http://host0.localhost:" + std::to_string(floodPort()) + "/quiet");
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["resident_MiB"] = static_cast<double>(testsupport::residentBytes()) / (1 << 20);
}
BENCHMARK(BM_QuietRequestsAfterTheFlood)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
