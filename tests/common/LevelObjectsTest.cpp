// Level objects: creation of boxes, circles, polygons and lines with their
// bodies, world entries and draw-list places; the vertex list; removal and
// what follows it.

#include "LevelFixture.h"
#include <game/SpriteSheet.h>
#include <cmath>
#include <climits>

namespace coretest
{
namespace
{

class LevelObjectsTest : public LevelFixture
{
protected:
	// make builds any of the four kinds at 1, 2 with size 2 by 1 (radius 0.5 for circles),
	// friction 0.5 and restitution 0.1. flyer defaults to false and z to 0. The triangle (0,0),
	// (2,0), (0,1) is left in the vertex list for polygons and lines.
	void SetUp() override
	{
		LevelFixture::SetUp();
		// Shapes of every kind from one call; polygons and lines use a
		// triangle unless the test set other points.
		run("function make(kind, name, density, flyer, z)\n"
			"  flyer = flyer or false z = z or 0\n"
			"  if kind == 'box' then createBox(name, '', 1, 2, 2, 1, density, 0.5, 0.1, true, flyer, z)\n"
			"  elseif kind == 'circle' then createCircle(name, '', 1, 2, 0.5, density, 0.5, 0.1, true, flyer, z)\n"
			"  elseif kind == 'polygon' then createPolygon(name, '', 1, 2, 2, 1, density, 0.5, 0.1, true, flyer, z)\n"
			"  else createLineShape(name, '', 1, 2, 2, 1, density, 0.5, 0.1, true, flyer, z) end\n"
			"end\n"
			"clearVertices() addVertex(0, 0) addVertex(2, 0) addVertex(0, 1)\n");
	}
};

TEST_F(LevelObjectsTest, BodyTypeFollowsTheShapeAndTheDensity)
{
	// A box is static at densities 0 and 100 and dynamic at 1 and 99.5. Circles, polygons and
	// lines are static at 0 and dynamic at 100.
	const struct
	{
		const char* kind;
		float density;
		b2BodyType type;
	} cases[] = {
		{"box", 0, b2_staticBody}, {"box", 100, b2_staticBody}, {"box", 1, b2_dynamicBody},
		{"box", 99.5f, b2_dynamicBody}, {"circle", 0, b2_staticBody}, {"circle", 100, b2_dynamicBody},
		{"polygon", 0, b2_staticBody}, {"polygon", 100, b2_dynamicBody}, {"line", 0, b2_staticBody},
		{"line", 100, b2_dynamicBody},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.density));
		// std::to_string writes 100 as 100.000000, which Lua reads as a number. Each case reuses
		// the name o, replacing the body before.
		run(std::string("make('") + c.kind + "', 'o', " + std::to_string(c.density) + ")");
		EXPECT_EQ(c.type, body("o")->GetType());
		// Objects that are not flyers get angular damping 1; flyers get 2 in the next test.
		EXPECT_FLOAT_EQ(1.0f, body("o")->GetAngularDamping());
		EXPECT_TRUE(body("o")->IsEnabled());
		// The body and each of its fixtures carry a pointer to the record, which contact handling
		// can use to find the object.
		EXPECT_EQ(&record("o"), reinterpret_cast<GameLua::RenderObjectData*>(body("o")->GetUserData().pointer));
		for (b2Fixture* f = body("o")->GetFixtureList(); f; f = f->GetNext())
		{
			EXPECT_EQ(&record("o"), reinterpret_cast<GameLua::RenderObjectData*>(f->GetUserData().pointer));
			EXPECT_FALSE(f->IsSensor());
			// Default filter: category 1, colliding with every category, and no sensor.
			EXPECT_EQ(1, f->GetFilterData().categoryBits);
			EXPECT_EQ(0xFFFF, f->GetFilterData().maskBits);
		}
	}
	// Each create above replaced the one before.
	EXPECT_EQ(1, world()->GetBodyCount());
}

TEST_F(LevelObjectsTest, WorldEntryAndRecordHoldTheCreationValues)
{
	// The arguments are name, sprite, x 3, y 4, width 2, height 1, density 3, friction 0.6,
	// restitution 0.2, collisionEnabled false, flyer false and z 2.5.
	run("createBox('crate', 'crate_sprite', 3, 4, 2, 1, 3, 0.6, 0.2, false, false, 2.5)");
	// Mass is 2 by 1 at density 3, which gives 6. Friction and restitution show as float values
	// widened to double. collisionEnabled reads as 0. A box has no radius.
	EXPECT_EQ("crate crate_sprite box 3 4 2 1 0 3 0.600000024 0.200000003 6 0 0 2.5 0 1 0 0 nil",
		eval("(function(e) local t = {} for _, k in _G.ipairs({'name', 'sprite', 'type', 'x', 'y', 'width', 'height', "
			 "'angle', 'density', 'friction', 'restitution', 'mass', 'xVel', 'yVel', 'z_order', 'animTimer', "
			 "'animFrame', 'animThresholdTimer', 'collisionEnabled', 'radius'}) do t[#t + 1] = _G.tostring(e[k]) end "
			 "return _G.table.concat(t, ' ') end)(objects.world.crate)"));
	GameLua::RenderObjectData& box = record("crate");
	EXPECT_EQ("crate", box.name);
	EXPECT_EQ("crate_sprite", box.spriteName);
	// Fields that do not apply hold -1: a box's radius, objectType, timeSinceCollision and
	// sensorRange.
	EXPECT_FLOAT_EQ(-1.0f, box.radius);
	EXPECT_FLOAT_EQ(2.0f, box.width);
	EXPECT_FLOAT_EQ(3.0f, box.x);
	EXPECT_FLOAT_EQ(4.0f, box.physicsState[1].y);
	EXPECT_FLOAT_EQ(2.5f, box.zOrder);
	EXPECT_FALSE(box.collisionEnabled);
	EXPECT_FALSE(box.rollingSound);
	EXPECT_TRUE(box.visible);
	EXPECT_EQ(-1, box.objectType);
	EXPECT_FLOAT_EQ(-1.0f, box.timeSinceCollision);
	EXPECT_FLOAT_EQ(-1.0f, box.sensorRange);
	EXPECT_EQ(nullptr, box.sprite);
	EXPECT_EQ("table", eval("_G.type(objects.world.crate)"));
	run("objects.world.crate.extra = 7");
	// The record's worldEntry is the same table as objects.world.crate, so a key set from script
	// is visible here.
	EXPECT_FLOAT_EQ(7.0f, box.worldEntry.getNumber("extra"));

	run("createCircle('ball', '', 0, 0, 0.5, 2, 0.5, 0, true, false, 0)");
	// A circle's world entry has no width, while its record's width is 0. collisionEnabled reads
	// as 1 here.
	EXPECT_EQ("circle 0.5 nil 1", eval("objects.world.ball.type .. ' ' .. objects.world.ball.radius .. ' ' .. "
									  "_G.tostring(objects.world.ball.width) .. ' ' .. objects.world.ball.collisionEnabled"));
	EXPECT_FLOAT_EQ(body("ball")->GetMass(), std::stof(eval("objects.world.ball.mass")));
	EXPECT_FLOAT_EQ(0.5f, record("ball").radius);
	EXPECT_FLOAT_EQ(0.0f, record("ball").width);
	// A circle gets a rolling sound, whereas the box above does not.
	EXPECT_TRUE(record("ball").rollingSound);
}

TEST_F(LevelObjectsTest, FlyerBoxesAndCirclesWaitSwitchedOff)
{
	run("make('box', 'b', 1, true) make('circle', 'c', 1, true) make('polygon', 'p', 1, true) make('line', 'l', 1, true)"
		" make('box', 'plain', 1)");
	// All four kinds made as flyers get angular damping 2 and the flyer flag.
	for (const char* name : {"b", "c", "p", "l"})
	{
		SCOPED_TRACE(name);
		EXPECT_FLOAT_EQ(2.0f, body(name)->GetAngularDamping());
		EXPECT_TRUE(record(name).isFlyer);
	}
	// Only flyer boxes and circles are disabled and listed as flyers. Flyer polygons and lines
	// stay enabled.
	EXPECT_FALSE(body("b")->IsEnabled());
	EXPECT_FALSE(body("c")->IsEnabled());
	EXPECT_TRUE(body("p")->IsEnabled());
	EXPECT_TRUE(body("l")->IsEnabled());
	EXPECT_TRUE(body("plain")->IsEnabled());
	ASSERT_EQ(2u, inspect().flyers().size());
	EXPECT_EQ(1u, inspect().flyers().count("b"));
	EXPECT_EQ(1u, inspect().flyers().count("c"));

	run("removeObject('b')");
	// Removal also drops the object from the flyer list.
	EXPECT_EQ(1u, inspect().flyers().size());
}

TEST_F(LevelObjectsTest, LinesHaveOneEdgePerSegmentAndMayHaveNone)
{
	// Three points give two edge fixtures, one per segment.
	run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(1, 1) make('line', 'three', 1)");
	ASSERT_EQ(2, fixtureCount("three"));
	b2Fixture* last = body("three")->GetFixtureList(); // Box2D lists the newest first
	ASSERT_EQ(b2Shape::e_edge, last->GetType());
	const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(last->GetShape());
	// The head of the fixture list is the last segment, from (1,0) to (1,1), and it is two-sided.
	EXPECT_EQ(b2Vec2(1, 0), edge->m_vertex1);
	EXPECT_EQ(b2Vec2(1, 1), edge->m_vertex2);
	EXPECT_FALSE(edge->m_oneSided);
	EXPECT_EQ("line", eval("objects.world.three.type"));

	run("clearVertices() addVertex(5, 5) make('line', 'one', 1) clearVertices() make('line', 'none', 0)");
	// A single point or an empty list gives a body with no fixtures, and it is still created with
	// its world entry.
	EXPECT_EQ(0, fixtureCount("one"));
	EXPECT_EQ(0, fixtureCount("none"));
	EXPECT_EQ("table table", eval("_G.type(objects.world.one) .. ' ' .. _G.type(objects.world.none)"));
	EXPECT_EQ(3, world()->GetBodyCount());
}

TEST_F(LevelObjectsTest, PolygonsTakeTheVertexListAsItStands)
{
	run("make('polygon', 'first', 1)");
	const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(body("first")->GetFixtureList()->GetShape());
	EXPECT_EQ(3, shape->m_count);
	// The triangle's area is 2 times 1 over 2, so at density 1 its mass is 1.
	EXPECT_FLOAT_EQ(1.0f, body("first")->GetMass()); // half of 2 x 1 at density 1

	// Without clearVertices the next polygon starts from the same points.
	run("addVertex(-1, 0.5) make('polygon', 'second', 1)");
	shape = static_cast<const b2PolygonShape*>(body("second")->GetFixtureList()->GetShape());
	EXPECT_EQ(4, shape->m_count);
	// Adding (-1, 0.5) adds a triangle of area 0.5, so the total area is 1.5 and the mass 1.5. The
	// list keeps all 4 points afterwards.
	EXPECT_FLOAT_EQ(1.5f, body("second")->GetMass());
	EXPECT_EQ(4u, inspect().vertexCount());

	// Clockwise points make the same shape.
	run("clearVertices() addVertex(0, 1) addVertex(2, 0) addVertex(0, 0) make('polygon', 'clockwise', 1)");
	// Reversed order gives the same mass of 1.
	EXPECT_FLOAT_EQ(1.0f, body("clockwise")->GetMass());
}

TEST_F(LevelObjectsTest, ShapesThatBox2DCannotTakeAreRefused)
{
	const struct
	{
		const char* setup;
		const char* create;
		const char* message;
	} cases[] = {
		{"", "createBox('x', '', 0, 0, 0, 1, 1, 0, 0, true, false, 0)", "has no area"},
		{"", "createBox('x', '', 0, 0, 1, -2, 1, 0, 0, true, false, 0)", "has no area"},
		{"", "createBox('x', '', 0, 0, 1, 0/0, 1, 0, 0, true, false, 0)", "has no area"},
		{"", "createBox('x', '', 0/0, 0, 1, 1, 1, 0, 0, true, false, 0)", "finite"},
		{"", "createBox('x', '', 0, 1/0, 1, 1, 1, 0, 0, true, false, 0)", "finite"},
		{"", "createBox('x', '', 0, 0, 1, 1, -1, 0, 0, true, false, 0)", "negative"},
		{"", "createCircle('x', '', 0, 0, 0, 1, 0, 0, true, false, 0)", "has no area"},
		{"", "createCircle('x', '', 0, 0, 1/0, 1, 0, 0, true, false, 0)", "has no area"},
		{"clearVertices() addVertex(0, 0) addVertex(1, 0)", "make('polygon', 'x', 1)", "3 to 8 points, not 2"},
		{"clearVertices()", "make('polygon', 'x', 1)", "not 0"},
		// A list never cleared: eight points, then one more for the next shape.
		{"clearVertices() for i = 0, 7 do addVertex(_G.math.cos(i * _G.math.pi / 4), _G.math.sin(i * _G.math.pi / 4)) end "
		 "make('polygon', 'eight', 1) addVertex(0, 0)",
			"make('polygon', 'x', 1)", "not 9 (clearVertices forgotten?)"},
		{"clearVertices() addVertex(0, 0) addVertex(2, 0) addVertex(1, 0.5) addVertex(2, 2) addVertex(0, 2)",
			"make('polygon', 'x', 1)", "not convex"},
		{"clearVertices() addVertex(0, 0) addVertex(2, 2) addVertex(2, 0) addVertex(0, 2)", "make('polygon', 'x', 1)",
			"not convex"}, // a bow tie
		{"clearVertices() addVertex(0, 0) addVertex(1, 1) addVertex(2, 2)", "make('polygon', 'x', 1)", "no area"},
		{"clearVertices() addVertex(1, 1) addVertex(1, 1) addVertex(1, 1)", "make('polygon', 'x', 1)", "no area"},
		{"clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 0/0)", "make('polygon', 'x', 1)", "finite"},
		{"clearVertices() addVertex(0, 0) addVertex(1/0, 0)", "make('line', 'x', 1)", "finite"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.create);
		run(c.setup);
		// A refused shape must leave the body count, the records and objects.world exactly as they
		// were before the call.
		const int bodies = world()->GetBodyCount();
		const std::string error = errorOf(c.create);
		EXPECT_NE(std::string::npos, error.find(c.message)) << error;
		EXPECT_EQ(bodies, world()->GetBodyCount());
		EXPECT_EQ(nullptr, game->getRenderObject("x"));
		EXPECT_EQ("nil", eval("objects.world.x"));
	}
	// The eight-point polygon from the setup was accepted; only the ninth point was refused.
	EXPECT_EQ(8, static_cast<const b2PolygonShape*>(body("eight")->GetFixtureList()->GetShape())->m_count);
}

TEST_F(LevelObjectsTest, DrawListsByLayerAndSheetWithoutTheGroundBox)
{
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(nullptr);
	sheet->createSprite("crate", 0, 0, 8, 8, 4, 4);
	resources->addSpriteSheet("objects", sheet);

	// The density-0 box named ground is kept out of the draw lists but still has a body and a
	// world entry. Layers are truncated toward zero (2.7 becomes 2, -1.5 becomes -1), and 1e10 is
	// clamped to 2147483647. d has a sprite, so it goes to the sheet bucket.
	run("make('box', 'ground', 0, false, 1) make('box', 'a', 1, false, 2.7) make('circle', 'b', 1, false, 2.2)"
		" make('line', 'c', 1, false, -1.5) createBox('d', 'crate', 0, 0, 1, 1, 1, 0, 0, true, false, 2)"
		" make('polygon', 'e', 1, false, 2) make('box', 'far', 1, false, 1e10)");
	EXPECT_EQ((std::vector<std::string>{"-1/0:c", "2/0:a", "2/0:b", "2/0:e", "2/sheet:d", "2147483647/0:far"}),
		drawListed());
	EXPECT_EQ(sheet.ptr(), record("d").sprite->getSheet());
	EXPECT_EQ("table", eval("_G.type(objects.world.ground)"));
	EXPECT_NE(nullptr, body("ground"));

	// A circle may be called ground and is drawn.
	run("removeObject('ground') make('circle', 'ground', 0, false, 1)");
	run("removeObject('a')");
	EXPECT_EQ((std::vector<std::string>{"-1/0:c", "1/0:ground", "2/0:b", "2/0:e", "2/sheet:d", "2147483647/0:far"}),
		drawListed());
	// Removing the sprite object d leaves the other five entries.
	run("removeObject('d')");
	EXPECT_EQ(5u, drawListed().size());
}

TEST_F(LevelObjectsTest, SpritesAreLookedUpAndMissingPolygonSpritesLogged)
{
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(nullptr);
	game::Sprite* crate = sheet->createSprite("crate", 0, 0, 8, 8, 4, 4);
	resources->addSpriteSheet("objects", sheet);
	RecordingListener log;

	// Box and polygon find crate on the sheet. Box and line name a sprite that exists nowhere. The
	// polygon gives an empty name.
	run("createBox('box', 'crate', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"
		" createPolygon('poly', 'crate', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"
		" createBox('plainMissing', 'nothing', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"
		" createLineShape('lineMissing', 'nothing', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"
		" createPolygon('unnamed', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
	EXPECT_EQ(crate, record("box").sprite);
	EXPECT_EQ(crate, record("poly").sprite);
	EXPECT_EQ(nullptr, record("plainMissing").sprite);
	EXPECT_EQ(nullptr, record("lineMissing").sprite);
	EXPECT_FALSE(record("box").isCompoSprite);
	const std::vector<lang::log::Event> events = log.eventsWithTag("GameLua");
	// Only one error is logged in total, naming the missing sprite. The empty name logs nothing.
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ("Sprite not found: nothing\n", events[0].message);
	EXPECT_EQ(lang::log::ERROR, events[0].priority);
}

TEST_F(LevelObjectsTest, UnknownNamesAreLoggedAndFindNoBody)
{
	RecordingListener log;
	EXPECT_EQ(nullptr, game->getBody("nobody"));
	EXPECT_EQ(nullptr, game->getRenderObject("nobody"));
	const std::vector<lang::log::Event> events = log.eventsWithTag("GameLua");
	ASSERT_EQ(2u, events.size());
	// getBody and getRenderObject each log an error. The first message has no trailing newline.
	EXPECT_EQ("Body name : nobody", events[0].message);
	EXPECT_EQ(lang::log::ERROR, events[0].priority);
	// Removing a name that is no object removes nothing and is no error.
	EXPECT_EQ("no exception", errorOf("removeObject('nobody')"));
}

TEST_F(LevelObjectsTest, ANameInUseReplacesTheEarlierObjectWhole)
{
	// a is a flyer box at layer 1 with a drawn joint. The particle callback records the joint
	// names it is given.
	run("make('box', 'a', 1, true, 1) make('box', 'other', 1)"
		" createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'other', isDrawn = true})"
		" reported = {} function lua_addParticlesToJoint(j) reported[#reported + 1] = j end");
	// Reusing the name a destroys the old body and its joint. The joint name reaches
	// lua_addParticlesToJoint, and objects.joints.hinge is cleared.
	run("make('circle', 'a', 2, false, 3)");
	EXPECT_EQ(2, world()->GetBodyCount());
	EXPECT_EQ(b2Shape::e_circle, body("a")->GetFixtureList()->GetType());
	EXPECT_EQ(0, world()->GetJointCount());
	// The replacement is a dynamic circle at layer 3 and not a flyer, so nothing of the flyer box
	// remains.
	EXPECT_EQ((std::vector<std::string>{"0/0:other", "3/0:a"}), drawListed());
	EXPECT_EQ(0u, inspect().flyers().size());
	EXPECT_EQ("circle hinge nil", eval("objects.world.a.type .. ' ' .. reported[1] .. ' ' .. _G.tostring(objects.joints.hinge)"));
	EXPECT_EQ(b2_dynamicBody, body("a")->GetType());
	EXPECT_FALSE(record("a").isFlyer);
}

TEST_F(LevelObjectsTest, RemovalTakesTheObjectOutOfEverything)
{
	// Setting parameter 32 twice puts f in the simulation list twice. g is not listed, so both
	// entries belong to f.
	run("make('box', 'f', 1, true, 4) setObjectParameter('f', 32, 1) setObjectParameter('f', 32, 1)"
		" make('box', 'g', 1, false, 4)");
	ASSERT_EQ(2u, inspect().simulationObjects().size());
	run("removeObject('f')");
	EXPECT_EQ(1, world()->GetBodyCount());
	EXPECT_EQ(nullptr, game->getRenderObject("f"));
	EXPECT_EQ(0u, inspect().flyers().size());
	// One removal clears both entries of f, along with its body, record, flyer entry and draw-list
	// place.
	EXPECT_EQ(0u, inspect().simulationObjects().size());
	EXPECT_EQ((std::vector<std::string>{"4/0:g"}), drawListed());
	// The scripts' entry is theirs to drop.
	EXPECT_EQ("table", eval("_G.type(objects.world.f)"));
}

TEST_F(LevelObjectsTest, ObjectsWithoutABlockDefinitionAreRemovedCompletely)
{
	// The ground has no definition at all, the crate one that names no block.
	run("make('box', 'ground', 0) make('box', 'crate', 1, true)"
		" objects.world.crate.definition = 'unknown'"
		" blockTable.blocks.plank = 7 make('box', 'plank', 1) objects.world.plank.definition = 'plank'");
	run("removeObject('ground') removeObject('crate') removeObject('plank')");
	EXPECT_EQ(0, world()->GetBodyCount());
	EXPECT_EQ(0u, inspect().flyers().size());
	EXPECT_TRUE(drawListed().empty());
	// With no block table at all, too.
	run("make('box', 'late', 1) blockTable.blocks = nil objects.world.late.definition = 'x' removeObject('late')");
	EXPECT_EQ(0, world()->GetBodyCount());
}

TEST_F(LevelObjectsTest, RemovingABubbleFreesTheGoalsItHolds)
{
	// The bubble links g1, the missing gone, and g2. g3 points at the bubble but is not in its
	// linkedGrobs.
	run("blockTable.blocks.bubble = {material = 'bubble'} blockTable.blocks.goal = {material = 'rock'}"
		" for _, n in _G.ipairs({'bubble', 'g1', 'g2', 'g3'}) do make('circle', n, 1) end"
		" objects.world.bubble.definition = 'bubble'"
		" objects.world.bubble.linkedGrobs = {'g1', 'gone', 'g2'}"
		" for _, n in _G.ipairs({'g1', 'g2', 'g3'}) do objects.world[n].linkedBubble = 'bubble' end"
		" removeObject('bubble')");
	// Removing the bubble clears linkedBubble to '' for g1 and g2 only. The missing name is
	// skipped and not created, and g3 keeps 'bubble'.
	EXPECT_EQ("'' '' bubble nil", eval("\"'\" .. objects.world.g1.linkedBubble .. \"' '\" .. objects.world.g2.linkedBubble "
									   ".. \"' \" .. objects.world.g3.linkedBubble .. ' ' .. _G.tostring(objects.world.gone)"));
}

TEST_F(LevelObjectsTest, ATimedLinkWhoseOtherEndIsGoneIsDropped)
{
	// Links are checked when made; one left over from before names nothing.
	run("make('box', 'a', 1) make('box', 'b', 1)"
		" createJoint({type = 5, name = 'fuse', end1 = 'a', end2 = 'b', destroyTimer = 3})");
	// This entry is put at the front of the timed list, so it is handled before the fuse while its
	// end2 names no object.
	GameLua::jointData stale;
	stale.name = "stale";
	stale.end1 = "a";
	stale.end2 = "gone";
	inspect().timedJoints().insert(inspect().timedJoints().begin(), stale);
	run("removeObject('a')");
	// Removing a drops both timed links. The fuse's other end b is marked for destruction with the
	// fuse's destroyTimer of 3.
	EXPECT_TRUE(inspect().timedJoints().empty());
	EXPECT_TRUE(record("b").destroyPending);
	EXPECT_FLOAT_EQ(3.0f, record("b").destroyTimer);
}

} // namespace
} // coretest
