// The physics world and the frame: the physics switch, fixed steps of 1/30 s
// from an accumulator, the poses drawn between the last two steps, and the
// objects' state handed back to the scripts every frame.

#include "GameLua.h"
#include "GameHost.h"
#include <audio/AudioOutput.h>
#include <framework/App.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <lang/Math.h>
#include <lang/System.h>
#include <lua/LuaState.h>
#include <quarry_luaext.h>
#include <pf/LocalNotifications.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// A frame that still has more than this to simulate after a step takes no
// snapshot: at least two more steps follow, and only the last two are drawn.
const float kSnapshotThreshold = 2.0f / 30.0f;
// Objects that can only be destroyed go a little before the level's edge.
const float kDestroyMargin = 0.88f;
const float kRadiansToDegrees = 57.29578f;
const char* const kRollingSounds[3] = {"wood_rolling", "rock_rolling", "light_rolling"};

// The body's angle within a half turn: atan2 of its rotation. A body at rest
// keeps its rotation, and the arc tangent is the dearest part of the frame's
// work on it, so the last one is kept.
float wrappedAngle(const b2Body* body, GameLua::RenderObjectData& record)
{
	const b2Rot& rotation = body->GetTransform().q;
	// Bit for bit: -0 has an arc tangent of its own.
	if (std::memcmp(&rotation.s, &record.lastRotationSin, sizeof(float)) != 0
		|| std::memcmp(&rotation.c, &record.lastRotationCos, sizeof(float)) != 0)
	{
		record.lastRotationSin = rotation.s;
		record.lastRotationCos = rotation.c;
		record.lastRotationAngle = std::atan2(rotation.s, rotation.c);
	}
	return record.lastRotationAngle;
}

// The key of a touch is its identity printed with "%d": the low 32 bits, as
// the 32-bit devices printed their pointers.
std::string touchKey(const void* id)
{
	const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id));
	return std::to_string(static_cast<std::int32_t>(bits));
}

// Writes the fields of many state tables in a row, every frame: the keys are
// interned once per frame and kept on the stack, and each object's fields go
// in one store, straight into the nodes where the object's last store found
// them, where a lua::LuaTable setter looks up the table and the key anew for
// every field.
class StateWriter
{
public:
	enum Key
	{
		X,
		Y,
		FROZEN,
		VELOCITY,
		X_VEL,
		Y_VEL,
		ANGLE,
		SLEEPING,
		KEY_COUNT
	};
	static_assert(KEY_COUNT == sizeof(GameLua::RenderObjectData::stateSlots) / sizeof(int), "a slot per key");

	explicit StateWriter(lua::LuaState* state) : m_lua(state->getLuaState()), m_restore(m_lua)
	{
		static const char* const names[KEY_COUNT] = {"x", "y", "frozen", "velocity", "xVel", "yVel", "angle", "sleeping"};
		lua_checkstack(m_lua, KEY_COUNT + 4);
		m_keys = lua_gettop(m_lua) + 1;
		for (const char* name : names)
			lua_pushstring(m_lua, name);
	}

	/** The object whose state the next fields are, until end(). */
	void begin(GameLua::RenderObjectData& object)
	{
		m_object = &object;
		m_count = 0;
	}

	void number(Key key, float value) { m_fields[m_count++] = {key, 0, value}; }
	void boolean(Key key, bool value) { m_fields[m_count++] = {key, 1, value ? 1.0f : 0.0f}; }

	/** Stores the fields in the order given. */
	void end()
	{
		quarry_lua_store_fields(
			m_lua, m_object->worldEntry.getReference(), m_keys, m_object->stateSlots, m_fields, m_count);
	}

private:
	lua_State* m_lua;
	lua::LuaStackRestore m_restore;
	int m_keys = 0;
	GameLua::RenderObjectData* m_object = nullptr;
	// No object writes more fields than this: "angle" at most twice.
	quarry_lua_field m_fields[KEY_COUNT + 1];
	int m_count = 0;
};

} // namespace

void GameLua::resetPhysicsWorld(const b2Vec2& gravity, bool allowSleep)
{
	m_world.reset();
	m_world.reset(new b2World(gravity));
	m_world->SetAllowSleeping(allowSleep);
	// The frame clears forces itself, after the last step of the frame.
	m_world->SetAutoClearForces(false);
	m_world->SetContactListener(this);
	m_world->SetContactFilter(this);
	m_world->SetDestructionListener(this);
}

int GameLua::setPhysicsEnabled(lua::LuaState* state)
{
	const bool enabled = state->toBoolean(1);
	const std::string key = state->top() >= 2 ? state->toString(2) : "";

	int& held = m_physicsDisabledBy[key];
	if (key.empty())
	{
		// The empty key is a single switch.
		if (enabled && held == 1)
		{
			held = 0;
			if (m_physicsDisableCount > 0)
				--m_physicsDisableCount;
		}
		else if (!enabled && held == 0)
		{
			held = 1;
			++m_physicsDisableCount;
		}
	}
	else if (enabled)
	{
		// A key that holds nothing releases nothing: otherwise it would cancel
		// another holder's hold.
		if (held > 0)
		{
			--held;
			if (m_physicsDisableCount > 0)
				--m_physicsDisableCount;
		}
	}
	else
	{
		++held;
		++m_physicsDisableCount;
	}
	return 0;
}

bool GameLua::isPhysicsEnabled()
{
	return m_physicsDisableCount == 0;
}

void GameLua::update(float dt)
{
	// A script error kept while Box2D walked its contacts outside a step
	// (an object switched off inside a volume) belongs to the scripts.
	rethrowCallbackFailure();

	startAudioWhenWanted();

	checkURLCallbacks();
	m_commerce->checkForCallback();
	m_localNotifications->checkForNotifications();
	publishInput();

	const float scaled = dt * m_deltaTimeMultiplier;
	const bool physics = isPhysicsEnabled();
	std::int64_t stepMicros = 0;
	if (physics)
		runPhysicsSteps(scaled, &stepMicros);
	setNumber("g_physicsUpdateMillis", static_cast<float>(stepMicros) * 0.001f);
	if (physics)
		updateObjects(scaled);
	else
		std::fill(m_rollingVolumes, m_rollingVolumes + 3, 0.0f);
	updateRollingSounds();

	checkInstalledAppsResponse();
	createMainMenuAdImage();
	call("update", scaled, dt);
	if (physics)
		frameUpdateParticles(scaled);
	destroyBrokenJoints();
	if (physics && m_aimStream)
		frameUpdateAimStream(scaled);
}

void GameLua::startAudioWhenWanted()
{
	if (!m_host || !m_host->isAudioWanted())
		return;
	audio::AudioOutput* output = m_resources->getAudioOutput();
	// The same rule as activation: a switch that was never set means sound on.
	if (output && !output->isStarted() && m_host->isAudioEnabled())
		m_resources->startAudioOutput();
}

void GameLua::publishZoomChange()
{
	if (!m_host)
		return;
	const float zoom = m_host->getWheelZoom();
	const float published = m_host->getLastWheelZoom();
	if (zoom != published)
	{
		setNumber("zoomLevel", getNumber("zoomLevel") + (zoom - published) * 0.5f);
		m_host->setLastWheelZoom(zoom);
	}
}

void GameLua::publishInput()
{
	m_safeToQuit = getBoolean("g_safeToQuit");
	setNumber("screenWidth", static_cast<float>(m_context->width()));
	setNumber("screenHeight", static_cast<float>(m_context->height()));

	publishZoomChange();

	lua::LuaTable touches(getState());
	int count = 0;
	for (const framework::TouchEvent& touch : m_app->touches())
	{
		if (count == 2)
			break;
		lua::LuaTable position(getState());
		position.setNumber("x", static_cast<float>(touch.x));
		position.setNumber("y", static_cast<float>(touch.y));
		touches.setTable(touchKey(touch.id), position);
		++count;
	}
	setTable("touches", touches);
	setNumber("touchcount", static_cast<float>(count));
}

void GameLua::runPhysicsSteps(float scaledStep, std::int64_t* stepMicros)
{
	moveLayerSprites(scaledStep);
	m_physicsAccumulator += scaledStep;
	while (m_physicsAccumulator >= PHYSICS_STEP)
		runPhysicsStep(stepMicros);
	m_world->ClearForces();
	call("clearLuaForceFunctions");
}

void GameLua::runPhysicsStep(std::int64_t* stepMicros)
{
	call("applyForcesAtPhysicsStep");

	for (RenderObjectData* object : m_renderObjectsByName)
	{
		b2Body* body = object->body;
		if (body && body->IsAwake() && !object->isDestroyOnly())
		{
			std::vector<RenderObjectData*>& volumes = object->insideSensors;
			for (std::size_t i = volumes.size(); i-- > 0;)
			{
				if (!volumes[i]->body)
					volumes.erase(volumes.begin() + static_cast<std::ptrdiff_t>(i));
				else
					applySensorForceToObject(volumes[i], object);
			}
		}
		if (object->isFlyer && object->timeSinceCollision >= 0.0f)
			object->timeSinceCollision += PHYSICS_STEP;
	}

	const std::int64_t start = lang::System::currentTimeMicros();
	m_world->Step(PHYSICS_STEP, 10, 10);
	*stepMicros += lang::System::currentTimeMicros() - start;
	m_physicsAccumulator -= PHYSICS_STEP;
	m_world->ClearForces();
	// The world is whole again: a script error from inside the step may leave.
	rethrowCallbackFailure();
	call("removeBlocks");

	const bool snapshot = !(m_physicsAccumulator > kSnapshotThreshold);
	if (snapshot)
		m_stateIndex = m_stateIndex == 0 ? 1 : 0;
	for (RenderObjectData* object : m_renderObjectsByName)
	{
		b2Body* body = object->body;
		if (!body)
			continue;
		if (object->hasPendingVelocity)
		{
			object->hasPendingVelocity = false;
			const b2Vec2 velocity(object->pendingVelocityX, object->pendingVelocityY);
			if (body->GetType() != b2_staticBody && velocity.IsValid())
			{
				if (velocity.x != 0.0f || velocity.y != 0.0f)
					wake(body);
				body->SetLinearVelocity(velocity);
			}
		}
		if (snapshot && body->IsAwake())
		{
			RenderObjectData::PhysicsState& state = object->physicsState[m_stateIndex];
			const b2Vec2& position = body->GetPosition();
			state.x = position.x;
			state.y = position.y;
			state.angle = wrappedAngle(body, *object);
			if (object->isFlyer && body->GetMass() != 0.0f)
				body->SetBullet(true);
		}
	}
}

void GameLua::updateObjects(float scaledStep)
{
	std::fill(m_rollingVolumes, m_rollingVolumes + 3, 0.0f);
	bool moving = false;
	bool awake = false;
	bool movingAtAll = false;
	m_animationChoices.clear();

	if (!m_renderObjects.empty())
	{
		// The scripts' world table must be there while objects exist.
		lua::LuaTable world = m_objects.getTable("world");
		const float alpha = m_physicsAccumulator / PHYSICS_STEP;
		const float minX = static_cast<float>(m_levelMinX);
		const float maxX = static_cast<float>(m_levelMaxX);
		const float minY = static_cast<float>(m_levelMinY);
		const float maxY = static_cast<float>(m_levelMaxY);
		const unsigned flyers = std::max<unsigned>(1u, static_cast<unsigned>(m_flyerObjects.size()));
		unsigned ordinal = 1;
		StateWriter writer(getState());
		for (RenderObjectData* record : m_renderObjectsByName)
		{
			RenderObjectData& object = *record;
			b2Body* body = object.body;
			if (!body)
			{
				++ordinal;
				continue;
			}
			const bool bodyAwake = body->IsAwake();
			writer.begin(object);

			// Between the last two physics states.
			if (bodyAwake)
			{
				const RenderObjectData::PhysicsState& newest = object.physicsState[m_stateIndex];
				const RenderObjectData::PhysicsState& older = object.physicsState[m_stateIndex == 0 ? 1 : 0];
				object.x = newest.x * alpha + older.x * (1.0f - alpha);
				object.y = newest.y * alpha + older.y * (1.0f - alpha);
				float olderAngle = older.angle;
				// Across the half turn the short way round, not back through 0.
				if (!(std::fabs(newest.angle - olderAngle) < lang::Math::PI))
					olderAngle += newest.angle <= olderAngle ? -2.0f * lang::Math::PI : 2.0f * lang::Math::PI;
				object.angle = olderAngle * (1.0f - alpha) + newest.angle * alpha;
			}

			if (object.destroyPending)
			{
				object.destroyTimer -= scaledStep;
				if (object.destroyTimer <= 0.0f)
				{
					lua::LuaTable dead = world.getTable(object.name);
					dead.setNumber("strength", 0.0f);
					m_deadBlocks.setTable(object.name, dead);
					object.destroyPending = false;
				}
			}

			float direction = 0.0f;
			float speedSquared = 0.0f;
			const float mass = body->GetMass();
			if ((object.wasAwake || bodyAwake) && mass > 0.0f)
			{
				writer.number(StateWriter::X, object.x);
				writer.number(StateWriter::Y, object.y);
				if (object.y > maxY || object.x < minX || object.x > maxX || object.y < minY)
					writer.boolean(StateWriter::FROZEN, true);
				if (object.isDestroyOnly()
					&& (object.y > kDestroyMargin * maxY || object.x < kDestroyMargin * minX
						|| object.x > kDestroyMargin * maxX || object.y < kDestroyMargin * minY))
					object.destroyPending = true;

				const b2Vec2 velocity = body->GetLinearVelocity();
				const float spin = body->GetAngularVelocity();
				// Only the animation choice needs the direction.
				if (object.selectsAnimation)
					direction = std::atan2(velocity.y, velocity.x) * kRadiansToDegrees;
				speedSquared = velocity.x * velocity.x + velocity.y * velocity.y;
				if (speedSquared > 0.0f && !object.isFlyer && !object.ignoredByMotionCheck)
					movingAtAll = true;
				if (speedSquared > 9.0f || std::fabs(spin) > 0.1f)
				{
					if (!object.ignoredByMotionCheck)
						moving = true;
					if (object.facesMotion && std::fabs(velocity.x) > 3.0f)
						object.mirrored = velocity.x >= 0.0f;
				}
				writer.number(StateWriter::VELOCITY, std::sqrt(speedSquared));
				if (object.isFlyer || object.material == 4 || object.recordVelocity)
				{
					writer.number(StateWriter::X_VEL, velocity.x);
					writer.number(StateWriter::Y_VEL, velocity.y);
					writer.number(StateWriter::ANGLE, object.angle);
				}
				if (!object.isFlyer && object.rollingSound && object.material >= 1 && object.material <= 3)
				{
					const float volume = std::min(1.0f, std::fabs(spin) * object.radius / 400.0f * mass);
					float& loudest = m_rollingVolumes[object.material - 1];
					loudest = std::max(loudest, volume);
				}
				awake = true;
			}

			// Called once the walk is over: the scripts may remove objects.
			if (object.selectsAnimation)
				m_animationChoices.push_back({object.name, std::sqrt(speedSquared), direction});

			object.wasAwake = bodyAwake;
			writer.number(StateWriter::ANGLE, wrappedAngle(body, object));
			writer.boolean(StateWriter::SLEEPING, !bodyAwake);
			writer.end();

			if (object.isBobbing)
			{
				object.bobTime += scaledStep;
				object.bobAmplitude = std::min(4.0f,
					(object.bobInitialAmplitude - object.bobInitialAmplitude * object.bobTime) * object.bobDecay);
				if (object.bobAmplitude > 0.01f)
				{
					const unsigned quarter = ordinal / flyers;
					const float phase = (5.0f * object.bobFrequency + 100.0f * object.bobAmplitude) * object.bobTime
						+ static_cast<float>(quarter) * lang::Math::PI * 0.5f;
					object.scaleX = object.baseScaleX + std::sin(phase) * object.bobAmplitude;
					object.scaleY = object.baseScaleY + std::sin(phase + lang::Math::PI) * object.bobAmplitude;
				}
				else
				{
					object.isBobbing = false;
					object.bobTime = 0.0f;
					object.bobAmplitude = 0.0f;
					object.bobInitialAmplitude = 0.0f;
				}
			}
			++ordinal;
		}
	}
	setBoolean("hasMovingObjects", moving);
	setBoolean("hasAwakeObjects", awake);
	setBoolean("hasMovingObjectsZeroTolerance", movingAtAll);

	if (!m_joints.empty())
	{
		lua::LuaTable joints = m_objects.getTable("joints");
		for (const jointData& joint : m_joints)
		{
			if (joint.coordType == 2)
				continue;
			lua::LuaTable entry = joints.getTable(joint.name);
			const b2Vec2 anchorA = joint.joint->GetAnchorA();
			const b2Vec2 anchorB = joint.joint->GetAnchorB();
			entry.setNumber("x1", anchorA.x);
			entry.setNumber("y1", anchorA.y);
			entry.setNumber("x2", anchorB.x);
			entry.setNumber("y2", anchorB.y);
		}
	}

	// An object removed by an earlier choice is not asked about. Nothing the
	// scripts can call refills the list while it is walked.
	for (const AnimationChoice& choice : m_animationChoices)
		if (findRenderObject(choice.name))
			call("selectObjectAnimation", choice.name, choice.speed, choice.direction, scaledStep);
}

void GameLua::updateRollingSounds()
{
	// Without an output there is nothing to play or stop.
	audio::AudioOutput* output = m_resources->getAudioOutput();
	if (!output)
		return;
	int* const ids[3] = {&m_woodRollingSoundId, &m_rockRollingSoundId, &m_lightRollingSoundId};
	for (int i = 0; i < 3; ++i)
	{
		const float volume = m_rollingVolumes[i];
		if (volume > 0.0f)
		{
			if (!m_resources->isAudioPlaying(kRollingSounds[i]))
				*ids[i] = m_resources->playAudio(kRollingSounds[i], volume, true, 2);
			else
				output->setClipVolume(*ids[i], volume);
		}
		else
			m_resources->stopAudio(kRollingSounds[i]);
	}
}
