#ifndef FLURRY_NULL_RECORDEDEVENTS_H
#define FLURRY_NULL_RECORDEDEVENTS_H

#include "../FlurryImpl.h"
#include <vector>

namespace flurry
{

/** Analytics of a run that reports nowhere: the events are kept in memory, the key is not. */
class RecordedEvents : public Flurry::Impl
{
public:
	struct Event
	{
		std::string name;
		std::map<std::string, std::string> params;

		bool operator==(const Event& other) const { return name == other.name && params == other.params; }
	};

	void startSession(const std::string& apiKey) override;
	void endSession() override;
	void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override;

	int sessionsStarted = 0;
	int sessionsEnded = 0;
	std::vector<Event> events;
};

} // flurry

#endif
