#ifndef FRAMEWORK_NULL_MANUALDISPLAYLINK_H
#define FRAMEWORK_NULL_MANUALDISPLAYLINK_H

#include "../DisplayLink.h"
#include <chrono>
#include <cstdint>

namespace framework
{

/**
 * A display link on a virtual clock: every refresh is exactly 1/60 s after
 * the one before, and while frames run none is waited for, so runs without
 * a screen are fast and give the same steps every time.
 */
class ManualDisplayLink : public DisplayLink
{
public:
	ManualDisplayLink() : m_refreshes(0), m_lastRefresh(std::chrono::steady_clock::now()) {}

	double timestamp() const override { return double(m_refreshes) / 60.0; }

	/**
	 * 0 while the link runs. Stopped, there is no frame to hurry: the
	 * refreshes that keep videos and pages going come at a screen's pace
	 * of real time instead of spinning the processor.
	 */
	int millisUntilNextRefresh() const override
	{
		if (isRunning())
			return 0;
		const auto left = m_lastRefresh + std::chrono::microseconds(16667) - std::chrono::steady_clock::now();
		return left > std::chrono::steady_clock::duration::zero()
			? int(std::chrono::ceil<std::chrono::milliseconds>(left).count())
			: 0;
	}

	int64_t refreshes() const { return m_refreshes; }

protected:
	void advance() override
	{
		++m_refreshes;
		m_lastRefresh = std::chrono::steady_clock::now();
	}

private:
	int64_t m_refreshes;
	std::chrono::steady_clock::time_point m_lastRefresh;
};

} // framework

#endif
