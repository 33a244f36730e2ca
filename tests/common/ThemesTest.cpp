// Themes: layer records from the scripts' theme tables, theme sprites and
// their motion and animation, and the appearance setters of level objects.

#include "DecorationData.h"
#include "SceneFixture.h"
#include <game/CompoSprite.h>
#include <cmath>

namespace
{

using coretest::Draw;

// Each test starts with the scenery sheet and the theme 'two' in use: two background layers (sky,
// then a non-looping cloud) and one foreground layer of 'front'.
class ThemesTest : public coretest::SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		addSheet("scenery", {{"sky", 0, 0, 64, 32, 3, 4}, {"front", 64, 0, 32, 16, 5, 6}, {"cloud", 96, 0, 16, 16, 8, 8},
			{"f1", 112, 0, 8, 8, 0, 0}, {"f2", 120, 0, 8, 8, 0, 0}, {"f3", 128, 0, 8, 8, 0, 0}});
		// The foreground entries are positional. As the layer test reads them, the third to fifth
		// values are the parallax speed, the scale and the scroll speed.
		run("blockTable.themes = {two = {skyColor = {r = 1, g = 2, b = 3}, groundColor = {r = 4, g = 5, b = 6},"
			"  bgLayers = {{sprite = 'sky'}, {sprite = 'cloud', bLoop = false}},"
			"  fgLayers = {{0, 'front', 2, 3, 4}}}}"
			"setTheme('two')");
	}

	// These return references into the game's live layer lists, so each read sees the effect of
	// the latest script call.
	std::vector<GameLua::ThemeLayerData>& backgrounds() { return inspect().backgroundLayers(); }
	std::vector<GameLua::ThemeLayerData>& foregrounds() { return inspect().foregroundLayers(); }

	/** The theme-sprite names of a layer, in order. */
	std::vector<std::string> namesIn(const GameLua::ThemeLayerData& layer)
	{
		std::vector<std::string> names;
		for (const GameLua::ThemeSpriteData& sprite : layer.sprites)
			names.push_back(sprite.name);
		return names;
	}
};

TEST_F(ThemesTest, LayersFromTheThemeTableWithTheirDefaults)
{
	run("blockTable.themes.full = {skyColor = {r = 10, g = 20, b = 30}, groundColor = {g = 7},"
		"  bgLayers = {{sprite = '', scale = 2},"
		"    {sprite = 'sky', parallaxSpeed = '0.5', zDistance = 3, scale = 'big', velX = 1, velY = 2, posX = 3, posY = 4,"
		"     offsetX = 5, offsetY = 6, scaleSpeed = 7, angleMult = 8, xMult = 9, yMult = 10, bLoop = 0},"
		"    {sprite = 'sky', bLoop = false}, 'not a layer', {sprite = 'sky'}},"
		"  fgLayers = {{0, 'front'}, {0, 'front', 0.5, 2, 3, velX = 1, posY = 2, offsetX = 3, scaleSpeed = 4,"
		"     bgLayer = true, verticalRepetition = 'yes'}}}"
		"setTheme('full')");
	// Colour parts missing from a table, such as the r and b of the ground here, read as 0.
	EXPECT_EQ((std::vector<float>{10, 20, 30, 0, 7, 0}),
		(std::vector<float>{inspect().skyColor()[0], inspect().skyColor()[1], inspect().skyColor()[2],
			inspect().groundColor()[0], inspect().groundColor()[1], inspect().groundColor()[2]}));
	// The 'not a layer' string ends the background list, so the fifth entry after it is never
	// read.
	ASSERT_EQ(3u, backgrounds().size()) << "the list ends at the first element that is no table";

	// A layer with an empty sprite name has no sprite and zero size. Its scale is still taken from
	// the table, loop defaults to true, speeds and multipliers default to 1, and the z distance
	// defaults to 0.
	const GameLua::ThemeLayerData& empty = backgrounds()[0];
	EXPECT_TRUE(empty.noSprite);
	EXPECT_EQ(0, empty.spriteWidth);
	EXPECT_EQ(2.0f, empty.scale);
	EXPECT_TRUE(empty.loop);
	EXPECT_EQ(1.0f, empty.parallaxSpeed);
	EXPECT_EQ(1.0f, empty.scaleSpeed);
	EXPECT_EQ(1.0f, empty.xMult);
	EXPECT_EQ(1.0f, empty.yMult);
	EXPECT_EQ(0.0f, empty.zDistance);

	const GameLua::ThemeLayerData& set = backgrounds()[1];
	EXPECT_FALSE(set.noSprite);
	EXPECT_EQ((std::vector<int>{64, 32, 3}), (std::vector<int>{set.spriteWidth, set.spriteHeight, set.pivotX}));
	EXPECT_EQ(0.5f, set.parallaxSpeed) << "a numeric string is a number";
	EXPECT_EQ(1.0f, set.scale) << "any other string is not";
	EXPECT_TRUE(set.loop) << "a number is no boolean";
	// The expected values follow the order of the table: zDistance 3, then velX 1 through yMult
	// 10.
	EXPECT_EQ((std::vector<float>{3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
		(std::vector<float>{set.zDistance, set.velX, set.velY, set.posX, set.posY, set.offsetX, set.offsetY,
			set.scaleSpeed, set.angleMult, set.xMult, set.yMult}));
	EXPECT_FALSE(backgrounds()[2].loop);

	ASSERT_EQ(2u, foregrounds().size());
	const GameLua::ThemeLayerData& plain = foregrounds()[0];
	EXPECT_EQ("front", plain.spriteName);
	// With only the first two positions given, the defaults are parallax 1, scale 1 and scroll 0.
	// The size and pivot come from the 'front' sprite of the sheet (32 x 16, pivot 5, 6).
	EXPECT_EQ((std::vector<float>{1, 1, 0}), (std::vector<float>{plain.parallaxSpeed, plain.scale, plain.scrollSpeed}));
	EXPECT_EQ((std::vector<int>{32, 16, 5, 6}),
		(std::vector<int>{plain.spriteWidth, plain.spriteHeight, plain.pivotX, plain.pivotY}));
	const GameLua::ThemeLayerData& fg = foregrounds()[1];
	EXPECT_EQ((std::vector<float>{0.5f, 2, 3, 1, 2, 3, 4}),
		(std::vector<float>{fg.parallaxSpeed, fg.scale, fg.scrollSpeed, fg.velX, fg.posY, fg.offsetX, fg.scaleSpeed}));
	// The key bgLayer = true is what sets horizontalFill. The string 'yes' is no boolean, so
	// verticalRepetition stays false.
	EXPECT_TRUE(fg.horizontalFill);
	EXPECT_FALSE(fg.verticalRepetition);
}

TEST_F(ThemesTest, MissingThemeTablesAreScriptErrorsThatChangeNothing)
{
	EXPECT_NE("no exception", errorOf("setTheme('nope')"));
	run("blockTable.themes.half = {skyColor = {}, groundColor = {}, bgLayers = {}}");
	// The 'half' theme has no fgLayers table, so setting it fails.
	EXPECT_NE("no exception", errorOf("setTheme('half')"));
	// After either failed call, the layers and the colours are still those of theme 'two'.
	EXPECT_EQ(2u, backgrounds().size());
	EXPECT_EQ(1.0f, inspect().skyColor()[0]);
}

TEST_F(ThemesTest, LayerNumbersCountBackgroundsFirst)
{
	RecordingListener log;
	// The eighth argument is the layer number. Layers 0 and 1 are the two backgrounds, so 1.9
	// truncates to background 1 and 2 is foreground 0. Layers 3 and -1 lie past both lists.
	run("createThemeSprite('a', 'cloud', 1, 2, 1, 1, 0, 1.9, 0, false, 0, 0)"
		"createThemeSprite('b', 'cloud', 1, 2, 1, 1, 0, 2, 0, false, 0, 0)"
		"createThemeSprite('c', 'cloud', 1, 2, 1, 1, 0, 3, 0, false, 0, 0)"
		"createThemeSprite('d', 'cloud', 1, 2, 1, 1, 0, -1, 0, false, 0, 0)");
	EXPECT_EQ((std::vector<std::string>{"a"}), namesIn(backgrounds()[1]));
	EXPECT_EQ((std::vector<std::string>{"b"}), namesIn(foregrounds()[0]));
	EXPECT_EQ(2u, log.eventsWithTag("GameLua").size()) << "layers past both lists are reported and left alone";
}

TEST_F(ThemesTest, ThemeSpritesAreFoundByNameTheFirstOfTheLayer)
{
	// Arguments, as the checks below read them: name, sprite, x, y, scaleX, scaleY, angle, layer,
	// scale speed, mirrored, velX and velY. The start and home positions are copied from x and y.
	run("createThemeSprite('a', 'cloud', 1, 2, 3, 4, 5, 0, 6, true, 7, 8)"
		"createThemeSprite('b', 'cloud', 0, 0, 1, 1, 0, 0, 0, false, 0, 0)"
		"createThemeSprite('a', 'cloud', 0, 0, 1, 1, 0, 0, 0, false, 0, 0)"
		"createThemeSprite('c', 'cloud', 0, 0, 1, 1, 0, 0, 0, false, 0, 0)");
	const GameLua::ThemeSpriteData& a = backgrounds()[0].sprites[0];
	EXPECT_EQ((std::vector<float>{1, 2, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8}),
		(std::vector<float>{a.startX, a.startY, a.x, a.y, a.homeX, a.homeY, a.scaleX, a.scaleY, a.angle, a.scaleSpeed,
			a.velX, a.velY}));
	EXPECT_TRUE(a.mirrored);
	EXPECT_FALSE(a.isAnimation);

	// Changes apply to the first sprite of the name in the given layer. The second 'a' is left
	// alone, 'nobody' matches nothing, and 'c' survives because it is in layer 0, not layer 1.
	run("modifyThemeSprite('a', 10, 20, 30, 40, 50, 0) setThemeSprite('a', 'f1', 0)"
		"removeThemeSprite('b', 0) removeThemeSprite('nobody', 0) removeThemeSprite('c', 1)");
	EXPECT_EQ((std::vector<std::string>{"a", "a", "c"}), namesIn(backgrounds()[0]));
	const GameLua::ThemeSpriteData& changed = backgrounds()[0].sprites[0];
	// modifyThemeSprite sets the current position, scale and angle, but not the start position,
	// which stays 1, 2.
	EXPECT_EQ((std::vector<float>{10, 20, 30, 40, 50, 1, 2}),
		(std::vector<float>{changed.x, changed.y, changed.scaleX, changed.scaleY, changed.angle, changed.startX,
			changed.startY}));
	EXPECT_EQ("f1", changed.spriteName);
	EXPECT_EQ("cloud", backgrounds()[0].sprites[1].spriteName);

	run("modifyThemeSprite('a', 0, 0, 1, 1, -1, 0) modifyThemeSprite('c', 0, 0, 1, 1, 7, 0) rotateThemeSprites(99)");
	// Angles are kept in [0, 2π): -1 becomes 2π - 1 and 7 becomes 7 - 2π.
	EXPECT_FLOAT_EQ(2.0f * 3.14159274f - 1.0f, backgrounds()[0].sprites[0].angle);
	EXPECT_FLOAT_EQ(std::fmod(7.0f, 2.0f * 3.14159274f), backgrounds()[0].sprites[2].angle);
}

TEST_F(ThemesTest, AnimationRunsItsFramesAndEndsOrLoops)
{
	run("createThemeAnimation({layer = 0, name = 'once', spriteName = 'f1', animation = {'f1', 'f2', 'f3', true, 'f4'},"
		"  animDelay = 0.1, isAnimation = true, bLoop = false, x = 1, y = 2, scaleX = 1, scaleY = 1})"
		"createThemeAnimation({layer = 0, name = 'looped', spriteName = 'f1', animation = {'f1', 'f2', 'f3'},"
		"  animDelay = 0.1, startingDelay = 0, isAnimation = true, bLoop = true, scaleX = 1, scaleY = 1})");
	std::vector<GameLua::ThemeSpriteData>& sprites = backgrounds()[0].sprites;
	ASSERT_EQ(2u, sprites.size());
	// The frame list stops at the boolean true, so 'f4' is not a frame.
	EXPECT_EQ(3u, sprites[0].animationFrames.size()) << "frames end at the first element that is no string";
	// The timer starts at animDelay, except that an explicit startingDelay sets it instead (0 for
	// 'looped').
	EXPECT_FLOAT_EQ(0.1f, sprites[0].animTimer);
	EXPECT_FLOAT_EQ(0.0f, sprites[1].animTimer) << "the starting delay";

	std::vector<std::string> onceFrames;
	std::vector<std::string> loopedFrames;
	// The loop stops early if the layer empties; 'once' is checked by name because it leaves the
	// front of the list when erased.
	for (int step = 0; step < 6 && !sprites.empty(); ++step)
	{
		game->moveLayerSprites(0.1f);
		if (sprites[0].name == "once")
			onceFrames.push_back(sprites[0].spriteName);
		loopedFrames.push_back(sprites.back().spriteName);
	}
	// Each frame runs out over two steps (0.1 left, then none); after the
	// third the sprite goes.
	EXPECT_EQ((std::vector<std::string>{"f1", "f2", "f2", "f3", "f3"}), onceFrames);
	ASSERT_EQ(1u, sprites.size());
	EXPECT_EQ("looped", sprites[0].name);
	// With its timer at 0, 'looped' advances on the first step, one step ahead of 'once', and
	// wraps from f3 back to f1.
	EXPECT_EQ((std::vector<std::string>{"f2", "f2", "f3", "f3", "f1", "f1"}), loopedFrames);
	// The frame index wraps to 0 along with the frame name.
	EXPECT_EQ(0, sprites[0].frameIndex);
}

TEST_F(ThemesTest, ASpriteMovingIntoAnErasedPlaceWaitsAStep)
{
	run("createThemeAnimation({layer = 0, name = 'gone', animation = {}, isAnimation = true, scaleX = 1})"
		"createThemeSprite('next', 'cloud', 0, 0, 1, 1, 0, 0, 0, false, 10, 0)");
	// 'gone' has no frames and is erased on this step. 'next' slides into its slot and is skipped
	// for the rest of the step, so its x stays 0.
	game->moveLayerSprites(1.0f);
	ASSERT_EQ(1u, backgrounds()[0].sprites.size());
	EXPECT_EQ(0.0f, backgrounds()[0].sprites[0].x);
	game->moveLayerSprites(1.0f);
	// On the next step it moves by velX × dt = 10 × 1.
	EXPECT_EQ(10.0f, backgrounds()[0].sprites[0].x);
}

TEST_F(ThemesTest, LayersAndSpritesDriftAndScale)
{
	run("blockTable.themes.moving = {skyColor = {}, groundColor = {}, bgLayers = {{sprite = 'sky', velX = 2, velY = -1}},"
		"  fgLayers = {{0, 'front', velX = 4}}} setTheme('moving')"
		"createThemeSprite('grow', 'cloud', 0, 0, 1, 2, 0, 0, 0.5, false, 3, 4)"
		"createThemeSprite('shrink', 'cloud', 0, 0, 1, 2, 0, 0, -2, false, 0, 0)");
	game->moveLayerSprites(0.5f);
	// Layers drift by velocity × dt: 2 × 0.5 = 1, -1 × 0.5 = -0.5, and 4 × 0.5 = 2 for the
	// foreground.
	EXPECT_EQ(1.0f, backgrounds()[0].posX);
	EXPECT_EQ(-0.5f, backgrounds()[0].posY);
	EXPECT_EQ(2.0f, foregrounds()[0].posX);
	const GameLua::ThemeSpriteData& grow = backgrounds()[0].sprites[0];
	// Position grows by velocity × dt (3 × 0.5, 4 × 0.5), and each scale grows by scaleSpeed × dt:
	// 1 + 0.25 and 2 + 0.25.
	EXPECT_EQ((std::vector<float>{1.5f, 2.0f, 1.25f, 2.25f}), (std::vector<float>{grow.x, grow.y, grow.scaleX, grow.scaleY}));
	const GameLua::ThemeSpriteData& shrink = backgrounds()[0].sprites[1];
	// scaleX would be 1 - 2 × 0.5 = 0, so neither scale changes; even scaleY keeps 2 rather than
	// dropping to 1.
	EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), (std::vector<float>{shrink.scaleX, shrink.scaleY}))
		<< "a scale that would reach 0 stays";
}

TEST_F(ThemesTest, ForegroundSpritesWrapAroundTheirHome)
{
	// k = 2, W = 1024: wrap past 4W/k = 2048 to home -+ 2.5W/k = 1280; H/k = 384.
	run("setPhysicsSimulationScale(2)"
		"createThemeSprite('east', 'cloud', 100, 50, 1, 1, 0, 2, 0, false, 3000, 0)"
		"createThemeSprite('west', 'cloud', 100, 50, 1, 1, 0, 2, 0, false, -3000, 0)"
		"createThemeSprite('down', 'cloud', 100, 50, 1, 1, 0, 2, 0, false, 0, 400)"
		"createThemeSprite('up', 'cloud', 100, 50, 1, 1, 0, 2, 0, false, 0, -400)");
	ASSERT_EQ(2.0f, inspect().physicsSimulationScale());
	game->moveLayerSprites(1.0f);
	const std::vector<GameLua::ThemeSpriteData>& s = foregrounds()[0].sprites;
	// After one step 'east' is at 100 + 3000 = 3100, past 2048, and is put back at home minus
	// 1280. 'west' mirrors this. 'down' and 'up' reach 50 ± 400 and wrap to home ∓ 384.
	EXPECT_EQ(100.0f - 1280.0f, s[0].x);
	EXPECT_EQ(100.0f + 1280.0f, s[1].x);
	EXPECT_EQ(50.0f - 384.0f, s[2].y);
	EXPECT_EQ(50.0f + 384.0f, s[3].y);
}

TEST_F(ThemesTest, OffsetYOfTheBackgroundLayers)
{
	// A screen 384 pixels high, on which the offset of a layer without theme sprites depends.
	context.reset(1024, 384);
	run("blockTable.themes.two.bgLayers[2].offsetY = 5 "
		"createThemeSprite('c', 'cloud', 0, 0, 1, 1, 0, 1, 0, false, 0, 0)"
		"setThemeOffsetY('two', 10)");
	EXPECT_EQ(20.0f, backgrounds()[0].offsetY) << "a layer without theme sprites follows the screen height";
	// The cloud layer holds theme sprite 'c' and takes its table's offsetY 5 plus the 10 given:
	// 15.
	EXPECT_EQ(15.0f, backgrounds()[1].offsetY);
	run("blockTable.themes.two.bgLayers[2] = nil");
	// Once its layer table is gone from the theme, the offset call for that layer raises a script
	// error.
	EXPECT_NE("no exception", errorOf("setThemeOffsetY('two', 10)"));
}

TEST_F(ThemesTest, ThemeSpritesOfAReleasedSheetDrawNothingAndComeBackWithIt)
{
	// Theme sprites outlive the sheets the scripts release: each draw finds
	// its sprite by name.
	bundle.write("content/more.png", "64 64");
	bundle.write("content/more.dat", game::Qb3dWriter::file(game::Qb3dWriter().chunk("SPRT",
		game::Qb3dWriter().i16(1).utf("more.png").i16(2).sprite("g1", 0, 0, 8, 8, 4, 4).sprite("g2", 8, 0, 8, 8, 4, 4))));
	resources->createSpriteSheet("more.dat", false);
	run("createThemeSprite('g', 'g1', 0, 0, 1, 1, 0, 1, 0, false, 0, 0)"
		"createThemeSprite('h', 'g1', 0, 0, 1, 1, 0, 2, 0, false, 0, 0)"
		"createThemeAnimation({layer = 1, name = 'anim', spriteName = 'g1', animation = {'g1', 'g2'}, animDelay = 0,"
		"  isAnimation = true, bLoop = true, scaleX = 1, scaleY = 1})");
	// Counts draws whose image name contains "more", that is, draws from the released and reloaded
	// sheet.
	auto fromMore = [&]() {
		int count = 0;
		for (const Draw& d : context.draws)
			count += d.image.find("more") != std::string::npos;
		return count;
	};
	run("drawBackgroundNative(-1) drawForegroundNative()");
	// 'g' and the animation in background 1, and 'h' in foreground 0, each draw g1 once.
	EXPECT_EQ(3u, drawsOf("g1").size());

	resources->releaseSpriteSheet("more");
	clearDraws();
	// With animDelay 0 this step moves the animation on to g2, so after the reload the animation
	// and 'g' (set to g2) both draw g2.
	game->moveLayerSprites(0.1f);
	run("setThemeSprite('g', 'g2', 1) drawBackgroundNative(-1) drawForegroundNative() drawForeground()");
	EXPECT_FALSE(context.draws.empty());
	// Draws still happen after the release, but none of them use the released sheet's image.
	EXPECT_EQ(0, fromMore());

	resources->createSpriteSheet("more.dat", false);
	clearDraws();
	run("drawBackgroundNative(-1)");
	EXPECT_EQ(2u, drawsOf("g2").size());
	EXPECT_EQ(2, fromMore());
}

TEST_F(ThemesTest, SetSpriteMovesTheObjectToItsNewSheetsBucket)
{
	addSheet("other", {{"o1", 0, 0, 8, 8, 4, 4}});
	addCompoSprites("compos", "pair", {{"o1", 0, 0}, {"cloud", 4, 0}});
	run("createBox('a', 'cloud', 0, 0, 1, 1, 1, 0, 0, true, false, 2)"
		"createBox('b', 'cloud', 0, 0, 1, 1, 1, 0, 0, true, false, 2)"
		"createBox('c', 'cloud', 0, 0, 1, 1, 1, 0, 0, true, false, 2)"
		"createBox('d', 'o1', 0, 0, 1, 1, 1, 0, 0, true, false, 2)");
	// The names listed in layer 2 under a sheet (null: bucket 0).
	auto bucket = [&](game::SpriteSheet* sheet) {
		const auto& layer = inspect().drawLists().at(2);
		auto found = layer.find(reinterpret_cast<std::uintptr_t>(sheet));
		return found == layer.end() ? std::vector<std::string>() : found->second;
	};
	game::SpriteSheet* scenery = resources->getSpriteSheet("scenery");
	game::SpriteSheet* other = resources->getSpriteSheet("other");
	run("setSprite('b', 'o1')");
	EXPECT_EQ((std::vector<std::string>{"a", "c"}), bucket(scenery)) << "out of its bucket, the others keeping their order";
	EXPECT_EQ((std::vector<std::string>{"d", "b"}), bucket(other)) << "to the end of the new one";
	EXPECT_FALSE(record("b").isCompoSprite);
	EXPECT_EQ("o1", record("b").sprite->getName());

	run("setSprite('a', 'pair')");
	EXPECT_TRUE(record("a").isCompoSprite);
	// A composite sprite is bucketed by the sheet of its first entry, here o1 of 'other'.
	EXPECT_EQ(resources->getSpriteSheet("other"), record("a").compoSprite->getSpriteEntry(0).sprite->getSheet());
	EXPECT_EQ((std::vector<std::string>{"c"}), bucket(scenery));
	EXPECT_EQ((std::vector<std::string>{"d", "b", "a"}), bucket(other));

	run("setSprite('c', 'no such sprite') setSprite('d', 'o1')");
	EXPECT_EQ(nullptr, record("c").sprite);
	// A name that resolves to no sprite leaves the object without one, in the null bucket.
	EXPECT_EQ((std::vector<std::string>{"c"}), bucket(nullptr)) << "without a sprite, bucket 0";
	EXPECT_TRUE(bucket(scenery).empty());
	// Setting d to the sprite it already has keeps d first in its bucket.
	EXPECT_EQ((std::vector<std::string>{"d", "b", "a"}), bucket(other));

	// The draw lists stay consistent for the removal of the moved objects.
	run("removeObject('a') removeObject('b') removeObject('c') removeObject('d')");
	// Removing the moved objects finds each one in its current bucket and leaves no list behind.
	EXPECT_TRUE(drawListed().empty());
}

TEST_F(ThemesTest, AppearanceSettersWriteTheRecordAndTheWorldEntry)
{
	run("createBox('a', 'cloud', 0, 0, 1, 1, 1, 0, 0, true, false, 2)"
		"setSpriteRotation('a', -1) setPivotOffset('a', 2, 3) setScale('a', 4, 5) setTextureScale('a', 6)"
		"setVisible('a', false) setTexture('a', 'scenery')");
	GameLua::RenderObjectData& a = record("a");
	// The rotation wraps into [0, 2π), and the same value is written to the object's entry in
	// objects.world.
	EXPECT_FLOAT_EQ(2.0f * 3.14159274f - 1.0f, a.spriteAngle);
	EXPECT_EQ(eval("2 * _G.math.pi - 1"), eval("objects.world.a.spriteAngle"));
	EXPECT_EQ((std::vector<float>{2, 3, 4, 5, 6}), (std::vector<float>{a.pivotOffsetX, a.pivotOffsetY, a.scaleX, a.scaleY,
		a.textureScale}));
	EXPECT_EQ("2 3 4 5", eval("objects.world.a.pivotOffsetX .. ' ' .. objects.world.a.pivotOffsetY .. ' ' .."
		" objects.world.a.scaleX .. ' ' .. objects.world.a.scaleY"));
	EXPECT_FALSE(a.visible);
	EXPECT_EQ("scenery", a.textureName);
	EXPECT_EQ(resources->getSpriteSheet("scenery")->getImage(), a.texture);
	// setTexture also adds the sheet's name to the game's masked images.
	EXPECT_EQ(1u, inspect().maskedImages().count("scenery"));

	RecordingListener log;
	run("setScale('nobody', 1, 1) setSprite('nobody', 'cloud')");
	// Each setter given an unknown object logs one GameLua event instead of raising.
	EXPECT_EQ(2u, log.eventsWithTag("GameLua").size());
}

TEST_F(ThemesTest, DecorationsComeFromTheBlockDefinitionAndAreReplaced)
{
	// The second setDecorationObjects call rebuilds the decoration from the changed definition, so
	// only amount 2 is kept, not 4.7.
	run("blockTable.blocks.spiky = {decorations = {sprite = 'cloud', amount = 4.7, angleIncrement = 45, scale = 0.5}}"
		"createBox('a', 'cloud', 0, 0, 1, 1, 1, 0, 0, true, false, 2) objects.world.a.definition = 'spiky'"
		"setDecorationObjects('a') blockTable.blocks.spiky.decorations.amount = 2 setDecorationObjects('a')");
	const GameLua::RenderObjectData& a = record("a");
	ASSERT_TRUE(a.hasDecorations);
	ASSERT_NE(nullptr, a.decorations);
	EXPECT_EQ(2, a.decorations->amount);
	EXPECT_EQ("cloud", a.decorations->sprite);
	EXPECT_EQ(45.0f, a.decorations->angleIncrement);
	EXPECT_EQ(0.5f, a.decorations->scale);
	run("objects.world.a.definition = 'plain' blockTable.blocks.plain = {}");
	// The 'plain' definition has no decorations table, so the read raises a script error.
	EXPECT_NE("no exception", errorOf("setDecorationObjects('a')"));
	EXPECT_EQ(2, record("a").decorations->amount) << "a failed read keeps the old decoration";
}

} // namespace
