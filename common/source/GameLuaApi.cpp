// The game's Lua API: every function the game-logic script can call, in one
// table. Each is a native closure bound to one member of GameLua; the typed
// ones read their arguments strictly by type from stack position 1 (so the
// script calls them with a dot), the others read the stack themselves.

#include "GameLua.h"
#include <lua/LuaRawMethodDispatcher.h>

// Wraps one member as a Lua closure under name. The functor is a local, so whatever
// registerClosure keeps of it must be taken during this call; LuaRawMethodDispatcher, instantiated
// for the member's type M, turns the script's arguments into that member's parameters.
template <class M>
void GameLua::bind(const char* name, M method)
{
	lua::LuaFunctor functor(this, method);
	registerClosure(name, &functor, &lua::LuaRawMethodDispatcher<GameLua, M>::dispatch);
}

// Registers every name in one pass; a script that calls a name before this runs, or a name not
// listed here, finds no native function. The string is the name the scripts use, and it can differ
// from the member's, so renaming either side alone breaks the scripts.
void GameLua::registerApi()
{
	// the application and device functions
	bind("openBarnesAndNobleShop", &GameLua::openBarnesAndNobleShop);
	bind("requestExit", &GameLua::requestExit);
	bind("print", &GameLua::print);
	bind("checkForUpdates", &GameLua::checkForUpdates);
	bind("callVersionUpdater", &GameLua::callVersionUpdater);
	bind("captureMouse", &GameLua::captureMouse);
	bind("isMouseCaptured", &GameLua::isMouseCaptured);
	bind("setFullScreenMode", &GameLua::setFullScreenMode);
	bind("setResolution", &GameLua::setResolution);
	bind("isInFullScreenMode", &GameLua::isInFullScreenMode);
	bind("getClipboardText", &GameLua::getClipboardText);
	bind("setIsMultitouchMouseWheelSimulationEnabled", &GameLua::setIsMultitouchMouseWheelSimulationEnabled);
	bind("doesMouseClickSetsTouchCount", &GameLua::doesMouseClickSetsTouchCount);
	bind("enableSmoothZooming", &GameLua::enableSmoothZooming);
	bind("throwException", &GameLua::throwException);
	bind("goToTaskSwitcherLua", &GameLua::goToTaskSwitcherLua);
	bind("setGameOn", &GameLua::setGameOn);
	bind("printGlobals", &GameLua::printGlobals);
	// world queries
	registerLuaMethod("getIntersectingObjects", this, &GameLua::getIntersectingObjects);
	registerLuaMethod("getRayCastedObjects", this, &GameLua::getRayCastedObjects);
	// trails and the aiming preview
	bind("ClearSimulationTrajectory", &GameLua::ClearSimulationTrajectory);
	// It appends to the same list without clearing it and keeps one point every
	// simulationStorePointsSampler steps: with 10 iterations and a sampler of 3 it adds the points
	// of steps 0, 3, 6 and 9, so ClearSimulationTrajectory comes first for a fresh preview. It
	// refuses to run without an object named FlyerSimulation or with a sampler below 1.
	bind("updateFlyerTrajectoryTable", &GameLua::updateFlyerTrajectoryTable);
	bind("populateAimingAid", &GameLua::populateAimingAid);
	// The body chosen here is cleared at the end of each completed updateFlyerTrajectoryTable, so
	// it is set anew before each prediction.
	bind("setSelectedFlyerDuringSimulation", &GameLua::setSelectedFlyerDuringSimulation);
	bind("enableAimingAid", &GameLua::enableAimingAid);
	// getAimingTime is the script's time step (1/35 when currentTimeStep is not a number) times
	// simulationIterations: 35 iterations at the default step give 1 second.
	bind("getAimingTime", &GameLua::getAimingTime);
	// populateAimingAid, clearAimingAid and setAimingAidSprite leave the stream alone while no aim
	// stream exists; clearAimingAid also stops new particles from spawning, and
	// drawSimulationTrajectory turns spawning back on only when enableAimingAid was given true.
	bind("clearAimingAid", &GameLua::clearAimingAid);
	// Moves on to the next of NumTrajectories trails, wrapping to 0, and empties it; the points,
	// puff and sprite names that follow go to that trail, so it is called before them.
	bind("startNewTrajectory", &GameLua::startNewTrajectory);
	// The first number the script passes to addToTrajectory and addPuffToTrajectory is ignored;
	// only x and y are kept.
	bind("addToTrajectory", &GameLua::addToTrajectory);
	bind("addPuffToTrajectory", &GameLua::addPuffToTrajectory);
	bind("setNormalTrailSprite", &GameLua::setNormalTrailSprite);
	bind("setSpecialTrailSprite", &GameLua::setSpecialTrailSprite);
	// An empty sprite name is refused even when no aim stream exists.
	bind("setAimingAidSprite", &GameLua::setAimingAidSprite);
	// level objects
	bind("createBox", &GameLua::createBox);
	bind("createCircle", &GameLua::createCircle);
	bind("createPolygon", &GameLua::createPolygon);
	bind("createLineShape", &GameLua::createLineShape);
	bind("clearVertices", &GameLua::clearVertices);
	bind("addVertex", &GameLua::addVertex);
	bind("removeObject", &GameLua::removeObject);
	// object properties and world settings
	bind("setGravityForceMultiplier", &GameLua::setGravityForceMultiplier);
	bind("getGravityForceMultiplier", &GameLua::getGravityForceMultiplier);
	bind("setWaterForceMultiplier", &GameLua::setWaterForceMultiplier);
	bind("getWaterForceMultiplier", &GameLua::getWaterForceMultiplier);
	bind("setDeltaTimeMultiplier", &GameLua::setDeltaTimeMultiplier);
	bind("getDeltaTimeMultiplier", &GameLua::getDeltaTimeMultiplier);
	bind("setSensorMinimumAndMaximumForces", &GameLua::setSensorMinimumAndMaximumForces);
	bind("setSensorGravityMask", &GameLua::setSensorGravityMask);
	bind("setObjectGravityCategory", &GameLua::setObjectGravityCategory);
	bind("setWorldGravity", &GameLua::setWorldGravity);
	bind("applyImpulse", &GameLua::applyImpulse);
	bind("applyForceNative", &GameLua::applyForceNative);
	bind("setPosition", &GameLua::setPosition);
	bind("setRotation", &GameLua::setRotation);
	bind("setVelocity", &GameLua::setVelocity);
	bind("setAngularVelocity", &GameLua::setAngularVelocity);
	bind("getAngularVelocity", &GameLua::getAngularVelocity);
	bind("getVelocity", &GameLua::getVelocity);
	registerLuaMethod("getLinearVelocity", this, &GameLua::getLinearVelocity);
	bind("setFixedRotation", &GameLua::setFixedRotation);
	bind("setAngularDamping", &GameLua::setAngularDamping);
	bind("setLinearDamping", &GameLua::setLinearDamping);
	bind("setAsSensor", &GameLua::setAsSensor);
	bind("multiplyVelocity", &GameLua::multiplyVelocity);
	bind("setPhysicsSimulationScale", &GameLua::setPhysicsSimulationScale);
	registerLuaMethod("setPhysicsEnabled", this, &GameLua::setPhysicsEnabled);
	// While physics is disabled, updateFlyerTrajectoryTable returns at once and adds no points.
	bind("isPhysicsEnabled", &GameLua::isPhysicsEnabled);
	bind("setMaterial", &GameLua::setMaterial);
	bind("setSleeping", &GameLua::setSleeping);
	bind("setActive", &GameLua::setActive);
	bind("setObjectParameter", &GameLua::setObjectParameter);
	// ShouldCollide keeps a pair apart when either object has collision disabled, except a killing
	// volume meeting a destroy-only object, which still collides.
	bind("setCollisionEnabled", &GameLua::setCollisionEnabled);
	bind("setLevelLimits", &GameLua::setLevelLimits);
	bind("getAngle", &GameLua::getAngle);
	registerLuaMethod("getWorldPoint", this, &GameLua::getWorldPoint);
	registerLuaMethod("getLocalPoint", this, &GameLua::getLocalPoint);
	bind("setGameParameters", &GameLua::setGameParameters);
	bind("native_resizeRadius", &GameLua::native_resizeRadius);
	bind("native_setIsWater", &GameLua::native_setIsWater);
	bind("native_setWaterDensity", &GameLua::native_setWaterDensity);
	bind("native_setKeepOrientation", &GameLua::native_setKeepOrientation);
	bind("native_setTimeSinceCollision", &GameLua::native_setTimeSinceCollision);
	bind("setRecordVelocity", &GameLua::setRecordVelocity);
	bind("setRevertGravity", &GameLua::setRevertGravity);
	bind("setRevertGravityWithMultiplier", &GameLua::setRevertGravityWithMultiplier);
	registerLuaMethod("native_getLevelLimits", this, &GameLua::native_getLevelLimits);
	// joints
	registerLuaMethod("createJoint", this, &GameLua::createJoint);
	registerLuaMethod("createJoints", this, &GameLua::createJoints);
	bind("destroyJoint", &GameLua::destroyJoint);
	registerLuaMethod("setJointParameters", this, &GameLua::setJointParameters);
	bind("removeJointsFromObject", &GameLua::removeJointsFromObject);
	bind("setRevoluteJointSpeed", &GameLua::setRevoluteJointSpeed);
	// flyerHitsObject calls the same member with the computed impact on every flyer hit, so
	// scripts and contacts share it.
	bind("removeBreakableJointsFromObject", &GameLua::removeBreakableJointsFromObject);
	bind("linkSensor", &GameLua::linkSensor);
	bind("checkJointLimits", &GameLua::checkJointLimits);
	// ads
	bind("showBannerAd", &GameLua::showBannerAd);
	bind("hideBannerAd", &GameLua::hideBannerAd);
	// requestBannerAd calls the script's onRequestBannerAd right after asking the ad controller,
	// before any result has come back.
	bind("requestBannerAd", &GameLua::requestBannerAd);
	bind("showInterstitialAd", &GameLua::showInterstitialAd);
	bind("requestInterstitialAd", &GameLua::requestInterstitialAd);
	// showExpandableAd shows nothing until onExpandableAdReady has stored a position above 0;
	// requestExpandableAd asks for positions 1 and 2 while none is stored, and hideExpandableAd
	// calls the script's onExpandableAdReady with no position before hiding.
	bind("showExpandableAd", &GameLua::showExpandableAd);
	bind("requestExpandableAd", &GameLua::requestExpandableAd);
	bind("hideExpandableAd", &GameLua::hideExpandableAd);
	// These four have empty bodies: the script may call them and nothing happens.
	bind("enableiAds", &GameLua::enableiAds);
	bind("disableiAds", &GameLua::disableiAds);
	bind("requestInterstitial", &GameLua::requestInterstitial);
	bind("showInterstitial", &GameLua::showInterstitial);
	// scene drawing
	bind("drawSelectedTexturizedObject", &GameLua::drawSelectedTexturizedObject);
	bind("drawGameNative", &GameLua::drawGameNative);
	bind("drawBackgroundNative", &GameLua::drawBackgroundNative);
	bind("drawLayer", &GameLua::drawLayer);
	bind("drawForegroundNative", &GameLua::drawForegroundNative);
	bind("drawForeground", &GameLua::drawForeground);
	registerLuaMethod("drawBoxNative", this, &GameLua::drawBoxNative);
	// themes and layers
	bind("createThemeSprite", &GameLua::createThemeSprite);
	bind("removeThemeSprite", &GameLua::removeThemeSprite);
	bind("modifyThemeSprite", &GameLua::modifyThemeSprite);
	bind("rotateThemeSprites", &GameLua::rotateThemeSprites);
	bind("setThemeSprite", &GameLua::setThemeSprite);
	bind("setThemeOffsetY", &GameLua::setThemeOffsetY);
	bind("setSpriteRotation", &GameLua::setSpriteRotation);
	bind("setDecorationObjects", &GameLua::setDecorationObjects);
	bind("setPivotOffset", &GameLua::setPivotOffset);
	bind("setScale", &GameLua::setScale);
	bind("native_refreshThemeSystem", &GameLua::native_refreshThemeSystem);
	bind("setSprite", &GameLua::setSprite);
	bind("setVisible", &GameLua::setVisible);
	bind("setTexture", &GameLua::setTexture);
	bind("setTextureScale", &GameLua::setTextureScale);
	bind("setTheme", &GameLua::setTheme);
	bind("createThemeAnimation", &GameLua::createThemeAnimation);
	// camera
	bind("setTopLeft", &GameLua::setTopLeft);
	bind("setMaxWorldScale", &GameLua::setMaxWorldScale);
	// setWorldScale logs and ignores a scale that is 0, negative or not finite, keeping the
	// previous one; an accepted scale also becomes the host's pinch base scale.
	// drawSimulationTrajectory reads it together with the corner from setTopLeft.
	bind("setWorldScale", &GameLua::setWorldScale);
	bind("resetMouseWheelScale", &GameLua::resetMouseWheelScale);
	// setStartingCameraValue and setCameraLimits only store the value they are given.
	bind("setStartingCameraValue", &GameLua::setStartingCameraValue);
	bind("setCameraLimits", &GameLua::setCameraLimits);
	// drawing and text primitives, particles
	bind("setBGColor", &GameLua::setBGColor);
	// Registered under getBGColor, not its member's name, so scripts call getBGColor.
	registerLuaMethod("getBGColor", this, &GameLua::getBGColorNative);
	bind("drawRubberband", &GameLua::drawRubberband);
	registerLuaMethod("drawUITextNative", this, &GameLua::drawUITextNative);
	bind("renderMaskedImageNative", &GameLua::renderMaskedImageNative);
	bind("drawString3D", &GameLua::drawString3D);
	bind("drawRect", &GameLua::drawRect);
	bind("drawTexturedRect", &GameLua::drawTexturedRect);
	registerLuaMethod("setRenderState", this, &GameLua::setRenderState);
	bind("native_setAlpha", &GameLua::native_setAlpha);
	bind("drawParticlesNative", &GameLua::drawParticlesNative);
	bind("drawMenuParticlesNative", &GameLua::drawMenuParticlesNative);
	bind("updateMenuParticlesNative", &GameLua::updateMenuParticlesNative);
	bind("setMenuParticlesScale", &GameLua::setMenuParticlesScale);
	bind("clearParticlesNative", &GameLua::clearParticlesNative);
	bind("clearParticlesWithTagNative", &GameLua::clearParticlesWithTagNative);
	bind("enableInGameParticlesNative", &GameLua::enableInGameParticlesNative);
	bind("drawTexturedLine2D", &GameLua::drawTexturedLine2D);
	bind("drawLine2D", &GameLua::drawLine2D);
	bind("drawRectLines", &GameLua::drawRectLines);
	bind("drawCompoSprite", &GameLua::drawCompoSprite);
	bind("clipText", &GameLua::clipText);
	// gravity visuals
	registerLuaMethod("renderGravityVisualsNative", this, &GameLua::renderGravityVisualsNative);
	// level files
	bind("loadLevel", &GameLua::loadLevel);
	bind("saveLevel", &GameLua::saveLevel);
	// level editor support
	bind("setEditing", &GameLua::setEditing);
	bind("loadBlocksForEditing", &GameLua::loadBlocksForEditing);
	// script and data file loading
	bind("checkForLuaFile", &GameLua::checkForLuaFile);
	bind("onLoadLuaFileFail", &GameLua::onLoadLuaFileFail);
	registerLuaMethod("loadLuaFileToObject", this, &GameLua::loadLuaFileToObject);
	bind("loadLuaFile", &GameLua::loadLuaFile);
	// persistent files
	bind("saveLuaFile", &GameLua::saveLuaFile);
	bind("savePersistentLuaFile", &GameLua::savePersistentLuaFile);
	bind("storePersistentData", &GameLua::storePersistentData);
	// script utilities
	bind("GetDate", &GameLua::GetDate);
	bind("createDirectory", &GameLua::createDirectory);
	bind("checkDirectory", &GameLua::checkDirectory);
	bind("performBitwiseAnd", &GameLua::performBitwiseAnd);
	bind("performBitwiseOr", &GameLua::performBitwiseOr);
	bind("getCurrentTime", &GameLua::getCurrentTime);
	registerLuaMethod("getTimeDifference", this, &GameLua::getTimeDifference);
	registerLuaMethod("getTimeDifferenceInSeconds", this, &GameLua::getTimeDifferenceInSeconds);
	bind("importJSONToLuaTable", &GameLua::importJSONToLuaTable);
	bind("exportLuaTableAsJSON", &GameLua::exportLuaTableAsJSON);
	bind("GetJSONDiff", &GameLua::GetJSONDiff);
	bind("decodeBase64", &GameLua::decodeBase64);
	// store
	bind("iapBuyItem", &GameLua::iapBuyItem);
	bind("iapInitItemPurchase", &GameLua::iapInitItemPurchase);
	bind("iapGetItemCount", &GameLua::iapGetItemCount);
	bind("iapGetItemAt", &GameLua::iapGetItemAt);
	bind("iapSetItemDescription", &GameLua::iapSetItemDescription);
	bind("iapRestoreItems", &GameLua::iapRestoreItems);
	bind("iapIsAllowed", &GameLua::iapIsAllowed);
	// notifications, video and sound limits
	bind("addNotificationAfter", &GameLua::addNotificationAfter);
	bind("removeNotification", &GameLua::removeNotification);
	bind("removeAllNotifications", &GameLua::removeAllNotifications);
	bind("setNotificationCallback", &GameLua::setNotificationCallback);
	bind("playVideo", &GameLua::playVideo);
	bind("setChannelCountLimit", &GameLua::setChannelCountLimit);
	// analytics
	bind("resetTimer", &GameLua::resetTimer);
	// logFlurryTimerEvent measures from the last resetTimer, so a script resets before the stretch
	// it times; all five log nothing while no Flurry object is set, though
	// logFlurryEventWithParams still reads its table first.
	bind("logFlurryTimerEvent", &GameLua::logFlurryTimerEvent);
	bind("logFlurryEvent", &GameLua::logFlurryEvent);
	bind("logFlurryEventWithParam", &GameLua::logFlurryEventWithParam);
	// Only string keys with string values in the table become event parameters; numeric entries
	// are left out.
	bind("logFlurryEventWithParams", &GameLua::logFlurryEventWithParams);
	// network and other apps
	bind("checkMainMenuAd", &GameLua::checkMainMenuAd);
	bind("native_startURLThread", &GameLua::native_startURLThread);
	bind("checkInstalledAppsOnline", &GameLua::checkInstalledAppsOnline);
	bind("checkInstalledAppsOffline", &GameLua::checkInstalledAppsOffline);
	// Game Center
	bind("initGameCenter", &GameLua::initGameCenter);
	bind("getLeaderboardScoresForPlayers", &GameLua::getLeaderboardScoresForPlayers);
	bind("getLeaderboardScoresForRange", &GameLua::getLeaderboardScoresForRange);
	bind("showLeaderboards", &GameLua::showLeaderboards);
	bind("showAchievements", &GameLua::showAchievements);
	bind("postHighscore", &GameLua::postHighscore);
	bind("unlockAchievement", &GameLua::unlockAchievement);
	bind("setStat", &GameLua::setStat);
	bind("setStatFloat", &GameLua::setStatFloat);
	bind("activateGameOverlayToStore", &GameLua::activateGameOverlayToStore);
}
