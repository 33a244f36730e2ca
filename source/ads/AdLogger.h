#ifndef ADS_ADLOGGER_H
#define ADS_ADLOGGER_H

namespace ads
{

/** The ad layer's trace: off unless switched on (nothing in the game does). */
class AdLogger
{
public:
	/**
	 * Also sets the ad services' own trace: everything while on, errors
	 * only while off; switching on logs their version.
	 */
	static void setLoggingEnabled(bool enabled);
	static bool isLoggingEnabled();
	/** One DEBUG line under the tag "ads" while logging is on. */
	static void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // ads

#endif
