// A fresh headless GL context and a 1024 x 768 landscape graphics context
// of the back end under test for every test.
#ifndef TESTS_GR_GL_GLFIXTURE_H
#define TESTS_GR_GL_GLFIXTURE_H

#include "EGLTestContext.h"
#include "GLCallLog.h"
#include <gr/gl/EAGLBackbufferFrameBuffer.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Primitive.h>
#include <gr/gl/GL_State.h>
#include <gr/gl/GL_Texture.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gltest
{

using namespace gr::GR_GL_NS;
using gr::Rect;
using gr::SurfaceFormat;

#if defined(QUARRY_GLES2)
const int CLIENT_VERSION = 2;
#else
const int CLIENT_VERSION = 1;
#endif

// Suite names carry the back end (Gles2ContextTest, Gles1ContextTest), so
// the two test binaries register distinct test names.
#if defined(QUARRY_GLES2)
#define GL_SUITE(name) GL_SUITE_JOIN(Gles2, name)
#else
#define GL_SUITE(name) GL_SUITE_JOIN(Gles1, name)
#endif
#define GL_SUITE_JOIN(a, b) GL_SUITE_JOIN2(a, b)
#define GL_SUITE_JOIN2(a, b) a##b

/** Bytes of an RGBA pixel packed as 0xRRGGBBAA for readable comparisons. */
uint32_t rgba(const std::vector<uint8_t>& pixels, int width, int x, int y);

class GLFixture : public ::testing::Test
{
protected:
	static constexpr int WIDTH = 1024;
	static constexpr int HEIGHT = 768;

	void SetUp() override;
	void TearDown() override;

	GL_Context& context() { return *m_context; }

	/** The frame (or render target) as raw top-down A8B8G8R8 bytes. */
	std::vector<uint8_t> captureRaw();

	/** Draws the texture over the whole current target, untouched by blending or depth. */
	void drawTexture(gr::Texture* texture);

	/** Draws the texture into a render target of size w x h and reads it back. */
	std::vector<uint8_t> roundTrip(gr::Texture* texture, int w, int h);

	/** The driver's real extension string. */
	std::string realExtensions();

	/** Points the bundle at root for this test; TearDown puts the previous one back. */
	void setBundle(const std::string& root);
	/** The bundle becomes the repository's data folder, whose 2D shaders the context then reads. */
	void useShippedShaders();

	std::unique_ptr<EGLTestContext> m_egl;
	lang::Ptr<GL_Context> m_context;
	int m_presents = 0;

private:
	std::string m_previousBundle;
	bool m_bundleSet = false;
};

} // gltest

#endif
