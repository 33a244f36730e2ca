// What lies in a box or along a line: Box2D's box query and ray cast, with
// the bodies found handed back to the scripts by their objects' names.

#include "GameLua.h"
#include "QueryCallback.h"
#include "RayCastCallback.h"
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The name of the level object that owns the body; "" for a body that no
// object made.
std::string ownerName(const std::map<std::string, GameLua::RenderObjectData*>& objects, b2Body* body)
{
	auto* record = reinterpret_cast<GameLua::RenderObjectData*>(body->GetUserData().pointer);
	if (!record)
		return "";
	auto found = objects.find(record->name);
	return found != objects.end() && found->second == record ? record->name : "";
}

// The query or ray: the table at the top of the stack.
lua::LuaTable argumentTable(lua::LuaState* state)
{
	return state->toTable(std::max(1, state->top()));
}

} // namespace

int GameLua::getIntersectingObjects(lua::LuaState* state)
{
	const lua::LuaTable query = argumentTable(state);
	const float x = query.getNumber("x");
	const float y = query.getNumber("y");
	// "left" and "down" are signed offsets: -1 is one unit left of or below the point.
	const float left = query.getNumber("left");
	const float right = query.getNumber("right");
	const float down = query.getNumber("down");
	const float up = query.getNumber("up");
	requireFinite("getIntersectingObjects", {x, y, left, right, down, up});

	b2AABB box;
	box.lowerBound.Set(x + left, y + down);
	box.upperBound.Set(x + right, y + up);
	std::vector<b2Body*> bodies;
	QueryCallback callback(b2Vec2(x, y), &bodies, true);
	m_world->QueryAABB(&callback, box);

	lua::LuaTable result(state);
	for (std::size_t i = 0; i < bodies.size(); ++i)
		result.setString(static_cast<int>(i + 1), ownerName(m_renderObjects, bodies[i]));
	lua::LuaState::pushTable(state->getLuaState(), &result);
	return 1;
}

int GameLua::getRayCastedObjects(lua::LuaState* state)
{
	const lua::LuaTable ray = argumentTable(state);
	const b2Vec2 start(ray.getNumber("x1"), ray.getNumber("y1"));
	const b2Vec2 end(ray.getNumber("x2"), ray.getNumber("y2"));
	const b2Vec2 along = end - start;
	requireFinite("getRayCastedObjects", {start.x, start.y, end.x, end.y, along.x, along.y});

	lua::LuaTable result(state);
	// Box2D asserts on a ray without length; it can hit nothing anyway.
	if (along.LengthSquared() > 0.0f)
	{
		std::vector<b2Body*> bodies;
		std::vector<b2Vec2> points;
		std::vector<b2Vec2> normals;
		std::vector<float> fractions;
		RayCastCallback callback(&bodies, &points, &normals, &fractions);
		m_world->RayCast(&callback, start, end);

		// Six entries per hit: name, point, normal, fraction.
		for (std::size_t i = 0; i < bodies.size(); ++i)
		{
			const int at = static_cast<int>(6 * i);
			result.setString(at + 1, ownerName(m_renderObjects, bodies[i]));
			result.setNumber(at + 2, points[i].x);
			result.setNumber(at + 3, points[i].y);
			result.setNumber(at + 4, normals[i].x);
			result.setNumber(at + 5, normals[i].y);
			result.setNumber(at + 6, fractions[i]);
		}
	}
	lua::LuaState::pushTable(state->getLuaState(), &result);
	return 1;
}
