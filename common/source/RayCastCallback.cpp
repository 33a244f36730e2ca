/*
 * Box2D calls ReportFixture for each fixture the ray crosses, and each hit's body, point, normal
 * and fraction are appended to the caller's four vectors.
 */
#include "RayCastCallback.h"

RayCastCallback::RayCastCallback(std::vector<b2Body*>* bodies, std::vector<b2Vec2>* points,
	std::vector<b2Vec2>* normals, std::vector<float>* fractions) :
	m_bodies(bodies), m_points(points), m_normals(normals), m_fractions(fractions)
{
}

RayCastCallback::~RayCastCallback()
{
}

float RayCastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
	// Sensors return before any push, so all four vectors keep the same length.
	if (fixture->IsSensor())
		return 1.0f;
	m_bodies->push_back(fixture->GetBody());
	m_points->push_back(point);
	m_normals->push_back(normal);
	m_fractions->push_back(fraction);
	return 1.0f;
}
