#ifndef ADS_NULL_NOFILLADMANAGER_H
#define ADS_NULL_NOFILLADMANAGER_H

#include "../AdManager.h"
#include <functional>

namespace ads
{

class AdManagerDelegate;
class AdPlatform;

/**
 * A slot that has no ad to give: every precache and refresh fails on the
 * next run of the main loop (an interstitial slot also reports that all
 * networks failed). Its events go out through post(), which back ends
 * that do fill slots build on.
 */
class NoFillAdManager : public AdManager
{
public:
	NoFillAdManager(Kind kind, AdManagerDelegate* delegate, AdPlatform& platform);
	~NoFillAdManager() override;

	void setDelegate(AdManagerDelegate* delegate) override { m_delegate = delegate; }
	bool isPaused() const override { return m_paused; }
	void setPaused(bool paused) override { m_paused = paused; }
	void precacheAd() override;
	void refreshAd() override;

protected:
	Kind kind() const { return m_kind; }
	AdPlatform& platform() const { return m_platform; }
	/** Hands event the delegate on the next run of the main loop, if there is a delegate then. */
	void post(std::function<void(AdManagerDelegate&)> event);
	/** The answer to a request that cannot be filled. */
	void answerNoFill();

private:
	Kind m_kind;
	AdManagerDelegate* m_delegate;
	AdPlatform& m_platform;
	bool m_paused;
};

} // ads

#endif
