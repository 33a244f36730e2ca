#ifndef RAYCASTCALLBACK_H
#define RAYCASTCALLBACK_H

#include <box2d/box2d.h>
#include <vector>

/**
 * Collects every solid fixture along a ray, in the order Box2D finds them
 * (not by distance): the four vectors grow in step, one entry per hit.
 * Sensors are not hits. Lives on the caller's stack for one ray cast.
 */
class RayCastCallback : public b2RayCastCallback
{
public:
	RayCastCallback(std::vector<b2Body*>* bodies, std::vector<b2Vec2>* points, std::vector<b2Vec2>* normals,
		std::vector<float>* fractions);
	~RayCastCallback() override;

	/** Always 1: the ray is never shortened, so every fixture on it is reported. */
	float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

private:
	std::vector<b2Body*>* m_bodies;
	std::vector<b2Vec2>* m_points;
	std::vector<b2Vec2>* m_normals;
	std::vector<float>* m_fractions;
};

#endif
