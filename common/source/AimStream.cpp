#include "AimStream.h"

AimStream::AimStream(GameLua* game) : m_game(game)
{
}

AimStream::~AimStream()
{
}
