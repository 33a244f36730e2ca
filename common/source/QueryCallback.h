#ifndef QUERYCALLBACK_H
#define QUERYCALLBACK_H

#include <box2d/box2d.h>
#include <vector>

/**
 * Collects the bodies whose fixtures Box2D reports for a box: one entry per
 * reported fixture, so a body with several fixtures in the box comes more
 * than once. Lives on the caller's stack for one query.
 */
class QueryCallback : public b2QueryCallback
{
public:
	/** bodies receives the results; static bodies are left out unless includeStatic. */
	QueryCallback(const b2Vec2& point, std::vector<b2Body*>* bodies, bool includeStatic);
	~QueryCallback() override;

	/** Always true: the query goes on to the end. */
	bool ReportFixture(b2Fixture* fixture) override;

private:
	b2Vec2 m_point;
	std::vector<b2Body*>* m_bodies;
	bool m_includeStatic;
};

#endif
