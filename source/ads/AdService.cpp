/*
 * Keeps the process-wide trace level and writes each trace line whose level reaches it, mapped
 * onto the general log's priorities.
 */
#include "AdService.h"

#include <lang/log.h>

#include <cstdarg>
#include <cstdio>

namespace ads
{

namespace
{
int s_logLevel = AdService::LOG_ERROR;
}

void AdService::setLogLevel(int level)
{
	s_logLevel = level;
}

int AdService::logLevel()
{
	return s_logLevel;
}

void AdService::log(int level, const char* format, ...)
{
	// Lower levels are more verbose, so a line below the threshold is dropped: LOG_DEBUG (1) is
	// dropped while the level is LOG_ERROR (4).
	if (level < s_logLevel)
		return;
	char line[512];
	va_list args;
	va_start(args, format);
	std::vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	// Every level from LOG_ERROR up maps to ERROR; LOG_VERBOSE or any value below LOG_DEBUG ends
	// up as VERBOSE.
	const int priority = level >= LOG_ERROR ? lang::log::ERROR : level == LOG_WARNING ? lang::log::WARNING :
		level == LOG_INFO ? lang::log::INFO : level == LOG_DEBUG ? lang::log::DEBUG : lang::log::VERBOSE;
	lang::log::log("ads", __FILE__, __func__, __LINE__, priority, "%s", line);
}

const char* AdService::version()
{
	return "1.0";
}

} // ads
