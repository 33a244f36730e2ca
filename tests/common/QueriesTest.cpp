// What lies in a box or along a line, as the scripts ask for it. Every body
// here rests (static): Box2D answers from its broad-phase boxes, and a moving
// body's box reaches ahead of it, by more than the collision margin.

#include "LevelFixture.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace coretest
{
namespace
{

class QueriesTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		// Unit boxes at the origin and at (5, 0), a unit circle at (0, 5), a
		// line of two segments from (10, 0) to (12, 0); all static.
		run("createBox('a', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)"
			" createBox('b', '', 5, 0, 1, 1, 0, 0, 0, true, false, 0)"
			" createCircle('c', '', 0, 5, 0.5, 0, 0, 0, true, false, 0)"
			" clearVertices() addVertex(10, 0) addVertex(11, 0) addVertex(12, 0)"
			" createLineShape('line', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)");
	}

	/** The names a query lists, in order. */
	std::vector<std::string> names(const std::string& table)
	{
		run("__found = getIntersectingObjects(" + table + ")");
		std::vector<std::string> found;
		const int count = std::stoi(eval("#__found"));
		for (int i = 1; i <= count; ++i)
			found.push_back(eval("__found[" + std::to_string(i) + "]"));
		return found;
	}

	/** A body that no object made, at (x, y): a unit box. */
	b2Body* bareBody(float x, float y)
	{
		b2BodyDef def;
		def.position.Set(x, y);
		b2Body* b = world()->CreateBody(&def);
		b2PolygonShape box;
		box.SetAsBox(0.5f, 0.5f);
		b->CreateFixture(&box, 0.0f);
		return b;
	}
};

TEST_F(QueriesTest, BoxQueryListsOneNamePerFixtureInTheBox)
{
	bareBody(20, 0);
	const struct
	{
		const char* query;
		std::vector<std::string> expected;
	} cases[] = {
		// The 2 x 2 box centred on the point.
		{"{x = 0, y = 0, left = -1, right = 1, down = -1, up = 1}", {"a"}},
		{"{x = 0, y = 4, left = -1, right = 1, down = -1, up = 1}", {"c"}},
		// "left" and "down" are added to the point, not taken from it.
		{"{x = 5, y = 5, left = -5.2, right = -4.8, down = -5.2, up = -4.8}", {"a"}},
		// Nothing there.
		{"{x = 0, y = -10, left = -1, right = 1, down = -1, up = 1}", {}},
		// A body with two fixtures in the box comes twice.
		{"{x = 11, y = 0, left = -2, right = 2, down = -1, up = 1}", {"line", "line"}},
		// A body without an object has no name.
		{"{x = 20, y = 0, left = -1, right = 1, down = -1, up = 1}", {""}},
		// Absent numbers are 0: a box of no size at the point.
		{"{x = 5}", {"b"}},
		{"{}", {"a"}},
		// Broad-phase boxes: 0.1 around the shape for a resting body, so a
		// box just beside "a" lists it, one a little further does not.
		{"{x = 0.55, y = 0, left = 0, right = 1, down = -1, up = 1}", {"a"}},
		{"{x = 0.65, y = 0, left = 0, right = 1, down = -1, up = 1}", {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.query);
		EXPECT_EQ(c.expected, names(c.query));
	}

	// Everything at once: each body as often as it has fixtures there.
	std::vector<std::string> all = names("{x = 0, y = 0, left = -30, right = 30, down = -30, up = 30}");
	std::sort(all.begin(), all.end());
	EXPECT_EQ((std::vector<std::string>{"", "a", "b", "c", "line", "line"}), all);
}

TEST_F(QueriesTest, BoxQueryArgumentsAreChecked)
{
	// The table is the last argument; anything else is the script's error.
	EXPECT_EQ("a", eval("getIntersectingObjects('ignored', {left = -1, right = 1, down = -1, up = 1})[1]"));
	EXPECT_NE("no exception", errorOf("getIntersectingObjects(5)"));
	EXPECT_NE("no exception", errorOf("getIntersectingObjects()"));
	for (const char* query : {"{x = 0/0}", "{left = -1/0, right = 1}", "{up = 1/0}"})
	{
		SCOPED_TRACE(query);
		const std::string error = errorOf(std::string("getIntersectingObjects(") + query + ")");
		EXPECT_NE(std::string::npos, error.find("getIntersectingObjects: numbers must be finite")) << error;
	}
}

TEST_F(QueriesTest, RayListsEverySolidHitWithPointNormalAndFraction)
{
	// A sensor between the two boxes is passed through.
	run("createBox('s', '', 2.5, 0, 1, 1, 0, 0, 0, true, false, 0) setAsSensor('s', true)");
	bareBody(8, 0);
	run("__hits = getRayCastedObjects({x1 = -2, y1 = 0, x2 = 8, y2 = 0})");
	ASSERT_EQ("18", eval("#__hits"));

	// Hits come in the order Box2D finds them; by name they are these.
	typedef std::tuple<float, float, float, float, float> Hit;
	std::map<std::string, Hit> hits;
	for (int k = 0; k < 3; ++k)
	{
		auto at = [&](int i) { return "__hits[" + std::to_string(6 * k + i) + "]"; };
		hits[eval(at(1))] = Hit(std::stof(eval(at(2))), std::stof(eval(at(3))), std::stof(eval(at(4))),
			std::stof(eval(at(5))), std::stof(eval(at(6))));
	}
	const std::map<std::string, Hit> expected = {
		{"a", Hit(-0.5f, 0.0f, -1.0f, 0.0f, 0.15f)},
		{"b", Hit(4.5f, 0.0f, -1.0f, 0.0f, 0.65f)},
		{"", Hit(7.5f, 0.0f, -1.0f, 0.0f, 0.95f)},
	};
	ASSERT_EQ(3u, hits.size());
	for (const auto& e : expected)
	{
		SCOPED_TRACE(e.first);
		ASSERT_EQ(1u, hits.count(e.first));
		const Hit& hit = hits[e.first];
		EXPECT_NEAR(std::get<0>(e.second), std::get<0>(hit), 1e-5f);
		EXPECT_NEAR(std::get<1>(e.second), std::get<1>(hit), 1e-5f);
		EXPECT_NEAR(std::get<2>(e.second), std::get<2>(hit), 1e-5f);
		EXPECT_NEAR(std::get<3>(e.second), std::get<3>(hit), 1e-5f);
		EXPECT_NEAR(std::get<4>(e.second), std::get<4>(hit), 1e-5f);
	}

	// Two blocks and the sensor: 12 entries. From the other side the
	// normals face the other way.
	run("__hits = getRayCastedObjects({x1 = 7, y1 = 0, x2 = -2, y2 = 0})");
	ASSERT_EQ("12", eval("#__hits"));
	for (int k = 0; k < 2; ++k)
	{
		const std::string name = eval("__hits[" + std::to_string(6 * k + 1) + "]");
		EXPECT_TRUE(name == "a" || name == "b") << name;
		EXPECT_EQ("1", eval("__hits[" + std::to_string(6 * k + 4) + "]"));
	}
	EXPECT_NE(eval("__hits[1]"), eval("__hits[7]"));
}

TEST_F(QueriesTest, RayWithoutLengthOrMissingAnythingIsEmpty)
{
	const char* rays[] = {
		// Box2D asserts on a ray of no length: it hits nothing.
		"{x1 = 5, y1 = 0, x2 = 5, y2 = 0}",
		"{x1 = 0, y1 = 0}",
		"{}",
		// Beside every body.
		"{x1 = -5, y1 = 2, x2 = 15, y2 = 2}",
	};
	for (const char* ray : rays)
	{
		SCOPED_TRACE(ray);
		EXPECT_EQ("0", eval(std::string("#getRayCastedObjects(") + ray + ")"));
	}
	EXPECT_NE("no exception", errorOf("getRayCastedObjects('ray')"));
	for (const char* ray : {"{x1 = 0/0, x2 = 1}", "{x2 = 1/0}", "{x1 = -3e38, x2 = 3e38}"})
	{
		SCOPED_TRACE(ray);
		const std::string error = errorOf(std::string("getRayCastedObjects(") + ray + ")");
		EXPECT_NE(std::string::npos, error.find("getRayCastedObjects: numbers must be finite")) << error;
	}
}

} // namespace
} // coretest
