/*
 * Mirrors log events to standard output while an instance exists: construction subscribes it and
 * destruction unsubscribes it.
 */
#include <framework/StdoutLogger.h>
#include <cstdio>

namespace framework
{

StdoutLogger::StdoutLogger()
{
	lang::log::addListener(this);
}

StdoutLogger::~StdoutLogger()
{
	lang::log::removeListener(this);
}

void StdoutLogger::onLogEvent(const lang::log::Event& event)
{
	// An event without a file is printed raw with no newline; any other gets a priority prefix,
	// plus the tag when it has one.
	if (!event.file)
		printf("%s", event.message.c_str());
	else if (event.tag.empty())
		printf("[%s]: %s\n", lang::log::priorityToString(event.priority), event.message.c_str());
	else
		printf("[%s] (%s): %s\n", lang::log::priorityToString(event.priority), event.tag.c_str(),
			event.message.c_str());
}

} // framework
