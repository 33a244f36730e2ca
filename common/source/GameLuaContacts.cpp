// Contacts and the collision rules: which objects touch at all, and what the
// start of a contact does (damage, destruction, score, bobbing, the scripts'
// collision callbacks) and the end of one (leaving volumes).
//
// Everything here runs while Box2D has the world locked (or walks its
// contact lists): every call into Lua goes through guardCallback, and the
// frame rethrows a failure once the step is over.

#include "GameLua.h"
#include <lang/Math.h>
#include <algorithm>
#include <cmath>

namespace
{

GameLua::RenderObjectData* recordOf(b2Fixture* fixture)
{
	return reinterpret_cast<GameLua::RenderObjectData*>(fixture->GetUserData().pointer);
}

void startBobbing(GameLua::RenderObjectData& record, float amplitude)
{
	record.isBobbing = true;
	record.bobInitialAmplitude = amplitude;
}

// set[field][material] of a damage-factor set; 1 when not a number.
float factorOf(const lua::LuaTable& set, const char* field, const std::string& material)
{
	if (!set.isTable(field))
		return 1.0f;
	const lua::LuaTable factors = set.getTable(field);
	return factors.isNumber(material) ? factors.getNumber(material) : 1.0f;
}

} // namespace

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
	const RenderObjectData* p = recordOf(fixtureA);
	const RenderObjectData* q = recordOf(fixtureB);
	if (!p || !q)
		return true;
	const bool killing = p->isKillingVolume || q->isKillingVolume;
	const bool destroyOnly = p->isDestroyOnly() || q->isDestroyOnly();
	if (killing && destroyOnly)
		return true;
	if (!p->collisionEnabled || !q->collisionEnabled)
		return false;
	if ((p->objectType == 7 && q->isFlyer) || (q->objectType == 7 && p->isFlyer))
		return false;
	if (killing && (p->ignoresKillingVolumes || q->ignoresKillingVolumes))
		return false;
	if (p->isDestroyOnly() && q->isDestroyOnly())
		return false;
	const bool flyer = p->isFlyer || q->isFlyer;
	const bool typeSix = p->objectType == 6 || q->objectType == 6;
	if (typeSix && flyer)
		return false;
	if ((p->ignoresImmovable && q->material == 5) || (q->ignoresImmovable && p->material == 5))
		return false;
	if (flyer || typeSix)
		return true;
	return (p->objectType == 5) == (q->objectType == 5);
}

bool GameLua::checkSensorContact(b2Fixture* sensor, b2Fixture* other)
{
	if (!sensor->IsSensor())
		return false;
	RenderObjectData* volume = recordOf(sensor);
	RenderObjectData* object = recordOf(other);
	if (!volume || !object)
		return false;
	switch (volume->objectType)
	{
	case 2:
		wake(other->GetBody());
		object->insideSensors.push_back(volume);
		object->worldEntry.setBoolean("insideGravity", true);
		break;
	case 3:
		wake(other->GetBody());
		object->insideSensors.push_back(volume);
		break;
	case 4:
		// A trigger goes when something solid touches it.
		if (!other->IsSensor())
			volume->destroyPending = true;
		break;
	default:
		break;
	}
	return volume->objectType >= 5 && volume->objectType <= 7 && !object->ignoresKillingVolumes;
}

void GameLua::BeginContact(b2Contact* contact)
{
	if (m_contactsMuted)
		return;
	b2Fixture* fixtureA = contact->GetFixtureA();
	b2Fixture* fixtureB = contact->GetFixtureB();
	RenderObjectData* a = recordOf(fixtureA);
	RenderObjectData* b = recordOf(fixtureB);
	if (!a || !b)
		return;

	const bool sensor = fixtureA->IsSensor() || fixtureB->IsSensor();
	// Whatever the scripts do here, the volume lists must follow Box2D's
	// contacts: the rules below run on.
	if (sensor)
		guardCallback([&] { call("enterCollision", a->name, b->name); });
	guardCallback([&] {
		const RenderObjectData* volume = nullptr;
		float volumeDamage = 0.0f;
		if (sensor)
		{
			const bool aDamages = checkSensorContact(fixtureA, fixtureB);
			const bool bDamages = checkSensorContact(fixtureB, fixtureA);
			if (!aDamages && !bDamages)
				return;
			lua::LuaTable blocks = m_blockTable.getTable("blocks");
			// When both damage, B's volume counts.
			for (const RenderObjectData* damaging : {aDamages ? a : nullptr, bDamages ? b : nullptr})
			{
				if (!damaging)
					continue;
				volume = damaging;
				volumeDamage = blocks.getTable(damaging->worldEntry.getString("definition")).getNumber("damage");
			}
		}
		if (m_editing)
			return;

		if (a->isFlyer && b->isFlyer)
		{
			// The faster one's momentum is the impact.
			b2Body* bodyA = fixtureA->GetBody();
			b2Body* bodyB = fixtureB->GetBody();
			const float speedA = bodyA->GetLinearVelocity().LengthSquared();
			const float speedB = bodyB->GetLinearVelocity().LengthSquared();
			const float impact = speedA > speedB ? bodyA->GetMass() * std::sqrt(speedA) / m_impactDivisor
												 : bodyB->GetMass() * std::sqrt(speedB) / m_impactDivisor;
			const float bob = std::min(0.1f, impact * 0.02f);
			for (RenderObjectData* flyer : {a, b})
				if (!flyer->noImpactBobbing && bob > flyer->bobAmplitude)
					startBobbing(*flyer, bob);
			call("flyerCollision", a->name, b->name, impact, 0.0f);
		}
		else if (a->isFlyer)
			flyerHitsObject(contact, a, b);
		else if (b->isFlyer)
			flyerHitsObject(contact, b, a);
		else if (!(volume && volume->isDestroyOnly()))
			blocksCollide(a, b, volume, volumeDamage);
	});
}

void GameLua::flyerHitsObject(b2Contact* contact, RenderObjectData* flyer, RenderObjectData* object)
{
	lua::LuaTable& flyerState = flyer->worldEntry;
	const lua::LuaTable factors =
		m_blockTable.getTable("damageFactors").getTable(flyerState.getString("damageFactors"));
	const std::string material = object->worldEntry.getString("material");
	const float damageMultiplier = factorOf(factors, "damageMultiplier", material);
	const float velocityMultiplier = factorOf(factors, "velocityMultiplier", material);
	const bool legacy = flyerState.isBoolean("useLegacyCollisionPath") && flyerState.getBoolean("useLegacyCollisionPath");

	b2Body* flyerBody = flyer->body;
	b2Body* objectBody = object->body;
	const float flyerMass = flyerBody->GetMass();
	const b2Vec2 flyerVelocity = flyerBody->GetLinearVelocity();
	const float impact = (damageMultiplier * flyerMass * flyerVelocity
		- objectBody->GetMass() * objectBody->GetLinearVelocity()).Length() / m_impactDivisor;

	removeBreakableJointsFromObject(object->name, impact);

	float reported = 0.0f;
	lua::LuaTable world = m_objects.getTable("world");
	if (world.isTable(object->name))
	{
		lua::LuaTable target = world.getTable(object->name);
		if (target.isNumber("strength"))
		{
			const float defence = target.isNumber("defence") ? target.getNumber("defence") : 0.0f;
			float damage = impact - defence;
			const lua::LuaTable definition = m_blockTable.getTable("blocks").getTable(flyerState.getString("definition"));
			// A homing flyer's first hit is a soft one.
			if (definition.getString("specialty") == "HOMING" && !flyerState.getBoolean("hasCollided"))
				damage *= 0.2f;
			reported = damage;
			if (damage > 0.0f)
			{
				const float strength = target.getNumber("strength");
				target.setNumber("strength", strength - damage);
				if (strength - damage <= 0.0f)
				{
					m_deadBlocks.setTable(object->name, target);
					// The flyer goes through with what the block did not take.
					// An impact of nothing (a negative defence) or a flyer
					// without mass takes nothing from it.
					if (legacy)
					{
						const float divisor = flyerMass * impact;
						const float kept =
							divisor > 0.0f ? std::min(1.0f, -1.75f * 10.0f * (strength - damage) / divisor) : 1.0f;
						const b2Vec2 velocity = kept * flyerVelocity;
						if (velocity.IsValid())
						{
							if (velocity.x != 0.0f || velocity.y != 0.0f)
								wake(flyerBody);
							flyerBody->SetLinearVelocity(velocity);
						}
					}
					else
					{
						const float kept =
							impact > 0.0f ? std::min(1.0f, (impact - strength) / impact * velocityMultiplier) : 1.0f;
						const b2Vec2 velocity = kept * flyerVelocity;
						if (velocity.IsValid())
						{
							flyer->pendingVelocityX = velocity.x;
							flyer->pendingVelocityY = velocity.y;
							flyer->hasPendingVelocity = true;
						}
					}
					contact->SetEnabled(false);
					reported = strength;
				}
			}
		}
	}

	const float bob = std::min(0.1f, impact * 0.02f);
	if (bob > flyer->bobAmplitude)
		startBobbing(*flyer, bob);
	if (object->bobDecay > 0.0f && bob > object->bobAmplitude)
		startBobbing(*object, bob);

	call("flyerCollision", flyer->name, object->name, impact, std::floor(reported));
	if (flyer->timeSinceCollision < 0.0f)
		flyer->timeSinceCollision = 0.0f;
}

void GameLua::blocksCollide(RenderObjectData* a, RenderObjectData* b, const RenderObjectData* volume, float volumeDamage)
{
	// The damage one object takes is multiplied by the factor its set has for the other's material.
	auto multiplierFor = [this](const RenderObjectData& object, const RenderObjectData& other) {
		if (!object.worldEntry.isString("damageFactors"))
			return 1.0f;
		const lua::LuaTable set =
			m_blockTable.getTable("damageFactors").getTable(object.worldEntry.getString("damageFactors"));
		return factorOf(set, "damageMultiplier", other.worldEntry.getString("material"));
	};
	const float multiplierA = multiplierFor(*a, *b);
	const float multiplierB = multiplierFor(*b, *a);

	float impact = volumeDamage;
	if (!volume)
	{
		const b2Body* bodyA = a->body;
		const b2Body* bodyB = b->body;
		impact = (bodyA->GetMass() * bodyA->GetLinearVelocity() - bodyB->GetMass() * bodyB->GetLinearVelocity()).Length()
			/ m_impactDivisor;
	}

	lua::LuaTable scores = getTable("scoreTable").getTable("blocks");
	const float base = scores.getNumber("score");
	float scoreDamage = 0.0f;

	// Strength goes down by whole points; a block that runs out is dead and
	// scores what it had left.
	auto damage = [&](RenderObjectData& object, float multiplier, float* dealt) {
		lua::LuaTable& state = object.worldEntry;
		if (!state.isNumber("strength"))
			return true;
		const bool hasDefence = state.isNumber("defence");
		const float defence = hasDefence ? state.getNumber("defence") : 0.0f;
		if (hasDefence && multiplier * impact < defence)
			return false;
		*dealt = multiplier * impact - defence;
		const float strength = state.getNumber("strength");
		const float left = strength - std::floor(*dealt);
		state.setNumber("strength", left);
		if (left <= 0.0f)
		{
			m_deadBlocks.setTable(object.name, state);
			scoreDamage += strength;
		}
		else
			scoreDamage += impact - defence;
		return true;
	};
	float dealtA = 0.0f;
	float dealtB = 0.0f;
	const bool damagedA = damage(*a, multiplierB, &dealtA);
	const bool damagedB = damage(*b, multiplierA, &dealtB);

	const float bob = std::min(0.1f, impact * 0.02f);
	for (RenderObjectData* object : {b, a})
		if (object->bobDecay > 0.0f && bob > object->bobAmplitude)
			startBobbing(*object, bob);

	const float dealt = damagedB ? dealtB : (damagedA ? dealtA : 0.0f);
	call("blockCollision", a->name, b->name, impact, damagedA || damagedB, false, std::floor(dealt));
	// The score read before the callback wins over what the callback wrote.
	if (scoreDamage > 0.0f)
		scores.setNumber("score", base + std::floor(scoreDamage)
			* static_cast<float>(lang::Math::toInt32(m_worldAttributes.getNumber("scoreDamageMultiplier"))));
}

void GameLua::EndContact(b2Contact* contact)
{
	b2Fixture* fixtureA = contact->GetFixtureA();
	b2Fixture* fixtureB = contact->GetFixtureB();
	RenderObjectData* a = recordOf(fixtureA);
	RenderObjectData* b = recordOf(fixtureB);
	if (!a || !b)
		return;
	wake(fixtureA->GetBody());
	wake(fixtureB->GetBody());
	if (!fixtureA->IsSensor() && !fixtureB->IsSensor())
		return;
	// Also while a level loads or the editor runs; not while bodies are
	// being destroyed in a walk of Box2D's lists.
	if (m_silentContactEnds == 0)
	{
		++m_reportingContactEnds;
		guardCallback([&] { call("exitCollision", a->name, b->name); });
		--m_reportingContactEnds;
	}
	// Whatever the scripts did, the volume lists stay right.
	sensorEndContact(fixtureA, fixtureB);
	sensorEndContact(fixtureB, fixtureA);
}

void GameLua::sensorEndContact(b2Fixture* sensor, b2Fixture* other)
{
	if (!sensor->IsSensor())
		return;
	RenderObjectData* volume = recordOf(sensor);
	RenderObjectData* object = recordOf(other);
	if (!volume || !object)
		return;
	std::vector<RenderObjectData*>& inside = object->insideSensors;
	auto found = std::find(inside.begin(), inside.end(), volume);
	if (found != inside.end())
		inside.erase(found);
	if (inside.empty())
		object->worldEntry.setBoolean("insideGravity", false);

	if (!volume->isKillingVolume || object->isKillingVolume)
		return;
	if (object->isFlyer)
		object->worldEntry.setBoolean("killingVolumeRemovalTimerEnabled", true);
	else if (object->destroyedOnVolumeExit)
	{
		other->GetBody()->SetLinearDamping(100.0f);
		object->destroyPending = true;
	}
	else if (object->stopsOnVolumeExit)
	{
		// By name: an object on its way out has no name any more.
		if (RenderObjectData* named = findRenderObject(object->name))
		{
			if (named->body->GetType() != b2_staticBody)
				named->body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
			named->body->SetLinearDamping(100.0f);
		}
	}
}

void GameLua::PreSolve(b2Contact*, const b2Manifold*)
{
}

void GameLua::PostSolve(b2Contact*, const b2ContactImpulse*)
{
}

void GameLua::forgetVolume(RenderObjectData* volume)
{
	for (const auto& entry : m_renderObjects)
	{
		std::vector<RenderObjectData*>& inside = entry.second->insideSensors;
		inside.erase(std::remove(inside.begin(), inside.end(), volume), inside.end());
	}
}
