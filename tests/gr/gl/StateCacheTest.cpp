/*
 * These tests check GL_State, a static cache of GL state that the tests read directly through
 * sm_current. GLCallLog records the GL calls made, so each test compares the cache's behaviour
 * against the calls it let through. The cases cover capability toggles, per-unit texture enables
 * and bindings, begin() with and without forcing, named snapshots, and, on GLES1, matrix loads and
 * client arrays.
 */
#include "GLFixture.h"
#include <gr/GraphicsException.h>

namespace gltest
{
namespace
{

class GL_SUITE(StateCacheTest) : public GLFixture
{
};

// The second enable matches the cache and produces no call.
TEST_F(GL_SUITE(StateCacheTest), CapabilitiesReachGLOnlyWhenTheyChange)
{
	GL_State::enable(GL_BLEND);
	GL_State::enable(GL_BLEND);
	EXPECT_EQ(1, GLCallLog::count("glEnable"));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));

	GLCallLog::clear();
	// The stencil test is already off in the cache, so disabling it produces no glDisable.
	GL_State::disable(GL_STENCIL_TEST);
	EXPECT_EQ(0, GLCallLog::count("glDisable"));
}

// GL_TEXTURE_2D is cached per unit under the key GL_TEXTURE_2D + unit.
TEST_F(GL_SUITE(StateCacheTest), TextureEnableIsKeptPerUnit)
{
	GL_State::setActiveTexture(1);
	GL_State::enable(GL_TEXTURE_2D);
	// Unit 1's flag lives under the key GL_TEXTURE_2D + 1.
	EXPECT_TRUE(GL_State::sm_current.capabilities[GL_TEXTURE_2D + 1]);
	GL_State::setActiveTexture(0);
	GL_State::enable(GL_TEXTURE_2D);
	// Unit 0's enable is still a change, so both enables reach GL. The two unit switches, to 1 and
	// back to 0, each cost one glActiveTexture.
	EXPECT_EQ(2, GLCallLog::count("glEnable"));
	EXPECT_EQ(2, GLCallLog::count("glActiveTexture"));
}

// Removing the key from the map simulates a capability the cache has never seen.
TEST_F(GL_SUITE(StateCacheTest), UnknownCapabilitiesAreAddedOnFirstUse)
{
	const GLenum polygonOffset = GL_POLYGON_OFFSET_FILL;
	// After the erase, enable must still reach GL and record the new key as enabled.
	GL_State::sm_current.capabilities.erase(polygonOffset);
	GL_State::enable(polygonOffset);
	EXPECT_EQ(1, GLCallLog::count("glEnable"));
	EXPECT_TRUE(GL_State::isEnabled(polygonOffset));
}

// A default GL_State matches the cache, so begin(false) sends nothing. begin(true) resends the
// listed settings once each, but no enable or disable calls.
TEST_F(GL_SUITE(StateCacheTest), BeginComparesUnlessForced)
{
	GL_State().begin(false);
	EXPECT_TRUE(GLCallLog::calls().empty());

	// Forcing pushes the settings even though they already match.
	GL_State().begin(true);
	EXPECT_EQ(0, GLCallLog::count("glEnable") + GLCallLog::count("glDisable"));
	for (const char* name : {"glCullFace", "glDepthMask", "glDepthFunc", "glBlendFunc"})
		EXPECT_EQ(1, GLCallLog::count(name)) << name;
#if defined(QUARRY_GLES2)
	EXPECT_EQ(1, GLCallLog::count("glUseProgram"));
	EXPECT_EQ(1, GLCallLog::count("glBlendEquation"));
#endif

	// A state that differs only in blending sends one glEnable plus glBlendFunc with its two
	// factors.
	GLCallLog::clear();
	GL_State blended;
	blended.blendingEnabled = true;
	blended.blendSrc = GL_SRC_ALPHA;
	blended.blendDst = GL_ONE_MINUS_SRC_ALPHA;
	blended.begin(false);
	EXPECT_EQ(1, GLCallLog::count("glEnable"));
	// GLCallLog stores call arguments as doubles.
	EXPECT_EQ((std::vector<double>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}), GLCallLog::last("glBlendFunc").args);
}

TEST_F(GL_SUITE(StateCacheTest), DitherStartsInStepWithGL)
{
	// A new GL context dithers; so must the cache, or the first disable is lost.
	EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_DITHER)), GL_State::isEnabled(GL_DITHER));
	GLCallLog::clear();
	GL_State::disable(GL_DITHER);
	EXPECT_EQ(1, GLCallLog::count("glDisable"));
	EXPECT_FALSE(glIsEnabled(GL_DITHER));
	// reset() brings the cache back to its starting values, with dither on.
	GL_State::reset();
	EXPECT_TRUE(GL_State::isEnabled(GL_DITHER));
}

// Unit 7 is accepted. Units 8, 31 and -1 throw before any GL call, leaving the active unit and
// unit 7's binding as they were.
TEST_F(GL_SUITE(StateCacheTest), TextureUnitsBeyondTheCacheAreRefused)
{
	GL_State::setActiveTexture(7);
	GL_State::bindTexture(5);
	const GL_State before = GL_State::sm_current;
	GLCallLog::clear();
	// Each of these units must throw gr::GraphicsException.
	for (int unit : {8, 31, -1})
		EXPECT_THROW(GL_State::setActiveTexture(unit), gr::GraphicsException) << unit;
	EXPECT_TRUE(GLCallLog::calls().empty());
	EXPECT_EQ(before.activeTexture, GL_State::sm_current.activeTexture);
	EXPECT_EQ(5u, GL_State::sm_current.boundTextures[7]);
}

// Snapshots are keyed by name and restore only the cache, never GL. Restoring a name never saved
// has no visible effect here.
TEST_F(GL_SUITE(StateCacheTest), SnapshotsRestoreTheCacheWithoutGLCalls)
{
	// The snapshot is taken from the fixture's starting state, with front face GL_CW.
	context().saveCachedState("menu");
	GL_State::enable(GL_BLEND);
	GL_State::setDepthMask(true);
	context().setClipRect(Rect(0, 0, 10, 10));
	GLCallLog::clear();

	context().restoreCachedState("menu");
	context().restoreCachedState("never saved");
	context().resetCachedState();
	context().restoreCachedState("menu");
	EXPECT_TRUE(GLCallLog::calls().empty());
	EXPECT_FALSE(GL_State::isEnabled(GL_BLEND));
	EXPECT_FALSE(GL_State::isEnabled(GL_SCISSOR_TEST));
	// GL_CW shows the final restore replaced the reset's GL_CCW.
	EXPECT_EQ(GLenum(GL_CW), GL_State::sm_current.frontFace);

	context().resetCachedState();
	EXPECT_EQ(GLenum(GL_CCW), GL_State::sm_current.frontFace);
	EXPECT_FALSE(GL_State::isEnabled(GL_CULL_FACE));
}

// With a live texture, hibernating and resuming make no GL call.
TEST_F(GL_SUITE(StateCacheTest), HibernationWithoutShadowingIssuesNoGLCall)
{
	lang::Ptr<gr::Texture> t = context().createTexture(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	GLCallLog::clear();
	context().hibernateContext();
	context().resumeContext();
	EXPECT_TRUE(GLCallLog::calls().empty());
}

#if defined(QUARRY_GLES1)
// A load that matches the cached matrix for the requested mode is skipped. Only the first
// projection load reaches GL, and it needs the single glMatrixMode.
TEST_F(GL_SUITE(StateCacheTest), CachedMatricesAreNotLoadedAgain)
{
	math::float4x4 m(2.f);
	GL_State::sm_current.requestedMatrixMode = GL_PROJECTION;
	GL_State::loadMatrixf(&m.m[0][0]);
	GL_State::sm_current.requestedMatrixMode = GL_MODELVIEW;
	// This loads identity into the modelview, which the expected counts show is skipped.
	GL_State::loadMatrixf(&GL_State::IDENTITY.m[0][0]);
	GL_State::sm_current.requestedMatrixMode = GL_PROJECTION;
	GL_State::loadMatrixf(&m.m[0][0]);
	EXPECT_EQ(1, GLCallLog::count("glLoadMatrixf"));
	EXPECT_EQ(1, GLCallLog::count("glMatrixMode"));
}

// Client texture-coordinate arrays are tracked per client unit.
TEST_F(GL_SUITE(StateCacheTest), ClientArraysAreSwitchedPerClientUnit)
{
	GL_State::setClientActiveTexture(1);
	GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
	GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
	GL_State::setClientActiveTexture(0);
	GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
	// GL_FOG is handled by enableClientState without a call: the total of 2 comes from unit 1 once
	// and unit 0 once.
	GL_State::enableClientState(GL_FOG);
	EXPECT_EQ(2, GLCallLog::count("glEnableClientState"));
	EXPECT_TRUE(GL_State::sm_current.texCoordArrayEnabled[1]);
}
#endif

} // namespace
} // gltest
