// Gravity fields and water bodies: the force a volume exerts on each object
// inside it, once per fixed step before the world steps.

#include "GameLua.h"
#include <lang/Math.h>
#include <algorithm>
#include <cmath>

namespace
{

// Box2D would take any number, and one NaN spreads through a whole island.
void applyForce(b2Body* body, const b2Vec2& force, const b2Vec2& point)
{
	if (force.IsValid() && point.IsValid())
		body->ApplyForce(force, point, true);
}

// The body that forces act on: dynamic ones only.
b2Body* movableBody(const GameLua::RenderObjectData* object)
{
	b2Body* body = object->body;
	return body && body->GetType() == b2_dynamicBody ? body : nullptr;
}

} // namespace

void GameLua::applySensorForceToObject(RenderObjectData* sensor, RenderObjectData* object)
{
	if (sensor->sensorGravityMask >= 0 && object->gravityCategory >= 0
		&& (sensor->sensorGravityMask & object->gravityCategory) == 0)
		return;
	if (sensor->objectType != 2)
		return;
	if (sensor->isWater)
	{
		applyWaterSensorForceToObject(sensor, object);
		return;
	}
	b2Body* body = movableBody(object);
	if (!body || !sensor->body)
		return;

	const b2Vec2 position = body->GetPosition();
	const b2Vec2 source = sensor->body->GetPosition();
	b2Vec2 direction;
	float ratio;
	if (sensor->sensorRange > -1.0f)
	{
		// A field without extent has no strength anywhere.
		if (sensor->sensorRange == 0.0f)
			return;
		direction = source - position;
		ratio = direction.Length() / sensor->sensorRange;
	}
	else
	{
		const float length = sensor->sensorLength;
		if (length == 0.0f)
			return;
		// The field pulls along its own up axis; its strength falls with the
		// distance from the source line half its length above its centre.
		const double angle = sensor->body->GetAngle();
		const double upX = -std::sin(angle);
		const double upY = std::cos(angle);
		const double dx = source.x + length / 2.0 * upX - position.x;
		const double dy = source.y + length / 2.0 * upY - position.y;
		ratio = static_cast<float>(std::sqrt(dx * dx + dy * dy) / length);
		direction.Set(static_cast<float>(upX), static_cast<float>(upY));
	}

	const float minimum = sensor->sensorMinimumForce;
	const float maximum = sensor->sensorMaximumForce;
	float strength = (maximum - ratio * (maximum - minimum)) * body->GetMass() * 0.1f;
	if (direction.Normalize() < b2_epsilon)
		return;

	if (object->isFlyer)
	{
		// A flyer in flight feels the field more, and after its first hit
		// the extra pull fades away.
		if (object->timeSinceCollision < 0.0f)
			strength *= m_gravityForceMultiplier;
		else
		{
			const float multiplier = m_gravityForceMultiplier - 1.3f * object->timeSinceCollision;
			if (multiplier > 1.0f)
				strength *= multiplier;
		}
		applyForce(body, strength * direction, position);
	}
	else if (object->revertGravity)
		applyForce(body, -0.1f * (strength * direction), position);
	else if (object->revertGravityWithMultiplier)
	{
		if (body->GetLinearVelocity().Length() < object->revertGravityValue)
			applyForce(body, object->revertGravityMultiplier * (strength * direction), position);
	}
	else
		applyForce(body, strength * direction, position);
}

void GameLua::applyWaterSensorForceToObject(RenderObjectData* sensor, RenderObjectData* object)
{
	b2Body* body = movableBody(object);
	const float range = sensor->sensorRange;
	// Water without extent holds nothing.
	if (!body || !sensor->body || range == 0.0f)
		return;

	const b2Vec2 position = body->GetPosition();
	b2Vec2 direction = sensor->body->GetPosition() - position;
	const float distance = std::min(range, direction.Length());
	const float ratio = distance / range;
	const float force = sensor->sensorMaximumForce - ratio * (sensor->sensorMaximumForce - sensor->sensorMinimumForce);
	// Denser than the water: pulled to the middle; lighter: pushed out.
	float buoyancy = force * (object->waterDensity - sensor->waterDensity) * body->GetMass() * 0.1f;
	const bool hasDirection = direction.Normalize() >= b2_epsilon;
	const bool flying = object->isFlyer && object->timeSinceCollision < 0.0f;
	const float angle = body->GetAngle();

	b2Vec2 offset(0.0f, 0.0f);
	if (flying)
		buoyancy *= m_waterForceMultiplier;
	else
	{
		// Near the surface the lift fades out and acts off-centre along the
		// object's long axis, which turns it.
		const float band = std::min(range, 1.5f);
		if (distance > range - band)
		{
			const float depth = (range - distance) / band;
			buoyancy *= depth;
			const float axisAngle = object->width < object->height ? angle + lang::Math::PI * 0.5f : angle;
			const b2Vec2 axis(std::cos(axisAngle), std::sin(axisAngle));
			offset = (b2Dot(direction, axis) * (1.0f - depth)) * axis;
		}
	}
	if (object->keepOrientation)
	{
		// Below the centre in the body's frame: the object rights itself.
		offset.Set(0.25f * std::cos(angle - lang::Math::PI * 0.5f), 0.25f * std::sin(angle - lang::Math::PI * 0.5f));
	}
	const float longer = std::max(object->width, object->height);
	const float shorter = std::min(object->width, object->height);
	offset *= object->rollingSound ? 1.0f : 0.25f * (longer / shorter);
	// A shape without a side has no long axis to act along.
	if (!offset.IsValid())
		offset.SetZero();

	const b2Vec2 velocity = body->GetLinearVelocity();
	if (hasDirection && (flying || b2Dot(velocity, direction) > -15.0f))
		applyForce(body, buoyancy * direction, position + offset);

	const float drag = flying ? body->GetMass() * 0.4f : body->GetMass();
	applyForce(body, -drag * velocity, position);
}
