// Joints: the five types with their defaults and entries, links written into
// the objects' entries, destruction, breaking, timed links, parameter changes
// and the behaviour of rigid and soft distance joints in the world.

#include "LevelFixture.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace coretest
{
namespace
{

// Each test starts from three boxes: 'a' at (0, 0), 'b' at (3, 4) and 'anchor' at (10, 0).
// 'anchor' is made with 0 where the other two have 1 in the seventh argument. The origins of 'a'
// and 'b' lie exactly 5 apart (3-4-5), which the distance joint expectations rely on.
class JointsTest : public LevelFixture
{
protected:
	void SetUp() override
	{
		LevelFixture::SetUp();
		// The recording lua_addParticlesToJoint stores each joint name it is given, followed by
		// '+' if objects.joints still holds that name when the call runs and '-' if not. The tests
		// read `reported` to see which broken joints were reported, in what order, and whether the
		// report came before the entry was dropped.
		run("createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)"
			" createBox('b', '', 3, 4, 1, 1, 1, 0.5, 0, true, false, 0)"
			" createBox('anchor', '', 10, 0, 1, 1, 0, 0.5, 0, true, false, 0)"
			" reported = {} function lua_addParticlesToJoint(j)"
			"   reported[#reported + 1] = j .. (objects.joints[j] and '+' or '-') end");
	}

	/** Every field of the joint's entry, sorted, as "key=value". */
	std::string entry(const std::string& name)
	{
		// Sorting the "key=value" strings makes the result independent of the order pairs walks
		// the table. The name is pasted into the Lua source as a field name, so it must be a plain
		// identifier that is not a keyword. That is why the joint named 'local' is read through
		// objects.joints['local'] and not through this helper.
		return eval("(function(e) local t = {} for k, v in _G.pairs(e) do t[#t + 1] = k .. '=' .. _G.tostring(v) end "
					"_G.table.sort(t) return _G.table.concat(t, ' ') end)(objects.joints." + name + ")");
	}

	// Returns the Box2D joint registered under the name, or nullptr if there is none. Type 5 links
	// appear only in timedJoints(), so a timed link's name also gives nullptr here.
	b2Joint* joint(const std::string& name)
	{
		// A linear scan that returns the first match; the replacement rule tested below keeps
		// named joints unique.
		for (const GameLua::jointData& j : inspect().joints())
			if (j.name == name)
				return j.joint;
		return nullptr;
	}
};

TEST_F(JointsTest, EachTypeFillsItsEntryWithTheValuesUsed)
{
	run("createJoint({type = 1, name = 'spring', end1 = 'a', end2 = 'b'})");
	// Spring defaults: frequency 4 and dampingRatio 0.5. With coordType 0 the points are the body
	// origins, so x2, y2 come out as 3, 4. This entry holds collideConnected as the number 0,
	// while the other types hold the boolean false.
	EXPECT_EQ("collideConnected=0 coordType=0 dampingRatio=0.5 end1=a end2=b frequency=4 name=spring type=1 x1=0 x2=3 "
			  "y1=0 y2=4",
		entry("spring"));
	auto* spring = static_cast<b2DistanceJoint*>(joint("spring"));
	ASSERT_EQ(e_distanceJoint, spring->GetType());
	// The rest length is the distance between the origins, sqrt(3*3 + 4*4) = 5.
	EXPECT_FLOAT_EQ(5.0f, spring->GetLength());
	EXPECT_GT(spring->GetStiffness(), 0.0f);
	// A positive frequency leaves the maximum length unbounded; compare frequency 0 below, which
	// pins both the minimum and the maximum to the rest length.
	EXPECT_FLOAT_EQ(FLT_MAX, spring->GetMaxLength());

	run("createJoint({type = 4, name = 'slider', end1 = 'a', end2 = 'b', x1 = 0.5})");
	// Slider defaults: limit and motor on, backAndForth true, limits 0 to 5, maxTorque 10000 and
	// axis (1, 0).
	EXPECT_EQ("backAndForth=true collideConnected=false coordType=0 end1=a end2=b limit=true lowerLimit=0 "
			  "maxTorque=10000 motor=true motorSpeed=0 name=slider type=4 upperLimit=5 worldAxisX=1 worldAxisY=0 x1=0.5 "
			  "x2=0 y1=0 y2=0",
		entry("slider"));
	auto* slider = static_cast<b2PrismaticJoint*>(joint("slider"));
	ASSERT_EQ(e_prismaticJoint, slider->GetType());
	EXPECT_TRUE(slider->IsLimitEnabled());
	EXPECT_TRUE(slider->IsMotorEnabled());
	EXPECT_FLOAT_EQ(5.0f, slider->GetUpperLimit());
	// The entry's maxTorque becomes the prismatic joint's maximum motor force.
	EXPECT_FLOAT_EQ(10000.0f, slider->GetMaxMotorForce());
	EXPECT_EQ(b2Vec2(1, 0), slider->GetLocalAxisA());
	// Body 'a' sits at the origin, so x1 = 0.5 shows up unchanged as the world anchor.
	EXPECT_EQ(b2Vec2(0.5f, 0), slider->GetAnchorA());

	run("createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'b', x1 = 1, y1 = 2, isDrawn = true,"
		" breakable = 'yes', breakForce = 20})");
	// The hinge defaults to an upper limit of pi, stored as a float and printed as 3.14159274. Its
	// entry keeps breakForce and isDrawn but holds no key for breakable.
	EXPECT_EQ("backAndForth=false breakForce=20 collideConnected=false coordType=0 end1=a end2=b isDrawn=true "
			  "limit=false lowerLimit=0 maxTorque=10000 motor=false motorSpeed=0 name=hinge type=3 upperLimit=3.14159274 "
			  "x1=1 x2=0 y1=2 y2=0",
		entry("hinge"));
	auto* hinge = static_cast<b2RevoluteJoint*>(joint("hinge"));
	EXPECT_FALSE(hinge->IsLimitEnabled());
	EXPECT_FALSE(hinge->IsMotorEnabled());
	EXPECT_FLOAT_EQ(lang::Math::PI, hinge->GetUpperLimit());
	// Both revolute anchors start at the same world point, (x1, y1) = (1, 2).
	EXPECT_EQ(b2Vec2(1, 2), hinge->GetAnchorB());
	// Before any menu joint is made, objects.rotatingMenuJoint is unset.
	EXPECT_EQ("nil", eval("objects.rotatingMenuJoint"));

	run("createJoint({type = 3, name = 'menu', end1 = 'a', end2 = 'anchor', isMenuJoint = true, motor = true,"
		" motorSpeed = 2, limit = true, lowerLimit = -1, upperLimit = 1, collideConnected = true})");
	// A hinge made with isMenuJoint stores its name in objects.rotatingMenuJoint.
	EXPECT_EQ("menu true", eval("objects.rotatingMenuJoint .. ' ' .. _G.tostring(objects.joints.menu.isMenuJoint)"));
	EXPECT_TRUE(joint("menu")->GetCollideConnected());

	// A weld holds the two points' midpoint.
	run("createJoint({type = 2, name = 'weld', end1 = 'a', end2 = 'b', x1 = 1, y1 = 0, x2 = -1, y2 = 0})");
	EXPECT_EQ("collideConnected=false coordType=0 end1=a end2=b name=weld type=2 x1=1 x2=-1 y1=0 y2=0", entry("weld"));
	// The world points are a + (1, 0) = (1, 0) and b + (-1, 0) = (2, 4), so the weld's anchor is
	// ((1 + 2) / 2, (0 + 4) / 2) = (1.5, 2).
	EXPECT_EQ(b2Vec2(1.5f, 2), joint("weld")->GetAnchorA());

	run("createJoint({type = 5, name = 'fuse', end1 = 'a', end2 = 'b'})");
	// A timed link (type 5) defaults to destroyTimer 1 and makes no Box2D joint. That is why the
	// six definitions give five joints in joints(), one timed entry with a null joint, and five
	// joints in the world.
	EXPECT_EQ("coordType=0 destroyTimer=1 end1=a end2=b name=fuse type=5 x1=0 x2=0 y1=0 y2=0", entry("fuse"));
	EXPECT_EQ(5u, inspect().joints().size());
	ASSERT_EQ(1u, inspect().timedJoints().size());
	EXPECT_EQ(nullptr, inspect().timedJoints()[0].joint);
	EXPECT_EQ(5, world()->GetJointCount());
}

TEST_F(JointsTest, CoordinateTypesPlaceTheDistanceAnchors)
{
	// 1.6 rounds to 2: the points are on the bodies.
	run("setRotation('b', _G.math.pi / 2)"
		" createJoint({type = 1, name = 'local', end1 = 'a', end2 = 'b', coordType = 1.6, x1 = 0.5, y1 = 0, x2 = 0.5, y2 = 0})");
	// coordType 1.6 is rounded and stored as 2; the offsets are kept as given, in body space.
	EXPECT_EQ("2 0.5 0 0.5 0", eval("objects.joints['local'].coordType .. ' ' .. objects.joints['local'].x1 .. ' ' .. "
									"objects.joints['local'].y1 .. ' ' .. objects.joints['local'].x2 .. ' ' .. "
									"objects.joints['local'].y2"));
	auto* local = static_cast<b2DistanceJoint*>(joint("local"));
	// With 'b' turned by pi/2, its local offset (0.5, 0) becomes the world offset (0, 0.5), so the
	// world anchor is (3, 4.5).
	EXPECT_EQ(b2Vec2(0.5f, 0), local->GetLocalAnchorB());
	EXPECT_NEAR(3.0f, local->GetAnchorB().x, 1e-5f);
	EXPECT_NEAR(4.5f, local->GetAnchorB().y, 1e-5f);
	// Anchor A is a + (0.5, 0) = (0.5, 0) and anchor B is (3, 4.5), so the rest length is
	// sqrt(2.5² + 4.5²).
	EXPECT_NEAR(std::sqrt(2.5f * 2.5f + 4.5f * 4.5f), local->GetLength(), 1e-5f);
	EXPECT_EQ(2, inspect().joints().back().coordType);

	// 1: world points from the call's arguments 6 to 9, as offsets from the
	// body origins.
	run("createJoint(nil, nil, nil, nil, nil, 1, 1, 3, 5, {type = 1, name = 'world', end1 = 'a', end2 = 'b', coordType = 1})");
	auto* offsets = static_cast<b2DistanceJoint*>(joint("world"));
	EXPECT_EQ(b2Vec2(1, 1), offsets->GetLocalAnchorA());
	// Local anchors are the world points minus the body origins: (1, 1) - (0, 0) = (1, 1) and (3,
	// 5) - (3, 4) = (0, 1). The length is then sqrt(2² + 4²).
	EXPECT_EQ(b2Vec2(0, 1), offsets->GetLocalAnchorB());
	EXPECT_FLOAT_EQ(std::sqrt(2.0f * 2.0f + 4.0f * 4.0f), offsets->GetLength());
	EXPECT_EQ("1 1 3 5", eval("objects.joints.world.x1 .. ' ' .. objects.joints.world.y1 .. ' ' .. "
							  "objects.joints.world.x2 .. ' ' .. objects.joints.world.y2"));
	// coordType 1 without the positional points is refused, in createJoint and in the list form of
	// createJoints alike. So is any coordType that does not round to 0, 1 or 2. None of these adds
	// a joint, so only 'local' and 'world' exist.
	EXPECT_NE("no exception", errorOf("createJoint({type = 1, name = 'short', end1 = 'a', end2 = 'b', coordType = 1})"));
	EXPECT_NE(std::string::npos,
		errorOf("createJoints({{type = 1, name = 'list', end1 = 'a', end2 = 'b', coordType = 1}})").find("coordType 1"));
	EXPECT_NE(std::string::npos,
		errorOf("createJoint({type = 1, name = 'odd', end1 = 'a', end2 = 'b', coordType = 3})").find("coordType"));
	EXPECT_EQ(2, world()->GetJointCount());

	// 0.4 rounds to 0: the body origins.
	run("createJoints({{type = 1, name = 'origins', end1 = 'a', end2 = 'anchor', coordType = 0.4},"
		" {type = 2, name = 'weld', end1 = 'b', end2 = 'anchor'}})");
	// coordType 0.4 rounds to 0: from the origin of 'a' (0, 0) to that of 'anchor' (10, 0) gives a
	// length of 10.
	EXPECT_FLOAT_EQ(10.0f, static_cast<b2DistanceJoint*>(joint("origins"))->GetLength());
	EXPECT_EQ("0 0 10 0 table", eval("objects.joints.origins.coordType .. ' ' .. objects.joints.origins.x1 .. ' ' .. "
									 "objects.joints.origins.x2 .. ' ' .. objects.joints.origins.y2 .. ' ' .. "
									 "_G.type(objects.joints.weld)"));
}

TEST_F(JointsTest, DefinitionsThatCannotMakeAJointAreRefused)
{
	// Each case pairs a definition with a fragment its error message must contain.
	const struct
	{
		const char* definition;
		const char* message;
	} cases[] = {
		{"{type = 0, name = 'j', end1 = 'a', end2 = 'b'}", "no known type"},
		{"{type = 6, name = 'j', end1 = 'a', end2 = 'b'}", "no known type"},
		{"{type = 2.5, name = 'j', end1 = 'a', end2 = 'b'}", "no known type"},
		{"{type = 0/0, name = 'j', end1 = 'a', end2 = 'b'}", "no known type"},
		{"{name = 'j', end1 = 'a', end2 = 'b'}", "no known type"},
		{"{type = 3, name = 'j', end2 = 'b'}", "'' is none"},
		{"{type = 3, name = 'j', end1 = 'a', end2 = 'ghost'}", "'ghost' is none"},
		{"{type = 5, name = 'j', end1 = 'ghost', end2 = 'b'}", "'ghost' is none"},
		{"{type = 2, name = 'j', end1 = 'a', end2 = 'a'}", "to itself"},
		{"{type = 5, name = 'j', end1 = 'b', end2 = 'b'}", "to itself"},
		{"{type = 3, name = 'j', end1 = 'a', end2 = 'b', limit = true, lowerLimit = 1, upperLimit = -1}", "above its upper"},
		{"{type = 3, name = 'j', end1 = 'a', end2 = 'b', lowerLimit = 4}", "above its upper"},
		{"{type = 4, name = 'j', end1 = 'a', end2 = 'b', lowerLimit = 6}", "above its upper"},
		{"{type = 4, name = 'j', end1 = 'a', end2 = 'b', worldAxisX = 0, worldAxisY = 0}", "no sliding direction"},
		{"{type = 4, name = 'j', end1 = 'a', end2 = 'b', worldAxisY = 0}", "no sliding direction"},
		{"{type = 4, name = 'j', end1 = 'a', end2 = 'b', motorSpeed = 1/0}", "finite"},
		{"{type = 1, name = 'j', end1 = 'a', end2 = 'b', frequency = 0/0}", "finite"},
		{"{type = 2, name = 'j', end1 = 'a', end2 = 'b', x1 = 1/0}", "finite"},
	};
	// A valid joint named 'j' exists first, so each case also checks that a refused definition
	// with the same name leaves the earlier joint untouched.
	run("createJoint({type = 2, name = 'j', end1 = 'b', end2 = 'anchor'})");
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.definition);
		// The refused definitions cover: type out of range, fractional, NaN or missing; end1
		// missing (read as ''); unknown ends; an object joined to itself; lower limits above
		// explicit or default upper ones, whether or not the limit is on; a zero axis, including
		// worldAxisY = 0 given alone; and infinite or NaN numbers.
		const std::string error = errorOf(std::string("createJoint(") + c.definition + ")");
		EXPECT_NE(std::string::npos, error.find(c.message)) << error;
		// The joint of that name is still the earlier one.
		EXPECT_EQ(1, world()->GetJointCount());
		EXPECT_EQ("b", eval("objects.joints.j.end1"));
		EXPECT_EQ(1u, inspect().joints().size());
		EXPECT_TRUE(inspect().timedJoints().empty());
	}
	// A missing definition, a non-table one and a non-table list element are all refused as well.
	EXPECT_NE("no exception", errorOf("createJoint()"));
	EXPECT_NE("no exception", errorOf("createJoint(5)"));
	EXPECT_NE("no exception", errorOf("createJoints({5})"));
	// Without the scripts' joint table nothing is made either.
	run("objects.joints = nil");
	EXPECT_NE("no exception", errorOf("createJoint({type = 2, name = 'k', end1 = 'a', end2 = 'b'})"));
	EXPECT_EQ(1, world()->GetJointCount());
}

TEST_F(JointsTest, ANameInUseReplacesTheEarlierJoint)
{
	run("createJoint({type = 2, name = 'j', end1 = 'a', end2 = 'b'})"
		" createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'anchor'})");
	// Reusing 'j' destroys the weld before the hinge is made, so one joint remains, of the newer
	// type and with its ends.
	EXPECT_EQ(1, world()->GetJointCount());
	ASSERT_EQ(1u, inspect().joints().size());
	EXPECT_EQ(e_revoluteJoint, inspect().joints()[0].joint->GetType());
	EXPECT_EQ("anchor", eval("objects.joints.j.end2"));

	// A timed link and a joint share the name space.
	run("createJoint({type = 5, name = 'j', end1 = 'a', end2 = 'b'})");
	// The timed link takes the name from the hinge, whose Box2D joint is destroyed.
	EXPECT_EQ(0, world()->GetJointCount());
	EXPECT_TRUE(inspect().joints().empty());
	EXPECT_EQ(1u, inspect().timedJoints().size());
	run("createJoint({type = 2, name = 'j', end1 = 'a', end2 = 'b'})");
	EXPECT_TRUE(inspect().timedJoints().empty());
	EXPECT_EQ("0", eval("#reported")) << "replacing is no removal the scripts hear of";

	// Joints without a name cannot be told apart: all of them stay.
	run("createJoint({type = 2, end1 = 'a', end2 = 'anchor'}) createJoint({type = 2, end1 = 'b', end2 = 'anchor'})");
	EXPECT_EQ(3, world()->GetJointCount());
}

TEST_F(JointsTest, JointsBetweenBlocksTakeThemOutOfTheMotionCheck)
{
	run("createCircle('flyer', '', 5, 5, 0.5, 1, 0, 0, true, true, 0)"
		" createJoint({type = 1, name = 'tether', end1 = 'flyer', end2 = 'a'})");
	// Neither a distance joint nor a timed link sets ignoredByMotionCheck on its ends.
	EXPECT_FALSE(record("flyer").ignoredByMotionCheck);
	EXPECT_FALSE(record("a").ignoredByMotionCheck);
	run("createJoint({type = 5, name = 'fuse', end1 = 'a', end2 = 'b'})");
	EXPECT_FALSE(record("a").ignoredByMotionCheck);
	run("createJoint({type = 2, name = 'weld', end1 = 'a', end2 = 'b'})");
	// A weld sets the flag on both of its ends and on no other object.
	EXPECT_TRUE(record("a").ignoredByMotionCheck);
	EXPECT_TRUE(record("b").ignoredByMotionCheck);
	EXPECT_FALSE(record("anchor").ignoredByMotionCheck);
}

TEST_F(JointsTest, SensorsGoalsAndBubblesAreLinked)
{
	// The goals are joined to the bubble by timed links in both orders, the crate is welded to
	// goal g1, and 'a' is welded to a sensor.
	run("blockTable.blocks.bubble = {material = 'bubble'} blockTable.blocks.crate = {material = 'wood'}"
		" for _, n in _G.ipairs({'bubble', 'g1', 'g2', 'crate', 'sensor'}) do"
		"   createCircle(n, '', 0, 0, 0.5, 1, 0, 0, true, false, 0) end"
		" objects.world.bubble.definition = 'bubble' objects.world.crate.definition = 'crate'"
		" objects.world.g1.levelGoal = true objects.world.g2.levelGoal = true objects.world.sensor.sensorType = 2"
		" createJoint({type = 5, name = 'j1', end1 = 'g1', end2 = 'bubble'})"
		" createJoint({type = 5, name = 'j2', end1 = 'bubble', end2 = 'g2'})"
		" createJoint({type = 2, name = 'j3', end1 = 'crate', end2 = 'g1'})"
		" createJoint({type = 2, name = 'j4', end1 = 'a', end2 = 'sensor'})");
	// Each goal gets linkedBubble whichever end it is, and the bubble lists its goals in creation
	// order. A weld from the crate to a goal sets only the goal's linkedObject.
	EXPECT_EQ("bubble bubble g1,g2 crate", eval("objects.world.g1.linkedBubble .. ' ' .. objects.world.g2.linkedBubble .. "
												"' ' .. _G.table.concat(objects.world.bubble.linkedGrobs, ',') .. ' ' .. "
												"objects.world.g1.linkedObject"));
	EXPECT_EQ("nil nil", eval("_G.tostring(objects.world.g2.linkedObject) .. ' ' .. _G.tostring(objects.world.crate.linkedObject)"));
	// A weld with a sensor links both ends to each other.
	EXPECT_EQ("sensor a", eval("objects.world.a.linkedObject .. ' ' .. objects.world.sensor.linkedObject"));
}

TEST_F(JointsTest, AJointBreaksOnlyAboveItsBreakForce)
{
	run("createJoint({type = 2, name = 'glue', end1 = 'a', end2 = 'b', breakable = true, breakForce = 50, isDrawn = true})"
		" createJoint({type = 2, name = 'nail', end1 = 'a', end2 = 'anchor', breakForce = 1})"
		" createJoint({type = 2, name = 'tape', end1 = 'b', end2 = 'anchor', breakable = true, breakForce = 1})");
	// A force equal to breakForce, 50, does not break anything: only a larger force does.
	run("removeBreakableJointsFromObject('a', 50)");
	EXPECT_EQ(3u, inspect().joints().size());
	EXPECT_TRUE(inspect().jointsToDestroy().empty());

	b2Joint* glue = joint("glue");
	// At 50.1 only 'glue' breaks. 'nail' has a breakForce but is not breakable, so it stays.
	run("removeBreakableJointsFromObject('a', 50.1)");
	// The '+' shows that the report ran before the entry was removed.
	EXPECT_EQ("glue+", eval("_G.table.concat(reported, ' ')")) << "reported once, while its entry still exists";
	EXPECT_EQ("nil table table", eval("_G.type(objects.joints.glue) .. ' ' .. _G.type(objects.joints.nail) .. ' ' .. "
									  "_G.type(objects.joints.tape)"));
	ASSERT_EQ(1u, inspect().jointsToDestroy().size());
	EXPECT_EQ(glue, inspect().jointsToDestroy()[0].joint);
	// The Box2D joint waits for the end of the frame.
	EXPECT_EQ(3, world()->GetJointCount());
	// A second call queues nothing more, because 'glue' has already left the joint list.
	run("removeBreakableJointsFromObject('a', 50.1)");
	EXPECT_EQ(1u, inspect().jointsToDestroy().size());
	// destroyBrokenJoints destroys the queued Box2D joints and empties the queue.
	game->destroyBrokenJoints();
	EXPECT_EQ(2, world()->GetJointCount());
	EXPECT_TRUE(inspect().jointsToDestroy().empty());

	// Not drawn: broken without a report.
	run("removeBreakableJointsFromObject('anchor', 2)");
	EXPECT_EQ("glue+", eval("_G.table.concat(reported, ' ')"));
	EXPECT_EQ("table nil", eval("_G.type(objects.joints.nail) .. ' ' .. _G.type(objects.joints.tape)"));
	EXPECT_EQ(1u, inspect().joints().size());
}

TEST_F(JointsTest, ABrokenJointWhoseObjectGoesTheSameFrameIsDestroyedOnce)
{
	run("createJoint({type = 1, name = 'rope', end1 = 'a', end2 = 'b', breakable = true, breakForce = 5, isDrawn = true})"
		" createJoint({type = 1, name = 'chain', end1 = 'b', end2 = 'anchor', breakable = true, breakForce = 5})"
		" removeBreakableJointsFromObject('b', 6)");
	// Force 6 exceeds both breakForces of 5, so both joints on 'b' are queued.
	ASSERT_EQ(2u, inspect().jointsToDestroy().size());
	// The scripts remove the object before the frame ends: Box2D destroys the
	// joints with its body, and the frame must not destroy them again.
	run("removeObject('b')");
	// Removing 'b' takes its joints out of the destruction queue, so destroyBrokenJoints cannot
	// destroy them a second time.
	EXPECT_TRUE(inspect().jointsToDestroy().empty());
	EXPECT_EQ(0, world()->GetJointCount());
	game->destroyBrokenJoints();
	EXPECT_EQ(0, world()->GetJointCount());
	// Only the drawn 'rope' is reported, and only once; removing 'b' does not report it again.
	EXPECT_EQ("rope+", eval("_G.table.concat(reported, ' ')"));
}

TEST_F(JointsTest, AJointBrokenInsideAStepOutlivesTheStep)
{
	// A falling block hits the ground; its impact breaks its joint while
	// Box2D steps, when no joint may be destroyed.
	run("createBox('ground', '', 0, 3, 20, 1, 0, 0.5, 0, true, false, 0) setWorldGravity(0, 10)"
		" createJoint({type = 1, name = 'rope', end1 = 'a', end2 = 'anchor', breakable = true, breakForce = 5,"
		"   isDrawn = true})");
	// The listener runs the break from inside the step, at the moment of contact.
	ScriptInStep listener(*this, {"removeBreakableJointsFromObject('a', 6)"});
	listener.stepUntilContact(60);
	// The script ran once while the world was locked and raised no error.
	ASSERT_EQ(1u, listener.errors.size());
	EXPECT_TRUE(listener.locked);
	EXPECT_EQ("no exception", listener.errors[0]);
	// The report and the removal of the entry happen at once; only the Box2D joint is held back.
	EXPECT_EQ("rope+ nil", eval("_G.table.concat(reported, ' ') .. ' ' .. _G.type(objects.joints.rope)"));
	EXPECT_EQ(1, world()->GetJointCount());
	// The held joint survives further steps until destroyBrokenJoints runs.
	step(3);
	game->destroyBrokenJoints();
	EXPECT_EQ(0, world()->GetJointCount());
}

// j1 to j4 have breakForce 1 to 4, and the even-numbered ones go to 'b'. A force of 3.5 from 'a'
// breaks j1, j2 and j3, but not j4.
TEST_F(JointsTest, ScriptsHearOfBrokenJointsAfterTheListIsSettled)
{
	// The report of one broken joint changes the joints: it destroys one that
	// breaks in the same impact, makes a new one and breaks others again.
	run("for i = 1, 4 do createJoint({type = 2, name = 'j' .. i, end1 = 'a', end2 = (i % 2 == 0) and 'b' or 'anchor',"
		"   breakable = true, breakForce = i, isDrawn = true}) end"
		" function lua_addParticlesToJoint(j)"
		"   reported[#reported + 1] = j"
		"   if j == 'j1' then destroyJoint('j2') destroyJoint('j3')"
		"     createJoint({type = 2, name = 'late', end1 = 'b', end2 = 'anchor', breakable = true, breakForce = 0, isDrawn = true})"
		"     removeBreakableJointsFromObject('anchor', 10) end"
		" end"
		" removeBreakableJointsFromObject('a', 3.5)");
	// j1 to j3 broke; j2 and j3 had left the joint list already, so
	// destroyJoint found nothing; late broke inside the report.
	EXPECT_EQ("j1 late j2 j3", eval("_G.table.concat(reported, ' ')"));
	// The whole set of broken joints is gathered before the first report runs. Inside j1's report,
	// 'late' is made with breakForce 0 and broken by the force of 10 from 'anchor', so its report
	// comes before those of j2 and j3.
	ASSERT_EQ(1u, inspect().joints().size());
	EXPECT_EQ("j4", inspect().joints()[0].name);
	// The queue holds j1, j2, j3 and 'late'; after it is destroyed only j4 remains in the world.
	EXPECT_EQ(4u, inspect().jointsToDestroy().size());
	game->destroyBrokenJoints();
	EXPECT_EQ(1, world()->GetJointCount());
	EXPECT_EQ("nil nil nil table nil", eval("_G.type(objects.joints.j1) .. ' ' .. _G.type(objects.joints.j2) .. ' ' .. "
											"_G.type(objects.joints.j3) .. ' ' .. _G.type(objects.joints.j4) .. ' ' .. "
											"_G.type(objects.joints.late)"));

	// A failing report does not leave the others half done.
	run("createJoint({type = 2, name = 'k1', end1 = 'a', end2 = 'anchor', breakable = true, breakForce = 0, isDrawn = true})"
		" createJoint({type = 2, name = 'k2', end1 = 'a', end2 = 'anchor', breakable = true, breakForce = 0, isDrawn = true})"
		" function lua_addParticlesToJoint(j) reported[#reported + 1] = j _G.error('no particles for ' .. j) end"
		" reported = {}");
	// A force of 1 breaks k1 and k2, both with breakForce 0, but not j4 with 4. The first report's
	// error is raised only after every report has run.
	const std::string error = errorOf("removeBreakableJointsFromObject('a', 1)");
	EXPECT_NE(std::string::npos, error.find("no particles for k1")) << error;
	// k2 is still reported and both entries are dropped, even though k1's report failed.
	EXPECT_EQ("k1 k2 nil nil", eval("_G.table.concat(reported, ' ') .. ' ' .. _G.type(objects.joints.k1) .. ' ' .. "
									"_G.type(objects.joints.k2)"));
	// The queue was emptied earlier, so it now holds just k1 and k2.
	EXPECT_EQ(2u, inspect().jointsToDestroy().size());
}

TEST_F(JointsTest, RemovingAnEndOfATimedLinkSchedulesTheOtherEnd)
{
	run("createBox('c', '', 0, 8, 1, 1, 1, 0, 0, true, false, 0)"
		" createJoint({type = 5, name = 'slow', end1 = 'a', end2 = 'b', destroyTimer = 2})"
		" createJoint({type = 5, name = 'plain', end1 = 'c', end2 = 'a'})");
	// Removing 'a' schedules the other end of each of its timed links with that link's
	// destroyTimer: 2 for 'b' and the default 1 for 'c'.
	run("removeObject('a')");
	EXPECT_TRUE(record("b").destroyPending);
	EXPECT_FLOAT_EQ(2.0f, record("b").destroyTimer);
	EXPECT_TRUE(record("c").destroyPending);
	EXPECT_FLOAT_EQ(1.0f, record("c").destroyTimer);
	EXPECT_TRUE(inspect().timedJoints().empty());

	// A link whose entry the scripts dropped gives a timer of 0.
	run("createJoint({type = 5, name = 'bare', end1 = 'b', end2 = 'c'}) objects.joints.bare = nil"
		" createJoint({type = 5, name = 'other', end1 = 'b', end2 = 'anchor', destroyTimer = 4})");
	// 'b' and 'c' are still pending from the removal above; resetting them lets the next call's
	// effect show.
	record("b").destroyPending = false;
	record("c").destroyPending = false;
	// Only the link 'bare' touches 'c': its other end 'b' is scheduled with timer 0, while 'other'
	// stays and 'anchor' is not scheduled.
	run("removeJointsFromObject('c')");
	EXPECT_TRUE(record("b").destroyPending);
	EXPECT_FLOAT_EQ(0.0f, record("b").destroyTimer);
	ASSERT_EQ(1u, inspect().timedJoints().size());
	EXPECT_EQ("other", inspect().timedJoints()[0].name);
	EXPECT_FALSE(record("anchor").destroyPending);
}

TEST_F(JointsTest, DestroyingAndRemovingJoints)
{
	run("createJoint({type = 2, name = 'w1', end1 = 'a', end2 = 'b', isDrawn = true})"
		" createJoint({type = 2, name = 'w2', end1 = 'b', end2 = 'anchor', isDrawn = true})"
		" createJoint({type = 2, name = 'w3', end1 = 'a', end2 = 'anchor', isDrawn = true})"
		" createJoint({type = 5, name = 't', end1 = 'a', end2 = 'anchor'})");
	// destroyJoint removes welds and timed links by name; an unknown name raises no error.
	run("destroyJoint('w2') destroyJoint('t') destroyJoint('nothing')");
	EXPECT_EQ(2, world()->GetJointCount());
	EXPECT_TRUE(inspect().timedJoints().empty());
	EXPECT_EQ("nil nil table", eval("_G.type(objects.joints.w2) .. ' ' .. _G.type(objects.joints.t) .. ' ' .. "
									"_G.type(objects.joints.w1)"));
	// Only 'w1' still joins 'b', since 'w2' has already been destroyed.
	run("removeJointsFromObject('b')");
	EXPECT_EQ(1, world()->GetJointCount());
	EXPECT_EQ("nil table", eval("_G.type(objects.joints.w1) .. ' ' .. _G.type(objects.joints.w3)"));
	EXPECT_EQ("0", eval("#reported")) << "explicit removal is not reported";

	// Removing an object reports its joints.
	run("removeObject('a')");
	EXPECT_EQ(0, world()->GetJointCount());
	EXPECT_EQ("w3+ nil", eval("_G.table.concat(reported, ' ') .. ' ' .. _G.type(objects.joints.w3)"));
	EXPECT_TRUE(inspect().joints().empty());
}

TEST_F(JointsTest, ParametersChangeTheJointAndItsEntry)
{
	run("createJoint({type = 1, name = 'spring', end1 = 'a', end2 = 'b', frequency = 0})"
		" createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'anchor'})"
		" createJoint({type = 4, name = 'slider', end1 = 'b', end2 = 'anchor'})");
	auto* spring = static_cast<b2DistanceJoint*>(joint("spring"));
	// With frequency 0 the distance joint is rigid: stiffness 0 and both length bounds at the rest
	// length of 5.
	EXPECT_FLOAT_EQ(5.0f, spring->GetMinLength());
	EXPECT_FLOAT_EQ(5.0f, spring->GetMaxLength());
	EXPECT_EQ(0.0f, spring->GetStiffness());
	run("setJointParameters({name = 'spring', frequency = 2})");
	// A positive frequency gives stiffness and frees the maximum length.
	EXPECT_GT(spring->GetStiffness(), 0.0f);
	EXPECT_FLOAT_EQ(FLT_MAX, spring->GetMaxLength());
	const float damping = spring->GetDamping();
	run("setJointParameters({name = 'spring', dampingRatio = 1})");
	// At the same frequency, raising dampingRatio from the default 0.5 to 1 doubles the damping.
	EXPECT_FLOAT_EQ(2.0f * damping, spring->GetDamping());
	EXPECT_EQ("2 1", eval("objects.joints.spring.frequency .. ' ' .. objects.joints.spring.dampingRatio"));
	run("setJointParameters({name = 'spring', frequency = 0})");
	// Setting frequency 0 again pins both bounds back to the rest length.
	EXPECT_FLOAT_EQ(spring->GetLength(), spring->GetMaxLength());
	EXPECT_FLOAT_EQ(spring->GetLength(), spring->GetMinLength());

	run("setJointParameters({name = 'hinge', motor = true, motorSpeed = 3, maxTorque = 50, limit = true,"
		" lowerLimit = -1, frequency = 9})");
	auto* hinge = static_cast<b2RevoluteJoint*>(joint("hinge"));
	EXPECT_TRUE(hinge->IsMotorEnabled());
	EXPECT_FLOAT_EQ(3.0f, hinge->GetMotorSpeed());
	EXPECT_FLOAT_EQ(50.0f, hinge->GetMaxMotorTorque());
	EXPECT_TRUE(hinge->IsLimitEnabled());
	EXPECT_FLOAT_EQ(-1.0f, hinge->GetLowerLimit());
	EXPECT_FLOAT_EQ(lang::Math::PI, hinge->GetUpperLimit());
	// Keys the hinge has no use for, such as frequency, are not written to its entry.
	EXPECT_EQ("true 3 50 true -1 nil", eval("_G.tostring(objects.joints.hinge.motor) .. ' ' .. objects.joints.hinge.motorSpeed"
											" .. ' ' .. objects.joints.hinge.maxTorque .. ' ' .. "
											"_G.tostring(objects.joints.hinge.limit) .. ' ' .. objects.joints.hinge.lowerLimit"
											" .. ' ' .. _G.tostring(objects.joints.hinge.frequency)"));
	// Crossed limits are refused and change nothing.
	EXPECT_NE(std::string::npos,
		errorOf("setJointParameters({name = 'hinge', upperLimit = -2, motorSpeed = 7})").find("above its upper"));
	EXPECT_FLOAT_EQ(lang::Math::PI, hinge->GetUpperLimit());
	EXPECT_FLOAT_EQ(3.0f, hinge->GetMotorSpeed());

	run("setJointParameters({name = 'slider', maxTorque = 20, upperLimit = 8, motor = false})");
	auto* slider = static_cast<b2PrismaticJoint*>(joint("slider"));
	EXPECT_FLOAT_EQ(20.0f, slider->GetMaxMotorForce());
	EXPECT_FLOAT_EQ(8.0f, slider->GetUpperLimit());
	// Changing only the upper limit leaves the slider's default lower limit of 0.
	EXPECT_FLOAT_EQ(0.0f, slider->GetLowerLimit());
	EXPECT_FALSE(slider->IsMotorEnabled());
	// Parameters for an unknown name are ignored without an error.
	EXPECT_EQ("no exception", errorOf("setJointParameters({name = 'nothing', motor = true})"));

	run("setRevoluteJointSpeed('hinge', -4) setRevoluteJointSpeed('slider', 9)");
	EXPECT_FLOAT_EQ(-4.0f, hinge->GetMotorSpeed());
	// setRevoluteJointSpeed changes only revolute joints; the slider keeps its speed of 0.
	EXPECT_FLOAT_EQ(0.0f, slider->GetMotorSpeed());
}

TEST_F(JointsTest, MotorsTurnBackAtTheirLimits)
{
	run("createJoint({type = 4, name = 'slider', end1 = 'anchor', end2 = 'b', limit = false, motorSpeed = -1})"
		" createJoint({type = 3, name = 'hinge', end1 = 'anchor', end2 = 'a', motor = true, motorSpeed = 2,"
		" limit = true, lowerLimit = -1, upperLimit = 0})");
	auto* slider = static_cast<b2PrismaticJoint*>(joint("slider"));
	auto* hinge = static_cast<b2RevoluteJoint*>(joint("hinge"));
	// Both start at translation and angle 0: the slider at its lower limit
	// (even with the limit off), the hinge at its upper one.
	run("checkJointLimits('slider') checkJointLimits('hinge')");
	// The slider starts at translation 0, which is its lower limit, so speed -1 is flipped to 1.
	// The hinge starts at angle 0, which is its upper limit, so speed 2 is flipped to -2.
	EXPECT_FLOAT_EQ(1.0f, slider->GetMotorSpeed());
	EXPECT_FLOAT_EQ(-2.0f, hinge->GetMotorSpeed());
	// Moving away from a limit keeps its way.
	run("checkJointLimits('slider') checkJointLimits('hinge') checkJointLimits('nothing')");
	EXPECT_FLOAT_EQ(1.0f, slider->GetMotorSpeed());
	EXPECT_FLOAT_EQ(-2.0f, hinge->GetMotorSpeed());
	// Without its limit a hinge never turns back.
	run("setJointParameters({name = 'hinge', limit = false, motorSpeed = 2}) checkJointLimits('hinge')");
	EXPECT_FLOAT_EQ(2.0f, hinge->GetMotorSpeed());
}

// A body hanging from a fixed point on a joint of rest length 5, thrown
// away from it: a rigid rod keeps the distance, a 4 Hz spring stretches
// and swings back.
TEST_F(JointsTest, RigidAndSoftDistanceJointsBehaveDifferently)
{
	// least starts above any distance so that the first sample replaces it.
	struct Range
	{
		float least = FLT_MAX;
		float most = 0.0f;
	};
	// Each run removes and remakes 'load' 5 units below 'anchor', joins the two with frequency 0
	// (rigid) or 4, and throws the load at 30 units per second directly away from the anchor.
	auto swing = [this](float frequency) {
		run("removeObject('load') createBox('load', '', 10, 5, 1, 1, 1, 0.5, 0, true, false, 0)"
			" setWorldGravity(0, 10)"
			" createJoint({type = 1, name = 'rope', end1 = 'anchor', end2 = 'load', frequency = " +
			std::to_string(frequency) + "}) setVelocity('load', 0, 30)");
		// The least distance is taken after the farthest point.
		Range range;
		// 120 steps of one each, sampling the distance between the bodies after every step.
		for (int i = 0; i < 120; ++i)
		{
			step(1);
			const float distance = (body("load")->GetPosition() - body("anchor")->GetPosition()).Length();
			// A new farthest distance resets least, so least is the smallest distance measured
			// after the last farthest point.
			if (distance > range.most)
			{
				range.most = distance;
				range.least = FLT_MAX;
			}
			range.least = std::min(range.least, distance);
		}
		return range;
	};
	const Range rigid = swing(0.0f);
	// The rigid joint holds the distance within 0.05 of 5 throughout.
	EXPECT_NEAR(5.0f, rigid.most, 0.05f);
	EXPECT_NEAR(5.0f, rigid.least, 0.05f);
	const Range soft = swing(4.0f);
	// The spring stretches past 5.3 and then comes back below 5.1.
	EXPECT_GT(soft.most, 5.3f);
	EXPECT_LT(soft.least, 5.1f);
}

} // namespace
} // coretest
