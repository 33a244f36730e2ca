#ifndef ADS_INTERSTITIAL_H
#define ADS_INTERSTITIAL_H

#include <ads/InterstitialListener.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace ads
{

class AdPlatform;

/**
 * A full-screen ad slot. One that is asked to show and does not appear
 * within 30 seconds, or cannot load, is reported hidden so the game goes
 * on. The events reach the listener on the platform's main loop.
 */
class Interstitial : public lang::Object
{
public:
	class Impl;

	/** parameter is kept but not used. */
	Interstitial(AdPlatform* platform, const std::string& publisher, const std::string& zone,
		const std::string& parameter);
	~Interstitial() override;

	/** Null stops the events. */
	void setListener(InterstitialListener* listener);
	void show();
	/** Asks for an ad to be kept ready; the result is reported. */
	void request();

private:
	lang::Ptr<Impl> m_impl;
};

} // ads

#endif
