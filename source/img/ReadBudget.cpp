#include "ReadBudget.h"
#include <lang/Format.h>
#include <ctime>

namespace img
{

void ReadBudget::start(double maxSeconds, const std::atomic<bool>* cancel)
{
	m_maxSeconds = maxSeconds > 0 ? maxSeconds : 0;
	m_cancel = cancel;
	m_start = m_maxSeconds > 0 ? threadSeconds() : 0;
}

bool ReadBudget::exceeded() const
{
	if (m_cancel && m_cancel->load())
		return true;
	return m_maxSeconds > 0 && threadSeconds() - m_start > m_maxSeconds;
}

std::string ReadBudget::reason() const
{
	if (m_cancel && m_cancel->load())
		return "the read was called off";
	return lang::Format("the read took more than {0} s of CPU time", m_maxSeconds).format();
}

double ReadBudget::threadSeconds()
{
	// The reading thread's own time: a busy machine that gives it less of
	// the processor does not make a file more costly.
	timespec now = {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // img
