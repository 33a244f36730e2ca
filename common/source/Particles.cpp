#include "Particles.h"
#include <lua/LuaState.h>

Particles::Particles(lua::LuaState* state, GameLua* game, game::Resources* resources, const std::string& name) :
	lua::LuaObject(state),
	m_game(game),
	m_resources(resources)
{
	state->globals().setTable(name, *this);
}

Particles::~Particles()
{
}
