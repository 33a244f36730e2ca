#include "GLView_linux.h"
#include <GLES2/gl2.h>
#include <gr/GraphicsException.h>
#include <gr/gl/EAGLBackbufferFrameBuffer.h>
#include <lang/log.h>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

namespace framework
{

namespace
{

// Values shared by OpenGL ES 2.0 and the GL_OES_framebuffer_object and
// GL_OES_rgb8_rgba8 extensions of OpenGL ES 1.1.
const GLenum RGBA8 = 0x8058;
const GLenum RGB565 = 0x8D62;

template <class F>
void load(F& f, const char* name)
{
	f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
	if (!f)
		throw gr::GraphicsException(lang::Format("GL entry point missing: {0}", name));
}

// SDL unloads the GL driver when video shuts down, while the driver's
// process-wide allocations are still held; with the driver kept loaded for
// the whole run, leak checkers can still name what it holds. Every library
// loaded once a GL context exists is kept until the process ends.
int holdLibrary(struct dl_phdr_info* info, size_t, void*)
{
	if (info->dlpi_name && info->dlpi_name[0])
		dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
	return 0;
}

void holdGLLibraries()
{
	static bool held = false;
	if (held)
		return;
	held = true;
	dl_iterate_phdr(holdLibrary, nullptr);
}

} // namespace

// The calls the view makes in the renderer's context; OpenGL ES 1.1 reaches
// framebuffer objects through the OES extension names.
struct GLView::Gl
{
	void (*genFramebuffers)(GLsizei, GLuint*);
	void (*bindFramebuffer)(GLenum, GLuint);
	void (*deleteFramebuffers)(GLsizei, const GLuint*);
	void (*genRenderbuffers)(GLsizei, GLuint*);
	void (*bindRenderbuffer)(GLenum, GLuint);
	void (*deleteRenderbuffers)(GLsizei, const GLuint*);
	void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
	void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
	void (*getRenderbufferParameteriv)(GLenum, GLenum, GLint*);
	GLenum (*checkFramebufferStatus)(GLenum);
	void (*getIntegerv)(GLenum, GLint*);
	void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
	void (*pixelStorei)(GLenum, GLint);

	explicit Gl(bool oes)
	{
		const std::string suffix = oes ? "OES" : "";
		load(genFramebuffers, ("glGenFramebuffers" + suffix).c_str());
		load(bindFramebuffer, ("glBindFramebuffer" + suffix).c_str());
		load(deleteFramebuffers, ("glDeleteFramebuffers" + suffix).c_str());
		load(genRenderbuffers, ("glGenRenderbuffers" + suffix).c_str());
		load(bindRenderbuffer, ("glBindRenderbuffer" + suffix).c_str());
		load(deleteRenderbuffers, ("glDeleteRenderbuffers" + suffix).c_str());
		load(renderbufferStorage, ("glRenderbufferStorage" + suffix).c_str());
		load(framebufferRenderbuffer, ("glFramebufferRenderbuffer" + suffix).c_str());
		load(getRenderbufferParameteriv, ("glGetRenderbufferParameteriv" + suffix).c_str());
		load(checkFramebufferStatus, ("glCheckFramebufferStatus" + suffix).c_str());
		load(getIntegerv, "glGetIntegerv");
		load(readPixels, "glReadPixels");
		load(pixelStorei, "glPixelStorei");
	}
};

// A private OpenGL ES 2 context on the same window that draws the frame's
// pixels as one textured quad and swaps.
struct GLView::Presenter
{
	SDL_GLContext context = nullptr;
	GLuint texture = 0;
	GLuint program = 0;
	GLint position = -1;
	int textureWidth = 0;
	int textureHeight = 0;

	void (*genTextures)(GLsizei, GLuint*);
	void (*bindTexture)(GLenum, GLuint);
	void (*texParameteri)(GLenum, GLenum, GLint);
	void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
	void (*texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
	void (*pixelStorei)(GLenum, GLint);
	void (*viewport)(GLint, GLint, GLsizei, GLsizei);
	void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
	void (*clear)(GLbitfield);
	GLuint (*createShader)(GLenum);
	void (*shaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
	void (*compileShader)(GLuint);
	GLuint (*createProgram)();
	void (*attachShader)(GLuint, GLuint);
	void (*linkProgram)(GLuint);
	void (*getProgramiv)(GLuint, GLenum, GLint*);
	void (*useProgram)(GLuint);
	GLint (*getAttribLocation)(GLuint, const GLchar*);
	void (*vertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
	void (*enableVertexAttribArray)(GLuint);
	void (*drawArrays)(GLenum, GLint, GLsizei);

	bool init()
	{
		load(genTextures, "glGenTextures");
		load(bindTexture, "glBindTexture");
		load(texParameteri, "glTexParameteri");
		load(texImage2D, "glTexImage2D");
		load(texSubImage2D, "glTexSubImage2D");
		load(pixelStorei, "glPixelStorei");
		load(viewport, "glViewport");
		load(clearColor, "glClearColor");
		load(clear, "glClear");
		load(createShader, "glCreateShader");
		load(shaderSource, "glShaderSource");
		load(compileShader, "glCompileShader");
		load(createProgram, "glCreateProgram");
		load(attachShader, "glAttachShader");
		load(linkProgram, "glLinkProgram");
		load(getProgramiv, "glGetProgramiv");
		load(useProgram, "glUseProgram");
		load(getAttribLocation, "glGetAttribLocation");
		load(vertexAttribPointer, "glVertexAttribPointer");
		load(enableVertexAttribArray, "glEnableVertexAttribArray");
		load(drawArrays, "glDrawArrays");

		static const char* vs =
			"attribute vec2 position;\n"
			"varying vec2 uv;\n"
			"void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
		static const char* fs =
			"precision mediump float;\n"
			"varying vec2 uv;\n"
			"uniform sampler2D frame;\n"
			"void main() { gl_FragColor = texture2D(frame, uv); }\n";
		GLuint v = createShader(GL_VERTEX_SHADER);
		shaderSource(v, 1, &vs, nullptr);
		compileShader(v);
		GLuint f = createShader(GL_FRAGMENT_SHADER);
		shaderSource(f, 1, &fs, nullptr);
		compileShader(f);
		program = createProgram();
		attachShader(program, v);
		attachShader(program, f);
		linkProgram(program);
		GLint linked = 0;
		getProgramiv(program, GL_LINK_STATUS, &linked);
		if (!linked)
			return false;
		useProgram(program);
		position = getAttribLocation(program, "position");
		genTextures(1, &texture);
		bindTexture(GL_TEXTURE_2D, texture);
		texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		pixelStorei(GL_UNPACK_ALIGNMENT, 4);
		return position >= 0;
	}

	/** Pixels bottom row first, as GL reads them. */
	void draw(SDL_Window* window, const uint8_t* pixels, int width, int height)
	{
		if (width != textureWidth || height != textureHeight)
		{
			texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
			textureWidth = width;
			textureHeight = height;
		}
		else
		{
			texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
		}
		int w = 0, h = 0;
		SDL_GL_GetDrawableSize(window, &w, &h);
		viewport(0, 0, w, h);
		clearColor(0, 0, 0, 1);
		clear(GL_COLOR_BUFFER_BIT);
		static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
		vertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, quad);
		enableVertexAttribArray(GLuint(position));
		drawArrays(GL_TRIANGLE_STRIP, 0, 4);
		SDL_GL_SwapWindow(window);
	}
};

GLView::ContextApi GLView::ContextApi::sdl()
{
	ContextApi api;
	api.create = [](SDL_Window* window, gr::Context::PlatformType renderer) -> SDL_GLContext {
		int major = renderer == gr::Context::PLATFORM_GLES1 ? 1 : 2;
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, major == 1 ? 1 : 0);
		return SDL_GL_CreateContext(window);
	};
	api.makeCurrent = [](SDL_Window* window, SDL_GLContext context) {
		return SDL_GL_MakeCurrent(window, context) == 0;
	};
	return api;
}

GLView::GLView(SDL_Window* window, int bits, bool depth, const std::vector<gr::Context::PlatformType>& renderers,
	const ContextApi& api) :
	m_window(window),
	m_context(nullptr),
	m_selectedRenderer(gr::Context::PLATFORM_GLES2),
	m_useDepth(depth),
	m_colorFormat(bits == 32 ? RGBA8 : RGB565),
	m_scale(1),
	m_backingWidth(0),
	m_backingHeight(0),
	m_viewFramebuffer(0),
	m_viewRenderbuffer(0),
	m_depthRenderbuffer(0),
	m_gl(nullptr),
	m_presenter(nullptr)
{
	for (gr::Context::PlatformType renderer : renderers)
	{
		if (renderer != gr::Context::PLATFORM_GLES1 && renderer != gr::Context::PLATFORM_GLES2)
			continue;
		m_context = api.create(window, renderer);
		if (m_context)
		{
			m_selectedRenderer = renderer;
			break;
		}
	}
	if (!m_context)
		throw gr::GraphicsException(lang::Format("No renderer was chosen"));

	// The presenting context is made next, so the renderer's is made current last.
	Presenter* presenter = new Presenter;
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	presenter->context = SDL_GL_CreateContext(window);
	bool presenting = false;
	try
	{
		presenting = presenter->context && SDL_GL_MakeCurrent(window, presenter->context) == 0 &&
			presenter->init();
	}
	catch (const gr::GraphicsException&)
	{
	}
	if (presenting)
	{
		// Refreshes are paced by the display link, not by the swap.
		SDL_GL_SetSwapInterval(0);
		m_presenter = presenter;
	}
	else
	{
		lang::log::log("GLView", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
			"No OpenGL ES 2 context to present with (%s): frames are drawn but not shown", SDL_GetError());
		if (presenter->context)
			SDL_GL_DeleteContext(presenter->context);
		delete presenter;
	}

	try
	{
		// Without a current context the launch would go on drawing into nothing.
		if (!api.makeCurrent(window, m_context))
			throw gr::GraphicsException(lang::Format("Could not make the GL context current: {0}", SDL_GetError()));
		m_gl = new Gl(m_selectedRenderer == gr::Context::PLATFORM_GLES1);
	}
	catch (...)
	{
		release();
		throw;
	}
	holdGLLibraries();
}

GLView::~GLView()
{
	release();
}

void GLView::release()
{
	if (m_presenter)
	{
		SDL_GL_DeleteContext(m_presenter->context);
		delete m_presenter;
		m_presenter = nullptr;
	}
	if (SDL_GL_GetCurrentContext() == m_context)
		SDL_GL_MakeCurrent(m_window, nullptr);
	SDL_GL_DeleteContext(m_context);
	m_context = nullptr;
	delete m_gl;
	m_gl = nullptr;
}

void GLView::makeRenderContextCurrent() const
{
	if (SDL_GL_GetCurrentContext() != m_context)
		SDL_GL_MakeCurrent(m_window, m_context);
}

void GLView::layoutSubviews()
{
	int w = 0, h = 0;
	SDL_GetWindowSize(m_window, &w, &h);
	int width = int(m_scale * float(w));
	int height = int(m_scale * float(h));
	if (width == m_backingWidth && height == m_backingHeight && m_viewFramebuffer)
		return;
	makeRenderContextCurrent();
	destroyFramebuffer();
	createFramebuffer(width, height);
}

bool GLView::createFramebuffer(int width, int height)
{
	makeRenderContextCurrent();
	m_gl->genFramebuffers(1, &m_viewFramebuffer);
	m_gl->genRenderbuffers(1, &m_viewRenderbuffer);
	EAGLBackbufferFrameBuffer = m_viewFramebuffer;
	m_gl->bindFramebuffer(GL_FRAMEBUFFER, m_viewFramebuffer);
	m_gl->bindRenderbuffer(GL_RENDERBUFFER, m_viewRenderbuffer);
	m_gl->renderbufferStorage(GL_RENDERBUFFER, m_colorFormat, width, height);
	m_gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_viewRenderbuffer);
	m_gl->getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_backingWidth);
	m_gl->getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_backingHeight);
	if (m_useDepth)
	{
		m_gl->genRenderbuffers(1, &m_depthRenderbuffer);
		m_gl->bindRenderbuffer(GL_RENDERBUFFER, m_depthRenderbuffer);
		m_gl->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, m_backingWidth, m_backingHeight);
		m_gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderbuffer);
	}
	GLenum status = m_gl->checkFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE)
	{
		// Drawing goes on into it, but a blank screen must leave a trace.
		lang::log::log("GLView", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
			"Framebuffer %dx%d is not complete: status 0x%04X", width, height, unsigned(status));
		return false;
	}
	return true;
}

void GLView::destroyFramebuffer()
{
	if (!m_viewFramebuffer && !m_viewRenderbuffer && !m_depthRenderbuffer)
		return;
	makeRenderContextCurrent();
	m_gl->deleteFramebuffers(1, &m_viewFramebuffer);
	m_viewFramebuffer = 0;
	m_gl->deleteRenderbuffers(1, &m_viewRenderbuffer);
	m_viewRenderbuffer = 0;
	if (m_depthRenderbuffer)
	{
		m_gl->deleteRenderbuffers(1, &m_depthRenderbuffer);
		m_depthRenderbuffer = 0;
	}
}

void GLView::readInto(std::vector<uint8_t>& pixels) const
{
	pixels.resize(size_t(m_backingWidth) * size_t(m_backingHeight) * 4);
	if (pixels.empty())
		return;
	// Leave the back end's bindings and pack state as they were.
	GLint previous = 0;
	GLint alignment = 4;
	m_gl->getIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
	m_gl->getIntegerv(GL_PACK_ALIGNMENT, &alignment);
	m_gl->bindFramebuffer(GL_FRAMEBUFFER, m_viewFramebuffer);
	m_gl->pixelStorei(GL_PACK_ALIGNMENT, 4);
	m_gl->readPixels(0, 0, m_backingWidth, m_backingHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	m_gl->pixelStorei(GL_PACK_ALIGNMENT, alignment);
	m_gl->bindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

std::vector<uint8_t> GLView::readPixels() const
{
	makeRenderContextCurrent();
	std::vector<uint8_t> pixels;
	readInto(pixels);
	const size_t row = size_t(m_backingWidth) * 4;
	std::vector<uint8_t> flipped(pixels.size());
	for (int y = 0; y < m_backingHeight; ++y)
		std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(m_backingHeight - 1 - y) * row], row);
	return flipped;
}

void GLView::present()
{
	if (!m_presenter || !m_viewFramebuffer)
		return;
	makeRenderContextCurrent();
	readInto(m_pixels);
	if (m_pixels.empty())
		return;
	if (SDL_GL_MakeCurrent(m_window, m_presenter->context) == 0)
		m_presenter->draw(m_window, m_pixels.data(), m_backingWidth, m_backingHeight);
	SDL_GL_MakeCurrent(m_window, m_context);
}

} // framework
