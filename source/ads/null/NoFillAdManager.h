#ifndef ADS_NULL_NOFILLADMANAGER_H
#define ADS_NULL_NOFILLADMANAGER_H

#include "../AdManager.h"
#include <ads/RunLoop.h>
#include <cstdint>
#include <functional>

namespace ads
{

class AdManagerDelegate;
class AdPlatform;

/**
 * A slot that has no ad to give: every precache and refresh fails on the
 * next run of the main loop (an interstitial slot also reports that all
 * networks failed). Back ends that do fill slots build on its requests:
 * a request that gets no answer within the time-out its owner asks for
 * (AdManagerDelegate::requestTimeout) fails as timed out, and its answers
 * coming later are dropped.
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
	/** A precache or refresh starts; its time-out, if the owner asks for one, starts with it. */
	void beginRequest();
	/**
	 * Posts an answer to the request begun last: the first one to run ends
	 * its time-out; none runs once the request timed out.
	 */
	void answer(std::function<void(AdManagerDelegate&)> event);
	/** The answer to a request that cannot be filled. */
	void answerNoFill();

private:
	Kind m_kind;
	AdManagerDelegate* m_delegate;
	AdPlatform& m_platform;
	bool m_paused;
	/** Requests are numbered from 1: the one begun last and the last that timed out (0: none). */
	uint64_t m_request;
	uint64_t m_timedOut;
	/** The time-out of the request begun last; 0 when none runs. */
	RunLoop::TaskId m_timeout;

	void cancelTimeout();
	void timedOut(uint64_t request);
};

} // ads

#endif
