#ifndef ADS_LINUX_HOUSEADMANAGER_H
#define ADS_LINUX_HOUSEADMANAGER_H

#include "../null/NoFillAdManager.h"
#include "HouseAd_linux.h"
#include <ads/AdScreen.h>
#include <lang/Ptr.h>

namespace ads
{

/**
 * A slot filled with the house ad, so that every state of a placement can
 * be seen on the desktop. A banner is 320 x 50 pixels and a click on it
 * opens the link. An expandable starts at 320 x 50; a click opens it to
 * 320 x 250, where a click closes it (after opening the link unless the
 * click was on the close box at its top right). An interstitial covers
 * the screen as soon as it is loaded; a click closes it the same way.
 * Without a house ad it answers like NoFillAdManager.
 */
class HouseAdManager : public NoFillAdManager, public AdScreen::View
{
public:
	static constexpr int BANNER_WIDTH = 320;
	static constexpr int BANNER_HEIGHT = 50;
	static constexpr int EXPANDED_HEIGHT = 250;
	static constexpr int CLOSE_BOX_SIZE = 32;

	HouseAdManager(Kind kind, AdManagerDelegate* delegate, AdPlatform& platform, lang::Ptr<HouseAd> ad);
	~HouseAdManager() override;

	void precacheAd() override;
	void refreshAd() override;
	void drawView(gr::Context* context, const gr::Rect& frame) override;
	bool touchView(const gr::Rect& frame, int x, int y) override;

	// The interstitial's full-screen view.
	gr::Rect frame() const override;
	void draw(gr::Context* context) override;
	bool touch(int x, int y) override;

private:
	lang::Ptr<HouseAd> m_ad;
	int m_width;
	int m_height;

	/** The view's new size, told to the delegate (on the main loop). */
	void resize(AdManagerDelegate& delegate, int width, int height);
	static bool inCloseBox(const gr::Rect& frame, int x, int y);
	static void drawCloseBox(gr::Context* context, const gr::Rect& frame);
};

} // ads

#endif
