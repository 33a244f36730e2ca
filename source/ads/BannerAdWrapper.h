#ifndef ADS_BANNERADWRAPPER_H
#define ADS_BANNERADWRAPPER_H

#include "AdManager.h"
#include "AdManagerDelegate.h"
#include <ads/AdPlatform.h>
#include <ads/AdScreen.h>
#include <ads/RunLoop.h>
#include <lang/Ptr.h>
#include <string>

namespace ads
{

class BannerAdWrapperDelegate;

/**
 * The game's policy over a banner or expandable slot: when to keep an ad
 * ready and when to fetch a fresh one, when an expandable counts as
 * expanded (taller than 140 pixels), when the slot counts as hidden, and
 * the 20-second time-out of an expandable that was shown and never opened.
 * On screen it is a view at the top right of the screen.
 */
class BannerAdWrapper : public AdManagerDelegate, public AdScreen::View
{
public:
	/** Taller than this, an expandable has opened to its panel. */
	static constexpr float EXPANDED_HEIGHT = 140.0f;
	/** An expandable shown this long without opening is taken off screen. */
	static constexpr int64_t EXPANDABLE_SHOW_TIMEOUT_MILLIS = 20000;
	/** The anchor code the service is told; the wrapper places its view itself. */
	static constexpr int ANCHOR = 6;

	BannerAdWrapper(AdPlatform* platform, const std::string& publisher, const std::string& zone, bool expandable);
	~BannerAdWrapper();

	BannerAdWrapper(const BannerAdWrapper&) = delete;
	BannerAdWrapper& operator=(const BannerAdWrapper&) = delete;

	/** Not owned; null stops the events. */
	void setDelegate(BannerAdWrapperDelegate* delegate) { m_delegate = delegate; }

	void show();
	void hide();
	void request();
	bool isOnScreen() const;
	bool isExpanded() const { return m_isExpanded; }

	// AdScreen::View
	gr::Rect frame() const override { return m_frame; }
	void draw(gr::Context* context) override;
	bool touch(int x, int y) override;

	// AdManagerDelegate
	std::string publisherId() const override { return m_pubId; }
	std::string zoneId() const override { return m_zoneId; }
	std::string targetingParameters() const override { return m_targetingParams; }
	bool firstRequestFromCache() const override { return false; }
	int adAnchor() const override { return ANCHOR; }
	math::float2 adAnchorPoint() const override { return math::float2(0.0f, 0.0f); }
	void requestThrottled(AdManager& manager) override;
	void adPrecached(AdManager& manager) override;
	void attemptingToLoad(AdManager& manager) override;
	void adLoaded(AdManager& manager) override;
	void adFailedToLoad(AdManager& manager) override;
	void adLoadedWithNetwork(AdManager& manager, const std::string& network, bool interstitial) override;
	void viewSizeChanged(AdManager& manager, float width, float height, float oldWidth, float oldHeight) override;
	void viewHidden(AdManager& manager) override;
	void presentFullScreen(AdManager& manager) override;
	void dismissFullScreen(AdManager& manager) override;

private:
	lang::Ptr<AdPlatform> m_platform;
	float m_adWidth;
	float m_adHeight;
	bool m_isExpanded;
	bool m_aboutToShow;
	lang::Ptr<AdManager> m_adManager;
	/** The expandable's show time-out; 0 when none runs. */
	RunLoop::TaskId m_timer;
	std::string m_pubId;
	std::string m_zoneId;
	std::string m_targetingParams;
	bool m_isExpandable;
	BannerAdWrapperDelegate* m_delegate;
	gr::Rect m_frame;

	void setPaused(bool paused);
	void precacheAd();
	void refreshAd();
	void cancelTimer();
	void expandableShowTimeout();
	void expandableAdExpansionEventRecognized();
	/** Off screen with a hidden report, when on screen. */
	void removeFromScreen();
};

} // ads

#endif
