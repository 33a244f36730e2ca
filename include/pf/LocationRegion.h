#ifndef PF_LOCATIONREGION_H
#define PF_LOCATIONREGION_H

#include <pf/LocationCoordinate.h>

namespace pf
{

/** A circle on the map that the location service can watch. */
struct LocationRegion
{
	int id = 0;
	LocationCoordinate centre;
	/** Metres. */
	int radius = 0;
};

} // pf

#endif
