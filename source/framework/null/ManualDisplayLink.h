#ifndef FRAMEWORK_NULL_MANUALDISPLAYLINK_H
#define FRAMEWORK_NULL_MANUALDISPLAYLINK_H

#include "../DisplayLink.h"
#include <cstdint>

namespace framework
{

/**
 * A display link on a virtual clock: every refresh is exactly 1/60 s after
 * the one before and none is waited for, so runs without a screen are fast
 * and give the same steps every time.
 */
class ManualDisplayLink : public DisplayLink
{
public:
	ManualDisplayLink() : m_refreshes(0) {}

	double timestamp() const override { return double(m_refreshes) / 60.0; }
	int millisUntilNextRefresh() const override { return 0; }
	int64_t refreshes() const { return m_refreshes; }

protected:
	void advance() override { ++m_refreshes; }

private:
	int64_t m_refreshes;
};

} // framework

#endif
