// Named joints between level objects: springs, welds, hinges, sliders and
// timed links, their Lua entries in objects.joints, and breaking.

#include "GameLua.h"
#include <lang/Format.h>
#include <lang/Math.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// The fallback is also used when the key holds a non-number, such as the string "4".
float numberOr(const lua::LuaTable& table, const char* key, float fallback)
{
	return table.isNumber(key) ? table.getNumber(key) : fallback;
}

bool booleanOr(const lua::LuaTable& table, const char* key, bool fallback)
{
	return table.isBoolean(key) ? table.getBoolean(key) : fallback;
}

// A distance joint of frequency 0 is a rigid rod: Box2D holds it at its
// length only when its minimum and maximum are that length. A spring has
// no limits.
void makeRigidOrSoft(b2DistanceJoint* joint, float frequency, float dampingRatio)
{
	// A positive frequency makes a spring whose stiffness and damping b2LinearStiffness derives
	// from the two bodies' masses; zero or a negative value makes a rod.
	if (frequency > 0.0f)
	{
		float stiffness = 0.0f;
		float damping = 0.0f;
		b2LinearStiffness(stiffness, damping, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
		joint->SetStiffness(stiffness);
		joint->SetDamping(damping);
		// The spring has no length limits, so only its stiffness holds it near its rest length.
		joint->SetMaxLength(FLT_MAX);
		joint->SetMinLength(0.0f);
	}
	else
	{
		joint->SetStiffness(0.0f);
		joint->SetDamping(0.0f);
		// The rod is pinned at the rest length that was set when the joint was created.
		joint->SetMaxLength(joint->GetLength());
		joint->SetMinLength(joint->GetLength());
	}
}

} // namespace

// The predicate holds a reference to the object's name, so it must not outlive that string.
struct GameLua::RemovePredicate
{
	float force;
	const lua::LuaTable* joints;
	const std::string& object;

	/** True for a joint of the object that is breakable and whose break force is below the impact. */
	bool operator()(const jointData& joint) const
	{
		// A joint that touches neither end, or that has no Lua entry, never breaks.
		if ((joint.end1 != object && joint.end2 != object) || !joints->isTable(joint.name))
			return false;
		lua::LuaTable entry = joints->getTable(joint.name);
		// The comparison is strict: with breakForce 50, an impact of 60 breaks the joint and an
		// impact of 50 does not.
		return entry.isBoolean("breakable") && entry.getBoolean("breakable") && entry.isNumber("breakForce")
			&& entry.getNumber("breakForce") < force;
	}
};

int GameLua::createJoint(lua::LuaState* state)
{
	requireUnlockedWorld("createJoint");
	if (state->top() < 1)
		refuse("createJoint", "a joint definition is needed");
	// The definition is read from the topmost argument. The state is passed along so that
	// coordType 1 can take its points from arguments 6 to 9.
	createJointFrom("createJoint", state->toTable(state->top()), state);
	return 0;
}

int GameLua::createJoints(lua::LuaState* state)
{
	requireUnlockedWorld("createJoints");
	// The definitions are taken first: making joints must not run under a
	// walk of a table the scripts own.
	std::vector<lua::LuaTable> definitions;
	// Argument 1 must be a table; lua_next walks it by the key left on top of the stack.
	state->checkType(1, lua::LuaState::TABLE);
	state->pushNil();
	while (state->next(1))
	{
		definitions.push_back(state->toTable(-1));
		state->pop(1);
	}
	for (const lua::LuaTable& definition : definitions)
		createJointFrom("createJoints", definition, nullptr);
	return 0;
}

void GameLua::createJointFrom(const char* function, const lua::LuaTable& definition, lua::LuaState* callArguments)
{
	const float typeNumber = definition.getNumber("type");
	const std::string name = definition.getString("name");
	const std::string end1 = definition.getString("end1");
	const std::string end2 = definition.getString("end2");
	// coordType is rounded to the nearest integer: 1.4 gives 1 and 1.6 gives 2.
	const std::int32_t coordType =
		definition.isNumber("coordType") ? lang::Math::toInt32(std::floor(definition.getNumber("coordType") + 0.5f)) : 0;
	float x1 = definition.getNumber("x1");
	float y1 = definition.getNumber("y1");
	float x2 = definition.getNumber("x2");
	float y2 = definition.getNumber("y2");

	// Everything is checked before anything changes: a refused definition
	// leaves the world and the joint tables as they were.
	if (!(typeNumber >= 1.0f && typeNumber <= 5.0f && typeNumber == std::floor(typeNumber)))
		refuse(function, lang::Format("joint '{0}' has no known type (1 to 5)", name).format());
	const int type = static_cast<int>(typeNumber);
	RenderObjectData* first = findRenderObject(end1);
	RenderObjectData* second = findRenderObject(end2);
	if (!first || !second)
		refuse(function, lang::Format("joint '{0}' needs two objects, '{1}' is none", name, first ? end2 : end1).format());
	if (first == second)
		refuse(function, lang::Format("joint '{0}' joins '{1}' to itself", name, end1).format());
	requireFinite(function, {x1, y1, x2, y2});
	// The joints table is fetched during the checks, before the world or any table is changed.
	lua::LuaTable joints = m_objects.getTable("joints");
	b2Body* bodyA = first->body;
	b2Body* bodyB = second->body;

	lua::LuaTable entry(getState());
	entry.setString("name", name);
	entry.setString("end1", end1);
	entry.setString("end2", end2);
	entry.setNumber("type", static_cast<float>(type));
	entry.setNumber("coordType", static_cast<float>(coordType));
	if (definition.isBoolean("breakable"))
		entry.setBoolean("breakable", definition.getBoolean("breakable"));
	if (definition.isBoolean("isDrawn"))
		entry.setBoolean("isDrawn", definition.getBoolean("isDrawn"));
	if (definition.isNumber("breakForce"))
		entry.setNumber("breakForce", definition.getNumber("breakForce"));

	jointData data;
	data.name = name;
	data.end1 = end1;
	data.end2 = end2;
	data.coordType = coordType;

	b2DistanceJointDef distance;
	b2WeldJointDef weld;
	b2RevoluteJointDef revolute;
	b2PrismaticJointDef prismatic;
	// The pointer picks one of the four definitions above; it stays null for type 5, which makes a
	// timed link with no Box2D joint.
	b2JointDef* jointDef = nullptr;
	switch (type)
	{
	case 1:
	{
		const float frequency = numberOr(definition, "frequency", 4.0f);
		const float dampingRatio = numberOr(definition, "dampingRatio", 0.5f);
		const bool collideConnected = booleanOr(definition, "collideConnected", false);
		requireFinite(function, {frequency, dampingRatio});
		b2Vec2 worldA;
		b2Vec2 worldB;
		if (coordType == 0)
		{
			// coordType 0 anchors at the body origins, and the recorded points become those world
			// positions.
			worldA = bodyA->GetPosition();
			worldB = bodyB->GetPosition();
			distance.localAnchorA.SetZero();
			distance.localAnchorB.SetZero();
			x1 = worldA.x;
			y1 = worldA.y;
			x2 = worldB.x;
			y2 = worldB.y;
		}
		else if (coordType == 1)
		{
			if (!callArguments)
				refuse(function, lang::Format("joint '{0}': coordType 1 takes its points from createJoint's arguments 6 to 9", name).format());
			x1 = callArguments->toNumber(6);
			y1 = callArguments->toNumber(7);
			x2 = callArguments->toNumber(8);
			y2 = callArguments->toNumber(9);
			requireFinite(function, {x1, y1, x2, y2});
			worldA.Set(x1, y1);
			worldB.Set(x2, y2);
			// Offsets from the body origins, not turned with the bodies.
			distance.localAnchorA = worldA - bodyA->GetPosition();
			distance.localAnchorB = worldB - bodyB->GetPosition();
		}
		else if (coordType == 2)
		{
			// coordType 2 gives points in each body's own frame, which are turned into world
			// points for the length.
			distance.localAnchorA.Set(x1, y1);
			distance.localAnchorB.Set(x2, y2);
			worldA = bodyA->GetWorldPoint(distance.localAnchorA);
			worldB = bodyB->GetWorldPoint(distance.localAnchorB);
		}
		else
			refuse(function, lang::Format("joint '{0}' has no known coordType (0 to 2)", name).format());
		// The rest length is the current distance: anchors at (0,0) and (3,4) give 5.
		distance.length = (worldB - worldA).Length();
		distance.collideConnected = collideConnected;
		data.frequency = frequency;
		data.dampingRatio = dampingRatio;
		entry.setNumber("frequency", frequency);
		entry.setNumber("dampingRatio", dampingRatio);
		// This is stored as 1 or 0, whereas the weld, hinge and slider entries store a boolean.
		entry.setNumber("collideConnected", collideConnected ? 1.0f : 0.0f);
		jointDef = &distance;
		break;
	}
	case 2:
	{
		const bool collideConnected = booleanOr(definition, "collideConnected", false);
		const b2Vec2 pointA = bodyA->GetWorldPoint(b2Vec2(x1, y1));
		const b2Vec2 pointB = bodyB->GetWorldPoint(b2Vec2(x2, y2));
		// The weld's anchor is the midpoint of the two world points: body-local (0,0) on bodies at
		// (0,0) and (2,0) gives (1,0).
		weld.Initialize(bodyA, bodyB, 0.5f * (pointA + pointB));
		weld.collideConnected = collideConnected;
		entry.setBoolean("collideConnected", collideConnected);
		jointDef = &weld;
		break;
	}
	case 3:
	case 4:
	{
		const bool revolving = type == 3;
		// The defaults differ by kind: a hinge starts with no motor and no limit and has an upper
		// limit of PI, while a slider starts with its motor, its limit and backAndForth on and has
		// an upper limit of 5.
		const bool motor = booleanOr(definition, "motor", !revolving);
		const float motorSpeed = numberOr(definition, "motorSpeed", 0.0f);
		const float maxTorque = numberOr(definition, "maxTorque", 10000.0f);
		const bool limit = booleanOr(definition, "limit", !revolving);
		const float lowerLimit = numberOr(definition, "lowerLimit", 0.0f);
		const float upperLimit = numberOr(definition, "upperLimit", revolving ? lang::Math::PI : 5.0f);
		const bool backAndForth = booleanOr(definition, "backAndForth", !revolving);
		const bool collideConnected = booleanOr(definition, "collideConnected", false);
		requireFinite(function, {motorSpeed, maxTorque, lowerLimit, upperLimit});
		// Box2D asserts on crossed limits.
		if (lowerLimit > upperLimit)
			refuse(function, lang::Format("joint '{0}' has its lower limit {1} above its upper limit {2}", name,
				lowerLimit, upperLimit).format());
		// Both kinds anchor at x1,y1 in bodyA's frame; x2,y2 are only recorded.
		const b2Vec2 anchor = bodyA->GetWorldPoint(b2Vec2(x1, y1));
		if (revolving)
		{
			const bool menuJoint = booleanOr(definition, "isMenuJoint", false);
			revolute.Initialize(bodyA, bodyB, anchor);
			revolute.enableMotor = motor;
			revolute.motorSpeed = motorSpeed;
			revolute.maxMotorTorque = maxTorque;
			revolute.enableLimit = limit;
			revolute.lowerAngle = lowerLimit;
			revolute.upperAngle = upperLimit;
			revolute.collideConnected = collideConnected;
			if (menuJoint)
				entry.setBoolean("isMenuJoint", true);
			jointDef = &revolute;
		}
		else
		{
			// A slider needs a direction; without one it slides along x.
			const bool axisGiven = definition.isNumber("worldAxisX") || definition.isNumber("worldAxisY");
			const float axisX = axisGiven ? definition.getNumber("worldAxisX") : 1.0f;
			const float axisY = axisGiven ? definition.getNumber("worldAxisY") : 0.0f;
			requireFinite(function, {axisX, axisY});
			// The squared length of the axis is compared, so (0,0) is refused while any finite,
			// non-tiny direction passes.
			if (!(axisX * axisX + axisY * axisY > b2_epsilon * b2_epsilon))
				refuse(function, lang::Format("joint '{0}' has no sliding direction (worldAxisX, worldAxisY)", name).format());
			prismatic.Initialize(bodyA, bodyB, anchor, b2Vec2(axisX, axisY));
			prismatic.enableLimit = limit;
			prismatic.lowerTranslation = lowerLimit;
			prismatic.upperTranslation = upperLimit;
			prismatic.enableMotor = motor;
			prismatic.motorSpeed = motorSpeed;
			// For a slider, maxTorque serves as the motor's maximum force.
			prismatic.maxMotorForce = maxTorque;
			prismatic.collideConnected = collideConnected;
			entry.setNumber("worldAxisX", axisX);
			entry.setNumber("worldAxisY", axisY);
			jointDef = &prismatic;
		}
		entry.setBoolean("motor", motor);
		entry.setNumber("motorSpeed", motorSpeed);
		entry.setNumber("maxTorque", maxTorque);
		entry.setBoolean("limit", limit);
		entry.setNumber("lowerLimit", lowerLimit);
		entry.setNumber("upperLimit", upperLimit);
		entry.setBoolean("backAndForth", backAndForth);
		entry.setBoolean("collideConnected", collideConnected);
		break;
	}
	default:
		// A timed link records only its delay, which defaults to 1; scheduleLinkedDestruction
		// reads it back from this entry.
		entry.setNumber("destroyTimer", numberOr(definition, "destroyTimer", 1.0f));
		break;
	}
	// These are the given points, or for a distance joint with coordType 0 or 1 the world points
	// that were resolved.
	entry.setNumber("x1", x1);
	entry.setNumber("x2", x2);
	entry.setNumber("y1", y1);
	entry.setNumber("y2", y2);

	// A name is one joint: the earlier one goes rather than living on
	// untracked. Unnamed joints cannot be told apart anyway and stay many.
	if (!name.empty())
		removeJointsNamed(name);

	if (jointDef)
	{
		jointDef->bodyA = bodyA;
		jointDef->bodyB = bodyB;
		// The same-named joint is removed before this, so the new joint is the only one under its
		// name.
		data.joint = m_world->CreateJoint(jointDef);
		if (type == 1)
			makeRigidOrSoft(static_cast<b2DistanceJoint*>(data.joint), data.frequency, data.dampingRatio);
		m_joints.push_back(data);
		// Jointed structures do not count as moving.
		if (!first->isFlyer && !second->isFlyer)
		{
			first->ignoredByMotionCheck = true;
			second->ignoredByMotionCheck = true;
		}
	}
	else
		m_timedJoints.push_back(data);

	joints.setTable(name, entry);
	// A menu joint is recorded only for hinges, and a later one replaces the earlier name.
	if (type == 3 && booleanOr(definition, "isMenuJoint", false))
		m_objects.setString("rotatingMenuJoint", name);

	// Sensors learn what they are tied to.
	if (!first->worldEntry.isNil("sensorType") || !second->worldEntry.isNil("sensorType"))
	{
		// Each newer joint overwrites linkedObject, so a sensor keeps only its latest partner.
		first->worldEntry.setString("linkedObject", end2);
		second->worldEntry.setString("linkedObject", end1);
	}

	// A level goal learns its object; one held in a bubble is listed by the bubble too.
	RenderObjectData* const ends[2][2] = {{first, second}, {second, first}};
	for (const auto& pair : ends)
	{
		RenderObjectData* goal = pair[0];
		RenderObjectData* other = pair[1];
		if (goal->worldEntry.isNil("levelGoal"))
			continue;
		if (blockMaterialOf(other->worldEntry) != "bubble")
			goal->worldEntry.setString("linkedObject", other->name);
		else
		{
			goal->worldEntry.setString("linkedBubble", other->name);
			if (other->worldEntry.isTable("linkedGrobs"))
			{
				lua::LuaTable grobs = other->worldEntry.getTable("linkedGrobs");
				// The goal is appended after the last array entry.
				grobs.setString(grobs.size() + 1, goal->name);
			}
			else
			{
				lua::LuaTable grobs(getState());
				grobs.setString(1, goal->name);
				other->worldEntry.setTable("linkedGrobs", grobs);
			}
		}
	}
}

// Removes every joint with this name from both lists, and then its Lua entry. erase returns the
// next iterator before the Box2D joint is destroyed.
void GameLua::removeJointsNamed(const std::string& name)
{
	lua::LuaTable joints;
	const bool haveJoints = getObjectsTable("joints", &joints);
	for (auto it = m_joints.begin(); it != m_joints.end();)
	{
		if (it->name != name)
		{
			++it;
			continue;
		}
		b2Joint* joint = it->joint;
		it = m_joints.erase(it);
		m_world->DestroyJoint(joint);
	}
	m_timedJoints.erase(std::remove_if(m_timedJoints.begin(), m_timedJoints.end(),
		[&](const jointData& link) { return link.name == name; }), m_timedJoints.end());
	if (haveJoints)
		joints.remove(name);
}

// Only the first match is removed, searching the Box2D joints before the timed links; an unknown
// name changes nothing.
void GameLua::destroyJoint(const std::string& name)
{
	requireUnlockedWorld("destroyJoint");
	lua::LuaTable joints;
	const bool haveJoints = getObjectsTable("joints", &joints);
	auto joint = std::find_if(m_joints.begin(), m_joints.end(), [&](const jointData& j) { return j.name == name; });
	if (joint != m_joints.end())
	{
		if (haveJoints)
			joints.remove(name);
		b2Joint* b2joint = joint->joint;
		m_joints.erase(joint);
		m_world->DestroyJoint(b2joint);
		return;
	}
	auto link = std::find_if(m_timedJoints.begin(), m_timedJoints.end(), [&](const jointData& j) { return j.name == name; });
	if (link != m_timedJoints.end())
	{
		if (haveJoints)
			joints.remove(name);
		m_timedJoints.erase(link);
	}
}

std::vector<GameLua::jointData> GameLua::takeJointsOf(std::vector<jointData>& joints, const std::string& object)
{
	// stable_partition keeps the order within both groups; the joints touching the object end up
	// at the back and are returned.
	auto kept = std::stable_partition(joints.begin(), joints.end(),
		[&](const jointData& joint) { return joint.end1 != object && joint.end2 != object; });
	std::vector<jointData> taken(kept, joints.end());
	joints.erase(kept, joints.end());
	return taken;
}

void GameLua::scheduleLinkedDestruction(const std::string& object)
{
	// The object's timed links are removed from the list, and each one schedules the other end for
	// destruction.
	const std::vector<jointData> links = takeJointsOf(m_timedJoints, object);

	lua::LuaTable joints;
	const bool haveJoints = getObjectsTable("joints", &joints);
	for (const jointData& link : links)
	{
		// The other end may have gone before this one.
		RenderObjectData* other = findRenderObject(link.end1 == object ? link.end2 : link.end1);
		if (!other)
			continue;
		float timer = 0.0f;
		if (haveJoints && joints.isTable(link.name))
			timer = numberOr(joints.getTable(link.name), "destroyTimer", 0.0f);
		other->destroyPending = true;
		other->destroyTimer = timer;
	}
}

void GameLua::removeJointsFromObject(const std::string& name)
{
	requireUnlockedWorld("removeJointsFromObject");
	// Timed links are handled first, then the Box2D joints are destroyed right away, which is why
	// the world must be unlocked.
	scheduleLinkedDestruction(name);
	const std::vector<jointData> removed = takeJointsOf(m_joints, name);
	lua::LuaTable joints;
	const bool haveJoints = getObjectsTable("joints", &joints);
	for (const jointData& joint : removed)
	{
		m_world->DestroyJoint(joint.joint);
		if (haveJoints)
			joints.remove(joint.name);
	}
}

void GameLua::removeBreakableJointsFromObject(const std::string& name, float force)
{
	lua::LuaTable joints;
	if (!getObjectsTable("joints", &joints))
		return;
	// Only the list is changed here; the scripts hear of the broken joints
	// afterwards, so that whatever they do cannot disturb the walk. The
	// Box2D joints stay until the frame's steps are over (this may run
	// inside one).
	const RemovePredicate breaks{force, &joints, name};
	auto kept = std::stable_partition(m_joints.begin(), m_joints.end(),
		[&](const jointData& joint) { return !breaks(joint); });
	std::vector<jointData> broken(kept, m_joints.end());
	m_joints.erase(kept, m_joints.end());
	// The broken joints wait here for destroyBrokenJoints.
	m_jointsToDestroy.insert(m_jointsToDestroy.end(), broken.begin(), broken.end());
	reportRemovedJoints(broken);
}

void GameLua::destroyBrokenJoints()
{
	requireUnlockedWorld("destroyBrokenJoints");
	// This must run after the world's steps, with the world unlocked; it empties the queue from
	// the back.
	while (!m_jointsToDestroy.empty())
	{
		b2Joint* joint = m_jointsToDestroy.back().joint;
		m_jointsToDestroy.pop_back();
		m_world->DestroyJoint(joint);
	}
}

void GameLua::removedJoint(const std::string& name)
{
	lua::LuaTable joints;
	if (!getObjectsTable("joints", &joints) || !joints.isTable(name))
		return;
	lua::LuaTable entry = joints.getTable(name);
	// This reads the Lua entry, so it must run before reportRemovedJoints removes that entry.
	if (entry.isBoolean("isDrawn") && entry.getBoolean("isDrawn"))
		call("lua_addParticlesToJoint", name);
}

void GameLua::reportRemovedJoints(const std::vector<jointData>& removed)
{
	// Every entry is removed even when a script call fails; the first failure is rethrown after
	// the loop, and any later ones are dropped.
	std::exception_ptr failure;
	for (const jointData& joint : removed)
	{
		try
		{
			removedJoint(joint.name);
		}
		catch (...)
		{
			if (!failure)
				failure = std::current_exception();
		}
		lua::LuaTable joints;
		if (getObjectsTable("joints", &joints))
			joints.remove(joint.name);
	}
	if (failure)
		std::rethrow_exception(failure);
}

int GameLua::setJointParameters(lua::LuaState* state)
{
	lua::LuaTable parameters = state->toTable(1);
	const std::string name = parameters.getString("name");
	auto found = std::find_if(m_joints.begin(), m_joints.end(), [&](const jointData& j) { return j.name == name; });
	// Only Box2D joints are searched, so timed links and unknown names are ignored.
	if (found == m_joints.end())
		return 0;
	jointData& data = *found;
	lua::LuaTable entry;
	lua::LuaTable joints;
	const bool haveEntry = getObjectsTable("joints", &joints) && joints.isTable(name);
	if (haveEntry)
		entry = joints.getTable(name);

	const char* const numbers[] = {"frequency", "dampingRatio", "motorSpeed", "maxTorque", "lowerLimit", "upperLimit"};
	// Every given number is checked before any joint or entry changes.
	for (const char* key : numbers)
		if (parameters.isNumber(key))
			requireFinite("setJointParameters", {parameters.getNumber(key)});
	// The Lua entry is updated only when it exists; the joint itself changes either way.
	auto copyNumber = [&](const char* key) {
		if (haveEntry)
			entry.setNumber(key, parameters.getNumber(key));
	};
	auto copyBoolean = [&](const char* key) {
		if (haveEntry)
			entry.setBoolean(key, parameters.getBoolean(key));
	};

	b2Joint* joint = data.joint;
	// Welds and other joint types take no parameters here.
	switch (joint->GetType())
	{
	case e_distanceJoint:
	{
		const bool frequencyGiven = parameters.isNumber("frequency");
		const bool dampingGiven = parameters.isNumber("dampingRatio");
		if (frequencyGiven)
		{
			data.frequency = parameters.getNumber("frequency");
			copyNumber("frequency");
		}
		if (dampingGiven)
		{
			data.dampingRatio = parameters.getNumber("dampingRatio");
			copyNumber("dampingRatio");
		}
		// A value that was not given is taken from the stored data; for example, frequency 0 turns
		// a spring into a rod at its current length.
		if (frequencyGiven || dampingGiven)
			makeRigidOrSoft(static_cast<b2DistanceJoint*>(joint), data.frequency, data.dampingRatio);
		break;
	}
	case e_prismaticJoint:
	case e_revoluteJoint:
	{
		const bool revolving = joint->GetType() == e_revoluteJoint;
		auto* revolute = revolving ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
		auto* prismatic = revolving ? nullptr : static_cast<b2PrismaticJoint*>(joint);
		const float lower = revolving ? revolute->GetLowerLimit() : prismatic->GetLowerLimit();
		const float upper = revolving ? revolute->GetUpperLimit() : prismatic->GetUpperLimit();
		const float newLower = parameters.isNumber("lowerLimit") ? parameters.getNumber("lowerLimit") : lower;
		// A missing limit keeps the joint's current one: limits [0, PI] with lowerLimit -1 become
		// [-1, PI].
		const float newUpper = parameters.isNumber("upperLimit") ? parameters.getNumber("upperLimit") : upper;
		// Box2D asserts on crossed limits; refused before anything changes.
		if (newLower > newUpper)
			refuse("setJointParameters", lang::Format("joint '{0}' would have its lower limit {1} above its upper limit {2}",
				name, newLower, newUpper).format());
		// Box2D wakes the ends only when a motor value changes; the game's
		// levels were made with motors that wake them whenever they are set.
		if (parameters.isBoolean("motor") || parameters.isNumber("motorSpeed") || parameters.isNumber("maxTorque"))
		{
			wake(joint->GetBodyA());
			wake(joint->GetBodyB());
		}
		if (parameters.isBoolean("motor"))
		{
			revolving ? revolute->EnableMotor(parameters.getBoolean("motor"))
					  : prismatic->EnableMotor(parameters.getBoolean("motor"));
			copyBoolean("motor");
		}
		if (parameters.isNumber("motorSpeed"))
		{
			revolving ? revolute->SetMotorSpeed(parameters.getNumber("motorSpeed"))
					  : prismatic->SetMotorSpeed(parameters.getNumber("motorSpeed"));
			copyNumber("motorSpeed");
		}
		if (parameters.isNumber("maxTorque"))
		{
			revolving ? revolute->SetMaxMotorTorque(parameters.getNumber("maxTorque"))
					  : prismatic->SetMaxMotorForce(parameters.getNumber("maxTorque"));
			copyNumber("maxTorque");
		}
		if (parameters.isBoolean("limit"))
		{
			revolving ? revolute->EnableLimit(parameters.getBoolean("limit"))
					  : prismatic->EnableLimit(parameters.getBoolean("limit"));
			copyBoolean("limit");
		}
		if (parameters.isNumber("lowerLimit") || parameters.isNumber("upperLimit"))
		{
			revolving ? revolute->SetLimits(newLower, newUpper) : prismatic->SetLimits(newLower, newUpper);
			if (parameters.isNumber("lowerLimit"))
				copyNumber("lowerLimit");
			if (parameters.isNumber("upperLimit"))
				copyNumber("upperLimit");
		}
		break;
	}
	default:
		break;
	}
	return 0;
}

void GameLua::setRevoluteJointSpeed(const std::string& name, float speed)
{
	requireFinite("setRevoluteJointSpeed", {speed});
	// Every hinge with this name is changed, not just the first.
	for (jointData& joint : m_joints)
		if (joint.name == name && joint.joint->GetType() == e_revoluteJoint)
		{
			// Woken even when the speed stays, as setJointParameters does.
			wake(joint.joint->GetBodyA());
			wake(joint.joint->GetBodyB());
			static_cast<b2RevoluteJoint*>(joint.joint)->SetMotorSpeed(speed);
		}
}

void GameLua::linkSensor(const std::string&)
{
}

void GameLua::checkJointLimits(const std::string& name)
{
	for (jointData& joint : m_joints)
	{
		if (joint.name != name)
			continue;
		if (joint.joint->GetType() == e_revoluteJoint)
		{
			auto* revolute = static_cast<b2RevoluteJoint*>(joint.joint);
			const float speed = revolute->GetMotorSpeed();
			const float angle = revolute->GetJointAngle();
			// When the joint has reached or passed a limit in the direction it is moving, the
			// motor is reversed: speed 2 at or past the upper limit becomes -2.
			if (revolute->IsLimitEnabled() && revolute->IsMotorEnabled()
				&& ((speed > 0.0f && angle >= revolute->GetUpperLimit())
					|| (speed < 0.0f && angle <= revolute->GetLowerLimit())))
				revolute->SetMotorSpeed(-speed);
		}
		else if (joint.joint->GetType() == e_prismaticJoint)
		{
			auto* prismatic = static_cast<b2PrismaticJoint*>(joint.joint);
			const float speed = prismatic->GetMotorSpeed();
			const float translation = prismatic->GetJointTranslation();
			if (prismatic->IsLimitEnabled() && prismatic->IsMotorEnabled() && speed > 0.0f
				&& translation >= prismatic->GetUpperLimit())
				prismatic->SetMotorSpeed(-speed);
			// The way back turns at the lower limit whatever the switches say.
			else if (speed < 0.0f && translation <= prismatic->GetLowerLimit())
				prismatic->SetMotorSpeed(-speed);
		}
	}
}

// Box2D calls this for the joints it destroys together with a body.
void GameLua::SayGoodbye(b2Joint* joint)
{
	// Box2D destroys a body's joints with it: a broken joint that goes that
	// way must not be destroyed again at the end of the frame.
	m_jointsToDestroy.erase(std::remove_if(m_jointsToDestroy.begin(), m_jointsToDestroy.end(),
		[joint](const jointData& broken) { return broken.joint == joint; }), m_jointsToDestroy.end());
}

// Destroyed fixtures need no bookkeeping.
void GameLua::SayGoodbye(b2Fixture*)
{
}
