#include "GameLua.h"
#include <lua/LuaState.h>

void GameLua::resetPhysicsWorld(const b2Vec2& gravity, bool allowSleep)
{
	m_world.reset();
	m_world.reset(new b2World(gravity));
	m_world->SetAllowSleeping(allowSleep);
	// The frame clears forces itself, after the last step of the frame.
	m_world->SetAutoClearForces(false);
	m_world->SetContactListener(this);
	m_world->SetContactFilter(this);
	m_world->SetDestructionListener(this);
}

int GameLua::setPhysicsEnabled(lua::LuaState* state)
{
	const bool enabled = state->toBoolean(1);
	const std::string key = state->top() >= 2 ? state->toString(2) : "";

	int& held = m_physicsDisabledBy[key];
	if (key.empty())
	{
		// The empty key is a single switch.
		if (enabled && held == 1)
		{
			held = 0;
			if (m_physicsDisableCount > 0)
				--m_physicsDisableCount;
		}
		else if (!enabled && held == 0)
		{
			held = 1;
			++m_physicsDisableCount;
		}
	}
	else if (enabled)
	{
		// A key that holds nothing releases nothing: otherwise it would cancel
		// another holder's hold.
		if (held > 0)
		{
			--held;
			if (m_physicsDisableCount > 0)
				--m_physicsDisableCount;
		}
	}
	else
	{
		++held;
		++m_physicsDisableCount;
	}
	return 0;
}

bool GameLua::isPhysicsEnabled()
{
	return m_physicsDisableCount == 0;
}

void GameLua::update(float step)
{
	checkURLCallbacks();
	const float scaled = step * m_deltaTimeMultiplier;
	if (isPhysicsEnabled())
	{
		m_physicsAccumulator += scaled;
		while (m_physicsAccumulator >= PHYSICS_STEP)
		{
			m_physicsAccumulator -= PHYSICS_STEP;
			m_world->Step(PHYSICS_STEP, 10, 10);
			m_world->ClearForces();
			rethrowCallbackFailure();
		}
	}
	checkInstalledAppsResponse();
	createMainMenuAdImage();
	call("update", scaled, step);
}
