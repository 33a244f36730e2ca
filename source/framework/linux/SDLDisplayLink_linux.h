#ifndef FRAMEWORK_LINUX_SDLDISPLAYLINK_H
#define FRAMEWORK_LINUX_SDLDISPLAYLINK_H

#include "../DisplayLink.h"
#include <chrono>

namespace framework
{

/** Refreshes at the display's rate on the real clock; time is the wall clock, as frame steps expect. */
class SDLDisplayLink : public DisplayLink
{
public:
	/** refreshRate in Hz; 0 or less means 60. */
	explicit SDLDisplayLink(int refreshRate);

	double timestamp() const override;
	int millisUntilNextRefresh() const override;

protected:
	void advance() override;

private:
	std::chrono::steady_clock::duration m_period;
	std::chrono::steady_clock::time_point m_next;
};

} // framework

#endif
