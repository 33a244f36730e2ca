#include "GameLua.h"

int GameLua::createJoint(lua::LuaState* state)
{
	return 0;
}

int GameLua::createJoints(lua::LuaState* state)
{
	return 0;
}

void GameLua::destroyJoint(const std::string&)
{
}

int GameLua::setJointParameters(lua::LuaState* state)
{
	return 0;
}

void GameLua::removeJointsFromObject(const std::string&)
{
}

void GameLua::setRevoluteJointSpeed(const std::string&, float)
{
}

void GameLua::removeBreakableJointsFromObject(const std::string&, float)
{
}

void GameLua::linkSensor(const std::string&)
{
}

void GameLua::checkJointLimits(const std::string&)
{
}
void GameLua::SayGoodbye(b2Joint*)
{
}

void GameLua::SayGoodbye(b2Fixture*)
{
}
