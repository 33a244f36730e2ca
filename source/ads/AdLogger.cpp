/*
 * Keeps one process-wide switch for the ad trace; logMessage formats into a fixed buffer and
 * passes the line to the general log only while the switch is on.
 */
#include "AdLogger.h"
#include "AdService.h"

#include <lang/log.h>

#include <cstdarg>
#include <cstdio>

namespace ads
{

namespace
{
bool s_loggingEnabled = false;
}

void AdLogger::setLoggingEnabled(bool enabled)
{
	s_loggingEnabled = enabled;
	AdService::setLogLevel(enabled ? AdService::LOG_VERBOSE : AdService::LOG_ERROR);
	// Logged after the flag is set, so the version line appears only when switching on.
	logMessage("Ad service version %s", AdService::version());
}

bool AdLogger::isLoggingEnabled()
{
	return s_loggingEnabled;
}

void AdLogger::logMessage(const char* format, ...)
{
	if (!s_loggingEnabled)
		return;
	char line[512];
	va_list args;
	va_start(args, format);
	// vsnprintf cuts lines past 511 characters and always terminates the buffer.
	std::vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	lang::log::log("ads", __FILE__, __func__, __LINE__, lang::log::DEBUG, "%s", line);
}

} // ads
