/*
 * Tests the context-level types through `FakeContext` and small stubs. The `static_assert`s fix
 * enum values that stored data depends on. `Lockable` records each `lock`/`unlock` call, so the
 * `ContextObject::Lock` tests can check how calls pair up and how references are held, including
 * when `lock` throws. `BundleTest` points the bundle root at a fresh temporary directory for each
 * test and restores the previous root afterwards. The remaining tests check statistics reset,
 * `RenderScene` nesting, refusal of cube textures, and the defaults of `Rect` and `RenderState2D`.
 */
#include "FakeContext.h"

#include <gr/ContextObject.h>
#include <gr/GraphicsException.h>
#include <gr/Rect.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <io/IOException.h>
#include <io/detail/Roots.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

using grtest::FakeContext;

namespace
{

// Stored effect files, sort words and the application shell rely on these numbers.
static_assert(gr::ContextObject::LOCK_READ == 1 && gr::ContextObject::LOCK_WRITE == 2 &&
	gr::ContextObject::LOCK_READWRITE == 3, "lock types are a read/write bit set");
// Class ids are not contiguous (3 is skipped), so each value is pinned one by one.
static_assert(gr::ContextObject::CLASSID_PRIMITIVE == 0 && gr::ContextObject::CLASSID_SHADER == 1 &&
	gr::ContextObject::CLASSID_TEXTURE == 2 && gr::ContextObject::CLASSID_IMAGE == 4, "class ids");
static_assert(gr::Context::PLATFORM_GLES1 == 0 && gr::Context::PLATFORM_GLES2 == 1, "platforms");
static_assert(gr::Context::ORIENTATION_PORTRAIT == 0 && gr::Context::ORIENTATION_LANDSCAPE_LEFT == 1 &&
	gr::Context::ORIENTATION_PORTRAIT_UPSIDEDOWN == 2 && gr::Context::ORIENTATION_LANDSCAPE_RIGHT == 3,
	"orientations");
static_assert(gr::Primitive::PRIM_POINTS == 0 && gr::Primitive::PRIM_LINES == 1 &&
	gr::Primitive::PRIM_LINESTRIP == 2 && gr::Primitive::PRIM_TRIANGLES == 3 &&
	gr::Primitive::PRIM_TRIANGLESTRIP == 4 && gr::Primitive::PRIM_TRIANGLEFAN == 5, "primitive types");
static_assert(gr::Shader::SORT_NONE == 0 && gr::Shader::SORT_BACKTOFRONT == 1 && gr::Shader::SORT_FRONTTOBACK == 2 &&
	gr::Shader::SORT_INSIDEOUT == 3 && gr::Shader::SORT_OUTSIDEIN == 4, "sort types");

TEST(ShaderTest, ParameterNamesFollowTheirValues)
{
	struct Case
	{
		int value;
		const char* name;
	};
	// The table samples the ends of each run: `LIGHTP0`..`LIGHTP7` cover 10..17 and
	// `LIGHTC0`..`LIGHTC7` cover 18..25. Value 26 lies past the last name and is expected to give
	// an empty string.
	const Case cases[] = {
		{0, "NONE"}, {1, "CAMERAP"}, {2, "WORLDTM"}, {3, "VIEWTM"}, {4, "VIEWTMINV"}, {5, "VIEWPROJTM"},
		{6, "PROJTM"}, {7, "TOTALTM"}, {8, "BONEWORLDTM"}, {9, "TIME"}, {10, "LIGHTP0"}, {17, "LIGHTP7"},
		{18, "LIGHTC0"}, {25, "LIGHTC7"}, {26, ""},
	};
	for (const Case& c : cases)
		EXPECT_STREQ(c.name, gr::Shader::toString(gr::Shader::ParamType(c.value))) << c.value;
}

// Records the lock calls made on it; can be told to refuse the lock.
class Lockable : public gr::ContextObject
{
public:
	// Each call is appended with a trailing space, so a whole sequence compares as one string,
	// e.g. "lock2 lock1 unlock ".
	std::string calls;
	// When set, `lock` throws before recording anything, which models a lock that fails.
	bool refuse = false;

	Lockable() : gr::ContextObject(CLASSID_TEXTURE) {}

	void lock(LockType type) override
	{
		if (refuse)
			throw std::runtime_error("refused");
		calls += "lock" + std::to_string(int(type)) + " ";
	}
	void unlock() override { calls += "unlock "; }
};

TEST(ContextObjectTest, LockPairsLockAndUnlockAndHoldsAReference)
{
	lang::Ptr<Lockable> object = new Lockable;
	{
		gr::ContextObject::Lock outer(object, gr::ContextObject::LOCK_WRITE);
		// Two references exist here: the test's `Ptr` and the one the `Lock` keeps for its
		// lifetime.
		EXPECT_EQ(2, object->referenceCount());
		{
			gr::ContextObject::Lock inner(object, gr::ContextObject::LOCK_READ);
			EXPECT_EQ("lock2 lock1 ", object->calls);
		}
		EXPECT_EQ("lock2 lock1 unlock ", object->calls);
	}
	EXPECT_EQ("lock2 lock1 unlock unlock ", object->calls);
	EXPECT_EQ(1, object->referenceCount());
	EXPECT_EQ(gr::ContextObject::LOCK_READWRITE, object->locked());
}

TEST(ContextObjectTest, FailedLockDropsTheReferenceAndNeverUnlocks)
{
	lang::Ptr<Lockable> object = new Lockable;
	object->refuse = true;
	// The `Lock` is a temporary whose constructor throws. No destructor runs for it, so the test
	// expects no unlock call and the reference count back at 1.
	EXPECT_THROW(gr::ContextObject::Lock(object, gr::ContextObject::LOCK_READWRITE), std::runtime_error);
	EXPECT_EQ("", object->calls);
	EXPECT_EQ(1, object->referenceCount());
}

TEST(ContextObjectTest, LockOnNullCallsNothing)
{
	// Built with null, the guard must neither lock nor unlock anything when it leaves scope.
	gr::ContextObject::Lock lock(nullptr, gr::ContextObject::LOCK_READ);
}

TEST(ContextTest, StatisticsStartAtZeroAndResetToZero)
{
	lang::Ptr<FakeContext> context = new FakeContext;
	gr::Context::Statistics& s = context->statistics();
	// Pointers to all eleven counters let one loop give each a distinct non-zero value (1..11), so
	// `reset` is proven to clear every field.
	int32_t* counters[] = {&s.counter0, &s.counter1, &s.vertices, &s.triangles, &s.drawCalls, &s.sprites,
		&s.spriteBatches, &s.textureBytes, &s.textures, &s.imageBytes, &s.images};
	int32_t value = 1;
	for (int32_t* c : counters)
	{
		EXPECT_EQ(0, *c);
		*c = value++;
	}
	s.reset();
	for (int32_t* c : counters)
		EXPECT_EQ(0, *c);
	EXPECT_FALSE(context->isTextureShadowingEnabled());
}

TEST(ContextTest, RenderScenePairsBeginAndEndAndNests)
{
	lang::Ptr<FakeContext> context = new FakeContext;
	{
		gr::Context::RenderScene frame(context);
		// `RenderScene` holds a reference to the context while it is alive.
		EXPECT_EQ(2, context->referenceCount());
		{
			gr::Context::RenderScene inner(context);
			// Each nested scene calls begin. Ends are counted as scopes close, inner first, so
			// `endScenes` goes 0, 1, 2.
			EXPECT_EQ(2, context->beginScenes);
			EXPECT_EQ(0, context->endScenes);
		}
		EXPECT_EQ(1, context->endScenes);
	}
	EXPECT_EQ(2, context->endScenes);
	EXPECT_EQ(1, context->referenceCount());
}

TEST(ContextTest, CubeTexturesAreRefused)
{
	lang::Ptr<FakeContext> context = new FakeContext;
	try
	{
		context->createCubeTexture("sky.dds");
		FAIL() << "no exception";
	}
	catch (const gr::GraphicsException& e)
	{
		EXPECT_STREQ("Cube textures not supported", e.what());
	}
}

class BundleTest : public ::testing::Test
{
protected:
	std::string m_root;
	std::string m_savedRoot;

	void SetUp() override
	{
		// `mkdtemp` rewrites the XXXXXX in place, so the template must be a writable array, not a
		// pointer to a literal.
		char dir[] = "/tmp/gr-bundle-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(dir));
		m_root = dir;
		// The previous root is saved so `TearDown` can restore it and later tests see the original
		// bundle path.
		m_savedRoot = io::detail::bundlePath();
		io::detail::setBundlePath(m_root);
	}

	void TearDown() override
	{
		io::detail::setBundlePath(m_savedRoot);
		// Only `sheet.png` is ever written, so removing it empties the directory and lets `rmdir`
		// succeed.
		std::remove((m_root + "/sheet.png").c_str());
		rmdir(m_root.c_str());
	}
};

TEST_F(BundleTest, ImageFromBundleReadsTheFileUnderTheRoot)
{
	// The temporary `ofstream` is destroyed at the end of the statement, so the file is flushed
	// and closed before the context reads it.
	std::ofstream(m_root + "/sheet.png", std::ios::binary) << "PIXELS";
	lang::Ptr<FakeContext> context = new FakeContext;
	context->createImagefromBundle("/sheet.png");
	ASSERT_EQ(1u, context->imagesLoaded.size());
	// The recorded entry joins the path exactly as requested with the file contents read from
	// under the temporary root.
	EXPECT_EQ("/sheet.png:PIXELS", context->imagesLoaded[0]);
}

TEST_F(BundleTest, MissingImageRaisesIOExceptionAndCreatesNothing)
{
	lang::Ptr<FakeContext> context = new FakeContext;
	// The test expects `IOException` to propagate before any image is recorded.
	EXPECT_THROW(context->createImagefromBundle("missing.png"), io::IOException);
	EXPECT_TRUE(context->imagesLoaded.empty());
}

TEST(RectTest, EdgesAndComparison)
{
	// The two-argument form is a width and height anchored at (0, 0).
	gr::Rect r(5, 6);
	EXPECT_EQ(0, r.left());
	EXPECT_EQ(0, r.top());
	EXPECT_EQ(5, r.right());
	EXPECT_EQ(6, r.bottom());

	// The four-argument form is left, top, right, bottom: `Rect(10, 20, 12, 30)` gives width 12 -
	// 10 = 2 and height 30 - 20 = 10.
	gr::Rect a(1, 2, 3, 4), b(1, 2, 3, 5);
	EXPECT_TRUE(a != b);
	b.setBottom(4);
	EXPECT_FALSE(a != b);
	EXPECT_EQ(2, gr::Rect(10, 20, 12, 30).width());
	EXPECT_EQ(10, gr::Rect(10, 20, 12, 30).height());
}

TEST(RenderState2DTest, DefaultState)
{
	gr::RenderState2D s;
	// The default clip rectangle spans -32000..32000 on both axes.
	EXPECT_EQ(gr::Rect(-32000, -32000, 32000, 32000), s.clipRect);
	const float rotation[4] = {1, 0, 0, 1};
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(rotation[i], s.rotation[i]);
	EXPECT_EQ(0.f, s.translation[0]);
	EXPECT_EQ(0.f, s.translation[1]);
	EXPECT_EQ(1.f, s.scale[0]);
	EXPECT_EQ(1.f, s.scale[1]);
	EXPECT_EQ(0.f, s.pivot[0]);
	EXPECT_EQ(0.f, s.pivot[1]);
	EXPECT_EQ(0.f, s.auxValues[0]);
	EXPECT_EQ(0.f, s.auxValues[1]);
	EXPECT_EQ(1.f, s.alphaFactor);
	EXPECT_EQ(1.f, s.colorSaturation);
	EXPECT_EQ(0.f, s.angle);
	EXPECT_FALSE(s.bypassTransform);
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_EQ(r == c ? 1.f : 0.f, s.transform.m[r][c]);
	EXPECT_TRUE(s.auxFlag);
	EXPECT_EQ(1, s.auxInt0);
	EXPECT_EQ(5, s.auxInt1);
}

} // namespace
