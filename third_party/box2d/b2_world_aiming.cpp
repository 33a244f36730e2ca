// The game's two extra operations on Box2D's world, used by the flight
// prediction. They are declared in b2_world.h by third_party/box2d.cmake and
// reach into b2Body's private state, which b2World may do as its friend.
#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <cmath>

void b2World::ClearBodyForces(b2Body* body)
{
	body->m_force.SetZero();
	body->m_torque = 0.0f;
}

// Moves one body on its own, as if nothing else were in the world: no
// contacts, joints, broad-phase update or listeners, so a prediction can run
// many steps ahead without disturbing the real simulation. The iteration
// counts are part of the signature only.
void b2World::StepForAiming(float dt, int32 velocityIterations, int32 positionIterations, b2Body* body)
{
	B2_NOT_USED(velocityIterations);
	B2_NOT_USED(positionIterations);
	// Written so that NaN does nothing either.
	if (!(dt > 0.0f))
		return;

	// Per-step limits: 2 units of travel and a quarter turn.
	const float maxTravel = 2.0f;
	const float maxTravelSquared = 4.0f;
	const float maxTurn = 1.5707964f;
	const float maxTurnSquared = 2.4674013f;

	// The prediction ignores the body's gravity scale on purpose.
	b2Vec2 v = body->m_linearVelocity + dt * (m_gravity + body->m_invMass * body->m_force);
	float w = body->m_angularVelocity + dt * body->m_invI * body->m_torque;

	v *= b2Clamp(1.0f - dt * body->m_linearDamping, 0.0f, 1.0f);
	w *= b2Clamp(1.0f - dt * body->m_angularDamping, 0.0f, 1.0f);

	const b2Vec2 travel = dt * v;
	const float travelSquared = b2Dot(travel, travel);
	if (travelSquared > maxTravelSquared)
		v *= maxTravel / std::sqrt(travelSquared);
	const float turn = dt * w;
	if (turn * turn > maxTurnSquared)
		w *= maxTurn / std::fabs(turn);
	body->m_linearVelocity = v;
	body->m_angularVelocity = w;

	b2Sweep& sweep = body->m_sweep;
	sweep.c0 = sweep.c;
	sweep.a0 = sweep.a;
	sweep.c += dt * v;
	sweep.a += dt * w;

	// Rotation from single-precision sine and cosine, origin from the centre.
	body->SynchronizeTransform();
}
