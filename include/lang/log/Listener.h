#ifndef LANG_LOG_LISTENER_H
#define LANG_LOG_LISTENER_H

#include <lang/log/Event.h>

namespace lang
{
namespace log
{

/**
 * Receives every log record while registered. The registry never owns or
 * deletes a listener: whoever registers one destroys it, after removing it.
 * Calls may come from any thread.
 */
class Listener
{
public:
	virtual ~Listener() {}

	virtual void onLogEvent(const Event& event) = 0;
};

} // log
} // lang

#endif
