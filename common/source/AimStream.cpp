/*
 * Moves sprites along a path of points and draws each one at a Catmull-Rom position on that path.
 * setStream stores the path with its first and last points doubled, so every position from 0 up to
 * the path's point count minus one has four control points. update advances each particle by speed
 * times dt, drops those that reach the end and, while spawning is on, adds new ones at the start
 * once per spawn interval. A particle shrinks from scale 1.2 at the start to 0.2 at the end. Only
 * STREAMTYPE_PARTICLES moves or draws anything, and draw also needs a sprite name from
 * setStreamSprite.
 */
#include "AimStream.h"
#include "RenderAngle.h"
#include <game/Anchor.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Math.h>
#include <lang/log.h>
#include <cmath>

namespace
{

// Spawns are all at the start of the path: past a handful in one update the
// rest would only pile up on the same spot.
const int kMaxSpawnsPerUpdate = 64;

// A value the stream can live with: not above 0 (or not finite) gives the
// default, a tiny one the floor.
float usableRate(float value, float fallback, float floor)
{
	if (!(value > 0.0f) || !std::isfinite(value))
		return fallback;
	return value < floor ? floor : value;
}

} // namespace

AimStream::AimStream(gr::Context* context, const game::Resources* resources) :
	m_context(context),
	m_resources(resources)
{
}

AimStream::~AimStream()
{
}

float AimStream::usableLength() const
{
	// Stored points are the path plus two, so this is the path's point count minus one. A 4-point
	// path is 6 stored points and a length of 3.
	return static_cast<float>(m_points.size()) - 3.0f;
}

float AimStream::scaleAt(float position) const
{
	// Falls linearly from 1.2 at position 0 to 0.2 at the end. With length 3, position 1.5 gives
	// 0.7.
	return static_cast<float>(static_cast<double>(1.0f - position / usableLength()) + 0.2);
}

void AimStream::setStream(const std::vector<math::float2>& path, STREAMTYPE type)
{
	// A path this short changes nothing: the old points, type and particles stay.
	if (path.size() < 4)
		return;
	m_points.clear();
	m_streamType = type;
	// Any other type leaves no points, so isStreamReady turns false and draw and update do
	// nothing.
	if (type != STREAMTYPE_PARTICLES)
		return;
	m_points.reserve(path.size() + 2);
	m_points.push_back(path.front());
	m_points.insert(m_points.end(), path.begin(), path.end());
	m_points.push_back(path.back());
	// Rescales the existing particles against the new length and drops those now past its end.
	update(0.0f);
}

bool AimStream::isStreamReady() const
{
	return m_points.size() >= 4;
}

void AimStream::setStreamSprite(const std::string& name)
{
	m_spriteName = name;
}

void AimStream::setSpawningEnabled(bool enabled)
{
	// Only an off-to-on switch refills the stream. Enabling it again while it is already on keeps
	// the particles as they are.
	if (enabled && !m_spawningEnabled)
		populateStream();
	m_spawningEnabled = enabled;
}

void AimStream::disableStream()
{
	m_particles.clear();
	m_points.clear();
	m_spawningEnabled = false;
}

void AimStream::setSpawnInterval(float seconds)
{
	m_spawnInterval = usableRate(seconds, DEFAULT_SPAWN_INTERVAL, MIN_SPAWN_INTERVAL);
}

void AimStream::setSpeed(float pointsPerSecond)
{
	m_speed = usableRate(pointsPerSecond, DEFAULT_SPEED, MIN_SPEED);
}

void AimStream::populateStream()
{
	m_particles.clear();
	// Spaced speed times interval apart. With length 9, interval 0.5 and speed 6, the spacing is 3
	// and gives particles at 0, 3 and 6. With no points the length is -3, so no particle is made.
	const int count = lang::Math::toInt32(usableLength() / (m_spawnInterval * m_speed));
	for (int i = 0; i < count; ++i)
	{
		StreamParticle particle;
		particle.position = static_cast<float>(i) * m_speed * m_spawnInterval;
		// Each angle is the spin it would have if the particles had been spawned one interval
		// apart.
		particle.angle = static_cast<float>(i) * m_spinSpeed * m_spawnInterval;
		particle.scale = scaleAt(particle.position);
		m_particles.push_back(particle);
	}
	// A full interval before the next spawn, so the first new particle keeps the same spacing.
	m_spawnCountdown = m_spawnInterval;
}

void AimStream::update(float dt)
{
	if (m_streamType != STREAMTYPE_PARTICLES)
		return;

	const float end = usableLength();
	std::size_t kept = 0;
	for (std::size_t i = 0; i < m_particles.size(); ++i)
	{
		// A copy, moved and written back into the next kept slot, keeps the survivors in order
		// without a second vector.
		StreamParticle particle = m_particles[i];
		particle.position += dt * m_speed;
		particle.angle += dt * m_spinSpeed;
		particle.scale = scaleAt(particle.position);
		if (particle.position >= end)
			continue;
		m_particles[kept++] = particle;
	}
	m_particles.resize(kept);

	// Counts down even while spawning is off; populateStream resets it when spawning comes back
	// on.
	m_spawnCountdown -= dt;
	if (!m_spawningEnabled)
		return;
	int spawns = 0;
	// One spawn for each interval that has elapsed, at most 64. A countdown of -1.2 with interval
	// 0.5 gives 3 spawns and leaves 0.3.
	while (m_spawnCountdown < 0.0f && spawns < kMaxSpawnsPerUpdate)
	{
		m_spawnCountdown += m_spawnInterval;
		++spawns;
	}
	// A step far longer than the interval: only the countdown's phase is left.
	if (m_spawnCountdown < 0.0f)
		m_spawnCountdown = std::fmod(m_spawnCountdown, m_spawnInterval) + m_spawnInterval;
	const StreamParticle spawned = {0.0f, 0.0f, 1.2f};
	// Spawns go at the front with the start scale of scaleAt(0), after the move, so they do not
	// advance this frame. Positions therefore grow along the vector.
	m_particles.insert(m_particles.begin(), static_cast<std::size_t>(spawns), spawned);
}

void AimStream::clearParticlesFromStream(float fraction)
{
	const float end = usableLength();
	std::size_t cleared = 0;
	// Stops at the first particle not below the fraction. With end 10, fraction 0.5 and positions
	// 0, 2, 4, 6, the first three go.
	while (cleared < m_particles.size() && m_particles[cleared].position / end < fraction)
		++cleared;
	m_particles.erase(m_particles.begin(), m_particles.begin() + static_cast<std::ptrdiff_t>(cleared));
}

void AimStream::draw(const View& view)
{
	if (m_spriteName.empty())
	{
		lang::log::log("", __FILE__, __func__, __LINE__, lang::log::WARNING, "NO AIMSTREAMSPRITE SET!\n");
		return;
	}
	if (m_streamType != STREAMTYPE_PARTICLES || m_particles.empty())
		return;

	gr::RenderState2D& state = m_context->getRenderState2D();
	game::Anchor anchor;
	anchor.vertical = game::Anchor::VPIVOT;
	anchor.horizontal = game::Anchor::HPIVOT;
	const float end = usableLength();
	const float physicsScale = view.physicsScale;
	for (const StreamParticle& particle : m_particles)
	{
		// Only a particle on the path has the four points of its segment: a
		// step backwards (a negative time multiplier) or a NaN step leaves
		// some before the start.
		if (!(particle.position >= 0.0f && particle.position < end))
			continue;
		const float s = particle.scale;
		// Translation and position are divided by s while the scale is multiplied by it, so s
		// changes the sprite's size but not where it lands.
		state.translation[0] = -view.topLeftX / s;
		state.translation[1] = -view.topLeftY / s;
		state.scale[0] = view.worldScale * s;
		state.scale[1] = view.worldScale * s;
		setRenderAngle(state, particle.angle);
		// The pivot at the sprite's centre makes rotation and scaling turn about its middle.
		state.pivot[0] = m_spriteSize / 2.0f;
		state.pivot[1] = m_spriteSize / 2.0f;

		// Catmull-Rom between stored points k + 1 and k + 2.
		const std::size_t k = static_cast<std::size_t>(std::floor(particle.position));
		// The position is at least 0 here, so this is its fractional part. Position 2.5 gives k 2
		// and t 0.5.
		const float t = std::fmod(particle.position, 1.0f);
		const float t2 = t * t;
		const float t3 = std::pow(t, 3.0f);
		// Stored points k to k+3 are path points k-1 to k+2, with the doubled ends standing in at
		// the path's first and last segments.
		const math::float2& p0 = m_points[k];
		const math::float2& p1 = m_points[k + 1];
		const math::float2& p2 = m_points[k + 2];
		const math::float2& p3 = m_points[k + 3];
		const float x = 0.5f * (2.0f * p1.x + (p2.x - p0.x) * t + (2.0f * p0.x - 5.0f * p1.x + 4.0f * p2.x - p3.x) * t2
			+ (3.0f * p1.x - p0.x - 3.0f * p2.x + p3.x) * t3);
		const float y = 0.5f * (2.0f * p1.y + (p2.y - p0.y) * t + (2.0f * p0.y - 5.0f * p1.y + 4.0f * p2.y - p3.y) * t2
			+ (3.0f * p1.y - p0.y - 3.0f * p2.y + p3.y) * t3);
		// Path coordinates become screen units through physicsScale, then are divided by s to
		// match the translation.
		m_resources->drawSprite(m_spriteName, x * physicsScale / s, y * physicsScale / s, anchor);
	}
}
