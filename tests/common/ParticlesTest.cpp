// The particle system: spawning with its limits and random draws, the kinds
// cached from the scripts' table with their overrides, the update (gravity,
// scale, animation frames, the wrap of endless particles at the level edges),
// the three layers and the clears, as the scripts and the game core reach them.

#include "SceneFixture.h"
#include "Particles.h"
#include <gr/RenderState2D.h>
#include <cmath>
#include <string>
#include <vector>

namespace coretest
{
namespace
{

// A scripted random source: the draws in order, then the last one again.
std::vector<double> s_draws;
std::size_t s_next = 0;
double scriptedRandom()
{
	const double r = s_draws[std::min(s_next, s_draws.size() - 1)];
	++s_next;
	return r;
}

class ParticlesTest : public SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		addSheet("fx", {{"a", 0, 0, 8, 8, 4, 2}, {"b", 8, 0, 8, 8, 4, 2}, {"c", 16, 0, 8, 8, 4, 2},
							{"d", 24, 0, 8, 8, 4, 2}});
		run("particleTable = {particles = {"
			" still = {sprites = {'a'}, lifeTime = 10, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1,"
			"   maxScaleEnd = 1},"
			" back = {sprites = {'b'}, lifeTime = 10, background = true, minScaleBegin = 1, maxScaleBegin = 1,"
			"   minScaleEnd = 1, maxScaleEnd = 1},"
			" endless = {sprites = {'a'}, lifeTime = -1, ignoreLimits = true, minScaleBegin = 1, maxScaleBegin = 1,"
			"   minScaleEnd = 1, maxScaleEnd = 1},"
			" anim = {sprites = {'a', 'b', 'c', 'd'}, animation = 'lifeTime', lifeTime = 2, minScaleBegin = 1,"
			"   maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1},"
			"}}");
	}

	void TearDown() override
	{
		particles().setRandomSource(nullptr);
		SceneFixture::TearDown();
	}

	Particles& particles() { return inspect().particles(); }
	const std::vector<ParticleData>& live() { return particles().getParticles(); }

	/** Spawns with the fields of the call's table, as the scripts do. */
	void spawn(const std::string& fields) { run("_G.particles.native_addParticlesWithMode({" + fields + "})"); }

	void script(std::initializer_list<double> draws)
	{
		s_draws = draws;
		s_next = 0;
		particles().setRandomSource(&scriptedRandom);
	}

	/** The images drawn, by sprite name, with the render state each was drawn under. */
	std::vector<Draw> imageDraws() const
	{
		std::vector<Draw> found;
		for (const Draw& d : context.draws)
			if (d.kind == Draw::IMAGE)
				found.push_back(d);
		return found;
	}
};

TEST_F(ParticlesTest, SpawnCountFollowsTheLimits)
{
	struct Case
	{
		int live;
		const char* amount;
		const char* kind;
		std::size_t spawned;
	};
	const Case cases[] = {
		{58, "5", "still", 3}, // halved to 2.5, which rounds up
		{998, "10", "still", 2}, // halved to 5, then capped at 1000
		{58, "5", "endless", 5}, // the kind ignores the limits
		{0, "2.5", "still", 3},
		{10, "50", "still", 50},
		{1000, "5", "still", 0},
		{3, "0", "still", 0},
		{3, "-4", "still", 0},
	};
	for (const Case& c : cases)
	{
		particles().clearAll();
		if (c.live > 0)
			spawn("definitionName = 'endless', amount = " + std::to_string(c.live));
		ASSERT_EQ(std::size_t(c.live), live().size());
		spawn(std::string("definitionName = '") + c.kind + "', amount = " + c.amount);
		EXPECT_EQ(c.spawned, live().size() - std::size_t(c.live)) << c.live << " + " << c.amount << " " << c.kind;
	}
}

TEST_F(ParticlesTest, SpawnPlacesTurnsAndScalesFromTheDrawsInOrder)
{
	run("particleTable.particles.spray = {sprites = {'a', 'b', 'c', 'd'}, lifeTime = 3, minVel = 10, maxVel = 30,"
		" minAngleEmitter = 0, maxAngleEmitter = 90, minAngle = 0, maxAngle = 180, minAngleVel = 1, maxAngleVel = 3,"
		" minScaleBegin = 1, maxScaleBegin = 3, minScaleEnd = 0, maxScaleEnd = 2, emitAreaScaleX = 2,"
		" useAngleFromSpawner = true}");
	// Offsets x and y, direction, speed, rotation, rotation speed, scales
	// at birth and at the end, sprite; then a second particle whose sprite
	// draw rounds up to 1 in single precision and so picks the first sprite.
	script({0.75, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, 0.25, 0.6, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.99999999});
	spawn("definitionName = 'spray', amount = 2, x = 100, y = 50, w = 10, h = 20, angle = " +
		std::to_string(lang::Math::PI / 2));
	ASSERT_EQ(2u, live().size());
	const ParticleData& p = live()[0];
	// The offset (5, -5) turned a quarter: (5, 5).
	EXPECT_NEAR(105.0f, p.x, 1e-4f);
	EXPECT_NEAR(55.0f, p.y, 1e-4f);
	// 45 degrees from the kind and 90 from the spawner; speed 20.
	EXPECT_NEAR(-14.142136f, p.vx, 1e-4f);
	EXPECT_NEAR(14.142136f, p.vy, 1e-4f);
	EXPECT_NEAR(lang::Math::PI, p.angle, 1e-5f);
	EXPECT_FLOAT_EQ(2.0f, p.angleSpeed);
	EXPECT_FLOAT_EQ(2.0f, p.scaleBegin);
	EXPECT_FLOAT_EQ(2.0f, p.scale);
	EXPECT_FLOAT_EQ(0.5f, p.scaleEnd);
	EXPECT_FLOAT_EQ(3.0f, p.lifetime);
	EXPECT_EQ(0.0f, p.age);
	EXPECT_EQ(1, p.frame);
	EXPECT_EQ("c", p.spriteName);
	EXPECT_EQ(resources->getSprite("c"), p.sprite);
	EXPECT_EQ("spray", p.definitionName);
	EXPECT_EQ(ParticleData::DRAW_MODE_INGAME_FOREGROUND, p.drawMode);
	EXPECT_EQ("a", live()[1].spriteName);
	EXPECT_EQ(18u, s_next) << "one draw per value, none left over";
}

TEST_F(ParticlesTest, TheLayerComesFromTheCallOrElseFromTheKind)
{
	struct Case
	{
		const char* call;
		int mode;
	};
	const Case cases[] = {
		{"definitionName = 'still'", 1},
		{"definitionName = 'back'", 2},
		{"definitionName = 'back', mode = 1", 1},
		{"definitionName = 'still', mode = 3", 3},
		{"definitionName = 'still', mode = 5", 5},
		{"definitionName = 'still', mode = 2.7", 2},
	};
	for (const Case& c : cases)
	{
		particles().clearAll();
		spawn(std::string(c.call) + ", amount = 1");
		ASSERT_EQ(1u, live().size()) << c.call;
		EXPECT_EQ(c.mode, live()[0].drawMode) << c.call;
	}
}

TEST_F(ParticlesTest, OverridesStayWithTheKindUntilTheCacheIsCleared)
{
	spawn("definitionName = 'still', amount = 1, lifeTime = 5, minAngle = 90, maxAngle = 90, sprites = {'b'},"
		" ignoreLimits = true");
	spawn("definitionName = 'still', amount = 1");
	ASSERT_EQ(2u, live().size());
	for (const ParticleData& p : live())
	{
		EXPECT_FLOAT_EQ(5.0f, p.lifetime);
		EXPECT_NEAR(lang::Math::PI / 2, p.angle, 1e-6f) << "degrees in the call, radians kept";
		EXPECT_EQ("a", p.spriteName) << "sprites cannot be overridden";
	}

	// An edit of the script table shows only once the cache is emptied.
	run("particleTable.particles.still.lifeTime = 2");
	spawn("definitionName = 'still', amount = 1");
	EXPECT_FLOAT_EQ(5.0f, live().back().lifetime);
	particles().clearParticleCache();
	spawn("definitionName = 'still', amount = 1");
	EXPECT_FLOAT_EQ(2.0f, live().back().lifetime);
	EXPECT_FLOAT_EQ(0.0f, live().back().angle);
}

TEST_F(ParticlesTest, KindsAreReadLeniently)
{
	// Wrong types read as 0 (1 for the emit area), flags only as booleans.
	run("particleTable.particles.odd = {sprites = {'a'}, lifeTime = 'long', minScaleBegin = '2', maxScaleBegin = '2',"
		" emitAreaScaleX = 'wide', background = 1, animation = true, gravityY = {}}");
	script({0.75, 0.5});
	spawn("definitionName = 'odd', amount = 1, w = 10");
	ASSERT_EQ(1u, live().size());
	const ParticleData& p = live()[0];
	EXPECT_EQ(0.0f, p.lifetime);
	EXPECT_FLOAT_EQ(2.0f, p.scale) << "a numeric string is a number";
	EXPECT_FLOAT_EQ(2.5f, p.x) << "the emit area keeps its factor of 1";
	EXPECT_EQ(ParticleData::DRAW_MODE_INGAME_FOREGROUND, p.drawMode);
	EXPECT_FALSE(p.animated);
}

TEST_F(ParticlesTest, AKindTheScriptsLackRaisesAndIsNotCached)
{
	const std::string spawnGhost = "_G.particles.native_addParticlesWithMode({definitionName = 'ghost', amount = 1})";
	EXPECT_NE("no exception", errorOf(spawnGhost));
	EXPECT_NE("no exception", errorOf("particleTable.particles.ghost = {lifeTime = 1} " + spawnGhost))
		<< "a kind without sprites";
	EXPECT_NE("no exception", errorOf("_G.particles.native_addParticlesWithMode('ghost')"));
	EXPECT_TRUE(live().empty());

	// Defined now: it is read afresh, and a colon call works as well.
	run("particleTable.particles.ghost = {sprites = {'a'}, lifeTime = 1}"
		" _G.particles:native_addParticlesWithMode({definitionName = 'ghost', amount = 2})");
	EXPECT_EQ(2u, live().size());
	EXPECT_EQ("0", eval("_G.select('#', _G.particles.native_addParticlesWithMode({definitionName = 'ghost'}))"));

	// An empty sprite list has nothing to show: nothing is spawned.
	run("particleTable.particles.bare = {sprites = {}, lifeTime = 1}");
	spawn("definitionName = 'bare', amount = 3");
	EXPECT_EQ(2u, live().size());

	run("particleTable = nil");
	EXPECT_NE("no exception", errorOf("_G.particles.native_addParticlesWithMode({definitionName = 'other'})"));
}

TEST_F(ParticlesTest, UpdateAddsGravityBeforeItMovesAndOffTheGameScalesWithTheScreen)
{
	run("particleTable.particles.fall = {sprites = {'a'}, lifeTime = 5, gravityX = 4, gravityY = 10,"
		" minAngleVel = 2, maxAngleVel = 2, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 3, maxScaleEnd = 3}");
	spawn("definitionName = 'fall', amount = 1");
	particles().update(0.5f, true, &context);
	const ParticleData& p = live()[0];
	EXPECT_FLOAT_EQ(2.0f, p.vx);
	EXPECT_FLOAT_EQ(5.0f, p.vy);
	EXPECT_FLOAT_EQ(1.0f, p.x);
	EXPECT_FLOAT_EQ(2.5f, p.y);
	EXPECT_FLOAT_EQ(1.0f, p.angle);
	EXPECT_FLOAT_EQ(1.2f, p.scale) << "a tenth of the way from 1 to 3";

	// The menus move by the screen height against 768.
	context.reset(1024, 384);
	particles().update(0.5f, false, &context);
	EXPECT_FLOAT_EQ(10.0f, live()[0].vy);
	EXPECT_FLOAT_EQ(2.5f + 0.5f * 10.0f * 0.5f, live()[0].y);

	particles().update(4.01f, true, &context);
	EXPECT_TRUE(live().empty()) << "past its lifetime";
}

TEST_F(ParticlesTest, AnAnimatedParticleStepsThroughItsSpritesOverItsLifetime)
{
	spawn("definitionName = 'anim', amount = 1");
	ASSERT_EQ(1u, live().size());
	EXPECT_EQ("a", live()[0].spriteName) << "the first sprite, no draw for it";
	struct Step
	{
		float step;
		int frame;
		const char* sprite;
	};
	// At age 0.5 k x n is exactly 1 (frame 1); a moment later it is frame 2.
	const Step steps[] = {{0.0f, 1, "a"}, {0.5f, 1, "a"}, {0.01f, 2, "b"}, {0.5f, 3, "c"}, {0.98f, 4, "d"}};
	for (const Step& s : steps)
	{
		particles().update(s.step, true, &context);
		ASSERT_EQ(1u, live().size());
		EXPECT_EQ(s.frame, live()[0].frame) << live()[0].age;
		EXPECT_EQ(s.sprite, live()[0].spriteName) << live()[0].age;
		EXPECT_EQ(resources->getSprite(s.sprite), live()[0].sprite);
	}
	particles().update(0.02f, true, &context);
	EXPECT_TRUE(live().empty());
}

TEST_F(ParticlesTest, EndlessParticlesWrapAtTheLevelEdgesInPixels)
{
	// Physics units 0 to 100 across, -30 to 0 down: pixels 0 to 2000 and,
	// widened to the 4:3 screen by 5 units on either side, -700 to 100.
	run("levelLeftEdgePhysics = 0 levelRightEdgePhysics = 100 levelTopEdgePhysics = -30 levelBottomEdgePhysics = 0"
		" setLevelLimits(0, -30, 100, 0)");
	const int* limits = inspect().particleLimits();
	ASSERT_EQ((std::vector<int>{0, 2000, -700, 100}), std::vector<int>(limits, limits + 4));
	startFrames();

	struct Case
	{
		float x, y, vx, vy;
		float wrappedX, wrappedY;
	};
	const Case cases[] = {
		{1990, 0, 200, 0, 0, 0}, // past the right edge: to the left one
		{10, 0, -200, 0, 2000, 0}, // past the left edge: to the right one
		{500, 95, 0, 200, 500, -700}, // below the bottom: to the top
		{500, -695, 0, -200, 500, 100}, // above the top: to the bottom
		{1990, 95, 200, 200, 0, 115}, // past both: only x wraps
		{1500, 50, 100, 0, 1510, 50}, // inside, though far beyond the right edge in physics units
	};
	run("particleTable.particles.drift = {sprites = {'a'}, lifeTime = -1}");
	for (const Case& c : cases)
	{
		particles().clearAll();
		// Speed and direction through the call's overrides.
		const std::string speed = std::to_string(std::hypot(c.vx, c.vy));
		const std::string degrees = std::to_string(std::atan2(c.vy, c.vx) * 180 / lang::Math::PI);
		spawn("definitionName = 'drift', amount = 1, x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y) +
			", minVel = " + speed + ", maxVel = " + speed + ", minAngleEmitter = " + degrees +
			", maxAngleEmitter = " + degrees);
		// The game's own frame moves them.
		frames(1, 0.1f);
		ASSERT_EQ(1u, live().size());
		EXPECT_NEAR(c.wrappedX, live()[0].x, 0.01f) << c.x << "," << c.y;
		EXPECT_NEAR(c.wrappedY, live()[0].y, 0.01f) << c.x << "," << c.y;
	}
}

TEST_F(ParticlesTest, NewLevelLimitsScaleEndlessParticlesAboutTheOldCentre)
{
	run("levelTopEdgePhysics = 0 levelBottomEdgePhysics = 0");
	// The first limits of a run have no old edges (the globals are unset):
	// nothing to scale from, and nothing may become NaN.
	spawn("definitionName = 'endless', amount = 1, x = 300, y = -40");
	spawn("definitionName = 'still', amount = 1, x = 300, y = -40");
	run("levelLeftEdgePhysics = 0 levelRightEdgePhysics = 100 setLevelLimits(0, 0, 100, 0)");
	EXPECT_FLOAT_EQ(300.0f, live()[0].x);
	EXPECT_FLOAT_EQ(-40.0f, live()[0].y);

	// Twice as wide about the old centre, 1000 px; the top and bottom stay.
	run("oldLevelLeftEdgePhysics = 0 oldLevelRightEdgePhysics = 100 oldLevelTopEdgePhysics = -30"
		" oldLevelBottomEdgePhysics = 0 levelLeftEdgePhysics = 0 levelRightEdgePhysics = 200"
		" levelTopEdgePhysics = -30 levelBottomEdgePhysics = 0 setLevelLimits(0, -30, 200, 0)");
	EXPECT_NEAR(1000.0f + (300.0f - 1000.0f) * 2.0f, live()[0].x, 1e-3f);
	EXPECT_NEAR(-40.0f, live()[0].y, 1e-3f);
	EXPECT_FLOAT_EQ(300.0f, live()[1].x) << "a particle with a lifetime is left alone";
}

TEST_F(ParticlesTest, NoLifetimeAndNoScaleGiveNoNaN)
{
	// A kind without lifetime or scales: lifetime 0, scale 0.
	run("particleTable.particles.blank = {sprites = {'a'}}");
	spawn("definitionName = 'blank', amount = 2, mode = 1");
	spawn("definitionName = 'blank', amount = 1, mode = 3");
	particles().update(0.0f, true, &context);
	ASSERT_EQ(3u, live().size()) << "no time has passed";
	for (const ParticleData& p : live())
		EXPECT_EQ(0.0f, p.scale);

	clearDraws();
	run("drawParticlesNative() drawMenuParticlesNative()");
	EXPECT_TRUE(imageDraws().empty()) << "a particle of no size is not drawn";

	particles().update(0.01f, true, &context);
	EXPECT_TRUE(live().empty());
}

TEST_F(ParticlesTest, TheGameLayersDrawThroughTheCamera)
{
	run("particleTable.particles.half = {sprites = {'a'}, lifeTime = 10, minScaleBegin = 0.5, maxScaleBegin = 0.5,"
		" minScaleEnd = 0.5, maxScaleEnd = 0.5, minAngle = 90, maxAngle = 90}");
	spawn("definitionName = 'half', amount = 1, x = 300, y = 200");
	spawn("definitionName = 'back', amount = 1, x = 10, y = 20");
	spawn("definitionName = 'still', amount = 1, mode = 3");
	run("setTopLeft(100, 50) setWorldScale(2)");
	context.getRenderState2D().alphaFactor = 0.5f;
	clearDraws();
	run("drawParticlesNative()");

	const std::vector<Draw> draws = imageDraws();
	ASSERT_EQ(1u, draws.size());
	const Draw& d = draws[0];
	EXPECT_EQ("a", spriteOf(d));
	// Drawn at (x, y) / s by its pivot, with the camera's offset / s and
	// the scale s x world scale: on screen at (x - left, y - top) x 2.
	EXPECT_FLOAT_EQ(600.0f - 4.0f, d.x);
	EXPECT_FLOAT_EQ(400.0f - 2.0f, d.y);
	EXPECT_FLOAT_EQ(-200.0f, d.state.translation[0]);
	EXPECT_FLOAT_EQ(-100.0f, d.state.translation[1]);
	EXPECT_FLOAT_EQ(1.0f, d.state.scale[0]);
	EXPECT_FLOAT_EQ(1.0f, d.state.scale[1]);
	EXPECT_FLOAT_EQ(4.0f, d.state.pivot[0]);
	EXPECT_FLOAT_EQ(2.0f, d.state.pivot[1]);
	EXPECT_NEAR(lang::Math::PI / 2, d.state.angle, 1e-6f);
	EXPECT_NEAR(0.0f, d.state.rotation[0], 1e-6f);
	EXPECT_NEAR(1.0f, d.state.rotation[1], 1e-6f);
	EXPECT_NEAR(-1.0f, d.state.rotation[2], 1e-6f);
	EXPECT_EQ(0.5f, d.state.alphaFactor) << "what the particles do not set stays";

	// Afterwards the default state, whatever was drawn.
	const gr::RenderState2D& after = context.getRenderState2D();
	EXPECT_EQ(1.0f, after.alphaFactor);
	EXPECT_EQ(0.0f, after.angle);
	EXPECT_EQ(0.0f, after.translation[0]);
	EXPECT_EQ(1.0f, after.scale[0]);

	clearDraws();
	run("enableInGameParticlesNative(false) drawParticlesNative()");
	EXPECT_TRUE(imageDraws().empty());
}

TEST_F(ParticlesTest, TheMenuLayerDrawsEveryOtherModeAtTheMenuScale)
{
	spawn("definitionName = 'still', amount = 1, mode = 3, x = 40, y = 30");
	spawn("definitionName = 'still', amount = 1, mode = 1");
	spawn("definitionName = 'back', amount = 1, mode = 7, x = 10, y = 20");
	spawn("definitionName = 'back', amount = 1");
	run("setMenuParticlesScale(2) setMenuParticlesScale(0) setMenuParticlesScale(100) setMenuParticlesScale(-1)");
	context.getRenderState2D().translation[0] = 33.0f;
	clearDraws();
	run("drawMenuParticlesNative()");
	const std::vector<Draw> draws = imageDraws();
	ASSERT_EQ(2u, draws.size());
	EXPECT_EQ("a", spriteOf(draws[0]));
	EXPECT_EQ("b", spriteOf(draws[1]));
	EXPECT_FLOAT_EQ(20.0f - 4.0f, draws[0].x) << "x / (s x menu scale)";
	EXPECT_FLOAT_EQ(15.0f - 2.0f, draws[0].y);
	EXPECT_FLOAT_EQ(2.0f, draws[0].state.scale[0]) << "the values outside (0, 100) are ignored";
	EXPECT_FLOAT_EQ(33.0f, draws[0].state.translation[0]) << "screen space: the translation stays";
}

TEST_F(ParticlesTest, ClearingALayerKeepsTheOthersInOrder)
{
	int x = 0;
	for (const char* mode : {"1", "2", "3", "2", "1", "5", "2"})
		spawn(std::string("definitionName = 'still', amount = 1, mode = ") + mode + ", x = " + std::to_string(++x));
	auto xs = [this] {
		std::vector<int> found;
		for (const ParticleData& p : live())
			found.push_back(static_cast<int>(p.x));
		return found;
	};
	run("clearParticlesWithTagNative('INGAME_BACKGROUND')");
	EXPECT_EQ((std::vector<int>{1, 3, 5, 6}), xs());
	run("clearParticlesWithTagNative('MENU')");
	EXPECT_EQ((std::vector<int>{1, 5, 6}), xs());
	run("clearParticlesWithTagNative('SOMETHING')");
	EXPECT_EQ((std::vector<int>{1, 5, 6}), xs());
	run("clearParticlesWithTagNative('INGAME_FOREGROUND')");
	EXPECT_EQ((std::vector<int>{6}), xs());
	run("clearParticlesWithTagNative('ALL')");
	EXPECT_TRUE(live().empty());
	spawn("definitionName = 'still', amount = 2");
	run("clearParticlesNative()");
	EXPECT_TRUE(live().empty());
}

TEST_F(ParticlesTest, AParticleWhoseSpriteIsUnknownIsSpawnedAndLoggedWhenDrawn)
{
	run("particleTable.particles.lost = {sprites = {'nowhere'}, lifeTime = 1, minScaleBegin = 1, maxScaleBegin = 1}");
	spawn("definitionName = 'lost', amount = 1");
	spawn("definitionName = 'still', amount = 1");
	ASSERT_EQ(2u, live().size());
	RecordingListener log;
	clearDraws();
	run("drawParticlesNative()");
	EXPECT_EQ((std::vector<std::string>{"Particle sprite is missing for lost"}), messages(log, "", lang::log::ERROR));
	EXPECT_EQ(1u, imageDraws().size()) << "the other one is drawn";
}

TEST_F(ParticlesTest, CompositeSpritesAreShownWhereNoSpriteHasTheName)
{
	addCompoSprites("compos", "pair", {{"a", 0, 0}, {"b", 10, 0}});
	run("particleTable.particles.duo = {sprites = {'pair'}, lifeTime = 1, minScaleBegin = 1, maxScaleBegin = 1,"
		" minScaleEnd = 1, maxScaleEnd = 1}");
	spawn("definitionName = 'duo', amount = 1, x = 50, y = 60");
	ASSERT_EQ(1u, live().size());
	EXPECT_EQ(nullptr, live()[0].sprite);
	EXPECT_EQ(resources->getCompoSprite("pair"), live()[0].composite);
	clearDraws();
	run("drawParticlesNative()");
	EXPECT_EQ((std::vector<std::string>{"a", "b"}), drawnSprites());
}

TEST_F(ParticlesTest, TheFrameMovesThemWhilePhysicsRunsAndTheMenusAtAnyTime)
{
	run("particleTable.particles.rise = {sprites = {'a'}, lifeTime = 10, minVel = 100, maxVel = 100,"
		" minAngleEmitter = -90, maxAngleEmitter = -90}");
	spawn("definitionName = 'rise', amount = 1");
	startFrames();
	run("setDeltaTimeMultiplier(2)");
	frames(1, 0.1f);
	EXPECT_NEAR(-20.0f, live()[0].y, 1e-3f) << "the scaled step";
	run("setPhysicsEnabled(false)");
	frames(3, 0.1f);
	EXPECT_NEAR(-20.0f, live()[0].y, 1e-3f);
	run("updateMenuParticlesNative(0.1)");
	EXPECT_NEAR(-30.0f, live()[0].y, 1e-3f);
}

TEST_F(ParticlesTest, TheSceneDrawsBackgroundParticlesBeforeTheLevelAndTheOthersAfter)
{
	addSheet("blocks", {{"crate", 0, 0, 16, 16, 8, 8}});
	run("createBox('box', 'crate', 1, 1, 1, 1, 1, 0, 0, true, false, 3)");
	spawn("definitionName = 'still', amount = 1");
	spawn("definitionName = 'back', amount = 1");
	spawn("definitionName = 'still', amount = 1, mode = 3");
	clearDraws();
	run("drawGameNative(-1)");
	EXPECT_EQ((std::vector<std::string>{"b", "crate", "a"}), drawnSprites());
}

TEST_F(ParticlesTest, EmptyingTheCacheLeavesLiveParticlesTheirKind)
{
	// The editor empties the cache while particles fly: those keep reading
	// their kind's gravity and sprites (under ASan, a freed kind shows).
	run("particleTable.particles.fall = {sprites = {'a', 'b'}, animation = 'lifeTime', lifeTime = 1,"
		" gravityY = 10, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1}");
	spawn("definitionName = 'fall', amount = 3");
	particles().clearParticleCache();
	run("particleTable.particles.fall = nil");
	particles().update(0.6f, true, &context);
	ASSERT_EQ(3u, live().size());
	EXPECT_FLOAT_EQ(6.0f, live()[0].vy);
	EXPECT_EQ("b", live()[0].spriteName);
}

} // namespace
} // coretest
