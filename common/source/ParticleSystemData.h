#ifndef PARTICLESYSTEMDATA_H
#define PARTICLESYSTEMDATA_H

#include <lang/Object.h>
#include <string>
#include <vector>

/**
 * One particle kind, read from the scripts' table particleTable.particles.
 * Angles are kept in radians. Spawn calls may override most values, and
 * the change stays for every later spawn of the kind.
 *
 * Shared: the particle system's cache holds one reference and every live
 * particle of the kind another, so that emptying the cache (the editor
 * does it while particles fly) leaves no particle without its kind.
 */
struct ParticleSystemData : public lang::Object
{
	std::string name;
	/** Sprite or composite-sprite names. */
	std::vector<std::string> sprites;
	/** The particles step through the sprites over their lifetime. */
	bool animation = false;
	/** Drawn behind the level unless the spawn call names a layer. */
	bool background = false;
	/** World pixels per second. */
	float minVel = 0.0f;
	float maxVel = 0.0f;
	/** The spawn call's angle turns the emission direction and the rotation. */
	bool useAngleFromSpawner = false;
	/** Radians per second. */
	float minAngleVel = 0.0f;
	float maxAngleVel = 0.0f;
	float minScaleBegin = 0.0f;
	float maxScaleBegin = 0.0f;
	float minScaleEnd = 0.0f;
	float maxScaleEnd = 0.0f;
	/** Seconds; -1: endless. */
	float lifeTime = 0.0f;
	/** World pixels per second squared. */
	float gravityX = 0.0f;
	float gravityY = 0.0f;
	float minAngleEmitter = 0.0f;
	float maxAngleEmitter = 0.0f;
	float minAngle = 0.0f;
	float maxAngle = 0.0f;
	/** Spawn calls of the kind pass the count limits by. */
	bool ignoreLimits = false;
	float emitAreaScaleX = 1.0f;
	float emitAreaScaleY = 1.0f;
};

#endif
