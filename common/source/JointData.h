#ifndef JOINTDATA_H
#define JOINTDATA_H

#include <box2d/box2d.h>
#include <cstdint>
#include <string>

/** One named joint between two level objects. */
struct jointData
{
	std::string name;
	/** The first object (body A) and the second. */
	std::string end1;
	std::string end2;
	/** Null for a timed link, which holds no physical joint. */
	b2Joint* joint = nullptr;
	/** How the anchors were given; 2 (body points) keeps them out of the frame's anchor update. */
	std::int32_t coordType = 0;
	// A distance joint's spring as the scripts gave it: Box2D keeps only the
	// stiffness and damping derived from it, and changing one of the two
	// needs the other.
	float frequency = 0.0f;
	float dampingRatio = 0.0f;
};

#endif
