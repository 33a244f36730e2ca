/*
 * Runs the scripted particle system. The scripts call native_addParticlesWithMode, which takes a
 * kind from the cache or from particleTable.particles, folds the call's overrides into it and
 * appends a batch of randomised ParticleData to m_particles. update then ages, moves, scales and
 * animates every particle, drops the expired ones and releases sprite holders that no particle
 * shares any more. draw renders one layer at a time. Each particle holds a reference to its kind
 * and to a HeldSprite from m_heldSprites, so emptying the kind cache or reloading sprites leaves
 * live particles drawable.
 */
#include "Particles.h"
#include "RenderAngle.h"
#include <game/Anchor.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Math.h>
#include <lang/log.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <math/RandomUtil.h>
#include <algorithm>
#include <cmath>

namespace
{

// The scripts give every angle in degrees; definition and applyOverrides multiply by this, so the
// spawn and update code works only in radians.
const float DEGREES_TO_RADIANS = 0.017453292f;
/** Above this many live particles a spawn is halved... */
const float SOFT_LIMIT = 60.0f;
/** ...and none goes beyond this many. */
const float HARD_LIMIT = 1000.0f;
// Compared exactly, so only a lifetime of exactly -1 is endless; any other negative lifetime
// expires on the first update.
const float ENDLESS = -1.0f;
const game::Anchor AT_PIVOT{game::Anchor::VPIVOT, game::Anchor::HPIVOT};

// A number of the scripts' table, or the fallback when it holds none.
float numberOr(const lua::LuaTable& t, const char* key, float fallback)
{
	// A missing or non-number key gives the fallback, unlike the plain getNumber reads in
	// definition.
	return t.isNumber(key) ? t.getNumber(key) : fallback;
}

// Only a boolean counts as a flag.
bool flag(const lua::LuaTable& t, const char* key)
{
	// A missing key, or a value of any other type (a string "true", a number), counts as false.
	return t.isBoolean(key) && t.getBoolean(key);
}

bool isInGameMode(int mode)
{
	return mode == ParticleData::DRAW_MODE_INGAME_FOREGROUND || mode == ParticleData::DRAW_MODE_INGAME_BACKGROUND;
}

} // namespace

// m_random starts as math::RandomUtil::random; setRandomSource can replace it before any spawn.
Particles::Particles(lua::LuaState* state, lua::LuaObject* game, game::Resources* resources, const std::string& name,
	float physicsScale) :
	lua::LuaObject(state),
	m_game(game),
	m_resources(resources),
	m_physicsScale(physicsScale),
	m_random(&math::RandomUtil::random)
{
	registerLuaMethod("native_addParticlesWithMode", this, &Particles::native_addParticlesWithMode);
	// The object is reachable from the scripts only after this, and the method registered above
	// must already be in place by then.
	state->globals().setTable(name, *this);
}

Particles::~Particles()
{
}

ParticleSystemData& Particles::definition(const std::string& name)
{
	auto cached = m_definitions.find(name);
	if (cached != m_definitions.end())
		return *cached->second;

	// The table is read once per name; later spawns use the cached kind until clearParticleCache
	// empties the cache.
	const lua::LuaTable t = m_game->getTable("particleTable").getTable("particles").getTable(name);
	lang::Ptr<ParticleSystemData> kind = new ParticleSystemData;
	kind->name = name;
	const lua::LuaTable sprites = t.getTable("sprites");
	const int count = sprites.size();
	// The sprite list is 1-based, as Lua arrays are, so i runs from 1 to the table's size.
	for (int i = 1; i <= count; ++i)
		kind->sprites.push_back(sprites.getString(i));
	// Only the exact string "lifeTime" turns animation on; any other value picks one random sprite
	// per particle.
	kind->animation = t.isString("animation") && t.getString("animation") == "lifeTime";
	kind->background = flag(t, "background");
	kind->useAngleFromSpawner = flag(t, "useAngleFromSpawner");
	kind->ignoreLimits = flag(t, "ignoreLimits");
	kind->minVel = t.getNumber("minVel");
	kind->maxVel = t.getNumber("maxVel");
	kind->minAngleVel = t.getNumber("minAngleVel");
	kind->maxAngleVel = t.getNumber("maxAngleVel");
	kind->minScaleBegin = t.getNumber("minScaleBegin");
	kind->maxScaleBegin = t.getNumber("maxScaleBegin");
	kind->minScaleEnd = t.getNumber("minScaleEnd");
	kind->maxScaleEnd = t.getNumber("maxScaleEnd");
	kind->lifeTime = t.getNumber("lifeTime");
	kind->gravityX = t.getNumber("gravityX");
	kind->gravityY = t.getNumber("gravityY");
	kind->minAngleEmitter = t.getNumber("minAngleEmitter") * DEGREES_TO_RADIANS;
	kind->maxAngleEmitter = t.getNumber("maxAngleEmitter") * DEGREES_TO_RADIANS;
	kind->minAngle = t.getNumber("minAngle") * DEGREES_TO_RADIANS;
	kind->maxAngle = t.getNumber("maxAngle") * DEGREES_TO_RADIANS;
	kind->emitAreaScaleX = numberOr(t, "emitAreaScaleX", 1.0f);
	kind->emitAreaScaleY = numberOr(t, "emitAreaScaleY", 1.0f);
	// The cache holds one reference; each spawned particle takes another through p.definition.
	return *(m_definitions[name] = kind);
}

void Particles::applyOverrides(const lua::LuaTable& call, ParticleSystemData& kind)
{
	static const struct
	{
		const char* key;
		float ParticleSystemData::*value;
		bool angle;
	} overrides[] = {
		{"gravityX", &ParticleSystemData::gravityX, false},
		{"gravityY", &ParticleSystemData::gravityY, false},
		{"minVel", &ParticleSystemData::minVel, false},
		{"maxVel", &ParticleSystemData::maxVel, false},
		{"minAngleVel", &ParticleSystemData::minAngleVel, false},
		{"maxAngleVel", &ParticleSystemData::maxAngleVel, false},
		{"minScaleBegin", &ParticleSystemData::minScaleBegin, false},
		{"maxScaleBegin", &ParticleSystemData::maxScaleBegin, false},
		{"minScaleEnd", &ParticleSystemData::minScaleEnd, false},
		{"maxScaleEnd", &ParticleSystemData::maxScaleEnd, false},
		{"minAngleEmitter", &ParticleSystemData::minAngleEmitter, true},
		{"maxAngleEmitter", &ParticleSystemData::maxAngleEmitter, true},
		{"minAngle", &ParticleSystemData::minAngle, true},
		{"maxAngle", &ParticleSystemData::maxAngle, true},
		{"lifeTime", &ParticleSystemData::lifeTime, false},
	};
	// Each number the call gives overwrites the cached kind for good, so a later spawn without
	// that key keeps the overridden value; angle entries are converted from degrees like the
	// table's own.
	for (const auto& o : overrides)
		if (call.isNumber(o.key))
			kind.*o.value = call.getNumber(o.key) * (o.angle ? DEGREES_TO_RADIANS : 1.0f);
}

int Particles::native_addParticlesWithMode(lua::LuaState* state)
{
	// The table is the last argument, whether the call came with a dot or a colon.
	const lua::LuaTable call = state->toTable(-1);
	const std::string name = call.getString("definitionName");
	float amount = call.getNumber("amount");
	const float x = call.getNumber("x");
	const float y = call.getNumber("y");
	const float w = call.getNumber("w");
	const float h = call.getNumber("h");
	const float angle = call.getNumber("angle");
	// A mode of 0, or a missing one, leaves the layer to the kind's background flag.
	const int mode = lang::Math::toInt32(call.getNumber("mode"));

	ParticleSystemData& kind = definition(name);
	// Overrides are stored even when the kind has no sprites and the spawn stops below.
	applyOverrides(call, kind);
	// Nothing to show: a kind without sprites spawns nothing.
	if (kind.sprites.empty())
		return 0;

	if (!kind.ignoreLimits)
	{
		const float live = static_cast<float>(m_particles.size());
		// Example: with 50 live and 20 asked, 70 passes the soft limit and 10 spawn; with 990 live
		// and 40 asked, 20 remain after halving, then 1010 passes the hard limit and only 10
		// spawn.
		if (live + amount > SOFT_LIMIT)
			amount *= 0.5f;
		if (live + amount > HARD_LIMIT)
			amount = HARD_LIMIT - live;
	}
	// Also stops when the hard limit is already reached and amount turned zero or negative.
	if (!(amount > 0.0f))
		return 0;

	const float cosAngle = std::cos(angle);
	const float sinAngle = std::sin(angle);
	const float spawnerAngle = kind.useAngleFromSpawner ? angle : 0.0f;
	const int spriteCount = static_cast<int>(kind.sprites.size());
	// A fractional amount rounds up: 2.5 spawns three.
	for (int i = 0; static_cast<float>(i) < amount; ++i)
	{
		ParticleData p;
		p.definitionName = name;
		p.definition = &kind;
		const float offsetX = (random() - 0.5f) * w * kind.emitAreaScaleX;
		const float offsetY = (random() - 0.5f) * h * kind.emitAreaScaleY;
		// The random offset inside the w by h area is rotated by the spawn angle. Example: w =
		// 100, random 0.75, angle 0 gives an offsetX of 25 times emitAreaScaleX.
		p.x = x + offsetX * cosAngle - offsetY * sinAngle;
		p.y = y + offsetX * sinAngle + offsetY * cosAngle;
		const float direction =
			kind.minAngleEmitter + (kind.maxAngleEmitter - kind.minAngleEmitter) * random() + spawnerAngle;
		const float speed = kind.minVel + (kind.maxVel - kind.minVel) * random();
		p.vx = speed * std::cos(direction);
		p.vy = speed * std::sin(direction);
		p.angle = kind.minAngle + (kind.maxAngle - kind.minAngle) * random() + spawnerAngle;
		p.angleSpeed = kind.minAngleVel + (kind.maxAngleVel - kind.minAngleVel) * random();
		p.scaleBegin = kind.minScaleBegin + (kind.maxScaleBegin - kind.minScaleBegin) * random();
		p.scaleEnd = kind.minScaleEnd + (kind.maxScaleEnd - kind.minScaleEnd) * random();
		p.scale = p.scaleBegin;
		p.age = 0.0f;
		p.lifetime = kind.lifeTime;
		p.frame = 1;
		p.animated = kind.animation;
		// A nonzero mode from the call always wins; otherwise background chooses between the two
		// in-game layers.
		p.drawMode = mode != 0 ? mode
			: kind.background ? ParticleData::DRAW_MODE_INGAME_BACKGROUND
							  : ParticleData::DRAW_MODE_INGAME_FOREGROUND;
		int index = 0;
		if (!p.animated)
		{
			// random() narrows a double to float, so a value just below 1 can become 1.0f and make
			// index equal spriteCount; the check below maps that case to the first sprite.
			index = static_cast<int>(random() * static_cast<float>(spriteCount));
			if (index >= spriteCount)
				index = 0;
		}
		p.spriteName = kind.sprites[static_cast<std::size_t>(index)];
		// Resolved at spawn so that draw never looks names up; a name the registry lacks leaves
		// both pointers null and draw logs it.
		resolveSprite(p);
		m_particles.push_back(std::move(p));
	}
	return 0;
}

void Particles::resolveSprite(ParticleData& particle)
{
	particle.sprite = m_resources->getSprite(particle.spriteName);
	// A plain sprite wins when both registries know the name, so at most one of the two pointers
	// is set.
	particle.composite = particle.sprite ? nullptr : m_resources->getCompoSprite(particle.spriteName);
	if (!particle.sprite && !particle.composite)
	{
		particle.held = nullptr;
		return;
	}
	// Pointer identity is safe here: the holder keeps the old sprite alive,
	// so a reloaded one cannot take its address.
	lang::Ptr<HeldSprite>& held = m_heldSprites[particle.spriteName];
	// The holder is replaced when the registry now returns another sprite for the name, so
	// particles spawned later show the new one while older particles keep their own holder.
	if (!held || held->sprite() != particle.sprite || held->compoSprite() != particle.composite)
		held = HeldSprite::hold(particle.sprite, particle.composite);
	particle.held = held;
}

void Particles::releaseUnusedSprites()
{
	for (auto it = m_heldSprites.begin(); it != m_heldSprites.end();)
	{
		// A count of 1 means only this map still holds the holder, so no particle shows that
		// sprite.
		if (it->second->referenceCount() == 1)
			it = m_heldSprites.erase(it);
		else
			++it;
	}
}

void Particles::update(float step, bool inGame, gr::Context* context)
{
	// Example: a screen 1536 pixels high moves menu particles twice as far per second as a
	// 768-pixel screen.
	const float motion = inGame ? 1.0f : static_cast<float>(context->height()) / 768.0f;
	const float left = static_cast<float>(m_levelEdges[0]);
	const float right = static_cast<float>(m_levelEdges[1]);
	const float top = static_cast<float>(m_levelEdges[2]);
	const float bottom = static_cast<float>(m_levelEdges[3]);
	// One pass that keeps the survivors in order: the same as removing each
	// expired particle on its own, without shifting the rest every time.
	std::size_t kept = 0;
	for (std::size_t i = 0; i < m_particles.size(); ++i)
	{
		ParticleData& p = m_particles[i];
		p.age += step;
		const bool endless = p.lifetime == ENDLESS;
		// An expired particle is skipped before the move and so is not copied to the kept slots:
		// this removes it.
		if (!endless && p.age > p.lifetime)
			continue;

		const ParticleSystemData& kind = *p.definition;
		p.vx += kind.gravityX * step;
		p.vy += kind.gravityY * step;
		p.x += motion * p.vx * step;
		p.y += motion * p.vy * step;
		p.angle += p.angleSpeed * step;

		// A lifetime of 0 survives only an update of no time: it is at its start.
		const float k = endless ? -p.age : p.lifetime != 0.0f ? p.age / p.lifetime : 0.0f;
		p.scale = p.scaleBegin + (p.scaleEnd - p.scaleBegin) * k;

		if (p.animated && !kind.sprites.empty())
		{
			const int count = static_cast<int>(kind.sprites.size());
			// Example: four sprites, age 0.3 of a lifetime of 1: k is 0.3, ceil(1.2) is 2, and the
			// particle shows the second sprite. At age 0 the ceiling is 0 and the clamp gives
			// frame 1.
			const int step = lang::Math::toInt32(std::ceil(k * static_cast<float>(count)));
			const int frame = std::min(count, std::max(1, step));
			if (frame != p.frame)
			{
				p.spriteName = kind.sprites[static_cast<std::size_t>(frame - 1)];
				resolveSprite(p);
				p.frame = frame;
			}
		}

		if (endless)
		{
			// Only one edge is handled per update, x before y, so a particle past two edges wraps
			// on the second axis in a later update.
			if (p.x < left)
				p.x = right;
			else if (p.x > right)
				p.x = left;
			else if (p.y > bottom)
				p.y = top;
			else if (p.y < top)
				p.y = bottom;
		}

		if (kept != i)
			m_particles[kept] = std::move(p);
		++kept;
	}
	m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(kept), m_particles.end());
	// Run after the pass, so holders of removed particles and of sprites changed by animation are
	// released in the same update.
	releaseUnusedSprites();
}

void Particles::draw(gr::Context* context, int mode)
{
	gr::RenderState2D& state = context->getRenderState2D();
	const bool inGame = isInGameMode(mode);
	for (const ParticleData& p : m_particles)
	{
		// An in-game mode draws only the particles of that mode; any other mode draws every
		// particle whose mode is not in-game.
		if (inGame ? p.drawMode != mode : isInGameMode(p.drawMode))
			continue;
		if (!p.sprite && !p.composite)
		{
			lang::log::log("", __FILE__, __func__, __LINE__, lang::log::ERROR, "Particle sprite is missing for %s",
				p.definitionName.c_str());
			continue;
		}
		// Positions are divided by the scale: a particle shrunk to nothing has no size and no place.
		const float s = inGame ? p.scale : p.scale * m_menuScale;
		if (s == 0.0f)
			continue;
		if (inGame)
		{
			// The translation and the position are both divided by s because s is also set as the
			// render state's scale.
			state.translation[0] = -m_cameraLeft / s;
			state.translation[1] = -m_cameraTop / s;
			state.scale[0] = s * m_worldScale;
			state.scale[1] = s * m_worldScale;
		}
		else
		{
			state.scale[0] = s;
			state.scale[1] = s;
		}
		setRenderAngle(state, p.angle);
		if (p.sprite)
		{
			state.pivot[0] = static_cast<float>(p.sprite->getPivotX());
			state.pivot[1] = static_cast<float>(p.sprite->getPivotY());
			p.sprite->draw(context, p.x / s, p.y / s, AT_PIVOT);
		}
		else
			p.composite->draw(context, p.x / s, p.y / s, AT_PIVOT);
	}
	// Leaves the default state for whatever draws next, whichever branch the last particle took.
	context->setRenderState2D(gr::RenderState2D());
}

void Particles::setMenuScale(float scale)
{
	// Zero, negative and very large values are ignored and the previous scale stays.
	if (scale > 0.0f && scale < 100.0f)
		m_menuScale = scale;
}

void Particles::clearAll()
{
	m_particles.clear();
	releaseUnusedSprites();
}

void Particles::clearWithType(int mode)
{
	m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
						  [mode](const ParticleData& p) { return p.drawMode == mode; }),
		m_particles.end());
	releaseUnusedSprites();
}

void Particles::clearParticleCache()
{
	m_definitions.clear();
}

void Particles::levelLimitsChanged(float left, float right, float top, float bottom, float oldLeft, float oldRight,
	float oldTop, float oldBottom)
{
	// The old edges arrive in physics units and are divided by S to find the centre.
	const float S = m_physicsScale;
	const float centreX = oldLeft / S + (oldRight / S - oldLeft / S) * 0.5f;
	const float centreY = oldTop / S + (oldBottom / S - oldTop / S) * 0.5f;
	// An old level without width or height (its edges never set) gives no
	// ratio to scale by: that axis stays as it is.
	const float oldWidth = oldRight - oldLeft;
	const float oldHeight = oldBottom - oldTop;
	for (ParticleData& p : m_particles)
	{
		if (p.lifetime != ENDLESS)
			continue;
		if (oldWidth != 0.0f)
			p.x = centreX + (p.x - centreX) * (right - left) / oldWidth;
		if (oldHeight != 0.0f)
			p.y = centreY + (p.y - centreY) * (bottom - top) / oldHeight;
	}
}

void Particles::setCamera(float left, float top, float worldScale)
{
	m_cameraLeft = left;
	m_cameraTop = top;
	m_worldScale = worldScale;
}

void Particles::setLevelEdges(const int edges[4])
{
	std::copy(edges, edges + 4, m_levelEdges);
}
