#ifndef AIMSTREAM_H
#define AIMSTREAM_H

#include <lang/Object.h>

class GameLua;

/** The aiming aid: a row of sprites flowing along the predicted flight path. */
class AimStream : public lang::Object
{
public:
	explicit AimStream(GameLua* game);
	~AimStream() override;

private:
	GameLua* m_game;
};

#endif
