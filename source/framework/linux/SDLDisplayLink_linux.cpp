#include "SDLDisplayLink_linux.h"
#include <lang/System.h>

namespace framework
{

SDLDisplayLink::SDLDisplayLink(int refreshRate) :
	m_period(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
		std::chrono::duration<double>(1.0 / (refreshRate > 0 ? refreshRate : 60)))),
	m_next(std::chrono::steady_clock::now() + m_period)
{
}

double SDLDisplayLink::timestamp() const
{
	return double(lang::System::currentTimeMicros()) * 1e-6;
}

int SDLDisplayLink::millisUntilNextRefresh() const
{
	auto left = m_next - std::chrono::steady_clock::now();
	if (left <= std::chrono::steady_clock::duration::zero())
		return 0;
	return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void SDLDisplayLink::advance()
{
	auto now = std::chrono::steady_clock::now();
	m_next += m_period;
	// After a stall (a long frame, a suspended process) pick up from now
	// instead of firing a burst of late refreshes.
	if (m_next < now)
		m_next = now + m_period;
}

} // framework
