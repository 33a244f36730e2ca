#ifndef ADS_ADPLATFORM_H
#define ADS_ADPLATFORM_H

#include <ads/AdScreen.h>
#include <ads/RunLoop.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace gr
{
class Context;
}

namespace ads
{

class AdService;

/** Whether this platform has an ad layer (it has: without a house ad it answers "no fill"). */
bool isSupported();

/**
 * Everything the placements stand on: the ad service that fills the slots,
 * the main-loop tasks and timers, and the screen the ads are shown on. The
 * application drives it each frame: runLoop().runDue() before the game's
 * update, screen().draw() over the game's frame, screen().touch() before
 * the game sees a touch.
 */
class AdPlatform : public lang::Object
{
public:
	/** The user setting (pf::AppSettings) that makes the platform serve the house ad. */
	static const char* const HOUSE_ADS_SETTING;

	AdPlatform(lang::Ptr<AdService> service, lang::Ptr<RunLoop> runLoop);
	~AdPlatform() override;

	/**
	 * The platform of the running game: when the user setting "houseAds" is
	 * true, every slot is filled with the house ad that houseAdFile (a JSON
	 * file under the bundle root) describes; otherwise every request
	 * answers "no fill". Timers run on the system's monotonic clock.
	 */
	static lang::Ptr<AdPlatform> createDefault(gr::Context* context, const std::string& houseAdFile);

	AdService& service() { return *m_service; }
	RunLoop& runLoop() { return *m_runLoop; }
	AdScreen& screen() { return m_screen; }

private:
	lang::Ptr<AdService> m_service;
	lang::Ptr<RunLoop> m_runLoop;
	AdScreen m_screen;
};

} // ads

#endif
