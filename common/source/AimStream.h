#ifndef AIMSTREAM_H
#define AIMSTREAM_H

#include <lang/Object.h>
#include <math/float2.h>
#include <string>
#include <vector>

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}

/**
 * The aiming aid: a row of sprites flowing along the predicted flight path
 * of the flyer being aimed. They are spawned at the launch end at a fixed
 * interval, move along the path at a fixed speed in path points per second
 * and shrink on the way, from 1.2 times their size at the start to 0.2 at
 * the end. The game core gives it the path, moves it every frame and draws
 * it with its camera (a View).
 */
class AimStream : public lang::Object
{
public:
	enum STREAMTYPE
	{
		/** Particles along the path. */
		STREAMTYPE_PARTICLES = 0,
	};

	struct StreamParticle
	{
		/** In path points from the first real point. */
		float position;
		float angle;
		float scale;
	};

	static constexpr float DEFAULT_SPAWN_INTERVAL = 0.6f;
	static constexpr float DEFAULT_SPEED = 4.0f;
	/** At most one particle per frame at 60 frames a second. */
	static constexpr float MIN_SPAWN_INTERVAL = 1.0f / 60.0f;
	/** A particle crosses a path of 24 points within four minutes. */
	static constexpr float MIN_SPEED = 0.1f;

	/** The camera the stream is drawn with: the game core's, taken as it draws. */
	struct View
	{
		/** The top-left corner of the screen in world pixels. */
		float topLeftX;
		float topLeftY;
		float worldScale;
		/** The scripts' physics simulation scale: a path point times it is a place in the world. */
		float physicsScale;
	};

	/** Draws into context with the sprites of resources. */
	AimStream(gr::Context* context, const game::Resources* resources);
	~AimStream() override;

	/**
	 * A path of fewer than 4 points changes nothing. Otherwise the path
	 * replaces the stored one (its end points doubled, as the curve through
	 * it needs a point before and after each segment) and the particles past
	 * its end go at once.
	 */
	void setStream(const std::vector<math::float2>& path, STREAMTYPE type);
	bool isStreamReady() const;
	void setStreamSprite(const std::string& name);
	/** Switching spawning on fills the path with evenly spaced particles first. */
	void setSpawningEnabled(bool enabled);
	/** No path, no particles, no spawning. */
	void disableStream();
	/**
	 * Seconds between two spawned particles, and their speed in path points
	 * per second. A value that is not above 0 (or not finite) gives the
	 * default: with it the stream would spawn or pile up particles without
	 * end. Very small ones are raised to the floors below for the same reason.
	 */
	void setSpawnInterval(float seconds);
	void setSpeed(float pointsPerSecond);

	/** Particles spaced as if the stream had been spawning for a while. */
	void populateStream();
	/** Moves, shrinks, drops at the end and, while spawning, spawns at the start. */
	void update(float dt);
	/** Drops the newest particles, those within that fraction of the path from its start. */
	void clearParticlesFromStream(float fraction);
	/** Draws every particle on the path with the camera; the render state keeps the last particle's. */
	void draw(const View& view);

private:
	/** Tests read and set the stream's state through it. */
	friend class AimStreamInspector;

	gr::Context* m_context;
	const game::Resources* m_resources;
	float m_spriteSize = 20.0f;
	STREAMTYPE m_streamType = STREAMTYPE_PARTICLES;
	/** The path in physics units, first and last point doubled. */
	std::vector<math::float2> m_points;
	float m_spawnInterval = DEFAULT_SPAWN_INTERVAL;
	float m_spawnCountdown = 0.0f;
	float m_speed = DEFAULT_SPEED;
	/** Radians per second; nothing sets it. */
	float m_spinSpeed = 0.0f;
	bool m_spawningEnabled = false;
	std::string m_spriteName;
	/** Newest first. */
	std::vector<StreamParticle> m_particles;

	/** The length of the path in points (its segments): the stored points less 3. */
	float usableLength() const;
	float scaleAt(float position) const;
};

#endif
