/*
 * Gives tests references into AimStream's private state, so they can read its path, spawn settings
 * and sprite, and set its particles and spawn countdown directly.
 */
#ifndef TESTS_COMMON_AIMSTREAMINSPECTOR_H
#define TESTS_COMMON_AIMSTREAMINSPECTOR_H

// Read and write access to the aiming aid's state, for tests only.

#include "AimStream.h"

class AimStreamInspector
{
public:
	explicit AimStreamInspector(AimStream& stream) : m_stream(stream) {}

	const std::vector<math::float2>& points() const { return m_stream.m_points; }
	std::vector<AimStream::StreamParticle>& particles() { return m_stream.m_particles; }
	float& spawnCountdown() { return m_stream.m_spawnCountdown; }
	float spawnInterval() const { return m_stream.m_spawnInterval; }
	float speed() const { return m_stream.m_speed; }
	bool spawningEnabled() const { return m_stream.m_spawningEnabled; }
	const std::string& spriteName() const { return m_stream.m_spriteName; }

private:
	// A reference only: the inspector must not outlive the stream it was made for.
	AimStream& m_stream;
};

#endif
