/*
 * Gives tests direct access to one GameLua's private fields and methods. The inspector holds only
 * a reference to the game. Each accessor returns a reference or pointer into that game, returns a
 * value copied on the spot, or forwards to a private method. Writable references such as
 * accumulator, stateIndex, timedJoints and the layer vectors let a test set state before it drives
 * a GameLua method. The setters write fields directly and skip whatever path the game itself takes
 * to set them.
 */
#ifndef TESTS_COMMON_GAMELUAINSPECTOR_H
#define TESTS_COMMON_GAMELUAINSPECTOR_H

// Read access to GameLua's private bookkeeping, for tests only.

#include "AimStream.h"
#include "GameLua.h"
#include "Particles.h"

class GameLuaInspector
{
public:
	// Only the reference is stored, so the game must outlive the inspector.
	explicit GameLuaInspector(GameLua& game) : m_game(game) {}

	// Returned by const reference, so a test holding the result sees later changes without calling
	// again.
	const std::map<int, std::map<std::uintptr_t, std::vector<std::string>>>& drawLists() const
	{
		return m_game.m_zOrderedObjects;
	}
	const std::map<std::string, GameLua::RenderObjectData*>& flyers() const { return m_game.m_flyerObjects; }
	const std::map<std::string, GameLua::RenderObjectData*>& renderObjects() const { return m_game.m_renderObjects; }
	const std::vector<GameLua::RenderObjectData*>& simulationObjects() const { return m_game.m_simulationObjects; }
	const std::vector<GameLua::jointData>& joints() const { return m_game.m_joints; }
	std::vector<GameLua::jointData>& timedJoints() { return m_game.m_timedJoints; }
	const std::vector<GameLua::jointData>& jointsToDestroy() const { return m_game.m_jointsToDestroy; }
	// A bare pointer into the game's array: its length is whatever GameLua declares, and nothing
	// here bounds an index.
	const int* particleLimits() const { return m_game.m_particleLimits; }
	float physicsSimulationScale() const { return m_game.m_physicsSimulationScale; }
	bool deterministicPhysics() const { return m_game.m_deterministicPhysics; }
	// Only the size is exposed, not the vertices themselves.
	std::size_t vertexCount() const { return m_game.m_vertices.size(); }
	std::vector<GameLua::ThemeLayerData>& backgroundLayers() { return m_game.m_backgroundLayers; }
	std::vector<GameLua::ThemeLayerData>& foregroundLayers() { return m_game.m_foregroundLayers; }
	const float* skyColor() const { return m_game.m_skyColor; }
	const float* groundColor() const { return m_game.m_groundColor; }
	const std::map<std::string, lang::Ptr<MaskedImage>>& maskedImages() const { return m_game.m_maskedImages; }
	bool startingCameraValue() const { return m_game.m_startingCameraValue; }
	bool screenFactorsSet() const { return m_game.m_screenFactorsSet; }
	float worldScale() const { return m_game.m_worldScale; }
	// Dereferences the game's particle pointer, so it must not be null when called.
	Particles& particles() { return *m_game.m_particles; }

	// The frame and the contact rules.
	float& accumulator() { return m_game.m_physicsAccumulator; }
	int& stateIndex() { return m_game.m_stateIndex; }
	/** Binds deadBlocks and worldAttributes to the scripts' globals, as loading a level does. */
	void bindLevelTables()
	{
		// Both lookups go through getTable on the script state, so the scripts must have created
		// these globals first; afterwards deadBlocks() and worldAttributes() return these
		// bindings.
		m_game.m_deadBlocks = m_game.getTable("deadBlocks");
		m_game.m_worldAttributes = m_game.getTable("worldAttributes");
	}
	void setContactsMuted(bool muted) { m_game.m_contactsMuted = muted; }
	bool contactsMuted() const { return m_game.m_contactsMuted; }
	void setEditing(bool editing) { m_game.m_editing = editing; }
	bool editing() const { return m_game.m_editing; }

	// Levels.
	const lua::LuaTable& deadBlocks() const { return m_game.m_deadBlocks; }
	const lua::LuaTable& worldAttributes() const { return m_game.m_worldAttributes; }
	/** Rock, wood and light rolling-sound clips. */
	std::vector<int> rollingSoundIds() const
	{
		// The order is fixed: rock, then wood, then light.
		return {m_game.m_rockRollingSoundId, m_game.m_woodRollingSoundId, m_game.m_lightRollingSoundId};
	}
	void setRollingSoundIds(int id)
	{
		// Chained assignment gives all three clips the same id.
		m_game.m_rockRollingSoundId = m_game.m_woodRollingSoundId = m_game.m_lightRollingSoundId = id;
	}
	/** Iterations, time-step multiplier, points sampler, aim spawn time, aim speed. */
	std::vector<float> simulationValues() const
	{
		// The two integer fields are widened to float, which keeps them exact only up to 2^24.
		return {static_cast<float>(m_game.m_simulationIterations), m_game.m_simulationTimeStepMultiplier,
			static_cast<float>(m_game.m_simulationStorePointsSampler), m_game.m_simulationAimSpawnTime,
			m_game.m_simulationAimSpeed};
	}
	void applySensorForce(GameLua::RenderObjectData& sensor, GameLua::RenderObjectData& object)
	{
		// The sensor goes first, as applySensorForceToObject takes it.
		m_game.applySensorForceToObject(&sensor, &object);
	}
	/** Box2D's body destruction as level teardown does it: contact ends reach no script. */
	void destroyBodySilently(b2Body* body)
	{
		// The guard lives to the end of this scope, so it is in place for the whole DestroyBody
		// call, where Box2D ends the body's contacts.
		GameLua::SilentContactEnds silent(m_game);
		m_game.m_world->DestroyBody(body);
	}

	// Trails, the aiming preview and the aiming aid.
	/** The simulation values a level's "worldAttributes" gives. */
	void setSimulation(int iterations, float timeStepMultiplier, int storePointsSampler)
	{
		// Writes only these three fields; the aim spawn time and aim speed keep their values.
		m_game.m_simulationIterations = iterations;
		m_game.m_simulationTimeStepMultiplier = timeStepMultiplier;
		m_game.m_simulationStorePointsSampler = storePointsSampler;
	}
	std::vector<math::float2>& simulationTrajectory() { return m_game.m_simulationTrajectory; }
	const std::vector<GameLua::TrajectoryData>& trajectories() const { return m_game.m_trajectories; }
	int currentTrajectoryIndex() const { return m_game.m_currentTrajectoryIndex; }
	b2Body* selectedFlyerBody() const { return m_game.m_selectedFlyerBody; }
	bool aimingAidEnabled() const { return m_game.m_aimingAidEnabled; }
	// Dereferences the game's aim stream pointer, which must be set.
	AimStream& aimStream() { return *m_game.m_aimStream; }
	void clearTrajectories() { m_game.clearTrajectories(); }
	void drawTrajectories() { m_game.drawTrajectories(); }
	void drawSimulationTrajectory() { m_game.drawSimulationTrajectory(); }
	/** The camera the aiming aid draws with: the top-left corner and the zoom. */
	void setCamera(float topLeftX, float topLeftY, float worldScale)
	{
		// Writes the same scale field that worldScale() reads back.
		m_game.m_topLeftX = topLeftX;
		m_game.m_topLeftY = topLeftY;
		m_game.m_worldScale = worldScale;
	}

	// The network workers' jobs, run on the calling thread.
	void checkForURLProc(const std::string& url) { m_game.checkForURLProc(url); }
	void checkMainMenuAdProc(const std::string& url) { m_game.checkMainMenuAdProc(url); }
	void getPossibleInstalledAppsProc(const std::string& url) { m_game.getPossibleInstalledAppsProc(url); }

private:
	// A reference member: the inspector cannot be reassigned to another game.
	GameLua& m_game;
};

#endif
