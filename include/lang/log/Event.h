#ifndef LANG_LOG_EVENT_H
#define LANG_LOG_EVENT_H

#include <cstdint>
#include <string>

namespace lang
{
namespace log
{

/** One log record, handed to every listener by const reference. */
struct Event
{
	int64_t time = 0;               // milliseconds since 1970 (whole seconds from Debug::printf)
	const char* file = nullptr;     // source file of the call
	const char* function = nullptr; // function of the call
	int line = 0;
	int priority = 0;
	std::string message;
	std::string tag;
};

} // log
} // lang

#endif
