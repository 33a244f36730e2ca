/*
 * Builds a fresh EGL context and graphics context for each test and offers helpers that draw a
 * texture over the current target and read pixels back. SetUp resets the process-wide GL_State
 * cache and the call log, then creates the context; its present callback counts presents and swaps
 * the EGL buffers. TearDown drops the context before the EGL context and restores any bundle path
 * a test changed. roundTrip chains a temporary render target, drawTexture and captureRaw.
 * drawTexture has one body for each back end: a throwaway shader program on GLES2 and GL_REPLACE
 * texturing on GLES1.
 */
#include "GLFixture.h"
#if defined(QUARRY_GLES2)
#include <gr/gles2/GL_createContext.h>
#else
#include <gr/gles1/GL_createContext.h>
#endif
#include <io/ByteArrayOutputStream.h>
#include <io/detail/Roots.h>
#include <lang/Ptr.h>
#include <cstdlib>

namespace gltest
{

uint32_t rgba(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
	// The offset (y * width + x) * 4 is computed in size_t. The bytes keep their memory order from
	// high to low, so bytes 0x11, 0x22, 0x33, 0x44 become 0x11223344.
	const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void GLFixture::SetUp()
{
	// Fake extensions are cleared before the context is created, so it sees the driver's own list.
	GLCallLog::clearFakeExtensions();
	m_egl.reset(new EGLTestContext(CLIENT_VERSION, WIDTH, HEIGHT));
	// The cache is process-wide; a new GL context starts from GL's defaults.
	GL_State::reset();
	// Cleared here and in TearDown so no value from an earlier test carries over.
	EAGLBackbufferFrameBuffer = 0;
	lang::Ptr<gr::Context> created =
		GL_createContext(HEIGHT, WIDTH, gr::Context::ORIENTATION_LANDSCAPE_RIGHT, [this] {
			// Each present is counted in m_presents before the EGL surface swaps.
			++m_presents;
			m_egl->swapBuffers();
		});
	// The static_cast relies on GL_createContext returning this back end's GL_Context.
	m_context = static_cast<GL_Context*>(created.ptr());
	// The log is cleared last, so tests count only calls made after setup.
	GLCallLog::clear();
}

void GLFixture::TearDown()
{
	// The fixture's context reference is released while the EGL context still exists, before m_egl
	// is reset.
	m_context = nullptr;
	m_egl.reset();
	GLCallLog::clearFakeExtensions();
	GLCallLog::clear();
	EAGLBackbufferFrameBuffer = 0;
	if (m_bundleSet)
		io::detail::setBundlePath(m_previousBundle);
	m_bundleSet = false;
}

void GLFixture::setBundle(const std::string& root)
{
	// Only the first call in a test saves the previous path, so repeated calls still restore the
	// path from before the test.
	if (!m_bundleSet)
		m_previousBundle = io::detail::bundlePath();
	m_bundleSet = true;
	io::detail::setBundlePath(root);
}

void GLFixture::useShippedShaders()
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	// In a void function a failed ASSERT returns early, so the bundle and shader path are left
	// untouched when QUARRY_SOURCE_DIR is unset.
	ASSERT_NE(nullptr, root);
	setBundle(std::string(root) + "/data");
	m_context->setShaderPath("data_ipad/shaders");
}

std::vector<uint8_t> GLFixture::captureRaw()
{
	lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream(0);
	m_context->capture(*out, io::FileFormat::RAW);
	return out->data();
}

std::vector<uint8_t> GLFixture::roundTrip(gr::Texture* texture, int w, int h)
{
	// The target is w x h in A8B8G8R8. After the capture, setRenderTarget(nullptr) returns drawing
	// to the frame.
	lang::Ptr<gr::Texture> target =
		m_context->createTexture(w, h, 0, SurfaceFormat::SURFACE_A8B8G8R8, GL_Texture::USAGE_RENDERTARGET);
	m_context->setRenderTarget(target);
	drawTexture(texture);
	std::vector<uint8_t> pixels = captureRaw();
	m_context->setRenderTarget(nullptr);
	return pixels;
}

std::string GLFixture::realExtensions()
{
	const char* fake = GLCallLog::fakeExtensions();
	// The fake string is copied before it is cleared, so it can be reinstated after the real
	// query.
	std::string saved = fake ? fake : "";
	GLCallLog::clearFakeExtensions();
	std::string real = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
	if (fake)
		GLCallLog::setFakeExtensions(saved);
	return real;
}

namespace
{

// Returns a four-vertex strip whose positions are already in clip space, spanning -1..1. uv (0,0)
// sits at the top-left corner (-1, 1), so texture row 0 lands at the top of the target.
lang::Ptr<gr::Primitive> fullTargetQuad(GL_Context& context)
{
	gr::VertexFormat format;
	format.addPosition(gr::VertexFormat::DF_FLOAT3).addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
	lang::Ptr<gr::Primitive> quad = context.createPrimitive(gr::Primitive::PRIM_TRIANGLESTRIP, format, 4, 0,
		GL_Primitive::USAGE_CLIENT);
	const float positions[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
	const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
	gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
	quad->setVertexData(gr::VertexFormat::DT_POSITION, 0, positions, gr::VertexFormat::DF_FLOAT3, 4);
	quad->setVertexData(gr::VertexFormat::DT_TEX0, 0, uv, gr::VertexFormat::DF_FLOAT2, 4);
	return quad;
}

} // namespace

#if defined(QUARRY_GLES2)

namespace
{

GLuint compile(GLenum kind, const char* source)
{
	GLuint shader = glCreateShader(kind);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	GLint ok = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	// A compile failure is reported with the shader source, and the shader name is returned
	// anyway.
	EXPECT_TRUE(ok) << source;
	return shader;
}

} // namespace

void GLFixture::drawTexture(gr::Texture* texture)
{
	// The attribute names DT_POSITION and DT_TEX0 match VertexFormat::toString, so the location
	// loop below finds them by data type.
	const GLuint vs = compile(GL_VERTEX_SHADER,
		"attribute vec4 DT_POSITION; attribute vec2 DT_TEX0; varying vec2 uv;"
		"void main() { gl_Position = DT_POSITION; uv = DT_TEX0; }");
	const GLuint fs = compile(GL_FRAGMENT_SHADER,
		"precision mediump float; varying vec2 uv; uniform sampler2D BASEMAP;"
		"void main() { gl_FragColor = texture2D(BASEMAP, uv); }");
	const GLuint program = glCreateProgram();
	glAttachShader(program, vs);
	glAttachShader(program, fs);
	glLinkProgram(program);
	// One location per data type. Names the program lacks get -1 from glGetAttribLocation.
	int locations[gr::VertexFormat::DT_SIZE];
	for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t)
		locations[t] = glGetAttribLocation(program, gr::VertexFormat::toString(gr::VertexFormat::DataType(t)));

	// Culling and depth testing are off for this pass, so only the texture decides the pixels.
	GL_State pass;
	pass.cullingEnabled = false;
	pass.depthTestEnabled = false;
	pass.program = program;
	pass.begin(false);
	GL_State::setActiveTexture(0);
	GL_State::bindTexture(static_cast<GL_Texture*>(texture)->textureName());
	glUniform1i(glGetUniformLocation(program, "BASEMAP"), 0);

	lang::Ptr<gr::Primitive> quad = fullTargetQuad(*m_context);
	// The program's attribute locations apply only to this render and are cleared afterwards, so
	// later primitives do not use them.
	GL_Primitive::setAttributeLocations(locations);
	quad->render();
	GL_Primitive::setAttributeLocations(nullptr);

	// A default GL_State is begun again to return the cache to defaults before the program is
	// deleted.
	GL_State().begin(false);
	glDeleteProgram(program);
	glDeleteShader(vs);
	glDeleteShader(fs);
}

#else

void GLFixture::drawTexture(gr::Texture* texture)
{
	GL_State pass;
	pass.cullingEnabled = false;
	pass.depthTestEnabled = false;
	pass.begin(false);
	GL_State::setActiveTexture(0);
	GL_State::enable(GL_TEXTURE_2D);
	GL_State::bindTexture(static_cast<GL_Texture*>(texture)->textureName());
	// GL_REPLACE makes the fragment the texel alone, whatever the current colour.
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

	lang::Ptr<gr::Primitive> quad = fullTargetQuad(*m_context);
	quad->render();
	// Texturing is turned off through GL_State so the cache stays in step with the driver.
	GL_State::disable(GL_TEXTURE_2D);
}

#endif

} // gltest
