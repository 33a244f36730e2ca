#ifndef PF_LOCATIONLISTENER_H
#define PF_LOCATIONLISTENER_H

#include <pf/LocationCoordinate.h>
#include <pf/LocationRegion.h>

namespace pf
{

/** Hears the location service; every operation does nothing unless overridden. */
class LocationListener
{
public:
	virtual ~LocationListener() {}

	virtual void locationAccessDenied() {}
	virtual void locationUpdated(const LocationCoordinate& /*coordinate*/) {}
	virtual void regionEntered(const LocationRegion& /*region*/) {}
	virtual void regionExited(const LocationRegion& /*region*/) {}
};

} // pf

#endif
