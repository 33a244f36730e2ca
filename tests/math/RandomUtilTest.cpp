#include <math/RandomUtil.h>

#include <gtest/gtest.h>

// The sequence must be identical on every run; this must be the first caller
// of the generator in the process.
TEST(RandomUtil, FixedSequenceStaysInUnitInterval)
{
	EXPECT_DOUBLE_EQ(0.4261295243632048, math::RandomUtil::random());
	EXPECT_DOUBLE_EQ(0.8464619207661599, math::RandomUtil::random());
	EXPECT_DOUBLE_EQ(0.6211437596939504, math::RandomUtil::random());

	// Run through several laps of the 4096-word table.
	double lo = 1.0, hi = 0.0, sum = 0.0;
	int const n = 100000;
	for (int i = 0; i < n; ++i)
	{
		double const v = math::RandomUtil::random();
		ASSERT_GE(v, 0.0);
		ASSERT_LT(v, 1.0);
		lo = std::min(lo, v);
		hi = std::max(hi, v);
		sum += v;
	}
	EXPECT_LT(lo, 0.001);
	EXPECT_GT(hi, 0.999);
	EXPECT_NEAR(0.5, sum / n, 0.01);
}
