#include "GameLua.h"

void GameLua::createBox(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, bool, float)
{
}

void GameLua::createCircle(const std::string&, const std::string&, float, float, float, float, float, float, bool, bool, float)
{
}

void GameLua::createPolygon(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, bool, float)
{
}

void GameLua::createLineShape(const std::string&, const std::string&, float, float, float, float, float, float, float, bool, bool, float)
{
}

void GameLua::clearVertices()
{
}

void GameLua::addVertex(float, float)
{
}

void GameLua::removeObject(const std::string&)
{
}
GameLua::RenderObjectData* GameLua::getRenderObject(const std::string& name)
{
	auto it = m_renderObjects.find(name);
	return it == m_renderObjects.end() ? nullptr : it->second;
}

b2Body* GameLua::getBody(const std::string& name)
{
	RenderObjectData* record = getRenderObject(name);
	return record ? record->body : nullptr;
}

void GameLua::deleteLevelRecords()
{
	for (auto& entry : m_renderObjects)
		delete entry.second;
	m_renderObjects.clear();
}
