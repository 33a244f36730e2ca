/*
 * Keeps location settings and state without starting any location source: isSupported reports
 * false, and region monitoring only logs and reports no regions. The did… callbacks, when
 * something calls them, update the stored coordinate and status and pass events on to the parent's
 * listeners; region events convert between the two region shapes on the way.
 */
#include "LocationManager_linux.h"

#include <lang/log.h>

#include <cmath>
#include <cstdlib>

namespace pf
{

namespace
{

const double KILOMETRE = 1000.0;
const double HUNDRED_METRES = 100.0;

void logLine(const char* function, int line, int priority, const std::string& text)
{
	lang::log::log("pf", __FILE__, function, line, priority, "%s", text.c_str());
}

// A copy of the list: a listener may come or go while it is told.
template <class F>
void tellListeners(const LocationManager::Parent* parent, F tell)
{
	if (!parent)
		return;
	// The copy lets a listener add or remove listeners during its call without invalidating this
	// loop.
	const std::vector<LocationListener*> listeners = parent->listeners;
	for (LocationListener* l : listeners)
		tell(*l);
}

} // namespace

LocationManager::LocationManager() :
	LocationManager(100.f, 1, nullptr)
{
}

// The members start at fixed defaults, then go through the setters so the constructor applies the
// same rules as later calls.
LocationManager::LocationManager(float distanceFilter, int accuracyLevel, Parent* parent) :
	m_accuracyLevel(1),
	m_desiredAccuracy(HUNDRED_METRES),
	m_distanceFilter(DISTANCE_FILTER_NONE),
	m_status(0),
	m_updating(false),
	m_parent(parent)
{
	setDistanceFilter(distanceFilter);
	setAccuracy(accuracyLevel);
}

bool LocationManager::isSupported()
{
	return false;
}

bool LocationManager::isGpsAvailable()
{
	return true;
}

int LocationManager::maxNumOfMonitoredRegions()
{
	return 20;
}

void LocationManager::startUpdating()
{
	m_updating = true;
}

void LocationManager::stopUpdating()
{
	m_updating = false;
	m_status = 0;
}

void LocationManager::setDistanceFilter(float metres)
{
	// Anything below 1 metre, including 0, negatives and NaN (the comparison fails), means no
	// filter. Example: 0.5 gives DISTANCE_FILTER_NONE.
	m_distanceFilter = metres >= 1.f ? static_cast<double>(metres) : DISTANCE_FILTER_NONE;
}

void LocationManager::setAccuracy(int level)
{
	// The level is kept as given, even a value the switch does not know.
	m_accuracyLevel = level;
	switch (level)
	{
	case 0: m_desiredAccuracy = KILOMETRE; break;
	case 2: m_desiredAccuracy = ACCURACY_BEST; break;
	// Level 1 and any unknown level both mean 100 metres.
	default: m_desiredAccuracy = HUNDRED_METRES; break;
	}
}

void LocationManager::startMonitoringForRegions(const std::vector<LocationRegion>& regions)
{
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::DEBUG,
		"startMonitoringForRegions: number of regions to monitor: %i", static_cast<int>(regions.size()));
}

void LocationManager::stopMonitoringAllRegions()
{
	logLine(__func__, __LINE__, lang::log::DEBUG, "stopMonitoringAllRegions");
}

int LocationManager::numOfMonitoredRegions() const
{
	return 0;
}

LocationManager::CircularRegion LocationManager::toCLRegion(const LocationRegion& region)
{
	CircularRegion r;
	// The numeric ID becomes its decimal string; toRegion reads it back with atoi, which gives 0
	// for non-numeric text.
	r.identifier = std::to_string(static_cast<long>(region.id));
	r.centre = region.centre;
	r.radius = region.radius;
	return r;
}

LocationRegion LocationManager::toRegion(const CircularRegion& region)
{
	LocationRegion r;
	r.id = std::atoi(region.identifier.c_str());
	r.centre = region.centre;
	// A non-finite radius or one of 2e9 or more in size gives 0; others are truncated. Example:
	// 150.7 gives 150.
	r.radius = std::isfinite(region.radius) && std::fabs(region.radius) < 2e9 ? static_cast<int>(region.radius) : 0;
	return r;
}

void LocationManager::didUpdateLocation(const LocationCoordinate* location)
{
	// A null location stores a default-constructed coordinate but still counts as an update.
	m_coordinate = location ? *location : LocationCoordinate();
	m_status = 1;
	tellListeners(m_parent, [this](LocationListener& l) { l.locationUpdated(m_coordinate); });
}

void LocationManager::didFailWithError(int code, const std::string& description)
{
	m_status = 0;
	logLine(__func__, __LINE__, lang::log::WARNING, "Error: " + description);
	// Only code 1 stops updating and reports denied access; other codes just log and reset the
	// status.
	if (code != 1)
		return;
	stopUpdating();
	tellListeners(m_parent, [](LocationListener& l) { l.locationAccessDenied(); });
}

void LocationManager::didEnterRegion(const CircularRegion& region)
{
	const LocationRegion r = toRegion(region);
	tellListeners(m_parent, [&r](LocationListener& l) { l.regionEntered(r); });
}

void LocationManager::didExitRegion(const CircularRegion& region)
{
	const LocationRegion r = toRegion(region);
	tellListeners(m_parent, [&r](LocationListener& l) { l.regionExited(r); });
}

void LocationManager::monitoringDidFailForRegion(const CircularRegion& region)
{
	logLine(__func__, __LINE__, lang::log::WARNING, "monitoringDidFailForRegion: " + region.identifier);
}

} // pf
