// Trails and the aiming preview: the two recorded trails of the last shots,
// the flight of the flyer being aimed predicted by stepping its body on its
// own, and the aiming aid that flows along the predicted path.

#include "GameLua.h"
#include "AimStream.h"
#include <game/Anchor.h>
#include <game/Resources.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <cmath>
#include <cstdint>

namespace
{

// The step the scripts' physics runs at when they do not say.
const float kDefaultTimeStep = 1.0f / 35.0f;

const char* const kFlyerSimulation = "FlyerSimulation";

// The first fixture of a body's list (Box2D keeps the newest first).
const b2Fixture* firstFixture(const b2Body* body)
{
	return body ? body->GetFixtureList() : nullptr;
}

} // namespace

void GameLua::clearTrajectories()
{
	m_trajectories.clear();
	m_trajectories.resize(NumTrajectories);
	m_currentTrajectoryIndex = 0;
}

GameLua::TrajectoryData& GameLua::currentTrajectory()
{
	// Before the first level there are no trails yet.
	if (m_trajectories.size() != NumTrajectories)
		clearTrajectories();
	return m_trajectories[m_currentTrajectoryIndex];
}

void GameLua::startNewTrajectory()
{
	currentTrajectory();
	m_currentTrajectoryIndex = (m_currentTrajectoryIndex + 1) % NumTrajectories;
	TrajectoryData& trail = m_trajectories[m_currentTrajectoryIndex];
	trail.points.clear();
	trail.hasPuff = false;
	trail.normalSprite.clear();
	trail.specialSprite.clear();
}

void GameLua::addToTrajectory(float, float x, float y)
{
	currentTrajectory().points.push_back(math::float2(x, y));
}

void GameLua::addPuffToTrajectory(float, float x, float y)
{
	TrajectoryData& trail = currentTrajectory();
	trail.hasPuff = true;
	trail.puff = math::float2(x, y);
}

void GameLua::setNormalTrailSprite(const std::string& name)
{
	currentTrajectory().normalSprite = name;
}

void GameLua::setSpecialTrailSprite(const std::string& name)
{
	currentTrajectory().specialSprite = name;
}

void GameLua::drawTrajectories()
{
	game::Anchor anchor;
	anchor.vertical = game::Anchor::VPIVOT;
	anchor.horizontal = game::Anchor::HPIVOT;
	for (const TrajectoryData& trail : m_trajectories)
	{
		for (const math::float2& point : trail.points)
			m_resources->drawSprite(trail.normalSprite, point.x, point.y, anchor);
		if (trail.hasPuff)
			m_resources->drawSprite(trail.specialSprite, trail.puff.x, trail.puff.y, anchor);
	}
}

float GameLua::scriptTimeStep() const
{
	return m_objects.isNumber("currentTimeStep") ? m_objects.getNumber("currentTimeStep") : kDefaultTimeStep;
}

float GameLua::getAimingTime()
{
	const std::int32_t iterations = lang::Math::toInt32(m_worldAttributes.getNumber("simulationIterations"));
	return scriptTimeStep() * static_cast<float>(iterations);
}

void GameLua::ClearSimulationTrajectory()
{
	m_simulationTrajectory.clear();
}

void GameLua::updateFlyerTrajectoryTable()
{
	if (!isPhysicsEnabled())
		return;
	const char* function = "updateFlyerTrajectoryTable";
	// The prediction moves a body of the world.
	requireUnlockedWorld(function);
	RenderObjectData* flyer = findRenderObject(kFlyerSimulation);
	if (!flyer || !flyer->body)
		refuse(function, lang::Format("there is no object named {0} to predict with", kFlyerSimulation).format());
	// Level data decides how often a point is kept; 0 would divide by 0.
	if (m_simulationStorePointsSampler < 1)
		refuse(function, lang::Format("the level's simulationStorePointsSampler must be 1 or more, not {0}",
			m_simulationStorePointsSampler).format());
	const float dt = scriptTimeStep() * m_simulationTimeStepMultiplier;
	requireFinite(function, {dt});

	b2Body* body = flyer->body;
	wake(body);
	for (int i = 0; i < m_simulationIterations; ++i)
	{
		// The fields the flyer is in pull it as they would in flight.
		const b2Fixture* flyerFixture = firstFixture(body);
		if (flyerFixture)
		{
			for (RenderObjectData* field : m_simulationObjects)
			{
				const b2Fixture* fieldFixture = firstFixture(field->body);
				if (fieldFixture && b2TestOverlap(fieldFixture->GetShape(), 0, flyerFixture->GetShape(), 0,
						field->body->GetTransform(), body->GetTransform()))
					applySensorForceToObject(field, flyer);
			}
		}
		m_world->StepForAiming(dt, 10, 10, body);
		if (i % m_simulationStorePointsSampler == 0)
		{
			const b2Vec2& position = body->GetPosition();
			m_simulationTrajectory.push_back(math::float2(position.x, position.y));
		}
		m_world->ClearBodyForces(body);
	}

	if (m_aimStream)
		m_aimStream->setStream(m_simulationTrajectory, AimStream::STREAMTYPE_PARTICLES);
	m_selectedFlyerBody = nullptr;
}

void GameLua::setSelectedFlyerDuringSimulation(const std::string& name)
{
	m_selectedFlyerBody = getBody(name);
}

void GameLua::enableAimingAid(bool enabled)
{
	m_aimingAidEnabled = enabled;
}

void GameLua::populateAimingAid()
{
	if (m_aimStream)
		m_aimStream->populateStream();
}

void GameLua::clearAimingAid(float fraction)
{
	if (!m_aimStream)
		return;
	m_aimStream->clearParticlesFromStream(fraction);
	m_aimStream->setSpawningEnabled(false);
}

void GameLua::setAimingAidSprite(const std::string& name)
{
	if (name.empty())
		refuse("setAimingAidSprite", "the sprite name is empty");
	if (m_aimStream)
		m_aimStream->setStreamSprite(name);
}

void GameLua::drawSimulationTrajectory()
{
	if (!m_aimStream || !m_aimStream->isStreamReady())
		return;
	m_aimStream->draw({m_topLeftX, m_topLeftY, m_worldScale, m_physicsSimulationScale});
	m_aimStream->setSpawningEnabled(m_aimingAidEnabled);
}

void GameLua::frameUpdateAimStream(float step)
{
	m_aimStream->update(step);
}

