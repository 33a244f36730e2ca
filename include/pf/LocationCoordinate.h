#ifndef PF_LOCATIONCOORDINATE_H
#define PF_LOCATIONCOORDINATE_H

namespace pf
{

/** Latitude and longitude in degrees; (1000, 1000) is the empty coordinate: no fix yet. */
struct LocationCoordinate
{
	static constexpr double EMPTY = 1000.0;

	double latitude = EMPTY;
	double longitude = EMPTY;

	bool isEmpty() const { return latitude == EMPTY && longitude == EMPTY; }
};

} // pf

#endif
