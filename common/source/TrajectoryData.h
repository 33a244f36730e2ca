/*
 * Holds one trail's recorded points, a puff position that hasPuff marks, and two sprite names.
 */
#ifndef TRAJECTORYDATA_H
#define TRAJECTORYDATA_H

#include <math/float2.h>
#include <string>
#include <vector>

/** One recorded trail. */
struct TrajectoryData
{
	std::vector<math::float2> points;
	bool hasPuff = false;
	math::float2 puff = math::float2(0.0f, 0.0f);
	std::string normalSprite;
	std::string specialSprite;
};

#endif
