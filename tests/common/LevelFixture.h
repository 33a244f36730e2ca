#ifndef TESTS_COMMON_LEVELFIXTURE_H
#define TESTS_COMMON_LEVELFIXTURE_H

// A GameLua ready for level objects: the scripts' world and joint tables
// exist, and the private bookkeeping can be read.

#include "GameLuaFixture.h"
#include "GameLuaInspector.h"
#include <lang/Math.h>
#include <lua/LuaException.h>

namespace coretest
{

class LevelFixture : public GameLuaFixture
{
protected:
	void SetUp() override
	{
		GameLuaFixture::SetUp();
		run("objects.world = {} objects.joints = {}");
	}

	GameLuaInspector inspect() { return GameLuaInspector(*game); }
	b2World* world() { return game->getWorld(); }

	/** The named record; fails the test when there is none. */
	GameLua::RenderObjectData& record(const std::string& name)
	{
		GameLua::RenderObjectData* r = game->getRenderObject(name);
		if (!r)
			throw lua::LuaException(lang::Format("no object {0}", name));
		return *r;
	}
	b2Body* body(const std::string& name) { return record(name).body; }

	int fixtureCount(const std::string& name)
	{
		int count = 0;
		for (b2Fixture* f = body(name)->GetFixtureList(); f; f = f->GetNext())
			++count;
		return count;
	}

	/** Every name in the draw lists, as "layer/sheet:name". */
	std::vector<std::string> drawListed()
	{
		std::vector<std::string> names;
		for (const auto& layer : inspect().drawLists())
			for (const auto& bucket : layer.second)
				for (const std::string& name : bucket.second)
					names.push_back(std::to_string(layer.first) + "/" + (bucket.first ? "sheet" : "0") + ":" + name);
		return names;
	}

	/** Steps the world directly, as the frame does while physics runs. */
	void step(int steps)
	{
		for (int i = 0; i < steps; ++i)
			world()->Step(GameLua::PHYSICS_STEP, 10, 10);
	}
};

} // coretest

#endif
