#include "GameLua.h"

void GameLua::setGravityForceMultiplier(float)
{
}

float GameLua::getGravityForceMultiplier()
{
	return 0;
}

void GameLua::setWaterForceMultiplier(float)
{
}

float GameLua::getWaterForceMultiplier()
{
	return 0;
}

void GameLua::setDeltaTimeMultiplier(float)
{
}

float GameLua::getDeltaTimeMultiplier()
{
	return 0;
}

void GameLua::setSensorMinimumAndMaximumForces(const std::string&, float, float)
{
}

void GameLua::setSensorGravityMask(const std::string&, int)
{
}

void GameLua::setObjectGravityCategory(const std::string&, int)
{
}

void GameLua::setWorldGravity(float, float)
{
}

void GameLua::applyImpulse(const std::string&, float, float, float, float)
{
}

void GameLua::applyForceNative(const std::string&, float, float, float, float)
{
}

void GameLua::setPosition(const std::string&, float, float)
{
}

void GameLua::setRotation(const std::string&, float)
{
}

void GameLua::setVelocity(const std::string&, float, float)
{
}

void GameLua::setAngularVelocity(const std::string&, float)
{
}

float GameLua::getAngularVelocity(const std::string&)
{
	return 0;
}

float GameLua::getVelocity(const std::string&)
{
	return 0;
}

int GameLua::getLinearVelocity(lua::LuaState* state)
{
	return 0;
}

void GameLua::setFixedRotation(const std::string&, bool)
{
}

void GameLua::setAngularDamping(const std::string&, float)
{
}

void GameLua::setLinearDamping(const std::string&, float)
{
}

void GameLua::setAsSensor(const std::string&, bool)
{
}

void GameLua::multiplyVelocity(const std::string&, float)
{
}

void GameLua::setPhysicsSimulationScale(float)
{
}

void GameLua::setMaterial(const std::string&, const std::string&)
{
}

void GameLua::setSleeping(const std::string&, bool)
{
}

void GameLua::setActive(const std::string&, bool)
{
}

void GameLua::setObjectParameter(const std::string&, float, float)
{
}

void GameLua::setCollisionEnabled(const std::string&, bool)
{
}

void GameLua::setLevelLimits(float, float, float, float)
{
}

float GameLua::getAngle(const std::string&)
{
	return 0;
}

int GameLua::getWorldPoint(lua::LuaState* state)
{
	return 0;
}

int GameLua::getLocalPoint(lua::LuaState* state)
{
	return 0;
}

void GameLua::setGameParameters(const lua::LuaTable&)
{
}

void GameLua::native_resizeRadius(const std::string&, float, float, float, float)
{
}

void GameLua::native_setIsWater(const std::string&, bool)
{
}

void GameLua::native_setWaterDensity(const std::string&, float)
{
}

void GameLua::native_setKeepOrientation(const std::string&, bool)
{
}

void GameLua::native_setTimeSinceCollision(const std::string&, float)
{
}

void GameLua::setRecordVelocity(const std::string&, bool)
{
}

void GameLua::setRevertGravity(const std::string&, bool)
{
}

void GameLua::setRevertGravityWithMultiplier(const std::string&, bool, float, float)
{
}

int GameLua::native_getLevelLimits(lua::LuaState* state)
{
	return 0;
}
