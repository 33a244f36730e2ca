#ifndef LANG_LOG_H
#define LANG_LOG_H

#include <lang/log/Event.h>
#include <lang/log/Listener.h>
#include <cstdarg>
#include <string>

namespace lang
{
namespace log
{

enum Priority
{
	AUDIT = 0,
	ERROR = 1,
	WARNING = 2,
	INFO = 3,
	DEBUG = 4,
	VERBOSE = 5,
};

/**
 * Fills the printf-style format and hands the record to every listener.
 * Without a listener it returns at once, formatting nothing.
 */
void log(const std::string& tag, const char* file, const char* function, int line, int priority,
	const char* format, ...)
#if defined(__GNUC__)
	__attribute__((format(printf, 6, 7)))
#endif
	;

/** As log(), for a prepared argument list; one trailing line feed is dropped. */
void logInternal(const std::string& tag, const char* file, const char* function, int line,
	int priority, const char* format, va_list args);

/** Registers a listener (once; a second add changes nothing). */
void addListener(Listener* listener);

/** Unregisters a listener; the last removal tears the registry down. */
void removeListener(Listener* listener);

/** "AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE" or "UNKNOWN". */
const char* priorityToString(int priority);

} // log
} // lang

#endif
