#ifndef FRAMEWORK_STDOUTLOGGER_H
#define FRAMEWORK_STDOUTLOGGER_H

#include <lang/log.h>

namespace framework
{

/** Prints every log record to standard output while it exists. */
class StdoutLogger : public lang::log::Listener
{
public:
	StdoutLogger();
	~StdoutLogger() override;

	StdoutLogger(const StdoutLogger&) = delete;
	StdoutLogger& operator=(const StdoutLogger&) = delete;

	void onLogEvent(const lang::log::Event& event) override;
};

} // framework

#endif
