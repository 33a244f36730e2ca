// The cost of showing one frame in the game window (GLView::present) at the
// view's two sizes, 1024x768 and 2048x1536 (scale 2 in a 1024x768 window),
// on each renderer. Every iteration first clears the view's framebuffer, so
// the present waits for real rendering, and ends with glFinish in the
// renderer's context. ClearOnly is that frame without the present:
// subtract it to get the present alone. SwapOnly is the floor any present
// has in that window: a context of its own clears the window and swaps.
//
// Run it in a real window (SDL_VIDEODRIVER=x11 with DISPLAY set, e.g.
// under Xvfb), where a swap waits for the picture to reach the X server. On
// SDL's offscreen driver the swap of the presenting context does nothing.
#include <framework/linux/GLView_linux.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace
{

using framework::GLView;
using gr::Context;

struct Window
{
	SDL_Window* window = nullptr;
	std::unique_ptr<GLView> view;

	Window(Context::PlatformType renderer, float scale)
	{
		// SDL video starts once: on X11 every second start after a quit fails.
		static const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
		if (!started)
			return;
		window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
		if (!window)
			return;
		view.reset(new GLView(window, 16, false, {renderer}));
		view->setContentScaleFactor(scale);
		view->layoutSubviews();
	}

	~Window()
	{
		view.reset();
		if (window)
			SDL_DestroyWindow(window);
	}
};

// The view's framebuffer stays bound, as the back ends leave it.
void frame(int n)
{
	glClearColor(float(n & 1), 0.5f, 0.25f, 1.f);
	glClear(GL_COLOR_BUFFER_BIT);
}

void run(benchmark::State& state, bool present)
{
	const Context::PlatformType renderer = Context::PlatformType(state.range(0));
	Window w(renderer, float(state.range(1)));
	if (!w.view)
	{
		state.SkipWithError(SDL_GetError());
		return;
	}
	int n = 0;
	for (auto _ : state)
	{
		frame(++n);
		if (present)
			w.view->present();
		glFinish();
	}
	state.counters["width"] = w.view->backingWidth();
	state.counters["height"] = w.view->backingHeight();
}

void ClearOnly(benchmark::State& state)
{
	run(state, false);
}

void Present(benchmark::State& state)
{
	run(state, true);
}

void SwapOnly(benchmark::State& state)
{
	Window w(Context::PLATFORM_GLES2, 1);
	if (!w.view)
	{
		state.SkipWithError(SDL_GetError());
		return;
	}
	SDL_GLContext context = SDL_GL_CreateContext(w.window);
	SDL_GL_SetSwapInterval(0);
	int n = 0;
	for (auto _ : state)
	{
		glClearColor(float(++n & 1), 0.5f, 0.25f, 1.f);
		glClear(GL_COLOR_BUFFER_BIT);
		SDL_GL_SwapWindow(w.window);
	}
	SDL_GL_MakeCurrent(w.window, w.view->context());
	SDL_GL_DeleteContext(context);
}

// Arguments: renderer (1 OpenGL ES 2.0, 0 OpenGL ES 1.1), scale.
BENCHMARK(ClearOnly)->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMicrosecond);
BENCHMARK(SwapOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(Present)->Args({1, 1})->Args({1, 2})->Args({0, 1})->Args({0, 2})->Unit(benchmark::kMicrosecond);

} // namespace
