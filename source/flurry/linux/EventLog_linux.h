#ifndef FLURRY_LINUX_EVENTLOG_H
#define FLURRY_LINUX_EVENTLOG_H

#include "../FlurryImpl.h"

struct cJSON;

namespace flurry
{

/**
 * The analytics of a platform without an analytics service: every event is
 * appended as one line of JSON to FILE_NAME in the app-data root,
 *
 *   {"time":1700000000000,"session":"start"}
 *   {"time":1700000000250,"event":"Level won","params":{"level":"3","stars":"2"}}
 *   {"time":1700000090000,"session":"end"}
 *
 * with the time in milliseconds since 1970 and the parameters in key order.
 * A line that would take the file past ROTATE_SIZE moves it to
 * PREVIOUS_FILE_NAME first (replacing the one there), so the two together
 * never hold much more than twice that. A line goes in whole or not at all,
 * and never through a link or into a FIFO. The account key is not kept.
 */
class EventLog : public Flurry::Impl
{
public:
	static const char* const FILE_NAME;
	static const char* const PREVIOUS_FILE_NAME;
	static constexpr long ROTATE_SIZE = 1024 * 1024;

	EventLog();

	void startSession(const std::string& apiKey) override;
	void endSession() override;
	void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override;

private:
	/** A file that cannot be written is logged once, not once per event. */
	bool m_failureLogged;

	/** Writes the object as the next line and deletes it. */
	void append(cJSON* line);
	void writeFailed(const char* reason);
};

} // flurry

#endif
