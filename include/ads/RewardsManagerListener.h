#ifndef ADS_REWARDSMANAGERLISTENER_H
#define ADS_REWARDSMANAGERLISTENER_H

namespace ads
{

/** Hears how an update of the player's virtual-currency balance with the ad service went. */
class RewardsManagerListener
{
public:
	virtual void onRewardsBalanceUpdated(bool success) = 0;

protected:
	~RewardsManagerListener() {}
};

} // ads

#endif
