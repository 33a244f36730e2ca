/*
 * Box2D calls ReportFixture once for each fixture in the queried box, and the fixture's body is
 * appended to the caller's vector.
 */
#include "QueryCallback.h"

QueryCallback::QueryCallback(const b2Vec2& point, std::vector<b2Body*>* bodies, bool includeStatic) :
	m_point(point), m_bodies(bodies), m_includeStatic(includeStatic)
{
}

QueryCallback::~QueryCallback()
{
}

bool QueryCallback::ReportFixture(b2Fixture* fixture)
{
	b2Body* body = fixture->GetBody();
	// A skipped static body still returns true, so the query goes on.
	if (body->GetType() == b2_staticBody && !m_includeStatic)
		return true;
	m_bodies->push_back(body);
	return true;
}
