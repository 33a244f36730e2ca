/*
 * Sends printf-style debug text to the logger at DEBUG level, tagged "LOG_DEBUG".
 */
#include <lang/Debug.h>
#include <lang/log.h>
#include <cstdarg>

namespace lang
{

void Debug::printf(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	log::logInternal("LOG_DEBUG", __FILE__, "printf", 11, log::DEBUG, format, args);
	va_end(args);
}

} // lang
