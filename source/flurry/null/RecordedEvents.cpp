/*
 * Counts session starts and ends, and keeps each event's name and parameters in call order for
 * comparison.
 */
#include "RecordedEvents.h"

namespace flurry
{

void RecordedEvents::startSession(const std::string&)
{
	++sessionsStarted;
}

void RecordedEvents::endSession()
{
	++sessionsEnded;
}

void RecordedEvents::logEvent(const std::string& name, const std::map<std::string, std::string>& params)
{
	events.push_back(Event{name, params});
}

} // flurry
