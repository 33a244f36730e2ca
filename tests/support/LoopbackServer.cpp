#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace nettest
{

namespace
{

std::string lower(std::string s)
{
	// The cast to unsigned char keeps std::tolower defined for bytes above 127.
	for (char& c : s)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

int bindLoopback(int& port)
{
	int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		throw std::runtime_error("socket failed");
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 asks the kernel for a free port, which getsockname then reads back into port in host
	// order.
	addr.sin_port = 0;
	socklen_t len = sizeof(addr);
	if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
		::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
	{
		::close(fd);
		throw std::runtime_error("bind failed");
	}
	port = ntohs(addr.sin_port);
	return fd;
}

void sendAll(int fd, const std::string& data)
{
	size_t sent = 0;
	while (sent < data.size())
	{
		// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; any failure ends the
		// send silently.
		ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
		if (n <= 0)
			return;
		sent += static_cast<size_t>(n);
	}
}

} // namespace

std::string Request::header(const std::string& name) const
{
	// Header names match without regard to case. The first match wins, leading spaces are skipped,
	// and a missing header gives an empty string.
	const std::string want = lower(name);
	for (const std::string& line : headerLines)
	{
		size_t colon = line.find(':');
		if (colon != std::string::npos && lower(line.substr(0, colon)) == want)
		{
			size_t start = line.find_first_not_of(' ', colon + 1);
			return start == std::string::npos ? std::string() : line.substr(start);
		}
	}
	return std::string();
}

LoopbackServer::LoopbackServer(Handler handler) :
	m_handler(handler), m_listen(-1), m_port(0), m_stop(false), m_requests(0), m_connections(0), m_streams(0)
{
	m_listen = bindLoopback(m_port);
	if (::listen(m_listen, 16) != 0)
	{
		::close(m_listen);
		throw std::runtime_error("listen failed");
	}
	m_acceptor = std::thread(&LoopbackServer::acceptLoop, this);
}

LoopbackServer::~LoopbackServer()
{
	// The acceptor sees m_stop within one 50 ms poll. Joining it before the swap means no worker
	// can be added afterwards; workers are joined outside the lock.
	m_stop = true;
	m_acceptor.join();
	std::vector<std::thread> workers;
	{
		std::lock_guard<std::mutex> guard(m_workersLock);
		workers.swap(m_workers);
	}
	for (std::thread& t : workers)
		t.join();
	::close(m_listen);
}

std::string LoopbackServer::url(const std::string& path) const
{
	return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::acceptLoop()
{
	while (!m_stop)
	{
		pollfd p = {m_listen, POLLIN, 0};
		if (::poll(&p, 1, 50) <= 0)
			continue;
		int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
		if (fd < 0)
			continue;
		++m_connections;
		std::lock_guard<std::mutex> guard(m_workersLock);
		m_workers.emplace_back(&LoopbackServer::serve, this, fd);
	}
}

void LoopbackServer::serve(int fd)
{
	// A stuck client must not hang the test: every read gives up after 5 s.
	timeval timeout = {5, 0};
	::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

	std::string data;
	char buf[4096];
	size_t headerEnd;
	while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
	{
		ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
		// The worker gives up on a time-out, a close, or more than 64 KiB without the blank line.
		if (n <= 0 || data.size() > 65536)
		{
			::close(fd);
			return;
		}
		data.append(buf, static_cast<size_t>(n));
	}

	Request request;
	size_t lineEnd = data.find("\r\n");
	std::string requestLine = data.substr(0, lineEnd);
	// For "GET /x HTTP/1.1", sp1 is 3 and sp2 is 6, so target is substr(4, 2), which is "/x".
	size_t sp1 = requestLine.find(' ');
	size_t sp2 = requestLine.find(' ', sp1 + 1);
	request.method = requestLine.substr(0, sp1);
	request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
	size_t pos = lineEnd + 2;
	while (pos < headerEnd)
	{
		size_t end = data.find("\r\n", pos);
		request.headerLines.push_back(data.substr(pos, end - pos));
		pos = end + 2;
	}
	request.body = data.substr(headerEnd + 4);
	// Without Content-Length, strtoul of an empty string gives 0, so the body is only what arrived
	// with the headers.
	const size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
	while (request.body.size() < length)
	{
		ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
		if (n <= 0)
			break;
		request.body.append(buf, static_cast<size_t>(n));
	}
	++m_requests;

	Reply reply = m_handler(request);
	std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
	for (const std::string& h : reply.headers)
		out += h + "\r\n";
	// Chunked takes precedence over endless, and a plain length is used only when neither is set.
	if (reply.chunked)
		out += "Transfer-Encoding: chunked\r\n";
	else if (reply.endless)
	{
		// No length: the body runs until the connection closes.
		out += "Connection: close\r\n\r\n" + reply.body;
		++m_streams;
		// The endless callable yields more body on each call until a send fails or m_stop is set.
		for (bool going = sendWhileRunning(fd, out); going && !m_stop;)
			going = sendWhileRunning(fd, reply.endless());
		--m_streams;
		::close(fd);
		return;
	}
	else
		out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
	out += "Connection: close\r\n\r\n";
	if (!reply.chunked)
		out += reply.body;
	else
	{
		// For example, a 2500-byte body gives chunks of size 3e8, 3e8 and 1f4, then the 0 chunk.
		for (size_t at = 0; at < reply.body.size(); at += 1000)
		{
			std::string chunk = reply.body.substr(at, 1000);
			char size[16];
			std::snprintf(size, sizeof(size), "%zx\r\n", chunk.size());
			out += size + chunk + "\r\n";
		}
		out += "0\r\n\r\n";
	}
	sendAll(fd, out);
	::shutdown(fd, SHUT_WR);
	// Drain until the client closes, so it never sees a reset.
	while (::recv(fd, buf, sizeof(buf), 0) > 0)
	{
	}
	::close(fd);
}

bool LoopbackServer::sendWhileRunning(int fd, const std::string& data)
{
	size_t sent = 0;
	while (sent < data.size())
	{
		// A client that stops reading must not hold the server's end.
		pollfd p = {fd, POLLOUT, 0};
		if (m_stop)
			return false;
		const int ready = ::poll(&p, 1, 100);
		if (ready < 0 && errno != EINTR)
			return false;
		if (ready <= 0)
			continue;
		if ((p.revents & (POLLERR | POLLHUP)) != 0)
			return false;
		// The non-blocking send after POLLOUT means a full socket never blocks the thread past the
		// next m_stop check.
		ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
			return false;
		if (n > 0)
			sent += static_cast<size_t>(n);
	}
	return true;
}

RefusingPort::RefusingPort() : m_fd(-1), m_port(0)
{
	// The socket is bound but never listens, so connections to the port are refused while it is
	// held.
	m_fd = bindLoopback(m_port);
}

RefusingPort::~RefusingPort()
{
	::close(m_fd);
}

} // nettest
