#ifndef ADS_H
#define ADS_H

#include <ads/AdPlatform.h>
#include <ads/Banner.h>
#include <ads/BannerListener.h>
#include <ads/Expandable.h>
#include <ads/ExpandableListener.h>
#include <ads/Interstitial.h>
#include <ads/InterstitialListener.h>
#include <gr/Context.h>
#include <lang/Ptr.h>

class AdsListener;
namespace framework
{
class App;
}

/**
 * The free edition's ad controller: one banner, two interstitial slots (one
 * for the first interstitial after start-up, one for every later one) and
 * two expandables, whose events it hands to the game-logic script through
 * the game core (an AdsListener), so that the script decides when ads appear.
 *
 * The application drives the ad layer through it: update() once per frame
 * before the game's update (ad events and time-outs reach the script
 * there), draw() after the game's draw and before present, and touch()
 * before the game sees a touch. Main thread only.
 */
class Ads : public ads::BannerListener, public ads::InterstitialListener, public ads::ExpandableListener
{
public:
	/** The expandables' position names. */
	static const char* const EXPANDABLE1;
	static const char* const EXPANDABLE2;

	/**
	 * flag picks the set of ad-service ids (the build settings QUARRY_ADS_*
	 * for false, QUARRY_ADS_ALT_* for true). The ad platform is the
	 * desktop's (see ads::AdPlatform::createDefault), with the house ad
	 * described by "ads/houseAd.json" under the app's data folder.
	 */
	Ads(framework::App* app, AdsListener* game, gr::Context* context, bool flag);
	/** The same over the given ad platform. */
	Ads(framework::App* app, AdsListener* game, gr::Context* context, bool flag, lang::Ptr<ads::AdPlatform> platform);
	virtual ~Ads();

	Ads(const Ads&) = delete;
	Ads& operator=(const Ads&) = delete;

	void showBannerAd();
	void hideBannerAd();
	void requestBannerAd();
	void requestInterstitialAd();
	void showInterstitialAd();
	/** Position 1 is the first expandable, any other value the second. */
	void showExpandableAd(int position);
	void hideExpandableAd(int position);
	void requestExpandableAd(int position);
	/** Only logs: the ads follow the screen size by themselves. */
	void setOrientation(gr::Context::OrientationType orientation);

	/** The ad layer's events and time-outs that are due; they may call the script, and its errors pass. */
	void update();
	/** The ads on screen, over the frame. */
	void draw();
	/** True when an ad on screen took the touch (screen pixels); the game then must not see it. */
	bool touch(int x, int y);

	// ads::BannerListener
	void onBannerHidden(ads::Banner& banner) override;
	void onBannerSizeChanged(ads::Banner& banner, int width, int height) override;
	void onBannerRequestCompleted(ads::Banner& banner, bool success) override;
	// ads::InterstitialListener
	void onInterstitialHidden(ads::Interstitial& interstitial) override;
	void onInterstitialRequestCompleted(ads::Interstitial& interstitial, bool success) override;
	// ads::ExpandableListener
	void onExpandableWillExpand(ads::Expandable& expandable) override;
	void onExpandableHidden(ads::Expandable& expandable) override;
	void onExpandableRequestCompleted(ads::Expandable& expandable, bool success) override;

	/** 1 for an expandable at "EXPANDABLE1", 2 for any other. */
	static int positionOf(const ads::Expandable& expandable);

private:
	framework::App* m_app;
	AdsListener* m_game;
	gr::Context* m_context;
	bool m_unused;
	lang::Ptr<ads::AdPlatform> m_platform;
	lang::Ptr<ads::Banner> m_banner;
	lang::Ptr<ads::Interstitial> m_firstInterstitial;
	lang::Ptr<ads::Interstitial> m_interstitial;
	lang::Ptr<ads::Expandable> m_expandable1;
	lang::Ptr<ads::Expandable> m_expandable2;
	bool m_firstInterstitialPending;

	ads::Expandable& expandableAt(int position);
	void syncScreenSize();
};

#endif
