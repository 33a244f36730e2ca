#ifndef PARTICLES_H
#define PARTICLES_H

#include <lua/LuaObject.h>
#include <string>

class GameLua;
namespace game
{
class Resources;
}

/** The particle system, published to the scripts as a global object of the interpreter. */
class Particles : public lua::LuaObject
{
public:
	/** Publishes itself in the interpreter's real globals under name. */
	Particles(lua::LuaState* state, GameLua* game, game::Resources* resources, const std::string& name);
	~Particles() override;

private:
	GameLua* m_game;
	game::Resources* m_resources;
};

#endif
