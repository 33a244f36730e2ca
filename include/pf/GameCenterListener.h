#ifndef PF_GAMECENTERLISTENER_H
#define PF_GAMECENTERLISTENER_H

namespace pf
{

/** Hears when a leaderboard or achievement screen comes and goes. */
class GameCenterListener
{
public:
	virtual ~GameCenterListener() {}

	virtual void gameCenterScreenWillShow() = 0;
	virtual void gameCenterScreenDismissed() = 0;
};

} // pf

#endif
