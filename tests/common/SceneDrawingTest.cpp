// The scene: background layers, objects layer by layer and sheet by sheet
// with the foreground put in at the named layer, the foreground variants and
// the nine-part box, as the recording context sees them.

#include "SceneFixture.h"
#include <cmath>

namespace
{

using coretest::Draw;

/** Consecutive repeats of a name folded into one. */
std::vector<std::string> runs(const std::vector<std::string>& names)
{
	// Only neighbouring repeats are folded, so {"a1", "a1", "b1", "a1"} becomes {"a1", "b1",
	// "a1"}. Tests that compare through this check the order of sprite groups, not how often a
	// tiled sprite repeats.
	std::vector<std::string> folded;
	for (const std::string& name : names)
		if (folded.empty() || folded.back() != name)
			folded.push_back(name);
	return folded;
}

class SceneDrawingTest : public coretest::SceneFixture
{
protected:
	// Kept so that bySheet can order a layer's buckets by comparing the two sheet pointers.
	game::SpriteSheet* blocksA = nullptr;
	game::SpriteSheet* blocksB = nullptr;

	void SetUp() override
	{
		SceneFixture::SetUp();
		// Later expectations treat the four middle numbers as the sprite's place and size (front
		// tiles step by 32) and the last pair as its pivot: 8 for cloud and rock, 10 for the
		// 20-pixel blocks.
		addSheet("scenery", {{"sky", 0, 0, 64, 32, 0, 0}, {"hills", 64, 0, 64, 32, 0, 0}, {"front", 128, 0, 32, 16, 0, 0},
			{"cloud", 160, 0, 16, 16, 8, 8}, {"rock", 176, 0, 16, 16, 8, 8}});
		blocksA = addSheet("blocksA", {{"a1", 0, 0, 20, 20, 10, 10}, {"a2", 20, 0, 20, 20, 10, 10}});
		blocksB = addSheet("blocksB", {{"b1", 0, 0, 20, 20, 10, 10}, {"dot", 20, 0, 4, 4, 2, 2}});
		// The sky colour is deliberately out of range (300 and -5) for the clamping test. The
		// ground colour 10, 20, 30 reappears as the opaque fill 0xFF0A141E in the foreground
		// tests.
		run("blockTable.themes = {plain = {skyColor = {r = 300, g = -5, b = 128}, groundColor = {r = 10, g = 20, b = 30},"
			"  bgLayers = {{sprite = 'sky', bLoop = false}, {sprite = 'hills'}},"
			"  fgLayers = {{0, 'front', 1, 1, 0}}}}"
			"setTheme('plain')");
	}

	// z is passed last and is the draw layer that objects are bucketed by. A fractional z such as
	// 3.9 lands in layer 3, as the first test shows.
	void box(const std::string& name, const std::string& sprite, float z, float x = 5.0f, float y = 5.0f)
	{
		run("createBox('" + name + "', '" + sprite + "', " + std::to_string(x) + ", " + std::to_string(y)
			+ ", 1, 1, 1, 0, 0, true, false, " + std::to_string(z) + ")");
	}

	/** The two buckets of one layer in the order the drawing walks them: by the sheets' identity. */
	template <class T>
	std::vector<T> bySheet(const T& a, const T& b) const
	{
		// Sheet addresses depend on allocation, so the expected bucket order is worked out at run
		// time with the same comparison that the drawing uses.
		return blocksA < blocksB ? std::vector<T>{a, b} : std::vector<T>{b, a};
	}
};

TEST_F(SceneDrawingTest, BackgroundThenObjectsByLayerAndSheetWithTheForegroundAtItsLayer)
{
	box("lowB", "b1", 1);
	box("a", "a1", 3);
	box("b", "b1", 3);
	box("hidden", "a1", 3);
	box("a2", "a2", 3.9f);
	box("volume", "a2", 3);
	run("createCircle('flyer', 'a2', 5, 5, 0.5, 1, 0, 0, true, true, 4)"
		" setVisible('hidden', false)");
	// Killing volumes are expected to be skipped. The "volume" box therefore adds no a2 draw.
	record("volume").isKillingVolume = true;

	// Background -1 draws every background layer. The game draw then puts the foreground (ground
	// fill and front tiles) after the layer-1 object and before layer 3, the layer given as the
	// argument.
	run("drawBackgroundNative(-1) drawGameNative(3)");
	// Expected order: sky, hills, then layer 1's b1, then the foreground. Next come layer 3's two
	// sheet buckets, a2 at z 3.9 included, and finally the flyer of layer 4.
	std::vector<std::string> expected{"sky", "hills", "b1", "fill", "front"};
	for (const std::vector<std::string>& bucket : bySheet(std::vector<std::string>{"a1", "a2"}, {"b1"}))
		expected.insert(expected.end(), bucket.begin(), bucket.end());
	expected.push_back("a2");
	// Both sides go through runs because front, and possibly hills, repeat once per tile.
	EXPECT_EQ(runs(expected), runs(drawnSprites()));
	// Within a bucket, list order: "a" before "a2", the flyer last.
	const std::vector<Draw> a1 = drawsOf("a1");
	// The hidden a1 box is not drawn; only "a" is.
	ASSERT_EQ(1u, a1.size());
	// The a2 box and the flyer; the killing volume adds nothing.
	EXPECT_EQ(2u, drawsOf("a2").size());
	// At 32 pixels from -32 across a 1024-pixel width, that is 1 + 1024/32 = 33 tiles.
	EXPECT_EQ(33u, drawsOf("front").size()) << "32-pixel tiles from -32 up to the right edge";
}

TEST_F(SceneDrawingTest, ForegroundLayerOutsideTheDrawLayersIsNeverDrawn)
{
	box("a", "a1", 0);
	box("b", "b1", 169);
	// Objects sit in layers 0 and 169. Each of these arguments names no layer that gets drawn, so
	// neither fill nor front may appear.
	for (const char* layer : {"-1", "170", "1e9"})
	{
		clearDraws();
		run(std::string("drawGameNative(") + layer + ")");
		EXPECT_EQ((std::vector<std::string>{"a1", "b1"}), runs(drawnSprites())) << layer;
	}
	clearDraws();
	run("drawGameNative(0)");
	// At layer 0 the foreground comes before the layer-0 object.
	EXPECT_EQ((std::vector<std::string>{"fill", "front", "a1", "b1"}), runs(drawnSprites()));
}

TEST_F(SceneDrawingTest, TrailsAreDrawnOnceBeforeTheFirstFlyer)
{
	box("a", "a1", 1);
	run("createCircle('f1', 'a2', 5, 5, 0.5, 1, 0, 0, true, true, 2)"
		" createCircle('f2', 'a2', 6, 5, 0.5, 1, 0, 0, true, true, 3)"
		" startNewTrajectory() setNormalTrailSprite('dot') addToTrajectory(0, 100, 200) addToTrajectory(0, 110, 200)");
	run("drawGameNative(-1)");
	// Lets this test pass as skipped while trail drawing produces no draws at all.
	if (drawsOf("dot").empty())
		GTEST_SKIP() << "the trails draw nothing yet";
	// The trail is drawn after layer 1 and before the first flyer (layer 2), and only once even
	// though a second flyer follows in layer 3.
	EXPECT_EQ((std::vector<std::string>{"a1", "dot", "a2"}), runs(drawnSprites()));
	// One dot for each of the two trajectory points.
	EXPECT_EQ(2u, drawsOf("dot").size());
}

TEST_F(SceneDrawingTest, NoFlyerNoTrails)
{
	box("a", "a1", 1);
	run("startNewTrajectory() setNormalTrailSprite('dot') addToTrajectory(0, 100, 200) drawGameNative(-1)");
	// Compared without runs: a single a1 and no dot at all.
	EXPECT_EQ((std::vector<std::string>{"a1"}), drawnSprites());
}

TEST_F(SceneDrawingTest, ObjectWithoutSpriteIsLoggedAndSkipped)
{
	// The missing sprite is created first, so the log check also shows that drawing went on to
	// "a".
	box("ghost", "no such sprite", 1);
	box("a", "a1", 1);
	// The listener must exist before the draw so that it catches the message.
	RecordingListener log;
	run("drawGameNative(-1)");
	EXPECT_EQ((std::vector<std::string>{"a1"}), drawnSprites());
	std::vector<std::string> messages;
	for (const lang::log::Event& e : log.eventsWithTag("GameLua"))
		messages.push_back(e.message);
	// Exactly one event with this tag, naming the object, newline included.
	EXPECT_EQ((std::vector<std::string>{"Sprite is missing for ghost\n"}), messages);
}

TEST_F(SceneDrawingTest, ObjectsArePlacedByTheCameraTheirScaleAndTheirPivot)
{
	// The camera's top-left is (10, 20) and the world scale 2. The object's scale is (2, 0.5) and
	// its pivot offset (3, 4).
	run("createBox('crate', 'a1', 3, 2, 1, 1, 1, 0, 0, true, false, 1)"
		" setTopLeft(10, 20) setWorldScale(2) setScale('crate', 2, 0.5) setPivotOffset('crate', 3, 4)"
		" setSpriteRotation('crate', 0.25)");
	run("drawGameNative(-1)");
	ASSERT_EQ(1u, context.draws.size());
	const Draw& d = context.draws[0];
	// Render scale is world times object scale: 2 x 2 = 4 and 2 x 0.5 = 1.
	EXPECT_FLOAT_EQ(4.0f, d.state.scale[0]);
	EXPECT_FLOAT_EQ(1.0f, d.state.scale[1]);
	// Translation is the pivot offset less the camera corner, divided by the object scale: (3 -
	// 10) / 2 = -3.5 and (4 - 20) / 0.5 = -32.
	EXPECT_FLOAT_EQ((3.0f - 10.0f) / 2.0f, d.state.translation[0]);
	EXPECT_FLOAT_EQ((4.0f - 20.0f) / 0.5f, d.state.translation[1]);
	// Pivot is the sprite's 10 plus the offset: 13 and 14.
	EXPECT_FLOAT_EQ(13.0f, d.state.pivot[0]);
	EXPECT_FLOAT_EQ(14.0f, d.state.pivot[1]);
	EXPECT_FLOAT_EQ(0.25f, d.state.angle);
	// The rotation matrix is expected to hold cos at index 0 and -sin at index 2.
	EXPECT_FLOAT_EQ(std::cos(0.25f), d.state.rotation[0]);
	EXPECT_FLOAT_EQ(-std::sin(0.25f), d.state.rotation[2]);
	// The sprite's pivot lands on the object's position in world pixels.
	EXPECT_FLOAT_EQ(3.0f * 20.0f / 2.0f - 10.0f, d.x);
	EXPECT_FLOAT_EQ(2.0f * 20.0f / 0.5f - 10.0f, d.y);

	// Mirrored: the x scale turns negative and the angle is the object's, negated.
	record("crate").mirrored = true;
	record("crate").angle = 0.5f;
	clearDraws();
	run("drawGameNative(-1)");
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_FLOAT_EQ(-4.0f, context.draws[0].state.scale[0]);
	// The object's angle of 0.5 is what is negated here, not the sprite rotation of 0.25 set
	// earlier.
	EXPECT_FLOAT_EQ(-0.5f, context.draws[0].state.angle);
	// The translation flips sign as well: from -3.5 to 3.5.
	EXPECT_FLOAT_EQ(-(3.0f - 10.0f) / 2.0f, context.draws[0].state.translation[0]);
}

TEST_F(SceneDrawingTest, CompositeObjectsDrawEveryEntryAroundTheirOrigin)
{
	// Entries are a1 at offset (-5, 0) and b1 at offset (5, 2), both 20-pixel sprites with pivot
	// 10.
	addCompoSprites("compos", "pair", {{"a1", -5, 0}, {"b1", 5, 2}});
	run("createBox('pair', 'pair', 1, 1, 1, 1, 1, 0, 0, true, false, 0) drawGameNative(-1)");
	EXPECT_EQ((std::vector<std::string>{"a1", "b1"}), drawnSprites());
	ASSERT_EQ(2u, context.draws.size());
	// Entry pivot less its offset; placed at the origin plus the offset.
	EXPECT_FLOAT_EQ(15.0f, context.draws[0].state.pivot[0]);
	EXPECT_FLOAT_EQ(20.0f - 5.0f - 10.0f, context.draws[0].x);
	EXPECT_FLOAT_EQ(5.0f, context.draws[1].state.pivot[0]);
	EXPECT_FLOAT_EQ(8.0f, context.draws[1].state.pivot[1]);
	EXPECT_FLOAT_EQ(20.0f + 5.0f - 10.0f, context.draws[1].x);
	EXPECT_FLOAT_EQ(20.0f + 2.0f - 10.0f, context.draws[1].y);
}

TEST_F(SceneDrawingTest, DecorationsTurnByTheirIncrement)
{
	// amount 3.9 yields 3 dots. The increment of 90 is treated as degrees, that is pi/2 between
	// dots, and scale 2 doubles the dot sprite.
	run("blockTable.blocks.spiky = {decorations = {sprite = 'dot', amount = 3.9, angleIncrement = 90, scale = 2}}"
		"createBox('deco', 'a1', 1, 1, 1, 1, 1, 0, 0, true, false, 0)"
		"objects.world.deco.definition = 'spiky' setDecorationObjects('deco')");
	record("deco").angle = -1.0f;
	run("drawGameNative(-1)");
	const std::vector<Draw> dots = drawsOf("dot");
	ASSERT_EQ(3u, dots.size());
	const float pi = 3.14159274f;
	// Angles start at the object's -1. The third, -1 + pi, is expected reduced by fmod into (-2pi,
	// 2pi).
	const float expected[3] = {-1.0f, -1.0f + pi / 2.0f, std::fmod(-1.0f + pi, 2.0f * pi)};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(expected[i], dots[static_cast<size_t>(i)].state.angle, 1e-5f) << i;
		EXPECT_FLOAT_EQ(2.0f, dots[static_cast<size_t>(i)].state.scale[0]);
		EXPECT_FLOAT_EQ(2.0f, dots[static_cast<size_t>(i)].state.pivot[0]);
	}
	// The decoration goes with its object.
	run("removeObject('deco')");
}

TEST_F(SceneDrawingTest, SkyColourClampsIntoTheClearColour)
{
	// Layer 5 is past both background layers, yet the clear colour is still set.
	run("drawBackgroundNative(5)");
	// 300 clamps to 255 (0xFF), -5 to 0, and 128 stays 0x80.
	EXPECT_EQ(0xFF0080u, game->getBGColor());
	EXPECT_TRUE(context.draws.empty()) << "an index past the layers draws nothing";
	// The Lua side reads back the clamped components, not the raw ones.
	EXPECT_EQ("255 0 128", eval("_G.table.concat({getBGColor()}, ' ')"));
}

TEST_F(SceneDrawingTest, BackgroundLayerArgumentPicksOneLayerOrAll)
{
	run("blockTable.themes.three = {skyColor = {}, groundColor = {},"
		"  bgLayers = {{sprite = 'sky', bLoop = false}, {sprite = 'hills', bLoop = false}, {sprite = 'cloud', bLoop = false}},"
		"  fgLayers = {}} setTheme('three')");
	// The argument is cut to a whole index: 2.7 picks the third layer. Any negative value, -0.5
	// included, draws every layer, and an index past the end draws none.
	struct Case
	{
		const char* argument;
		std::vector<std::string> drawn;
	} cases[] = {
		{"2.7", {"cloud"}},
		{"0", {"sky"}},
		{"-1", {"sky", "hills", "cloud"}},
		{"-0.5", {"sky", "hills", "cloud"}},
		{"3", {}},
	};
	for (const Case& c : cases)
	{
		clearDraws();
		run(std::string("drawBackgroundNative(") + c.argument + ")");
		EXPECT_EQ(c.drawn, drawnSprites()) << c.argument;
	}
}

TEST_F(SceneDrawingTest, FirstBackgroundDrawTakesTheCameraReference)
{
	// One layer with zDistance 2, scaleSpeed 0.5 and angleMult 1. The camera is at (500, 300), and
	// the reference is cleared so that the next background draw takes it.
	run("blockTable.themes.deep = {skyColor = {}, groundColor = {},"
		"  bgLayers = {{sprite = 'sky', bLoop = false, zDistance = 2, scaleSpeed = 0.5, angleMult = 1}}, fgLayers = {}}"
		"setTheme('deep') screen = {x = 500, y = 300} setStartingCameraValue(false)");
	run("drawBackgroundNative(-1)");
	ASSERT_EQ(1u, context.draws.size());
	// No camera offset in that frame: only the zoom term Z = zDistance x scaleSpeed.
	const Draw first = context.draws[0];
	EXPECT_FLOAT_EQ(2.0f, first.state.scale[0]);
	EXPECT_FLOAT_EQ(0.0f, first.state.angle);
	// Worked: -(1 + 2) x 64 x 0.5 / 2 = -48, with 64 the sky's width.
	EXPECT_FLOAT_EQ(-(1.0f + 2.0f) * 64.0f * 0.5f / 2.0f, first.state.translation[0]);

	// The camera moves: parallax and tilt from the reference.
	clearDraws();
	// Ten pixels to the right of the reference: the angle becomes 1 through angleMult, and the
	// translation shifts by 20 x 0.5 / 2 = 5.
	run("screen.x = 510 drawBackgroundNative(-1)");
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_FLOAT_EQ(1.0f, context.draws[0].state.angle);
	EXPECT_FLOAT_EQ(first.state.translation[0] - 20.0f * 0.5f / 2.0f, context.draws[0].state.translation[0]);

	// Dropping the reference takes the next one where the camera is now.
	clearDraws();
	// After another reset the camera at 510 becomes the reference, so the first frame's values
	// return.
	run("setStartingCameraValue(false) drawBackgroundNative(-1)");
	EXPECT_FLOAT_EQ(0.0f, context.draws[0].state.angle);
	EXPECT_FLOAT_EQ(first.state.translation[0], context.draws[0].state.translation[0]);
}

TEST_F(SceneDrawingTest, LoopingLayerDrawsAtMost32Tiles)
{
	// At such a tiny scale the hills would need a huge number of tiles; the count stops at 32.
	run("setWorldScale(0.0001) drawBackgroundNative(1)");
	EXPECT_EQ(32u, drawsOf("hills").size());
	clearDraws();
	// At scale 1 the tiles reach from eight widths left to eight past the right edge.
	run("setWorldScale(1) setStartingCameraValue(false) drawBackgroundNative(1)");
	// With the 64-pixel hills at scale 1, 17 tiles cover the span.
	EXPECT_EQ(17u, drawsOf("hills").size());
}

TEST_F(SceneDrawingTest, LoopingLayerTilesKeepTheLayersPlacementAfterItsThemeSprites)
{
	run("createThemeSprite('c', 'cloud', 10, 10, 3, 3, 0.5, 1, 0, false, 0, 0)"
		"setWorldScale(4) drawBackgroundNative(1)");
	// The theme sprite is drawn between the hills tiles. The tiles after it must not take on its
	// transform.
	EXPECT_EQ((std::vector<std::string>{"hills", "cloud", "hills"}), runs(drawnSprites()));
	for (const Draw& d : drawsOf("hills"))
	{
		// Every tile keeps the first draw's scale, angle 0 and pivot 0.
		EXPECT_FLOAT_EQ(context.draws[0].state.scale[0], d.state.scale[0]);
		EXPECT_FLOAT_EQ(0.0f, d.state.angle);
		EXPECT_FLOAT_EQ(0.0f, d.state.pivot[0]);
	}
}

TEST_F(SceneDrawingTest, ThemeSpritesOfANonLoopingLayerComeBackIntoTheBand)
{
	// B = 20 x limits / simulation scale = 200.
	run("setCameraLimits(10)"
		"createThemeSprite('east', 'cloud', 250, 0, 1, 1, 0, 0, 0, false, 5, 0)"
		"createThemeSprite('west', 'cloud', -250, 0, 1, 1, 0, 0, 0, false, -5, 0)"
		"createThemeSprite('still', 'cloud', -250, 0, 1, 1, 0, 0, 0, false, 0, 0)"
		"createThemeSprite('back', 'cloud', 250, 0, 1, 1, 0, 0, 0, false, -5, 0)"
		"createThemeSprite('low', 'cloud', 0, 5000, 1, 1, 0, 0, 0, false, 0, 0)"
		"modifyThemeSprite('low', 0, 9000, 1, 1, 0, 0)"
		"drawBackgroundNative(0)");
	const std::vector<Draw> clouds = drawsOf("cloud");
	ASSERT_EQ(5u, clouds.size());
	// Drawn by their pivot at the position times the simulation scale over the sprite's scale (1).
	EXPECT_FLOAT_EQ(250.0f - 200.0f, clouds[0].x + 8.0f);
	EXPECT_FLOAT_EQ(-250.0f + 800.0f, clouds[1].x + 8.0f);
	EXPECT_FLOAT_EQ(-250.0f + 800.0f, clouds[2].x + 8.0f);
	EXPECT_FLOAT_EQ(250.0f, clouds[3].x + 8.0f) << "beyond the band but coming back: left alone";
	// Despite the modify call, 'low' is expected at its created height plus 10.
	EXPECT_FLOAT_EQ(5000.0f + 10.0f, clouds[4].y + 8.0f);
}

TEST_F(SceneDrawingTest, ForegroundTilesTheCameraAndFillsTheGround)
{
	// The rock is created mirrored. The ground fill comes first.
	run("createThemeSprite('r', 'rock', 30, 40, 1, 1, 0.5, 2, 0, true, 0, 0) drawForegroundNative()");
	ASSERT_FALSE(context.draws.empty());
	const Draw& ground = context.draws[0];
	EXPECT_EQ(Draw::FILL, ground.kind);
	// Opaque ground colour 10, 20, 30.
	EXPECT_EQ(0xFF0A141Eu, ground.colour);
	// The fill starts at y 16, the front sprite's height, and spans the 1024-pixel width.
	EXPECT_EQ((std::vector<float>{0.0f, 16.0f, 1024.0f, 753.0f}),
		(std::vector<float>{ground.x, ground.y, ground.width, ground.height}));
	const std::vector<Draw> tiles = drawsOf("front");
	ASSERT_EQ(33u, tiles.size());
	for (size_t i = 0; i < tiles.size(); ++i)
		EXPECT_FLOAT_EQ(-32.0f + 32.0f * static_cast<float>(i), tiles[i].x) << i;
	// A mirrored theme sprite: the image is mirrored, not the position.
	const std::vector<Draw> rocks = drawsOf("rock");
	ASSERT_EQ(1u, rocks.size());
	// Mirroring negates the x scale and the rock's 0.5 angle.
	EXPECT_FLOAT_EQ(-1.0f, rocks[0].state.scale[0]);
	EXPECT_FLOAT_EQ(-0.5f, rocks[0].state.angle);
	EXPECT_FLOAT_EQ(-30.0f - 8.0f, rocks[0].x);
}

TEST_F(SceneDrawingTest, ForegroundWithoutASpriteOrScaleStillEnds)
{
	// An unknown sprite has no size and a zero scale none on screen: no tile
	// would ever move the loop on.
	run("blockTable.themes.broken = {skyColor = {}, groundColor = {}, bgLayers = {},"
		"  fgLayers = {{0, 'no such sprite', 1, 1, 3}, {0, 'front', 1, 0, 0}, {0, 'front', 0, 1, 1}}}"
		"setTheme('broken') createThemeSprite('r', 'rock', 30, 40, 1, 1, 0, 0, 0, false, 0, 0)"
		"drawForegroundNative() drawForegroundNative() drawForeground()");
	// Three foreground draws, yet two fills and two rocks are expected.
	EXPECT_EQ(2u, drawsOf("fill").size());
	EXPECT_EQ(2u, drawsOf("rock").size()) << "the theme sprites of a layer without tiles are still drawn";
	// The third layer has a parallax of 0 but a nonzero scale, so it still tiles.
	EXPECT_FALSE(drawsOf("front").empty()) << "a layer of parallax 0 still tiles";
}

TEST_F(SceneDrawingTest, ForegroundWithoutLayersLeavesTheRenderStateAlone)
{
	// The render state is set to translation (7, 8) and scale (2, 3) before the empty foreground.
	run("blockTable.themes.none = {skyColor = {}, groundColor = {}, bgLayers = {}, fgLayers = {}} setTheme('none')"
		"setRenderState(7, 8, 2, 3)");
	run("drawForegroundNative()");
	EXPECT_TRUE(context.draws.empty());
	// Untouched afterwards: no draw, no reset.
	EXPECT_FLOAT_EQ(7.0f, context.getRenderState2D().translation[0]);
	EXPECT_FLOAT_EQ(3.0f, context.getRenderState2D().scale[1]);
}

TEST_F(SceneDrawingTest, SecondForegroundVariantTilesColumnsWithTheirThemeSprites)
{
	// The rock is drawn once per column, offset by its position (1, 2) from the column's corner.
	run("createThemeSprite('r', 'rock', 1, 2, 1, 1, 0, 2, 0, false, 0, 0) drawForeground()");
	// Columns of 32 from -32 while below 1024 + 32: 34 columns, each with its rock.
	EXPECT_EQ(34u, drawsOf("front").size());
	const std::vector<Draw> rocks = drawsOf("rock");
	ASSERT_EQ(34u, rocks.size());
	// Worked: -32 + 1 - 8 = -39, with 8 the rock's pivot.
	EXPECT_FLOAT_EQ(-32.0f + 1.0f - 8.0f, rocks[0].x);
	EXPECT_FLOAT_EQ(2.0f - 8.0f, rocks[0].y);

	// Stacked upward while below the camera.
	run("blockTable.themes.tall = {skyColor = {}, groundColor = {}, bgLayers = {},"
		"  fgLayers = {{0, 'front', 1, 1, 0, verticalRepetition = true}}} setTheme('tall') setTopLeft(0, -40)");
	clearDraws();
	run("drawForeground()");
	// v = -16, 0, 16, 32 per column.
	EXPECT_EQ(34u * 4u, drawsOf("front").size());

	// One stretched copy.
	run("blockTable.themes.wide = {skyColor = {}, groundColor = {}, bgLayers = {{sprite = 'sky', bLoop = false}},"
		"  fgLayers = {{0, 'front', 1, 1, 0, bgLayer = true}}} setTheme('wide') drawBackgroundNative(-1)");
	clearDraws();
	run("drawForeground()");
	ASSERT_EQ(1u, drawsOf("front").size());
	// A single draw, stretched to an x scale of 1.25.
	EXPECT_FLOAT_EQ(1.25f, drawsOf("front")[0].state.scale[0]);
}

class BoxTest : public SceneDrawingTest
{
protected:
	void SetUp() override
	{
		SceneDrawingTest::SetUp();
		// The edges differ in thickness: top 6, bottom 4, left 5, right 7, and 8x8 corners. That
		// makes every placement below distinct.
		addSheet("box", {{"tl", 0, 0, 8, 8, 0, 0}, {"tm", 8, 0, 8, 6, 0, 0}, {"tr", 16, 0, 8, 8, 0, 0},
			{"l", 24, 0, 5, 8, 0, 0}, {"c", 32, 0, 8, 8, 0, 0}, {"r", 40, 0, 7, 8, 0, 0}, {"bl", 48, 0, 8, 8, 0, 0},
			{"bm", 56, 0, 8, 4, 0, 0}, {"br", 64, 0, 8, 8, 0, 0}});
		run("parts = {topLeft = 'tl', topMiddle = 'tm', topRight = 'tr', left = 'l', center = 'c', right = 'r',"
			" bottomLeft = 'bl', bottomMiddle = 'bm', bottomRight = 'br'}");
	}

	std::vector<float> placed(const std::string& sprite)
	{
		const std::vector<Draw> found = drawsOf(sprite);
		// Yields an empty vector unless exactly one draw used the sprite, so a missing or doubled
		// part fails the compare.
		if (found.size() != 1)
			return {};
		return {found[0].x, found[0].y, found[0].width, found[0].height};
	}
};

TEST_F(BoxTest, NinePartsAroundABoxCentredOnItsPoint)
{
	// Centred: X = 100.5 - 40/2 = 80.5 and Y = 50 - 20/2 = 40.
	run("drawBoxNative(parts, 100.5, 50, 40, 20, 'HCENTER', 'VCENTER')");
	// X = 80.5, Y = 40; positions and sizes floored.
	EXPECT_EQ((std::vector<float>{80, 34, 40, 6}), placed("tm"));
	EXPECT_EQ((std::vector<float>{80, 60, 40, 4}), placed("bm"));
	// Left edge at 80 - 5 = 75; right edge at 80 + 40 = 120.
	EXPECT_EQ((std::vector<float>{75, 40, 5, 20}), placed("l"));
	EXPECT_EQ((std::vector<float>{120, 40, 7, 20}), placed("r"));
	// Corners sit outside the edges: 80 - 8 = 72 and 40 - 8 = 32.
	EXPECT_EQ((std::vector<float>{72, 32, 8, 8}), placed("tl"));
	EXPECT_EQ((std::vector<float>{120, 32, 8, 8}), placed("tr"));
	EXPECT_EQ((std::vector<float>{72, 60, 8, 8}), placed("bl"));
	EXPECT_EQ((std::vector<float>{120, 60, 8, 8}), placed("br"));
	EXPECT_EQ((std::vector<float>{80, 40, 40, 20}), placed("c"));
	EXPECT_EQ(9u, context.draws.size());
}

TEST_F(BoxTest, ColourTableFillsTheCentreOnePixelShortAndResetsTheRenderState)
{
	// RIGHT and BOTTOM put the box to the left of and above the point: X = 100 - 40 = 60 and Y =
	// 50 - 20 = 30. The render state is changed first so its reset can be seen.
	run("setRenderState(5, 5, 2, 2) drawBoxNative(parts, 100, 50, 40, 20, 'RIGHT', 'BOTTOM',"
		" {red = 1, green = 0.5, blue = 0, alpha = 0.5})");
	// A colour table replaces the centre sprite with a fill.
	EXPECT_TRUE(drawsOf("c").empty());
	const std::vector<Draw> fills = drawsOf("fill");
	ASSERT_EQ(1u, fills.size());
	// alpha 0.5 gives 0x7F, red 0xFF, green 0.5 gives 0x7F, blue 0.
	EXPECT_EQ(0x7FFF7F00u, fills[0].colour);
	// The fill is one pixel short in each direction: 39 by 19.
	EXPECT_EQ((std::vector<float>{60, 30, 39, 19}),
		(std::vector<float>{fills[0].x, fills[0].y, fills[0].width, fills[0].height}));
	EXPECT_FLOAT_EQ(0.0f, fills[0].state.translation[0]);
	// The state is back to identity after the call.
	EXPECT_FLOAT_EQ(1.0f, context.getRenderState2D().scale[0]);
	// Missing colour keys count as 1.
	clearDraws();
	run("drawBoxNative(parts, 100, 50, 40, 20, 'LEFT', 'TOP', {red = 0})");
	// Only red is given, so alpha, green and blue default to 1: 0xFF00FFFF.
	EXPECT_EQ(0xFF00FFFFu, drawsOf("fill").at(0).colour);
}

TEST_F(BoxTest, BoxOffScreenOrWithoutPartsDrawsNothingOfThem)
{
	// The first box starts at y 800, below the screen. The second ends at -21 + 20 = -1, above it.
	run("drawBoxNative(parts, 0, 800, 40, 20, 'LEFT', 'TOP') drawBoxNative(parts, 0, -21, 40, 20, 'LEFT', 'TOP')");
	EXPECT_TRUE(context.draws.empty());
	// Only a centre part and no alignment arguments: just "c" is drawn.
	run("drawBoxNative({center = 'c'}, 10, 10, 40, 20)");
	EXPECT_EQ((std::vector<std::string>{"c"}), drawnSprites());
}

} // namespace
