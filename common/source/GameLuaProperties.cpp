// Object properties and world settings: the small functions through which the
// scripts push, turn and configure level objects, the object parameter
// switchboard and the world-wide settings.

#include "GameLua.h"
#include <gr/Context.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lua/LuaState.h>
#include <cmath>

namespace
{

// Box2D drops the angular velocity when fixed rotation changes; the game
// keeps it.
void setFixedRotationKeepingSpin(b2Body* body, bool fixed)
{
	const float spin = body->GetAngularVelocity();
	body->SetFixedRotation(fixed);
	body->ResetMassData();
	body->SetAngularVelocity(spin);
}

} // namespace

// Stores the value as given; unlike the physics setters below, there is no finiteness or range
// check.
void GameLua::setGravityForceMultiplier(float multiplier)
{
	m_gravityForceMultiplier = multiplier;
}

float GameLua::getGravityForceMultiplier()
{
	return m_gravityForceMultiplier;
}

void GameLua::setWaterForceMultiplier(float multiplier)
{
	m_waterForceMultiplier = multiplier;
}

float GameLua::getWaterForceMultiplier()
{
	return m_waterForceMultiplier;
}

// Stored as given. Zero and negative values pass through unchanged, as they do for the gravity and
// water multipliers above.
void GameLua::setDeltaTimeMultiplier(float multiplier)
{
	m_deltaTimeMultiplier = multiplier;
}

float GameLua::getDeltaTimeMultiplier()
{
	return m_deltaTimeMultiplier;
}

// An unknown name is ignored. Both values are stored as given, with no check that the minimum does
// not exceed the maximum.
void GameLua::setSensorMinimumAndMaximumForces(const std::string& name, float minimum, float maximum)
{
	if (RenderObjectData* record = getRenderObject(name))
	{
		record->sensorMinimumForce = minimum;
		record->sensorMaximumForce = maximum;
	}
}

// Does nothing for an unknown name, as does setObjectGravityCategory.
void GameLua::setSensorGravityMask(const std::string& name, int mask)
{
	if (RenderObjectData* record = getRenderObject(name))
		record->sensorGravityMask = mask;
}

void GameLua::setObjectGravityCategory(const std::string& name, int category)
{
	if (RenderObjectData* record = getRenderObject(name))
		record->gravityCategory = category;
}

void GameLua::setWorldGravity(float x, float y)
{
	// Both components are checked before the world sees them. The new gravity then applies to
	// every body in the Box2D world at once.
	requireFinite("setWorldGravity", {x, y});
	m_world->SetGravity(b2Vec2(x, y));
}

void GameLua::applyImpulse(const std::string& name, float ix, float iy, float px, float py)
{
	// The check runs before the lookup, so it applies even to a name that matches no object.
	requireFinite("applyImpulse", {ix, iy, px, py});
	b2Body* body = getBody(name);
	// Only dynamic bodies take the impulse; static and kinematic bodies and unknown names are
	// skipped. The point is in world coordinates, and the final true wakes a sleeping body.
	if (body && body->GetType() == b2_dynamicBody)
		body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void GameLua::applyForceNative(const std::string& name, float fx, float fy, float px, float py)
{
	requireFinite("applyForceNative", {fx, fy, px, py});
	b2Body* body = getBody(name);
	// Same filtering as applyImpulse. A force adds up until the next world step, while an impulse
	// changes the velocity at once.
	if (body && body->GetType() == b2_dynamicBody)
		body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void GameLua::setPosition(const std::string& name, float x, float y)
{
	// Both checks run before the lookup, so they apply even to a name that matches no object.
	requireUnlockedWorld("setPosition");
	requireFinite("setPosition", {x, y});
	RenderObjectData* record = getRenderObject(name);
	if (!record)
		return;
	// The body keeps its angle and only its position changes. The same position is then copied to
	// the script's world entry, the record's cached x and y, and the saved physics states, so that
	// all copies agree.
	record->body->SetTransform(b2Vec2(x, y), record->body->GetAngle());
	record->worldEntry.setNumber("x", x);
	record->worldEntry.setNumber("y", y);
	record->x = x;
	record->y = y;
	// Every saved state is overwritten, so none of them keeps the old position.
	for (RenderObjectData::PhysicsState& state : record->physicsState)
	{
		state.x = x;
		state.y = y;
	}
}

void GameLua::setRotation(const std::string& name, float angle)
{
	requireUnlockedWorld("setRotation");
	requireFinite("setRotation", {angle});
	RenderObjectData* record = getRenderObject(name);
	if (!record)
		return;
	// The angle is wrapped into [0, 2π). fmod keeps the sign of its argument, so a negative
	// remainder gets one full turn added. For example, -π/2 stays -π/2 after fmod and then becomes
	// 3π/2.
	const float fullTurn = 2.0f * lang::Math::PI;
	float turned = std::fmod(angle, fullTurn);
	if (turned < 0.0f)
		turned += fullTurn;
	// The body keeps its position and only its angle changes.
	record->body->SetTransform(record->body->GetPosition(), turned);
	record->worldEntry.setNumber("angle", turned);
	record->angle = turned;
	for (RenderObjectData::PhysicsState& state : record->physicsState)
		state.angle = turned;
	// Only the first call stores initialAngle; later rotations leave it alone. The drawing code
	// uses this value for objects with keepsInitialAngle, so they keep the first angle they were
	// given.
	if (!record->initialAngleSet)
	{
		record->initialAngle = turned;
		record->initialAngleSet = true;
	}
}

void GameLua::setVelocity(const std::string& name, float vx, float vy)
{
	requireFinite("setVelocity", {vx, vy});
	b2Body* body = getBody(name);
	// Static bodies and unknown names are skipped. Kinematic and dynamic bodies both take the
	// velocity.
	if (!body || body->GetType() == b2_staticBody)
		return;
	// The squared length avoids a square root. Only an exactly zero velocity skips wake and is
	// written without waking the body.
	if (vx * vx + vy * vy > 0.0f)
		wake(body);
	body->SetLinearVelocity(b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity(const std::string& name, float w)
{
	requireFinite("setAngularVelocity", {w});
	b2Body* body = getBody(name);
	if (!body || body->GetType() == b2_staticBody)
		return;
	// As in setVelocity, only an exactly zero rate skips the wake.
	if (w * w > 0.0f)
		wake(body);
	body->SetAngularVelocity(w);
}

float GameLua::getAngularVelocity(const std::string& name)
{
	b2Body* body = getBody(name);
	// Returns 0 for an unknown name, the same as for a body at rest, so callers cannot tell the
	// two apart.
	return body ? body->GetAngularVelocity() : 0.0f;
}

float GameLua::getVelocity(const std::string& name)
{
	b2Body* body = getBody(name);
	// Speed only: the length of the linear velocity, without its direction. getLinearVelocity
	// returns the components.
	return body ? body->GetLinearVelocity().Length() : 0.0f;
}

// Lua binding. Argument 1 is the object name. It pushes x and then y and returns 2, the number of
// results; an unknown name yields 0, 0.
int GameLua::getLinearVelocity(lua::LuaState* state)
{
	b2Body* body = getBody(state->toString(1));
	const b2Vec2 velocity = body ? body->GetLinearVelocity() : b2Vec2(0.0f, 0.0f);
	state->pushNumber(velocity.x);
	state->pushNumber(velocity.y);
	return 2;
}

void GameLua::setFixedRotation(const std::string& name, bool fixed)
{
	requireUnlockedWorld("setFixedRotation");
	// Uses setFixedRotationKeepingSpin, so the body keeps turning at its current rate when fixed
	// rotation is switched.
	if (b2Body* body = getBody(name))
		setFixedRotationKeepingSpin(body, fixed);
}

void GameLua::setAngularDamping(const std::string& name, float damping)
{
	// Only finiteness is checked, not the sign; the value goes to Box2D as given. setLinearDamping
	// works the same way.
	requireFinite("setAngularDamping", {damping});
	if (b2Body* body = getBody(name))
		body->SetAngularDamping(damping);
}

void GameLua::setLinearDamping(const std::string& name, float damping)
{
	requireFinite("setLinearDamping", {damping});
	if (b2Body* body = getBody(name))
		body->SetLinearDamping(damping);
}

void GameLua::setAsSensor(const std::string& name, bool sensor)
{
	requireUnlockedWorld("setAsSensor");
	// Every fixture of the body is switched, not just the newest one.
	if (b2Body* body = getBody(name))
		for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
			fixture->SetSensor(sensor);
}

void GameLua::multiplyVelocity(const std::string& name, float factor)
{
	requireFinite("multiplyVelocity", {factor});
	b2Body* body = getBody(name);
	if (!body || body->GetType() == b2_staticBody)
		return;
	// The product is computed first, so that the wake decision depends on the result. A factor of
	// 0 stops the body without waking it. A factor of 2 on a velocity of (1, 0) wakes the body and
	// sets (2, 0).
	const b2Vec2 velocity = factor * body->GetLinearVelocity();
	if (velocity.x != 0.0f || velocity.y != 0.0f)
		wake(body);
	body->SetLinearVelocity(velocity);
}

void GameLua::setPhysicsSimulationScale(float scale)
{
	// Stored as given. The scene drawing multiplies theme sprite positions by this value and
	// divides the background band limits by it.
	m_physicsSimulationScale = scale;
}

void GameLua::setMaterial(const std::string& name, const std::string& material)
{
	// Material names map to codes 1 to 5 in list order, so "wood" is 1 and "immovable" is 5. The
	// comparison is case-sensitive.
	static const char* const materials[] = {"wood", "rock", "light", "propeller", "immovable"};
	RenderObjectData* record = getRenderObject(name);
	if (!record)
		return;
	// An unknown material name matches nothing and leaves the current code unchanged.
	for (int code = 1; code <= 5; ++code)
		if (material == materials[code - 1])
			record->material = code;
}

void GameLua::setSleeping(const std::string& name, bool sleeping)
{
	b2Body* body = getBody(name);
	if (!body)
		return;
	// Sleeping is set directly through Box2D. Waking goes through wake, the same path the velocity
	// setters use.
	if (sleeping)
		body->SetAwake(false);
	else
		wake(body);
}

void GameLua::setActive(const std::string& name, bool active)
{
	requireUnlockedWorld("setActive");
	// A disabled Box2D body takes no part in simulation or collision until it is enabled again.
	if (b2Body* body = getBody(name))
		body->SetEnabled(active);
}

void GameLua::setObjectParameter(const std::string& name, float keyNumber, float value)
{
	// Scripts pass numbers, so the key and value are converted to integers first. flag is true
	// only when the value converts to exactly 1, so 2 or -1 count as false. Keys with no case,
	// such as 3, 4, 14, 22 to 24 and 28 to 30, are ignored.
	const std::int32_t key = lang::Math::toInt32(keyNumber);
	const std::int32_t whole = lang::Math::toInt32(value);
	const bool flag = whole == 1;
	// Only these change what the world is made of.
	if (key == 2 || (key == 21 && RenderObjectData::isDestroyOnlyType(whole)))
		requireUnlockedWorld("setObjectParameter");
	// The lock check above runs before this lookup, so it applies even to unknown names.
	RenderObjectData* record = getRenderObject(name);
	if (!record)
		return;
	switch (key)
	{
	case 1:
		record->stopsOnVolumeExit = flag;
		// Turning stopsOnVolumeExit on also clears the bobbing time and amplitudes, so a bobbing
		// object comes to rest at once. Turning it off leaves those fields as they were.
		if (flag)
		{
			record->bobTime = 0.0f;
			record->bobAmplitude = 0.0f;
			record->bobInitialAmplitude = 0.0f;
		}
		break;
	case 2:
		if (record->body)
			record->body->SetType(value == 0.0f ? b2_staticBody : b2_dynamicBody);
		break;
	case 5:
		// One value sets both axes of the current scale and of the base scale.
		record->scaleX = record->scaleY = record->baseScaleX = record->baseScaleY = value;
		break;
	case 6:
		record->bobDecay = value;
		break;
	case 7:
		record->bobFrequency = value;
		break;
	case 8:
		record->mirrored = flag;
		break;
	case 9:
		record->facesMotion = flag;
		break;
	case 10:
		record->keepsInitialAngle = flag;
		break;
	case 11:
		record->noImpactBobbing = flag;
		break;
	case 12:
		record->ignoredByMotionCheck = flag;
		break;
	case 13:
		record->selectsAnimation = flag;
		break;
	case 15:
		record->ignoresImmovable = flag;
		break;
	case 16:
		if (record->body)
			record->body->SetGravityScale(flag ? 0.0f : 1.0f);
		break;
	case 17:
		// Key 17 sets only the x axis of the current and base scale; key 18 sets only y.
		record->scaleX = record->baseScaleX = value;
		break;
	case 18:
		record->scaleY = record->baseScaleY = value;
		break;
	case 19:
		record->isKillingVolume = flag;
		break;
	case 20:
		record->ignoresKillingVolumes = flag;
		break;
	case 21:
		// The type is stored for every value. A destroy-only type also gives the body fixed
		// rotation, keeping its spin, and Box2D bullet mode for continuous collision. Setting
		// another type later undoes neither.
		record->objectType = whole;
		if (RenderObjectData::isDestroyOnlyType(whole) && record->body)
		{
			setFixedRotationKeepingSpin(record->body, true);
			record->body->SetBullet(true);
		}
		break;
	case 25:
		record->sensorMinimumForce = value;
		break;
	case 26:
		record->sensorMaximumForce = value;
		break;
	case 27:
		record->sensorRange = value;
		break;
	case 31:
		record->timeSinceCollision = value;
		break;
	case 32:
		if (record->body && flag)
			m_simulationObjects.push_back(record);
		break;
	case 33:
		record->visible = flag;
		break;
	case 34:
		record->destroyedOnVolumeExit = flag;
		break;
	case 35:
		record->sensorLength = value;
		break;
	default:
		break;
	}
}

void GameLua::setCollisionEnabled(const std::string& name, bool enabled)
{
	requireUnlockedWorld("setCollisionEnabled");
	RenderObjectData* record = getRenderObject(name);
	if (!record)
		return;
	// Off and on again: Box2D drops the body's contacts and looks for them
	// anew, now under the new rule.
	record->collisionEnabled = enabled;
	// This runs after the flag is stored, so the contacts found anew see the new value.
	record->body->SetEnabled(false);
	record->body->SetEnabled(true);
	// The script's world entry gets the flag as the number 1 or 0.
	record->worldEntry.setNumber("collisionEnabled", enabled ? 1.0f : 0.0f);
}

void GameLua::setLevelLimits(float xMin, float yMin, float xMax, float yMax)
{
	// Particle edges are recomputed only when particles exist, and they come from the script
	// globals rather than from the arguments. The arguments go only into the level limits stored
	// at the end.
	if (m_particles)
	{
		// The particles' edges come from the scripts' own globals, top and
		// bottom widened to the screen's shape.
		const gr::Context* context = getContext();
		// A context without height (headless, minimised) has no shape to
		// widen to.
		const float aspect =
			context->height() > 0 ? static_cast<float>(context->width()) / static_cast<float>(context->height()) : 1.0f;
		// Each edge is read from a script global and converted with toInt32.
		auto edge = [this](const char* global) { return lang::Math::toInt32(getNumber(global)); };
		// Widening adds (aspect·depth − depth)/2 to each side. With top 0, bottom 100 and aspect
		// 1.5, extra is toInt32(50)·0.5 = 25, giving -25 and 125. An aspect below 1 gives a
		// negative extra and narrows the range instead.
		auto widen = [aspect](int& top, int& bottom) {
			const float depth = static_cast<float>(bottom - top);
			const float extra = static_cast<float>(lang::Math::toInt32(aspect * depth - depth)) * 0.5f;
			top = lang::Math::toInt32(static_cast<float>(top) - extra);
			bottom = lang::Math::toInt32(static_cast<float>(bottom) + extra);
		};
		const int left = edge("levelLeftEdgePhysics");
		const int right = edge("levelRightEdgePhysics");
		int top = edge("levelTopEdgePhysics");
		int bottom = edge("levelBottomEdgePhysics");
		const int oldLeft = edge("oldLevelLeftEdgePhysics");
		const int oldRight = edge("oldLevelRightEdgePhysics");
		int oldTop = edge("oldLevelTopEdgePhysics");
		int oldBottom = edge("oldLevelBottomEdgePhysics");
		// Both the current and the old pair are widened alike. Left and right are passed on as
		// read.
		widen(top, bottom);
		widen(oldTop, oldBottom);
		particleLevelLimitsChanged(left, right, top, bottom, oldLeft, oldRight, oldTop, oldBottom);
		// The stored particle limits are the widened edges divided by PHYSICS_SCALE and converted
		// back to integers, in the order left, right, top, bottom.
		const int edges[4] = {left, right, top, bottom};
		for (int i = 0; i < 4; ++i)
			m_particleLimits[i] = lang::Math::toInt32(static_cast<float>(edges[i]) / PHYSICS_SCALE);
	}
	// The level limits are stored as integers whether or not particles exist.
	m_levelMinX = lang::Math::toInt32(xMin);
	m_levelMinY = lang::Math::toInt32(yMin);
	m_levelMaxX = lang::Math::toInt32(xMax);
	m_levelMaxY = lang::Math::toInt32(yMax);
}

float GameLua::getAngle(const std::string& name)
{
	RenderObjectData* record = getRenderObject(name);
	// Returns the record's cached angle, which setRotation keeps in [0, 2π), or 0 for an unknown
	// name.
	return record ? record->angle : 0.0f;
}

// Lua binding. Argument 1 is the name and 2 and 3 a point in the body's local frame. It pushes
// that point's world coordinates and returns 2; an unknown name gives 0, 0 whatever point was
// passed.
int GameLua::getWorldPoint(lua::LuaState* state)
{
	b2Body* body = getBody(state->toString(1));
	const b2Vec2 local(state->toNumber(2), state->toNumber(3));
	const b2Vec2 point = body ? body->GetWorldPoint(local) : b2Vec2(0.0f, 0.0f);
	state->pushNumber(point.x);
	state->pushNumber(point.y);
	return 2;
}

// The inverse of getWorldPoint: a world point goes in and the body-local coordinates come out,
// with 0, 0 for an unknown name.
int GameLua::getLocalPoint(lua::LuaState* state)
{
	b2Body* body = getBody(state->toString(1));
	const b2Vec2 world(state->toNumber(2), state->toNumber(3));
	const b2Vec2 point = body ? body->GetLocalPoint(world) : b2Vec2(0.0f, 0.0f);
	state->pushNumber(point.x);
	state->pushNumber(point.y);
	return 2;
}

void GameLua::setGameParameters(const lua::LuaTable& parameters)
{
	// Only a boolean deterministicPhysics changes the setting. A missing key or a value of another
	// type leaves the current value.
	if (parameters.isBoolean("deterministicPhysics"))
		m_deterministicPhysics = parameters.getBoolean("deterministicPhysics");
}

void GameLua::native_resizeRadius(const std::string& name, float radius, float density, float friction,
	float restitution)
{
	// The checks run in a fixed order: lock, finiteness, radius, then density. A NaN radius is
	// therefore met by the finiteness check before the radius test.
	requireUnlockedWorld("native_resizeRadius");
	requireFinite("native_resizeRadius", {radius, density, friction, restitution});
	// The negated comparison also fails for NaN. Any radius up to b2_linearSlop is refused.
	if (!(radius > b2_linearSlop))
		refuse("native_resizeRadius", lang::Format("a circle of radius {0} has no area", radius).format());
	if (density < 0.0f)
		refuse("native_resizeRadius", "density must not be negative");
	RenderObjectData* record = getRenderObject(name);
	if (!record)
		return;
	b2Body* body = record->body;
	// Box2D lists the newest fixture first; that is the one replaced.
	b2Fixture* newest = body->GetFixtureList();
	// An object with no fixture is refused rather than given a new one.
	if (!newest)
		refuse("native_resizeRadius", lang::Format("'{0}' has no shape to resize", name).format());
	// The radius is recorded before the fixture is swapped. Only the newest fixture is replaced;
	// any others on the body stay as they are.
	record->radius = radius;
	body->DestroyFixture(newest);
	b2CircleShape circle;
	circle.m_radius = radius;
	b2FixtureDef fixtureDef;
	fixtureDef.shape = &circle;
	fixtureDef.density = density;
	fixtureDef.friction = friction;
	fixtureDef.restitution = restitution;
	// The new fixture carries the record pointer in its user data.
	fixtureDef.userData.pointer = reinterpret_cast<std::uintptr_t>(record);
	body->CreateFixture(&fixtureDef);
}

void GameLua::native_setIsWater(const std::string& name, bool water)
{
	// Like the setters that follow, this stores one field and does nothing for an unknown name.
	if (RenderObjectData* record = getRenderObject(name))
		record->isWater = water;
}

void GameLua::native_setWaterDensity(const std::string& name, float density)
{
	if (RenderObjectData* record = getRenderObject(name))
		record->waterDensity = density;
}

void GameLua::native_setKeepOrientation(const std::string& name, bool keep)
{
	if (RenderObjectData* record = getRenderObject(name))
		record->keepOrientation = keep;
}

void GameLua::native_setTimeSinceCollision(const std::string& name, float seconds)
{
	if (RenderObjectData* record = getRenderObject(name))
		record->timeSinceCollision = seconds;
}

void GameLua::setRecordVelocity(const std::string& name, bool record)
{
	if (RenderObjectData* object = getRenderObject(name))
		object->recordVelocity = record;
}

void GameLua::setRevertGravity(const std::string& name, bool revert)
{
	if (RenderObjectData* record = getRenderObject(name))
		record->revertGravity = revert;
}

void GameLua::setRevertGravityWithMultiplier(const std::string& name, bool revert, float multiplier, float value)
{
	if (RenderObjectData* record = getRenderObject(name))
	{
		record->revertGravityWithMultiplier = revert;
		// The multiplier is stored negated: passing 2 stores -2.
		record->revertGravityMultiplier = -multiplier;
		record->revertGravityValue = value;
	}
}

// Pushes in the order minX, maxX, minY, maxY, which is not the argument order of setLevelLimits
// (xMin, yMin, xMax, yMax), and returns 4.
int GameLua::native_getLevelLimits(lua::LuaState* state)
{
	state->pushNumber(static_cast<float>(m_levelMinX));
	state->pushNumber(static_cast<float>(m_levelMaxX));
	state->pushNumber(static_cast<float>(m_levelMinY));
	state->pushNumber(static_cast<float>(m_levelMaxY));
	return 4;
}
