#ifndef PARTICLES_H
#define PARTICLES_H

#include "HeldSprite.h"
#include "ParticleData.h"
#include "ParticleSystemData.h"
#include <lang/Ptr.h>
#include <lua/LuaObject.h>
#include <map>
#include <string>
#include <vector>

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaTable;
}

/**
 * The particle system: sprites that fly, spin, grow and shrink, drawn in
 * three layers (behind the level, in front of it, on the menus). The
 * scripts describe the kinds in particleTable.particles and spawn batches
 * with particles.native_addParticlesWithMode; the game core updates and
 * draws them.
 *
 * In-game particles live in world pixels and are drawn through the camera
 * the game core hands over with setCamera; menu particles live in screen
 * pixels. Endless particles wrap at the level edges given to setLevelEdges.
 */
class Particles : public lua::LuaObject
{
public:
	/**
	 * Publishes itself in the interpreter's real globals under name. game is
	 * the table that holds the scripts' particleTable; physicsScale is the
	 * game's physics units per world pixel, the unit of levelLimitsChanged.
	 */
	Particles(lua::LuaState* state, lua::LuaObject* game, game::Resources* resources, const std::string& name,
		float physicsScale);
	~Particles() override;

	/** Lua: spawns a batch described by the table on top of the stack; no result. */
	int native_addParticlesWithMode(lua::LuaState* state);

	/**
	 * Advances every particle of every layer by step seconds. Off the game
	 * (the menus) the motion scales with the screen height against 768.
	 */
	void update(float step, bool inGame, gr::Context* context);
	/** Draws one layer (any mode but the two in-game ones is the menu layer); leaves the default render state. */
	void draw(gr::Context* context, int mode);
	/** The extra scale of menu particles; kept only when strictly between 0 and 100. */
	void setMenuScale(float scale);
	void clearAll();
	/** Removes the particles of that mode; the others keep their order. */
	void clearWithType(int mode);
	/** Forgets every cached kind: the next spawn of each reads its script table again. */
	void clearParticleCache();
	/** Scales the endless particles about the old level's centre to the new level's size (edges in physics units). */
	void levelLimitsChanged(float left, float right, float top, float bottom, float oldLeft, float oldRight,
		float oldTop, float oldBottom);

	/** The game's camera: top-left corner in world pixels and the world scale. */
	void setCamera(float left, float top, float worldScale);
	/** The level's edges in world pixels: left, right, top, bottom. */
	void setLevelEdges(const int edges[4]);

	const std::vector<ParticleData>& getParticles() const { return m_particles; }
	/** Where spawning draws its uniform numbers in [0, 1); tests put a sequence of their own. */
	void setRandomSource(double (*random)()) { m_random = random; }

private:
	lua::LuaObject* m_game;
	game::Resources* m_resources;
	float m_physicsScale;
	float m_menuScale = 1.0f;
	/** Spawn order; removals keep the order of the rest. */
	std::vector<ParticleData> m_particles;
	/** The kinds spawned so far, by definition name. */
	std::map<std::string, lang::Ptr<ParticleSystemData>> m_definitions;
	/** One holder per sprite name, shared by the particles that show it. */
	std::map<std::string, lang::Ptr<HeldSprite>> m_heldSprites;
	float m_cameraLeft = 0.0f;
	float m_cameraTop = 0.0f;
	float m_worldScale = 1.0f;
	int m_levelEdges[4] = {0, 0, 0, 0};
	double (*m_random)();

	/** The cached kind, read from the scripts' table when it is not cached yet. */
	ParticleSystemData& definition(const std::string& name);
	/** Takes the spawn call's overrides into the cached kind. */
	static void applyOverrides(const lua::LuaTable& call, ParticleSystemData& kind);
	/** Looks the particle's sprite name up in the registry. */
	void resolveSprite(ParticleData& particle);
	/** Lets go of the sheets that no particle shows any more. */
	void releaseUnusedSprites();
	float random() { return static_cast<float>(m_random()); }
};

#endif
