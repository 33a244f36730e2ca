#ifndef ADS_ADSERVICE_H
#define ADS_ADSERVICE_H

#include "AdManager.h"
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace ads
{

class AdManagerDelegate;
class AdPlatform;

/** The back end that fills the ad slots: makes one manager per slot. */
class AdService : public lang::Object
{
public:
	/** Trace levels: a line of one level shows while the log level is that or lower. */
	enum LogLevel
	{
		LOG_VERBOSE = 0,
		LOG_DEBUG = 1,
		LOG_INFO = 2,
		LOG_WARNING = 3,
		LOG_ERROR = 4
	};

	/** The trace of every ad service of the process; LOG_ERROR at start. */
	static void setLogLevel(int level);
	static int logLevel();
	/** A line of the trace (tag "ads"), when level is shown. */
	static void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
	/** The version of the ad layer's services. */
	static const char* version();

	/**
	 * A new, paused manager answering delegate. It posts its events and
	 * shows its full-screen views through platform, which outlives it.
	 */
	virtual lang::Ptr<AdManager> createManager(AdManager::Kind kind, AdManagerDelegate* delegate,
		AdPlatform& platform) = 0;
};

} // ads

#endif
