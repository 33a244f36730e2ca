#ifndef PF_LINUX_LOCATIONMANAGER_H
#define PF_LINUX_LOCATIONMANAGER_H

#include <pf/LocationCoordinate.h>
#include <pf/LocationListener.h>
#include <pf/LocationRegion.h>
#include <string>
#include <vector>

namespace pf
{

/**
 * The location service's manager. Linux has no location service: no fix
 * ever comes, so the location stays the empty coordinate, and no region is
 * monitored. The service's messages (did... below) keep their rules for a
 * back end that sends them. Main thread only.
 */
class LocationManager
{
public:
	/** The platform half of a location service: its listeners. */
	struct Parent
	{
		std::vector<LocationListener*> listeners;
	};

	/** A monitored region as the service knows it. */
	struct CircularRegion
	{
		std::string identifier;
		LocationCoordinate centre;
		double radius = 0;
	};

	/** Distance filter meaning every move counts. */
	static constexpr double DISTANCE_FILTER_NONE = -1.0;
	/** Desired accuracy meaning the best the service can do. */
	static constexpr double ACCURACY_BEST = -1.0;

	/** A hundred metres of accuracy and of distance filter, no parent. */
	LocationManager();
	LocationManager(float distanceFilter, int accuracyLevel, Parent* parent);

	static bool isSupported();
	static bool isGpsAvailable();
	static int maxNumOfMonitoredRegions();

	void startUpdating();
	/** Also sets the status to 0. */
	void stopUpdating();
	/** 1 after a location update, 0 after a stop or a failure. */
	int getStatus() const { return m_status; }
	LocationCoordinate currentLocation() const { return m_coordinate; }
	void setParent(Parent* parent) { m_parent = parent; }
	bool isUpdating() const { return m_updating; }

	/** 1 metre or more is the filter; less means no filter. */
	void setDistanceFilter(float metres);
	double distanceFilter() const { return m_distanceFilter; }
	/** 0 a kilometre, 1 a hundred metres, 2 the best; anything else a hundred metres. */
	void setAccuracy(int level);
	double desiredAccuracy() const { return m_desiredAccuracy; }
	int accuracyLevel() const { return m_accuracyLevel; }

	void startMonitoringForRegions(const std::vector<LocationRegion>& regions);
	void stopMonitoringAllRegions();
	int numOfMonitoredRegions() const;

	static CircularRegion toCLRegion(const LocationRegion& region);
	static LocationRegion toRegion(const CircularRegion& region);

	/** A new location; null when the service has none. */
	void didUpdateLocation(const LocationCoordinate* location);
	/** Code 1 means the user denied access. */
	void didFailWithError(int code, const std::string& description);
	void didEnterRegion(const CircularRegion& region);
	void didExitRegion(const CircularRegion& region);
	void monitoringDidFailForRegion(const CircularRegion& region);

private:
	int m_accuracyLevel;
	double m_desiredAccuracy;
	double m_distanceFilter;
	int m_status;
	bool m_updating;
	LocationCoordinate m_coordinate;
	Parent* m_parent;
};

} // pf

#endif
