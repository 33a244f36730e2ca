/*
 * Builds one banner, two interstitials and two expandables over a single ad platform, registers
 * itself as the listener of each, and passes their events to the AdsListener, turning an
 * expandable into its position number 1 or 2. Interstitial calls go to the first-interstitial slot
 * until that slot has been shown once, then to the ordinary slot from then on. update() copies the
 * context's size and orientation into the platform's screen before running due work. draw() and
 * touch() go to that same screen.
 */
#include "Ads.h"
#include "AdsListener.h"

#include <AdAccount.h>
#include <framework/App.h>
#include <lang/Debug.h>

const char* const Ads::EXPANDABLE1 = "EXPANDABLE1";
const char* const Ads::EXPANDABLE2 = "EXPANDABLE2";

namespace
{

lang::Ptr<ads::AdPlatform> desktopPlatform(framework::App* app, gr::Context* context)
{
	// A relative name. With an app, App::path resolves it under the app's data folder; without
	// one, the platform gets it as it stands.
	const char* houseAd = "ads/houseAd.json";
	return ads::AdPlatform::createDefault(context, app ? app->path(houseAd) : std::string(houseAd));
}

} // namespace

// Delegates so both constructors share one setup. The default platform is built from the same app
// and context before the delegated body runs.
Ads::Ads(framework::App* app, AdsListener* game, gr::Context* context, bool flag) :
	Ads(app, game, context, flag, desktopPlatform(app, context))
{
}

Ads::Ads(framework::App* app, AdsListener* game, gr::Context* context, bool flag,
	lang::Ptr<ads::AdPlatform> platform) :
	m_app(app),
	m_game(game),
	m_context(context),
	m_unused(false),
	m_platform(platform),
	m_firstInterstitialPending(true)
{
	(void)m_app;
	(void)m_unused;
	lang::Debug::printf("[Ads] Initializing ads.\n");
	// The platform's screen gets its size before any placement is created or requested.
	syncScreenSize();
	// flag true picks entry 1 of s_adAccounts and false picks entry 0. Both expandables share one
	// zone and differ only in position name, which positionOf reads back.
	const AdAccount& account = s_adAccounts[flag ? 1 : 0];

	m_banner = new ads::Banner(m_platform.ptr(), account.publisher, account.bannerZone, "");
	m_banner->setListener(this);
	m_interstitial = new ads::Interstitial(m_platform.ptr(), account.publisher, account.interstitialZone, "");
	m_interstitial->setListener(this);
	m_firstInterstitial =
		new ads::Interstitial(m_platform.ptr(), account.publisher, account.firstInterstitialZone, "");
	m_firstInterstitial->setListener(this);
	m_expandable1 = new ads::Expandable(m_platform.ptr(), account.publisher, account.expandableZone, EXPANDABLE1);
	m_expandable1->setListener(this);
	m_expandable2 = new ads::Expandable(m_platform.ptr(), account.publisher, account.expandableZone, EXPANDABLE2);
	m_expandable2->setListener(this);

	// The game is told once, here, whether the platform has ads.
	m_game->setAdsSupported(ads::isSupported());

	lang::Debug::printf("[Ads] Request interstitial ad.\n");
	// Only the first-start slot is requested now. The ordinary interstitial waits for a
	// requestInterstitialAd after the first show.
	m_firstInterstitial->request();
}

Ads::~Ads()
{
	// The placements go before the platform they use: members are released
	// in the reverse of their order in the class.
	lang::Debug::printf("Ads::~Ads\n");
}

void Ads::syncScreenSize()
{
	// Without a context, the platform's screen keeps whatever size and orientation it last had.
	if (!m_context)
		return;
	// Runs from the constructor and from every update, so a resize or rotation reaches the ad
	// screen within one frame.
	m_platform->screen().setSize(m_context->width(), m_context->height());
	// The context's orientations back in the platform's numbering, as the shell maps them.
	switch (m_context->orientation())
	{
	case gr::Context::ORIENTATION_PORTRAIT: m_platform->screen().setInterfaceOrientation(1); break;
	case gr::Context::ORIENTATION_PORTRAIT_UPSIDEDOWN: m_platform->screen().setInterfaceOrientation(2); break;
	case gr::Context::ORIENTATION_LANDSCAPE_LEFT: m_platform->screen().setInterfaceOrientation(3); break;
	// Any other orientation value leaves the last interface orientation set.
	case gr::Context::ORIENTATION_LANDSCAPE_RIGHT: m_platform->screen().setInterfaceOrientation(4); break;
	}
}

void Ads::update()
{
	syncScreenSize();
	// Runs after the sync, so due events work with this frame's size. Listener callbacks, and
	// through them the script, may run inside this call.
	m_platform->runLoop().runDue();
}

void Ads::draw()
{
	m_platform->screen().draw(m_context);
}

bool Ads::touch(int x, int y)
{
	return m_platform->screen().touch(x, y);
}

int Ads::positionOf(const ads::Expandable& expandable)
{
	// Any position name other than EXPANDABLE1 maps to 2.
	return expandable.position() == EXPANDABLE1 ? 1 : 2;
}

ads::Expandable& Ads::expandableAt(int position)
{
	return position == 1 ? *m_expandable1 : *m_expandable2;
}

void Ads::showBannerAd()
{
	lang::Debug::printf("[Ads] Show banner.\n");
	m_banner->show();
}

void Ads::hideBannerAd()
{
	lang::Debug::printf("[Ads] Hide banner.\n");
	m_banner->hide();
}

void Ads::requestBannerAd()
{
	lang::Debug::printf("[Ads] Request banner.\n");
	m_banner->request();
}

void Ads::requestInterstitialAd()
{
	lang::Debug::printf("[Ads] Request interstitial ad.\n");
	// Before the first show, this requests the first slot again. For example, request, show,
	// request goes to first, first, then ordinary.
	if (m_firstInterstitialPending)
		m_firstInterstitial->request();
	else
		m_interstitial->request();
}

void Ads::showInterstitialAd()
{
	lang::Debug::printf("[Ads] Show interstitial ad.\n");
	if (m_firstInterstitialPending)
	{
		m_firstInterstitial->show();
		// Only a show clears this, never a failed request, so a first interstitial that fails
		// keeps being retried in its own slot.
		m_firstInterstitialPending = false;
	}
	else
	{
		m_interstitial->show();
	}
}

void Ads::showExpandableAd(int position)
{
	lang::Debug::printf("[Ads] Show expandable ad.\n");
	expandableAt(position).show();
}

void Ads::hideExpandableAd(int position)
{
	lang::Debug::printf("[Ads] Hide expandable ad.\n");
	expandableAt(position).hide();
}

void Ads::requestExpandableAd(int position)
{
	lang::Debug::printf("[Ads] Request expandable ad.\n");
	expandableAt(position).request();
}

void Ads::setOrientation(gr::Context::OrientationType)
{
	lang::Debug::printf("[Ads] setOrientation\n");
}

void Ads::onBannerHidden(ads::Banner&)
{
	lang::Debug::printf("[Ads] On banner was hidden.\n");
	m_game->onBannerAdWasHidden();
}

void Ads::onBannerSizeChanged(ads::Banner&, int width, int height)
{
	lang::Debug::printf("[Ads] Banner size changed %dx%d.\n", width, height);
	m_game->onBannerSizeChanged(width, height);
}

void Ads::onBannerRequestCompleted(ads::Banner&, bool success)
{
	if (success)
		lang::Debug::printf("[Ads] On banner ready.\n");
	else
		lang::Debug::printf("[Ads] On banner request failed.\n");
	// Both outcomes reach the game through the same call; only the log line differs.
	m_game->onBannerAdRequestCompleted(success);
}

void Ads::onInterstitialHidden(ads::Interstitial&)
{
	lang::Debug::printf("[Ads] onInterstitialAdWasHidden()\n");
	m_game->onInterstitialAdWasHidden();
}

void Ads::onInterstitialRequestCompleted(ads::Interstitial&, bool success)
{
	if (success)
		lang::Debug::printf("[Ads] On insterstitial ready.\n");
	else
		lang::Debug::printf("[Ads] On interstitial request failed.\n");
	m_game->onInterstitialAdRequestCompleted(success);
}

void Ads::onExpandableWillExpand(ads::Expandable& expandable)
{
	lang::Debug::printf("[Ads] On expandable will expand.\n");
	// positionOf turns the placement back into the 1 or 2 the script uses.
	m_game->onExpandableAdWillExpand(positionOf(expandable));
}

void Ads::onExpandableHidden(ads::Expandable& expandable)
{
	lang::Debug::printf("[Ads] On expandable was hidden.\n");
	m_game->onExpandableAdWasHidden(positionOf(expandable));
}

void Ads::onExpandableRequestCompleted(ads::Expandable& expandable, bool success)
{
	lang::Debug::printf("[Ads] On expandable ad request completed.\n");
	// Unlike the banner and interstitials, success and failure go to two different listener calls.
	if (success)
		m_game->onExpandableAdReady(positionOf(expandable));
	else
		m_game->onExpandableAdRequestFailed(positionOf(expandable));
}
