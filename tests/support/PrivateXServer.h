#ifndef TESTS_SUPPORT_PRIVATEXSERVER_H
#define TESTS_SUPPORT_PRIVATEXSERVER_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport
{

/**
 * An Xvfb of the test's own, for a server set up differently from the
 * shared test server (QUARRY_TEST_DISPLAY): the extra arguments go to
 * Xvfb. The server is stopped when the object goes.
 */
class PrivateXServer
{
public:
	explicit PrivateXServer(const std::vector<std::string>& arguments);
	~PrivateXServer();

	PrivateXServer(const PrivateXServer&) = delete;
	PrivateXServer& operator=(const PrivateXServer&) = delete;

	/** ":N" once the server accepts clients; empty when it did not start. */
	const std::string& display() const { return m_display; }
	/** Why the server did not start (for the test's message). */
	const std::string& error() const { return m_error; }

	/** Whether Xvfb is on the PATH at all. */
	static bool available();

private:
	pid_t m_pid = -1;
	std::string m_display;
	std::string m_error;
};

} // testsupport

#endif
