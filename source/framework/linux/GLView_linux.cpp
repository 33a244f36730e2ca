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
// GL_OES_rgb8_rgba8 extensions of OpenGL ES 1.1; the colour format stands
// for the texture format it is allocated with.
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

// The framebuffer calls the view makes in the renderer's context; OpenGL
// ES 1.1 reaches framebuffer objects through the OES extension names. The
// calls both versions have in their core are made directly.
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
	void (*framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
	GLenum (*checkFramebufferStatus)(GLenum);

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
		load(framebufferTexture2D, ("glFramebufferTexture2D" + suffix).c_str());
		load(checkFramebufferStatus, ("glCheckFramebufferStatus" + suffix).c_str());
	}
};

// A private OpenGL ES 2 context on the same window, sharing objects with the
// renderer's: it draws the framebuffer's colour texture as one quad and
// swaps. Its state is set once and only its own.
struct GLView::Presenter
{
	SDL_GLContext context = nullptr;
	GLuint program = 0;

	bool init()
	{
		static const char* vs =
			"attribute vec2 position;\n"
			"varying vec2 uv;\n"
			"void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
		static const char* fs =
			"precision mediump float;\n"
			"varying vec2 uv;\n"
			"uniform sampler2D frame;\n"
			"void main() { gl_FragColor = texture2D(frame, uv); }\n";
		GLuint v = glCreateShader(GL_VERTEX_SHADER);
		glShaderSource(v, 1, &vs, nullptr);
		glCompileShader(v);
		GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
		glShaderSource(f, 1, &fs, nullptr);
		glCompileShader(f);
		program = glCreateProgram();
		glAttachShader(program, v);
		glAttachShader(program, f);
		glLinkProgram(program);
		glDeleteShader(v);
		glDeleteShader(f);
		GLint linked = 0;
		glGetProgramiv(program, GL_LINK_STATUS, &linked);
		const GLint position = linked ? glGetAttribLocation(program, "position") : -1;
		if (position < 0)
			return false;
		glUseProgram(program);
		static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
		glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, quad);
		glEnableVertexAttribArray(GLuint(position));
		return true;
	}

	/** The texture holds the frame bottom row first, as GL renders it. */
	void draw(SDL_Window* window, GLuint texture)
	{
		// Bound every time: a texture deleted and made again may come back
		// under the same name, while this context still holds the old one.
		glBindTexture(GL_TEXTURE_2D, texture);
		int w = 0, h = 0;
		SDL_GL_GetDrawableSize(window, &w, &h);
		glViewport(0, 0, w, h);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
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
	m_colorTexture(0),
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

	// The presenting context is made next, sharing the renderer's objects,
	// so the renderer's is made current last.
	if (SDL_GL_GetCurrentContext() != m_context)
		SDL_GL_MakeCurrent(window, m_context);
	Presenter* presenter = new Presenter;
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
	presenter->context = SDL_GL_CreateContext(window);
	SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
	if (presenter->context && SDL_GL_MakeCurrent(window, presenter->context) == 0 && presenter->init())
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
	EAGLBackbufferFrameBuffer = m_viewFramebuffer;
	m_gl->bindFramebuffer(GL_FRAMEBUFFER, m_viewFramebuffer);

	// The colour buffer is a texture, so the presenting context can draw it
	// without a copy. The back end's texture binding is left as it was.
	GLint maxSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
	const bool fits = width > 0 && height > 0 && width <= maxSize && height <= maxSize;
	m_backingWidth = fits ? width : 0;
	m_backingHeight = fits ? height : 0;
	GLint previous = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
	glGenTextures(1, &m_colorTexture);
	glBindTexture(GL_TEXTURE_2D, m_colorTexture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	if (m_colorFormat == RGBA8)
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_backingWidth, m_backingHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	else
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m_backingWidth, m_backingHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
			nullptr);
	glBindTexture(GL_TEXTURE_2D, GLuint(previous));
	m_gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);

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
	if (!m_viewFramebuffer && !m_colorTexture && !m_depthRenderbuffer)
		return;
	makeRenderContextCurrent();
	m_gl->deleteFramebuffers(1, &m_viewFramebuffer);
	m_viewFramebuffer = 0;
	glDeleteTextures(1, &m_colorTexture);
	m_colorTexture = 0;
	if (m_depthRenderbuffer)
	{
		m_gl->deleteRenderbuffers(1, &m_depthRenderbuffer);
		m_depthRenderbuffer = 0;
	}
}

std::vector<uint8_t> GLView::readPixels() const
{
	makeRenderContextCurrent();
	const size_t row = size_t(m_backingWidth) * 4;
	std::vector<uint8_t> pixels(row * size_t(m_backingHeight));
	if (pixels.empty())
		return pixels;
	// Leave the back end's bindings and pack state as they were.
	GLint previous = 0;
	GLint alignment = 4;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	m_gl->bindFramebuffer(GL_FRAMEBUFFER, m_viewFramebuffer);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(0, 0, m_backingWidth, m_backingHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glPixelStorei(GL_PACK_ALIGNMENT, alignment);
	m_gl->bindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
	std::vector<uint8_t> flipped(pixels.size());
	for (int y = 0; y < m_backingHeight; ++y)
		std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(m_backingHeight - 1 - y) * row], row);
	return flipped;
}

void GLView::present()
{
	if (!m_presenter || !m_viewFramebuffer)
		return;
	// Leaving the renderer's context flushes what it drew; the presenting
	// context then samples the frame where it lies.
	if (SDL_GL_MakeCurrent(m_window, m_presenter->context) == 0)
		m_presenter->draw(m_window, m_colorTexture);
	SDL_GL_MakeCurrent(m_window, m_context);
}

} // framework
