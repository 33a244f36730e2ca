#include "GameLua.h"

void GameLua::BeginContact(b2Contact*)
{
}

void GameLua::EndContact(b2Contact*)
{
}

void GameLua::PreSolve(b2Contact*, const b2Manifold*)
{
}

void GameLua::PostSolve(b2Contact*, const b2ContactImpulse*)
{
}

bool GameLua::ShouldCollide(b2Fixture*, b2Fixture*)
{
	return true;
}

void GameLua::forgetVolume(RenderObjectData*)
{
	// Nothing lists volumes yet: the contact rules that fill insideSensors take them out here.
}
