#ifndef TESTS_ADS_ADFIXTURE_H
#define TESTS_ADS_ADFIXTURE_H

#include "FakeAdService.h"

#include <gtest/gtest.h>

namespace adstest
{

/** An ad platform over the fake service and a manual clock, on a 1024 x 768 screen. */
class AdFixture : public ::testing::Test
{
protected:
	lang::Ptr<ManualClock> clock = new ManualClock;
	lang::Ptr<FakeAdService> service = new FakeAdService;
	lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(service, new ads::RunLoop(clock));
	PlacementRecorder listener;

	AdFixture() { platform->screen().setSize(1024, 768); }

	/** Moves the clock on and runs what fell due. */
	void advance(int64_t millis)
	{
		clock->now += millis;
		platform->runLoop().runDue();
	}

	std::vector<std::string> events() { return listener.take(); }

	typedef std::vector<std::string> Events;
};

} // adstest

#endif
