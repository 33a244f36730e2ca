#ifndef FRAMEWORK_LINUX_GLVIEW_H
#define FRAMEWORK_LINUX_GLVIEW_H

#include "../View.h"
#include <SDL.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace framework
{

/**
 * The full-screen GL view over an SDL window. It picks the OpenGL ES
 * version from the renderer list, owns that GL context, renders into a
 * framebuffer of its own (published as EAGLBackbufferFrameBuffer) that is
 * rebuilt whenever its pixel size changes, and presents by drawing that
 * framebuffer's colour texture to the window through a second, private GL
 * ES 2 context that shares the renderer's objects: the frame never passes
 * through the CPU, and the back end's GL state is never touched by
 * presenting. Main thread only.
 */
class GLView : public View
{
public:
	/** How GL contexts are made; tests replace it to take renderers away. */
	struct ContextApi
	{
		/** A context of the renderer's API, or null when it cannot be had. */
		std::function<SDL_GLContext(SDL_Window*, gr::Context::PlatformType)> create;
		std::function<bool(SDL_Window*, SDL_GLContext)> makeCurrent;

		static ContextApi sdl();
	};

	/**
	 * Walks the renderer list; throws gr::GraphicsException "No renderer was
	 * chosen" when no entry gives a context, and when the chosen context
	 * cannot be made current.
	 */
	GLView(SDL_Window* window, int bits, bool depth, const std::vector<gr::Context::PlatformType>& renderers,
		const ContextApi& api = ContextApi::sdl());
	~GLView() override;

	GLView(const GLView&) = delete;
	GLView& operator=(const GLView&) = delete;

	gr::Context::PlatformType selectedRenderer() const override { return m_selectedRenderer; }
	float contentScaleFactor() const override { return m_scale; }
	void setContentScaleFactor(float scale) { m_scale = scale; }
	void present() override;

	/** Rebuilds the framebuffer when the window's size times the scale changed. */
	void layoutSubviews();
	/** Builds the framebuffer at a pixel size; false (logged at ERROR) when it is not complete. */
	bool createFramebuffer(int width, int height);
	void destroyFramebuffer();

	SDL_GLContext context() const { return m_context; }
	unsigned int framebuffer() const { return m_viewFramebuffer; }
	int backingWidth() const { return m_backingWidth; }
	int backingHeight() const { return m_backingHeight; }
	/** The colour format the framebuffer was asked for (GL enumerant). */
	unsigned int colorFormat() const { return m_colorFormat; }
	/** The framebuffer's colour buffer, a texture of the renderer's context. */
	unsigned int colorTexture() const { return m_colorTexture; }
	/** Whether frames reach the window (a presenting context could be made). */
	bool presenting() const { return m_presenter != nullptr; }

	/** The framebuffer's pixels, RGBA, top row first. */
	std::vector<uint8_t> readPixels() const;

private:
	struct Gl;
	struct Presenter;

	SDL_Window* m_window;
	SDL_GLContext m_context;
	gr::Context::PlatformType m_selectedRenderer;
	bool m_useDepth;
	unsigned int m_colorFormat;
	float m_scale;
	int m_backingWidth;
	int m_backingHeight;
	unsigned int m_viewFramebuffer;
	unsigned int m_colorTexture;
	unsigned int m_depthRenderbuffer;
	Gl* m_gl;
	Presenter* m_presenter;

	void release();
	void makeRenderContextCurrent() const;
};

} // framework

#endif
