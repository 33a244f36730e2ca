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
	friend class ScriptInStep;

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

	/**
	 * The callbacks the frame and the contact rules need, doing nothing, the
	 * tables the rules read, and physics switched on.
	 */
	void startFrames()
	{
		run("function applyForcesAtPhysicsStep() end function removeBlocks() end"
			" function clearLuaForceFunctions() end function update() end"
			" function enterCollision() end function exitCollision() end"
			" function flyerCollision() end function blockCollision() end"
			" scoreTable = {blocks = {score = 0}} blockTable.damageFactors = {}"
			" setPhysicsEnabled(true)");
	}

	/** Runs frames of the given length through the game's own update. */
	void frames(int count, float step = GameLua::PHYSICS_STEP)
	{
		for (int i = 0; i < count; ++i)
			game->update(step);
	}

	/** Steps the world directly, as the frame does while physics runs. */
	void step(int steps)
	{
		for (int i = 0; i < steps; ++i)
			world()->Step(GameLua::PHYSICS_STEP, 10, 10);
	}
};

/**
 * Stands in for the contact listener: at the first contact that begins, runs
 * each piece of script code inside the step, while Box2D has the world
 * locked, and keeps what each raised ("no exception" when nothing).
 */
class ScriptInStep : public b2ContactListener
{
public:
	ScriptInStep(LevelFixture& level, std::vector<std::string> calls) : m_level(level), m_calls(std::move(calls)) {}

	std::vector<std::string> errors;
	bool locked = false;

	/** Steps with this listener in place of the game until a contact began, at most steps times. */
	void stepUntilContact(int steps)
	{
		m_level.world()->SetContactListener(this);
		for (int i = 0; i < steps && errors.empty(); ++i)
			m_level.step(1);
		m_level.world()->SetContactListener(m_level.game.get());
	}

	void BeginContact(b2Contact* contact) override
	{
		if (!errors.empty())
			return;
		locked = contact->GetFixtureA()->GetBody()->GetWorld()->IsLocked();
		for (const std::string& call : m_calls)
			errors.push_back(m_level.errorOf(call));
	}

private:
	LevelFixture& m_level;
	std::vector<std::string> m_calls;
};

} // coretest

#endif
