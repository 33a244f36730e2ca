#ifndef TESTS_COMMON_GAMELUAINSPECTOR_H
#define TESTS_COMMON_GAMELUAINSPECTOR_H

// Read access to GameLua's private bookkeeping, for tests only.

#include "GameLua.h"
#include "Particles.h"

class GameLuaInspector
{
public:
	explicit GameLuaInspector(GameLua& game) : m_game(game) {}

	const std::map<int, std::map<std::uintptr_t, std::vector<std::string>>>& drawLists() const
	{
		return m_game.m_zOrderedObjects;
	}
	const std::map<std::string, GameLua::RenderObjectData*>& flyers() const { return m_game.m_flyerObjects; }
	const std::vector<GameLua::RenderObjectData*>& simulationObjects() const { return m_game.m_simulationObjects; }
	const std::vector<GameLua::jointData>& joints() const { return m_game.m_joints; }
	std::vector<GameLua::jointData>& timedJoints() { return m_game.m_timedJoints; }
	const std::vector<GameLua::jointData>& jointsToDestroy() const { return m_game.m_jointsToDestroy; }
	const int* particleLimits() const { return m_game.m_particleLimits; }
	float physicsSimulationScale() const { return m_game.m_physicsSimulationScale; }
	bool deterministicPhysics() const { return m_game.m_deterministicPhysics; }
	std::size_t vertexCount() const { return m_game.m_vertices.size(); }
	std::vector<GameLua::ThemeLayerData>& backgroundLayers() { return m_game.m_backgroundLayers; }
	std::vector<GameLua::ThemeLayerData>& foregroundLayers() { return m_game.m_foregroundLayers; }
	const float* skyColor() const { return m_game.m_skyColor; }
	const float* groundColor() const { return m_game.m_groundColor; }
	const std::map<std::string, lang::Ptr<MaskedImage>>& maskedImages() const { return m_game.m_maskedImages; }
	bool startingCameraValue() const { return m_game.m_startingCameraValue; }
	float worldScale() const { return m_game.m_worldScale; }
	Particles& particles() { return *m_game.m_particles; }

	// The frame and the contact rules.
	float& accumulator() { return m_game.m_physicsAccumulator; }
	int& stateIndex() { return m_game.m_stateIndex; }
	/** Binds deadBlocks and worldAttributes to the scripts' globals, as loading a level does. */
	void bindLevelTables()
	{
		m_game.m_deadBlocks = m_game.getTable("deadBlocks");
		m_game.m_worldAttributes = m_game.getTable("worldAttributes");
	}
	void setContactsMuted(bool muted) { m_game.m_contactsMuted = muted; }
	void setEditing(bool editing) { m_game.m_editing = editing; }
	void applySensorForce(GameLua::RenderObjectData& sensor, GameLua::RenderObjectData& object)
	{
		m_game.applySensorForceToObject(&sensor, &object);
	}
	/** Box2D's body destruction as level teardown does it: contact ends reach no script. */
	void destroyBodySilently(b2Body* body)
	{
		GameLua::SilentContactEnds silent(m_game);
		m_game.m_world->DestroyBody(body);
	}

private:
	GameLua& m_game;
};

#endif
