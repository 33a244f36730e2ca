#ifndef RENDEROBJECTDATA_H
#define RENDEROBJECTDATA_H

#include "HeldSprite.h"
#include <box2d/box2d.h>
#include <gr/Image.h>
#include <lang/Ptr.h>
#include <lua/LuaTable.h>
#include <cstdint>
#include <string>
#include <vector>

namespace game
{
class CompoSprite;
class Sprite;
}
namespace gr
{
class Image;
}
/** The decoration of an object; defined and owned by the themes code. */
struct DecorationData;

/**
 * One named level object: the native side of a body that the frame update,
 * the contact rules, the volumes and the drawing all read. The body's and
 * every fixture's user data point here.
 */
struct RenderObjectData
{
	/** A body pose: physics units and radians. */
	struct PhysicsState
	{
		float x = 0.0f;
		float y = 0.0f;
		float angle = 0.0f;
	};

	/** The poses after the last two physics steps; the frame draws between them. */
	PhysicsState physicsState[2];
	/** The last body rotation the frame turned into an angle, and that angle: most bodies rest. */
	float lastRotationSin = 0.0f;
	float lastRotationCos = 1.0f;
	float lastRotationAngle = 0.0f;
	/** 0 none, 1 wood, 2 rock, 3 light, 4 propeller, 5 immovable. */
	std::int32_t material = 0;
	/** The velocity a contact asks for, set once the step is over. */
	float pendingVelocityX = 0.0f;
	float pendingVelocityY = 0.0f;
	/** objects.world[name], as it was when the object was made. */
	lua::LuaTable worldEntry;
	/**
	 * Where the frame last stored each field of the state it writes into
	 * worldEntry every frame (x, y, frozen, velocity, xVel, yVel, angle,
	 * sleeping): found there again, a field needs no lookup.
	 */
	int stateSlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
	/** The volumes whose area the object is in. */
	std::vector<RenderObjectData*> insideSensors;
	std::string name;
	/** A sprite or composite-sprite name. */
	std::string spriteName;
	/** A texture sheet laid over the shape. */
	std::string textureName;
	game::CompoSprite* compoSprite = nullptr;
	/** Held: the scripts may release the texture's sheet while the object shows it. */
	lang::Ptr<gr::Image> texture;
	/** Null once the body is gone. */
	b2Body* body = nullptr;
	game::Sprite* sprite = nullptr;
	/**
	 * Keeps sprite and compoSprite whole, with the sheets they draw from,
	 * when the scripts release or reload those sheets: whoever sets either
	 * pointer sets this from both (HeldSprite::hold).
	 */
	lang::Ptr<HeldSprite> spriteHold;
	/** A circle's radius; -1 for the other shapes. */
	float radius = -1.0f;
	float width = 0.0f;
	float height = 0.0f;
	/** The pose that is drawn and reported: between the two physics states. */
	float x = 0.0f;
	float y = 0.0f;
	float angle = 0.0f;
	/** The angle of the first setRotation. */
	float initialAngle = 0.0f;
	float spriteAngle = 0.0f;
	float pivotOffsetX = 0.0f;
	float pivotOffsetY = 0.0f;
	float scaleX = 1.0f;
	float scaleY = 1.0f;
	float textureScale = 1.0f;
	/** The scale that bobbing swings around. */
	float baseScaleX = 1.0f;
	float baseScaleY = 1.0f;
	float zOrder = 0.0f;
	/** Seconds left before a scheduled destruction. */
	float destroyTimer = 0.0f;
	float bobTime = 0.0f;
	float bobAmplitude = 0.0f;
	float bobInitialAmplitude = 0.0f;
	float bobFrequency = 0.0f;
	float bobDecay = 0.0f;
	/** Owned; set by the themes code together with hasDecorations. */
	DecorationData* decorations = nullptr;
	/** 2 and 3 are volumes (2 gravity and water); 5, 6 and 7 change the collision rules. */
	std::int32_t objectType = -1;
	/** Types 5 and 7 only ever go by destruction: killing volumes take them, fields leave them alone. */
	static bool isDestroyOnlyType(std::int32_t type) { return type == 5 || type == 7; }
	bool isDestroyOnly() const { return isDestroyOnlyType(objectType); }
	/** The gravity categories a volume acts on; negative: all. */
	std::int32_t sensorGravityMask = -1;
	float sensorMinimumForce = 0.0f;
	float sensorMaximumForce = 0.0f;
	/** Radius of a gravity field; -1: none, the field is planar. */
	float sensorRange = -1.0f;
	/** Depth of a planar gravity field along its angle. */
	float sensorLength = 0.0f;
	std::int32_t gravityCategory = -1;
	/** Seconds since a flyer's last collision; counts only while not negative. */
	float timeSinceCollision = -1.0f;
	bool isKillingVolume = false;
	bool recordVelocity = false;
	bool revertGravity = false;
	bool revertGravityWithMultiplier = false;
	float revertGravityMultiplier = 0.0f;
	float revertGravityValue = 0.0f;
	bool isCompoSprite = false;
	bool mirrored = false;
	/** mirrored follows the direction of travel. */
	bool facesMotion = false;
	bool keepsInitialAngle = false;
	bool noImpactBobbing = false;
	bool ignoredByMotionCheck = false;
	/** Passes through objects of material 5. */
	bool ignoresImmovable = false;
	bool collisionEnabled = true;
	bool isFlyer = false;
	bool hasDecorations = false;
	bool ignoresKillingVolumes = false;
	bool isBobbing = false;
	bool wasAwake = false;
	bool destroyPending = false;
	bool rollingSound = false;
	bool stopsOnVolumeExit = false;
	bool destroyedOnVolumeExit = false;
	/** The scripts choose its animation every frame. */
	bool selectsAnimation = false;
	bool hasPendingVelocity = false;
	bool initialAngleSet = false;
	bool visible = true;
	bool isWater = false;
	/** Water keeps the object upright. */
	bool keepOrientation = false;
	float waterDensity = 0.0f;
};

#endif
