#ifndef PF_LINUX_WEBVIEWSIGNAL_H
#define PF_LINUX_WEBVIEWSIGNAL_H

#include <lang/log.h>

#include <exception>
#include <string>

namespace pf
{

/**
 * What the handlers of the page engine's signals share. They run inside
 * GLib's C code and may reach the game's listeners, which may drop the
 * view: while one of them runs (an object of this class lives), a window
 * is destroyed only afterwards.
 */
class WebViewSignal
{
public:
	static const char* const TAG;

	WebViewSignal() { ++s_depth; }
	~WebViewSignal() { --s_depth; }

	WebViewSignal(const WebViewSignal&) = delete;
	WebViewSignal& operator=(const WebViewSignal&) = delete;

	/** Whether a handler of the page engine's signals is running. */
	static bool running() { return s_depth > 0; }

	/** Runs f; nothing may be thrown through GLib's C code, so an exception is logged. */
	template <class F>
	static void guarded(const char* what, F f)
	{
		try
		{
			f();
		}
		catch (const std::exception& e)
		{
			lang::log::log(TAG, __FILE__, what, __LINE__, lang::log::ERROR, "Error: %s", e.what());
		}
	}

	/**
	 * What a log line names a page by: its origin (never its path, query or
	 * user name), or its scheme where it has none; never more than a line.
	 */
	static std::string pageName(const char* uri);

private:
	static int s_depth;
};

} // pf

#endif
