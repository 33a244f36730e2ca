// Level objects: the four create functions, the vertex list, the lookup of a
// body by name and the removal of an object with everything that points at it.

#include "GameLua.h"
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/log.h>
#include <lua/LuaException.h>
#include <algorithm>
#include <cmath>

namespace
{

const char* const kShapeTypes[] = {"box", "circle", "polygon", "line"};

// The sheet an object is drawn from: the sheet of a composite's first sprite,
// else the sheet of its sprite, else none (0).
std::uintptr_t sheetKeyOf(const GameLua::RenderObjectData& record)
{
	const game::SpriteSheet* sheet = nullptr;
	if (record.compoSprite)
	{
		if (record.compoSprite->getSpriteCount() > 0 && record.compoSprite->getSpriteEntry(0).sprite)
			sheet = record.compoSprite->getSpriteEntry(0).sprite->getSheet();
	}
	else if (record.sprite)
		sheet = record.sprite->getSheet();
	return reinterpret_cast<std::uintptr_t>(sheet);
}

float cross(const math::float2& a, const math::float2& b)
{
	return a.x * b.y - a.y * b.x;
}

float length(const math::float2& v)
{
	return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

void GameLua::refuse(const char* function, const std::string& reason)
{
	throw lua::LuaException(lang::Format("{0}: {1}", function, reason));
}

void GameLua::requireFinite(const char* function, std::initializer_list<float> values)
{
	for (float value : values)
		if (!std::isfinite(value))
			refuse(function, "numbers must be finite");
}

void GameLua::createBox(const std::string& name, const std::string& sprite, float x, float y, float width,
	float height, float density, float friction, float restitution, bool collisionEnabled, bool isFlyer, float zOrder)
{
	createObject("createBox", SHAPE_BOX, name, sprite, x, y, width, height, -1.0f, density, friction, restitution,
		collisionEnabled, isFlyer, zOrder);
}

void GameLua::createCircle(const std::string& name, const std::string& sprite, float x, float y, float radius,
	float density, float friction, float restitution, bool collisionEnabled, bool isFlyer, float zOrder)
{
	createObject("createCircle", SHAPE_CIRCLE, name, sprite, x, y, 0.0f, 0.0f, radius, density, friction,
		restitution, collisionEnabled, isFlyer, zOrder);
}

void GameLua::createPolygon(const std::string& name, const std::string& sprite, float x, float y, float width,
	float height, float density, float friction, float restitution, bool collisionEnabled, bool isFlyer, float zOrder)
{
	createObject("createPolygon", SHAPE_POLYGON, name, sprite, x, y, width, height, -1.0f, density, friction,
		restitution, collisionEnabled, isFlyer, zOrder);
}

void GameLua::createLineShape(const std::string& name, const std::string& sprite, float x, float y, float width,
	float height, float density, float friction, float restitution, bool collisionEnabled, bool isFlyer, float zOrder)
{
	createObject("createLineShape", SHAPE_LINE, name, sprite, x, y, width, height, -1.0f, density, friction,
		restitution, collisionEnabled, isFlyer, zOrder);
}

void GameLua::createObject(const char* function, ShapeKind kind, const std::string& name, const std::string& sprite,
	float x, float y, float width, float height, float radius, float density, float friction, float restitution,
	bool collisionEnabled, bool isFlyer, float zOrder)
{
	requireUnlockedWorld(function);
	requireFinite(function, {x, y, density, friction, restitution});
	// Box2D asserts on a negative mass or inertia.
	if (density < 0.0f)
		refuse(function, "density must not be negative");
	// Shapes smaller than Box2D's collision tolerance have no usable mass or
	// contacts; a script that asks for one has made a mistake.
	if (kind == SHAPE_BOX && !(width > b2_linearSlop && height > b2_linearSlop && std::isfinite(width)
		&& std::isfinite(height)))
		refuse(function, lang::Format("a box of {0} x {1} has no area", width, height).format());
	if (kind == SHAPE_CIRCLE && !(radius > b2_linearSlop && std::isfinite(radius)))
		refuse(function, lang::Format("a circle of radius {0} has no area", radius).format());
	if (kind == SHAPE_POLYGON || kind == SHAPE_LINE)
	{
		for (const math::float2& point : m_vertices)
			requireFinite(function, {point.x, point.y});
	}
	if (kind == SHAPE_POLYGON)
	{
		// Box2D would weld, reorder or drop points it cannot use, or give a
		// unit box instead: a polygon is 3 to 8 points of a convex outline
		// with an area.
		const std::size_t count = m_vertices.size();
		if (count < 3 || count > static_cast<std::size_t>(b2_maxPolygonVertices))
			refuse(function, lang::Format("a polygon has 3 to {0} points, not {1} (clearVertices forgotten?)",
				b2_maxPolygonVertices, static_cast<int>(count)).format());
		int side = 0;
		float doubleArea = 0.0f;
		for (std::size_t i = 0; i < count; ++i)
		{
			const math::float2& a = m_vertices[i];
			const math::float2& b = m_vertices[(i + 1) % count];
			const math::float2 edge(b.x - a.x, b.y - a.y);
			doubleArea += cross(a, b);
			// A point closer to the edge's line than the collision tolerance
			// counts as on it.
			const float tolerance = b2_linearSlop * length(edge);
			for (const math::float2& point : m_vertices)
			{
				const float c = cross(edge, math::float2(point.x - a.x, point.y - a.y));
				if (std::fabs(c) <= tolerance)
					continue;
				const int s = c > 0.0f ? 1 : -1;
				if (side == 0)
					side = s;
				else if (s != side)
					refuse(function, "the polygon is not convex");
			}
		}
		if (!(std::fabs(doubleArea) * 0.5f > b2_linearSlop * b2_linearSlop))
			refuse(function, "the polygon has no area");
	}

	// Raises before anything is made when the scripts have no world table.
	lua::LuaTable world = m_objects.getTable("world");

	// A name is one object: the earlier one goes with its body, links and
	// joints rather than staying in the world unnamed.
	if (m_renderObjects.count(name))
		removeObject(name);

	RenderObjectData* record = new RenderObjectData();
	m_renderObjects[name] = record;
	record->name = name;
	listRenderObject(record);
	record->spriteName = sprite;
	record->x = x;
	record->y = y;
	for (RenderObjectData::PhysicsState& state : record->physicsState)
	{
		state.x = x;
		state.y = y;
		state.angle = 0.0f;
	}
	record->radius = kind == SHAPE_CIRCLE ? radius : -1.0f;
	record->width = kind == SHAPE_CIRCLE ? 0.0f : width;
	record->height = kind == SHAPE_CIRCLE ? 0.0f : height;
	record->zOrder = zOrder;
	record->collisionEnabled = collisionEnabled;
	record->isFlyer = isFlyer;
	record->rollingSound = kind == SHAPE_CIRCLE;

	b2BodyDef bodyDef;
	bodyDef.position.Set(x, y);
	bodyDef.angularDamping = 1.0f;
	// A box of density 100 is scenery as well.
	bodyDef.type = density == 0.0f || (kind == SHAPE_BOX && density == 100.0f) ? b2_staticBody : b2_dynamicBody;
	b2Body* body = m_world->CreateBody(&bodyDef);
	b2FixtureDef fixtureDef;
	fixtureDef.density = density;
	fixtureDef.friction = friction;
	fixtureDef.restitution = restitution;
	fixtureDef.userData.pointer = reinterpret_cast<std::uintptr_t>(record);
	createShapeFixtures(body, fixtureDef, kind, width, height, radius);
	record->body = body;

	lua::LuaTable entry(getState());
	entry.setString("name", name);
	entry.setString("sprite", sprite);
	entry.setString("type", kShapeTypes[kind]);
	entry.setNumber("x", x);
	entry.setNumber("y", y);
	if (kind == SHAPE_CIRCLE)
		entry.setNumber("radius", radius);
	else
	{
		entry.setNumber("width", width);
		entry.setNumber("height", height);
	}
	entry.setNumber("angle", 0.0f);
	entry.setNumber("density", density);
	entry.setNumber("friction", friction);
	entry.setNumber("restitution", restitution);
	entry.setNumber("mass", body->GetMass());
	entry.setNumber("xVel", 0.0f);
	entry.setNumber("yVel", 0.0f);
	entry.setNumber("z_order", zOrder);
	entry.setNumber("animTimer", 0.0f);
	entry.setNumber("animFrame", 1.0f);
	entry.setNumber("animThresholdTimer", 0.0f);
	entry.setNumber("collisionEnabled", collisionEnabled ? 1.0f : 0.0f);
	world.setTable(name, entry);
	record->worldEntry = entry;

	if (game::CompoSpriteSet* set = m_resources->findCompoSpriteSet(sprite))
	{
		record->isCompoSprite = true;
		record->compoSprite = set->getCompoSprite(sprite);
	}
	else if (!sprite.empty())
	{
		if (kind == SHAPE_BOX || kind == SHAPE_CIRCLE)
			record->sprite = m_resources->getSprite(sprite);
		else if (game::SpriteSheet* sheet = m_resources->findSpriteSheet(sprite))
			record->sprite = sheet->getSprite(sprite);
		else
			lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Sprite not found: %s\n",
				sprite.c_str());
	}
	record->spriteHold = HeldSprite::hold(record->sprite, record->compoSprite);

	body->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(record);
	if (isFlyer)
	{
		body->SetAngularDamping(2.0f);
		if (kind == SHAPE_BOX || kind == SHAPE_CIRCLE)
		{
			// Flyers wait, switched off, until the scripts launch them.
			m_flyerObjects[name] = record;
			body->SetEnabled(false);
		}
	}

	if (!(kind == SHAPE_BOX && name == "ground"))
		m_zOrderedObjects[lang::Math::toInt32(zOrder)][sheetKeyOf(*record)].push_back(name);
}

void GameLua::createShapeFixtures(b2Body* body, b2FixtureDef& fixtureDef, ShapeKind kind, float width, float height,
	float radius)
{
	switch (kind)
	{
	case SHAPE_BOX:
	{
		b2PolygonShape box;
		box.SetAsBox(width * 0.5f, height * 0.5f);
		fixtureDef.shape = &box;
		body->CreateFixture(&fixtureDef);
		break;
	}
	case SHAPE_CIRCLE:
	{
		b2CircleShape circle;
		circle.m_radius = radius;
		fixtureDef.shape = &circle;
		body->CreateFixture(&fixtureDef);
		break;
	}
	case SHAPE_POLYGON:
	{
		b2Vec2 points[b2_maxPolygonVertices];
		const int count = static_cast<int>(std::min<std::size_t>(m_vertices.size(), b2_maxPolygonVertices));
		for (int i = 0; i < count; ++i)
			points[i].Set(m_vertices[i].x, m_vertices[i].y);
		b2PolygonShape polygon;
		polygon.Set(points, count);
		fixtureDef.shape = &polygon;
		body->CreateFixture(&fixtureDef);
		break;
	}
	case SHAPE_LINE:
		// An open chain: n points give n - 1 segments.
		for (std::size_t i = 1; i < m_vertices.size(); ++i)
		{
			b2EdgeShape edge;
			edge.SetTwoSided(b2Vec2(m_vertices[i - 1].x, m_vertices[i - 1].y), b2Vec2(m_vertices[i].x, m_vertices[i].y));
			fixtureDef.shape = &edge;
			body->CreateFixture(&fixtureDef);
		}
		break;
	}
}

void GameLua::clearVertices()
{
	m_vertices.clear();
}

void GameLua::addVertex(float x, float y)
{
	m_vertices.push_back(math::float2(x, y));
}

void GameLua::removeObject(const std::string& name)
{
	requireUnlockedWorld("removeObject");
	auto found = m_renderObjects.find(name);
	if (found != m_renderObjects.end())
	{
		RenderObjectData* record = found->second;
		// Out of the map first: whatever runs while the body goes (contact
		// ends reach the scripts) finds the name free.
		m_renderObjects.erase(found);
		unlistRenderObject(record);
		if (record->isFlyer && !record->stopsOnVolumeExit)
			m_flyerObjects.erase(name);
		m_stopOnExitObjects.erase(name);
		m_simulationObjects.erase(std::remove(m_simulationObjects.begin(), m_simulationObjects.end(), record),
			m_simulationObjects.end());

		// A bubble frees the goals it holds. Objects without a block
		// definition (the ground, scenery) have no links to undo.
		if (blockMaterialOf(record->worldEntry) == "bubble" && record->worldEntry.isTable("linkedGrobs"))
		{
			lua::LuaTable grobs = record->worldEntry.getTable("linkedGrobs");
			lua::LuaTable world;
			if (getObjectsTable("world", &world))
			{
				const int count = grobs.size();
				for (int i = 1; i <= count; ++i)
				{
					const std::string grob = grobs.getString(i);
					if (world.isTable(grob))
						world.getTable(grob).setString("linkedBubble", "");
				}
			}
		}

		const std::uintptr_t sheetKey = sheetKeyOf(*record);
		if (record->body)
		{
			// Box2D reports the joints that go with the body (SayGoodbye) and
			// ends its contacts; the scripts hear nothing of those here.
			SilentContactEnds silent(*this);
			m_world->DestroyBody(record->body);
			record->body = nullptr;
		}

		auto layer = m_zOrderedObjects.find(lang::Math::toInt32(record->zOrder));
		if (layer != m_zOrderedObjects.end())
		{
			auto bucket = layer->second.find(sheetKey);
			bool removed = false;
			if (bucket != layer->second.end())
			{
				auto at = std::find(bucket->second.begin(), bucket->second.end(), name);
				if (at != bucket->second.end())
				{
					bucket->second.erase(at);
					removed = true;
				}
			}
			// The sprite may have changed sheets behind the lists' back:
			// no list may keep a name without a record.
			for (auto other = layer->second.begin(); !removed && other != layer->second.end(); ++other)
			{
				auto at = std::find(other->second.begin(), other->second.end(), name);
				if (at != other->second.end())
				{
					other->second.erase(at);
					removed = true;
				}
			}
		}

		forgetVolume(record);
		if (record->decorations)
			releaseDecorations(*record);
		delete record;

		scheduleLinkedDestruction(name);
	}

	// Also for a name that is no object: its joints go and are reported.
	reportRemovedJoints(takeJointsOf(m_joints, name));
}

namespace
{

bool namedBefore(const GameLua::RenderObjectData* record, const std::string& name)
{
	return record->name < name;
}

} // namespace

void GameLua::listRenderObject(RenderObjectData* record)
{
	m_renderObjectsByName.insert(
		std::lower_bound(m_renderObjectsByName.begin(), m_renderObjectsByName.end(), record->name, namedBefore),
		record);
}

void GameLua::unlistRenderObject(RenderObjectData* record)
{
	auto at = std::lower_bound(m_renderObjectsByName.begin(), m_renderObjectsByName.end(), record->name, namedBefore);
	if (at != m_renderObjectsByName.end() && *at == record)
		m_renderObjectsByName.erase(at);
}

GameLua::RenderObjectData* GameLua::findRenderObject(const std::string& name) const
{
	auto it = m_renderObjects.find(name);
	return it == m_renderObjects.end() ? nullptr : it->second;
}

GameLua::RenderObjectData* GameLua::getRenderObject(const std::string& name)
{
	RenderObjectData* record = findRenderObject(name);
	if (!record)
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR, "Body name : %s", name.c_str());
	return record;
}

b2Body* GameLua::getBody(const std::string& name)
{
	RenderObjectData* record = getRenderObject(name);
	return record ? record->body : nullptr;
}

std::string GameLua::blockMaterialOf(const lua::LuaTable& worldEntry) const
{
	if (!worldEntry.getState() || !worldEntry.isString("definition") || !m_blockTable.isTable("blocks"))
		return "";
	const std::string definition = worldEntry.getString("definition");
	lua::LuaTable blocks = m_blockTable.getTable("blocks");
	if (!blocks.isTable(definition))
		return "";
	return blocks.getTable(definition).getString("material");
}

bool GameLua::getObjectsTable(const char* field, lua::LuaTable* table) const
{
	if (!m_objects.isTable(field))
		return false;
	*table = m_objects.getTable(field);
	return true;
}

void GameLua::deleteLevelRecords()
{
	std::map<std::string, RenderObjectData*> records;
	records.swap(m_renderObjects);
	m_renderObjectsByName.clear();
	m_flyerObjects.clear();
	m_stopOnExitObjects.clear();
	m_simulationObjects.clear();
	m_zOrderedObjects.clear();
	for (auto& entry : records)
	{
		if (entry.second->decorations)
			releaseDecorations(*entry.second);
		delete entry.second;
	}
}
