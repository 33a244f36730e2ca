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
	/**
	 * A new, paused manager answering delegate. It posts its events and
	 * shows its full-screen views through platform, which outlives it.
	 */
	virtual lang::Ptr<AdManager> createManager(AdManager::Kind kind, AdManagerDelegate* delegate,
		AdPlatform& platform) = 0;
};

} // ads

#endif
