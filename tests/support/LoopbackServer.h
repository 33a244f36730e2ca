#ifndef TESTS_SUPPORT_LOOPBACKSERVER_H
#define TESTS_SUPPORT_LOOPBACKSERVER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest
{

struct Request
{
	std::string method;
	std::string target;
	std::vector<std::string> headerLines; // "Name: value" as received
	std::string body;

	/** Value of the first header with that name (any case), empty when missing. */
	std::string header(const std::string& name) const;
};

struct Reply
{
	int status = 200;
	std::string reason = "OK";
	std::vector<std::string> headers; // "Name: value"
	std::string body;
	bool chunked = false;
	/**
	 * When set, the body has no end: after it, what this returns is sent
	 * again and again, until the client goes or the server stops. It runs on
	 * the connection's thread; a sleep in it paces the stream.
	 */
	std::function<std::string()> endless;
};

/**
 * A small HTTP/1.1 server on 127.0.0.1 at an ephemeral port, one thread per
 * connection and one answer per connection. The handler runs on those
 * threads and must be safe to call concurrently.
 */
class LoopbackServer
{
public:
	typedef std::function<Reply(const Request&)> Handler;

	explicit LoopbackServer(Handler handler);
	~LoopbackServer();

	int port() const { return m_port; }
	std::string url(const std::string& path) const;
	int requestCount() const { return m_requests.load(); }
	int connectionCount() const { return m_connections.load(); }
	void resetCounts() { m_requests = 0; m_connections = 0; }
	/** Endless replies still being sent: their clients have not gone. */
	int openStreams() const { return m_streams.load(); }

private:
	Handler m_handler;
	int m_listen;
	int m_port;
	std::atomic<bool> m_stop;
	std::atomic<int> m_requests;
	std::atomic<int> m_connections;
	std::atomic<int> m_streams;
	std::thread m_acceptor;
	std::mutex m_workersLock;
	std::vector<std::thread> m_workers;

	void acceptLoop();
	void serve(int fd);
	/** Sends it all unless the client goes or the server stops meanwhile; false then. */
	bool sendWhileRunning(int fd, const std::string& data);
};

/** A port on 127.0.0.1 that is bound but never listens: connections are refused. */
class RefusingPort
{
public:
	RefusingPort();
	~RefusingPort();
	int port() const { return m_port; }

private:
	int m_fd;
	int m_port;
};

} // nettest

#endif
