#ifndef ADS_BANNER_H
#define ADS_BANNER_H

#include <ads/BannerListener.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace ads
{

class AdPlatform;

/**
 * A banner slot: shown at the top right of the screen while on screen. The
 * events reach the listener on the platform's main loop.
 */
class Banner : public lang::Object
{
public:
	class Impl;

	/** parameter is kept but not used. */
	Banner(AdPlatform* platform, const std::string& publisher, const std::string& zone, const std::string& parameter);
	~Banner() override;

	/** Null stops the events. */
	void setListener(BannerListener* listener);
	/** Puts the banner on screen with a fresh ad; nothing when it is on screen already. */
	void show();
	/** Takes the banner off screen (reported as hidden); nothing when it is not on screen. */
	void hide();
	/** Asks for an ad (a fresh one when on screen, else one kept ready); the result is reported. */
	void request();

private:
	lang::Ptr<Impl> m_impl;
};

} // ads

#endif
