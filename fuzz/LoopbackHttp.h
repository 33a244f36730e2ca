#ifndef FUZZ_LOOPBACKHTTP_H
#define FUZZ_LOOPBACKHTTP_H

// A web server of a fuzz target's own on 127.0.0.1, which is also every
// request's proxy: whatever URL the code under test asks for, the answer
// comes from here, and nothing leaves the machine (a request through the
// proxy to an https URL is refused). One connection at a time, one answer
// a connection: status 200 with the body the handler gives for the request
// target. A failure here is the harness's: it aborts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace fuzzsupport
{

class LoopbackHttp
{
public:
	typedef std::function<std::string(const std::string& target)> Handler;

	explicit LoopbackHttp(Handler handler) : m_handler(handler)
	{
		m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
			::listen(m_listen, 16) != 0 ||
			::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
			std::abort();
		m_port = ntohs(address.sin_port);
		const std::string proxy = "http://127.0.0.1:" + std::to_string(m_port);
		for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
			::setenv(name, proxy.c_str(), 1);
		::unsetenv("no_proxy");
		::unsetenv("NO_PROXY");
		// Serves until the process ends.
		std::thread([this] { serve(); }).detach();
	}

	std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
	Handler m_handler;
	int m_listen = -1;
	int m_port = 0;

	void serve()
	{
		for (;;)
		{
			const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
			if (fd < 0)
				continue;
			std::string request;
			char buffer[4096];
			while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
			{
				const ssize_t n = ::read(fd, buffer, sizeof(buffer));
				if (n <= 0)
					break;
				request.append(buffer, size_t(n));
			}
			const size_t space = request.find(' ');
			const size_t end = space == std::string::npos ? space : request.find(' ', space + 1);
			std::string answer;
			if (space == std::string::npos || end == std::string::npos || request.compare(0, space, "GET") != 0)
				answer = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
			else
			{
				const std::string body = m_handler(request.substr(space + 1, end - space - 1));
				answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
					"\r\nConnection: close\r\n\r\n" + body;
			}
			for (size_t sent = 0; sent < answer.size();)
			{
				const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
				if (n <= 0)
					break;
				sent += size_t(n);
			}
			::close(fd);
		}
	}
};

} // fuzzsupport

#endif
