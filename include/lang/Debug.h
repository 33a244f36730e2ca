#ifndef LANG_DEBUG_H
#define LANG_DEBUG_H

namespace lang
{

/** Debug output through the log listeners. */
class Debug
{
public:
	/** Logs at DEBUG under the tag "LOG_DEBUG"; one trailing line feed is dropped. */
	static void printf(const char* format, ...)
#if defined(__GNUC__)
		__attribute__((format(printf, 1, 2)))
#endif
		;
};

} // lang

#endif
